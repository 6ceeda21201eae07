// One sister's cost per frame: the avatar's logic (prank pose, blinking, talking
// mouth, expressions), and the CPU skinning of her model while seated and talking
// (only the face changes) and while being shaken (every part re-skins). Counter
// "verts": skinned vertices re-skinned per frame.
#include <benchmark/benchmark.h>
#include "content/sister/Sisters.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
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
