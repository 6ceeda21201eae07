// One sister's cost per frame: the avatar's logic (prank pose, blinking, talking
// mouth, expressions), and the CPU skinning of her model while seated and talking
// (only the face changes) and while being shaken (every part re-skins). Counter
// "verts": skinned vertices re-skinned per frame.
// Measured 2026-12-26 on the shared machine (RelWithDebInfo):
//   avatar frame 0.2-0.35 us; skinning while talking 39-48 us (the face, 1.8k vertices);
//   shaken 113-143 us (every part, 4.8k vertices); 10.6k triangles in 20 parts; building
//   one sister 8-12 ms.
//   Drawn, software GL pinned to 2 cores: one sister filling the view 63-69 fps (dynamic
//   scale settles at 0.5, 31 draw calls with outlines, 2.5 ms CPU on the game thread);
//   the row of ten 21-23 fps (a look-at scene, not a game scene: 117k triangles).
#include <benchmark/benchmark.h>
#include "content/sister/Sisters.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include <cstdlib>
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterPilot.h"
#include "game/sister/SisterAvatar.h"

using namespace eng;
using namespace Tovrin;

namespace {

struct Seated {
    SisterAvatar* avatar = nullptr;
    SisterPilot* pilot = nullptr;
    std::vector<SkinnedMeshRenderer*> skins;
    Seated() {
        Log::SetEcho(false);
        Engine::ResetForTests();
        Engine::SetHeadless(true);
        SceneManager::LoadEmpty("bench");
        pilot = GameObject::Create("Pilot")->AddComponent<SisterPilot>();
        GameObject* holder = GameObject::Create("Seat");
        holder->transform()->SetLocalScale(Vec3(GirlFactory::ToonScale));
        GameObject* model = SisterCatalog().Get(0)->bodyModel(holder->transform());
        avatar = model->AddComponent<SisterAvatar>();
        avatar->sister = pilot;
        avatar->Bind(model->GetComponent<ToonGirl>());
        skins = model->GetComponentsInChildren<SkinnedMeshRenderer>(false);
        Engine::Advance(0.5f, 1.f / 60.f);
    }
    ~Seated() { Engine::ResetForTests(); }
    // What the renderer does with each visible skinned part every frame.
    int64_t Skin() {
        int64_t n = 0;
        Mat4 m;
        for (auto* s : skins) {
            Mesh* out = s->RenderMesh(m);
            benchmark::DoNotOptimize(out);
        }
        for (auto* s : skins) n += s->sharedMesh ? s->sharedMesh->vertexCount() : 0;
        return n;
    }
};

// Frames of an otherwise empty scene: the avatar's own per-frame work.
void BM_SisterAvatarFrame(benchmark::State& state) {
    Seated s;
    for (auto _ : state) {
        s.pilot->talkUntil = Time::time() + 10.f;
        Engine::Advance(1.f / 60.f, 1.f / 60.f);
    }
    Mat4 m;
    for (auto* r : s.skins) r->RenderMesh(m);
}
BENCHMARK(BM_SisterAvatarFrame)->Unit(benchmark::kMicrosecond);

// Seated and talking: the mouth changes every frame, so the face re-skins; the body
// and hair stand still and are reused.
void BM_SisterSkinTalking(benchmark::State& state) {
    Seated s;
    s.Skin();
    double faceVerts = double(s.avatar->rig->face->sharedMesh->vertexCount());
    for (auto _ : state) {
        s.pilot->talkUntil = Time::time() + 10.f;
        Engine::Advance(1.f / 60.f, 1.f / 60.f);
        s.Skin();
    }
    state.counters["verts"] = faceVerts;
}
BENCHMARK(BM_SisterSkinTalking)->Unit(benchmark::kMicrosecond);

// Being shaken: spine and head move every frame, so every visible part re-skins.
void BM_SisterSkinShaken(benchmark::State& state) {
    Seated s;
    int64_t verts = s.Skin();
    for (auto _ : state) {
        s.avatar->Grabbed(10.f, 1.f, false);
        Engine::Advance(1.f / 60.f, 1.f / 60.f);
        s.Skin();
    }
    state.counters["verts"] = double(verts);
    // What one sister hands the renderer: triangles and parts (draws) of what she wears.
    double tris = 0, parts = 0;
    for (auto* r : s.skins) {
        tris += double(r->sharedMesh->indexCount() / 3);
        parts += double(r->sharedMesh->subMeshCount());
    }
    for (auto* r : s.avatar->gameObject()->GetComponentsInChildren<MeshRenderer>(false)) {
        auto* f = r->gameObject()->GetComponent<MeshFilter>();
        if (!f || !f->sharedMesh) continue;
        tris += double(f->sharedMesh->indexCount() / 3);
        parts += double(f->sharedMesh->subMeshCount());
    }
    state.counters["tris"] = tris;
    state.counters["parts"] = parts;
}
BENCHMARK(BM_SisterSkinShaken)->Unit(benchmark::kMicrosecond);

// Building one sister from the kit (when a lesson or the garage loads her).
void BM_SisterBuild(benchmark::State& state) {
    Log::SetEcho(false);
    Engine::ResetForTests();
    Engine::SetHeadless(true);
    SceneManager::LoadEmpty("bench");
    for (auto _ : state) {
        GameObject* m = SisterCatalog().Get(3)->bodyModel(nullptr);
        benchmark::DoNotOptimize(m);
        DestroyImmediate(m);
    }
    Engine::ResetForTests();
}
BENCHMARK(BM_SisterBuild)->Unit(benchmark::kMillisecond);

} // namespace

// Drawing sisters in a 1280 x 720 window (needs a display; for the 2-core software-GL
// figure: LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 build/tovrin_bench --benchmark_filter=SisterDrawn).
// Arg 0: render scale in percent (0: dynamic); arg 1: 0 her head and shoulders filling
// the view from the passenger's side, the worst case for pixels; 1 the row of ten.
void BM_SisterDrawn(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return;
    }
    Log::SetEcho(false);
    Engine::ResetForTests();
    if (!Window::Open("Tovrin bench", 1280, 720)) {
        state.SkipWithError("no GL window");
        return;
    }
    Graphics::SetVSync(false);
    Window::targetFrameRate = 0;
    Graphics::overlapFrames = true;
    Graphics::dynamicResolution = state.range(0) == 0;
    Graphics::renderScale = state.range(0) == 0 ? 1.f : float(state.range(0)) / 100.f;
    SceneManager::LoadSceneNow("sisters");
    Engine::Frame(1.f / 60.f);
    if (GameObject* inset = GameObject::Find("Face Camera")) inset->SetActive(false);
    auto avatars = FindObjectsOfType<SisterAvatar>();
    Camera* cam = Camera::main();
    if (state.range(1) == 0 && !avatars.empty() && avatars[0]->rig && avatars[0]->rig->headAnchor) {
        // One sister, as in the car: the others leave the stage.
        for (size_t i = 1; i < avatars.size(); ++i) avatars[i]->transform()->parent()->gameObject()->SetActive(false);
        Vec3 c = avatars[0]->rig->headAnchor->position();
        cam->fieldOfView = 60.f;
        cam->transform()->SetPosition(c + Vec3(0.55f, -0.05f, 0.35f));
        cam->transform()->LookAt(c + Vec3(0, -0.12f, 0));
    }
    for (int i = 0; i < 5; ++i) {
        Engine::Frame(1.f / 60.f);
        Window::Present();
    }
    int frames = 0;
    double scaleSum = 0;
    for (auto _ : state) {
        Input::BeginFrame();
        Engine::Frame(1.f / 60.f);
        Window::Present();
        scaleSum += Graphics::stats().renderScale;
        ++frames;
    }
    const auto& st = Graphics::stats();
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["render_scale"] = scaleSum / std::max(frames, 1);
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["triangles"] = double(st.triangles);
    SceneManager::UnloadAll();
    Graphics::dynamicResolution = false;
    Graphics::overlapFrames = false;
    Graphics::renderScale = 1.f;
    Window::Close();
    Engine::ResetForTests();
}
BENCHMARK(BM_SisterDrawn)
    ->Args({0, 0})
    ->Args({50, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
