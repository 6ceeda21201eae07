// Cost of the pranks in the city lesson: one frame of logic with a prank always
// running (range(0): -1 none, 0 shake, 1 hair mess, 2 slap), the arm skinning
// and hair tousling included, and the lesson drawn in a 1280 x 720 window at the
// dynamic render scale with the view on the sister while the pranks repeat.
// For the 2-core software-GL figure run
//   LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 build/tovrin_bench --benchmark_filter=Prank
// 2026-12-26, BM_PrankPeak (10 frames at half size, LP_NUM_THREADS=0 under callgrind,
// instructions a frame; the same view with no prank 276.0M): shake 325.1M, hair 295.4M,
// slap 298.1M. Left out one at a time from the shake: the arms 32.1M (of them their
// outline 9.4M and their shadow 2M; what they take of the screen costs little, their
// triangles a lot), the view framing her 19.0M (what is in the picture), the comic word
// 3.3M (its tiles drawn again as it rises and fades), the camera's shake and lean 0.2M;
// from the hair mess its tousled hair 3.8M; from the slap its mark and tears next to
// nothing, but a comic word popping at sizes not yet in the glyph atlas 5M. The still
// shadow map is never drawn again during a prank. With the arm at 1.1k vertices in one
// mesh (from 2.5k in eight): shake 310.3M, hair 280.4M, slap 288.8M; headless
// (BM_PrankFrame, arms skinned) 412/408/353 us to 306/272/208 us a frame. Wall clock on
// the busy machine moves by more than the prank costs: count instructions.
// 2026-12-26, later (BM_PrankPeak/0, 5 frames, instructions a frame): 289.1M. Of it the world
// put on the window ~14.5M and the interface's layer over it ~4.3M (both on the rasteriser's
// plain-copy path), the layer's few changed tiles ~3.4M, the movers' shadow map 13.5M, the
// arms' and her skinning 1.5M (7.0k vertices, every frame: her idle pose never stands still),
// uploads 2.1M. The world and the layer merged into one pass (two texture reads a pixel in a
// compiled shader) cost 10.7M more and were left out; skinned movers through shadow stand-ins
// save 7.9M but shade the dashboard under her hands differently. The index buffer kept while
// only vertices move, and skinning in rows: our code 0.7M less (uploads 0.4M, skinning 0.16M),
// the frame as a whole unchanged at 289.1M (the rasteriser's side moved by as much).
#include <benchmark/benchmark.h>
#include "bench/DrawnBench.h"
#include "bench/ProcessCpu.h"
#include "engine/core/Log.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSystem.h"
#include "game/car/CockpitCamera.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelManager.h"
#include "game/sister/Pranks.h"
#include "game/sister/SisterAvatar.h"
#include <algorithm>
#include <utility>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <sstream>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

using namespace eng;
using namespace Tovrin;

namespace {

constexpr int CityLesson = 4;
constexpr float Dt = 1.f / 60.f;

// Starts the next prank when none runs; the rest of the frame as the game runs it.
void PrankFrame(Pranks* pranks, int kind) {
    if (kind >= 0 && !pranks->Busy()) pranks->Do(Pranks::Kind(kind));
    Engine::Advance(Dt, Dt);
}

double ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Headless the renderers are not drawn, so the arms' and hair's skinning is asked for here,
// as a frame on screen would.
void SkinVisible() {
    for (auto* r : FindObjectsOfType<SkinnedMeshRenderer>()) {
        Mat4 m;
        benchmark::DoNotOptimize(r->RenderMesh(m));
    }
}

// The lesson scene loaded headless on scratch data; its controller and pranks, if found.
std::pair<LevelManager*, Pranks*> HeadlessLesson() {
    Log::SetEcho(false);
    bench::UseScratchData();
    Engine::ResetForTests();
    Engine::SetHeadless(true);
    SceneManager::LoadSceneNow("tovrin env");
    return {LevelManager::Instance, FindObjectOfType<Pranks>()};
}

void BM_PrankFrame(benchmark::State& state) {
    auto [lm, pranks] = HeadlessLesson();
    if (!lm || !pranks) {
        state.SkipWithError("no lesson scene");
        return;
    }
    lm->StartLevel(CityLesson);
    // Nobody counts: the mom threat's strikes would end the lesson.
    pranks->pranksBeforeMom = 1000;
    const int kind = int(state.range(0));
    Engine::Advance(0.5f, Dt);
    // The first prank builds the arms, once a scene: that one is not counted.
    if (kind >= 0) {
        pranks->Do(Pranks::Kind(kind));
        while (pranks->Busy()) Engine::Advance(Dt, Dt);
    }
    // The worst frame too, on this thread's own clock (a busy machine's preemptions are not
    // ours): the work at a prank's contact (copying her hair, finding her cheek) is done once,
    // and a hitch there shows in no average.
    double worst = 0.0;
    for (auto _ : state) {
        const double t0 = ThreadCpuUs();
        PrankFrame(pranks, kind);
        SkinVisible();
        worst = std::max(worst, ThreadCpuUs() - t0);
        if (lm->State != LevelManager::GameState::Playing) {
            state.PauseTiming();
            lm->StartLevel(CityLesson);
            state.ResumeTiming();
        }
    }
    state.counters["worst_us"] = worst;
    Engine::ResetForTests();
}
BENCHMARK(BM_PrankFrame)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The pieces of a prank's own work on the lesson's sister, one at a time: range(0) 0 one
// tousling step of all her hair meshes, 1 one settling step, 2 copying the hair meshes at
// contact, 3 finding the cheek (baking the face and the ray test), as the slap and the tears do.
void BM_PrankPiece(benchmark::State& state) {
    auto [lm, pranks] = HeadlessLesson();
    if (lm) lm->StartLevel(CityLesson);
    Engine::Advance(0.5f, Dt);
    SisterAvatar* av = pranks ? pranks->Avatar() : nullptr;
    if (!lm || !av) {
        state.SkipWithError("no sister in the lesson scene");
        return;
    }
    std::vector<Pranks::HairMeshState> hair;
    for (auto* r : av->GetComponentsInChildren<SkinnedMeshRenderer>(false)) {
        if (r->gameObject()->name.rfind(Pranks::HairMeshPrefix, 0) != 0 || !r->sharedMesh) continue;
        Pranks::HairMeshState h;
        h.renderer = r;
        h.original = r->sharedMesh;
        h.working = std::make_shared<Mesh>(*h.original);
        h.rest = h.original->vertices();
        h.deformed.resize(h.rest.size());
        Pranks::Scruff(h, 0.f);
        h.messy = h.deformed;
        hair.push_back(std::move(h));
    }
    size_t vertices = 0;
    for (auto& h : hair) vertices += h.rest.size();
    const int piece = int(state.range(0));
    float phase = 0.f, k = 0.f;
    for (auto _ : state) {
        switch (piece) {
        case 0:
            for (auto& h : hair) Pranks::Scruff(h, phase += 0.9f);
            break;
        case 1:
            k = k >= 1.f ? 0.f : k + 0.033f;
            for (auto& h : hair) Pranks::Settle(h, k);
            break;
        case 2:
            for (auto& h : hair) benchmark::DoNotOptimize(std::make_shared<Mesh>(*h.original));
            break;
        default: {
            Vec3 point, normal;
            pranks->Cheek(av, point, normal);
            benchmark::DoNotOptimize(point);
        }
        }
    }
    state.counters["hair_vertices"] = double(vertices);
    Engine::ResetForTests();
}
BENCHMARK(BM_PrankPiece)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The drawn prank benches' view: the city lesson in the bench window, the mom's patience
// endless, the passenger's look turned to the sister, and 30 frames to settle. Null pranks, with
// the benchmark skipped, when the scene has no lesson.
std::pair<LevelManager*, Pranks*> SisterView(benchmark::State& state) {
    SceneManager::LoadSceneNow("tovrin env");
    LevelManager* lm = LevelManager::Instance;
    Pranks* pranks = FindObjectOfType<Pranks>();
    CockpitCamera* cam = FindObjectOfType<CockpitCamera>();
    if (!lm || !pranks || !cam) {
        state.SkipWithError("no lesson scene");
        return {nullptr, nullptr};
    }
    lm->StartLevel(CityLesson);
    pranks->pranksBeforeMom = 1000;
    cam->AddLookDegrees(-60.f, 0.f);
    for (int i = 0; i < 30; ++i) bench::DrawFrame();
    return {lm, pranks};
}

void BM_PrankDrawn(benchmark::State& state) {
    bench::DrawnWindow window;
    if (!window.Open(state, 0)) return;
    auto [lm, pranks] = SisterView(state);
    if (!pranks) return;
    bench::DrawnMeter meter;
    int kind = 0, started = 0, busyFrames = 0;
    for (auto _ : state) {
        meter.Frame([&] {
            if (state.range(0) && !pranks->Busy()) {
                pranks->Do(Pranks::Kind(kind % 3));
                if (pranks->Busy()) ++kind, ++started;
            }
            bench::DrawFrame();
        });
        busyFrames += pranks->Busy();
        if (lm->State != LevelManager::GameState::Playing) {
            state.PauseTiming();
            lm->StartLevel(CityLesson);
            state.ResumeTiming();
        }
    }
    meter.Report(state);
    // A prank that would not start measures nothing: these say how many ran.
    state.counters["pranks"] = started;
    state.counters["busy_share"] = double(busyFrames) / std::max(meter.frames(), 1);
}
// range(0): 0 the same view with no prank (the reference), 1 the three pranks in turn. A prank
// takes about 150 frames of game time, so a run is long enough for all three to come round.
BENCHMARK(BM_PrankDrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(12.0)->UseRealTime();

// TOVRIN_BENCH_FRAMES=N adds BM_PrankPeak: the same sister view as BM_PrankDrawn, at half
// size (TOVRIN_BENCH_SCALE percent), with exactly N frames drawn from the busiest moment of
// one prank (range(0) as BM_PrankFrame: -1 none, 0 shake, 1 hair mess, 2 slap): the arms on
// her, the comic word up, the hair being rubbed, the slap's mark and tears. For instruction
// counts under
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no --toggle-collect='*PrankPeakFrame*'
// (the rasteriser then runs in the calling thread, and the count repeats on a busy machine).
[[gnu::noinline]] void PrankPeakFrame() { bench::DrawFrame(); }

void BM_PrankPeak(benchmark::State& state) {
    const char* sc = std::getenv("TOVRIN_BENCH_SCALE");
    bench::DrawnWindow window;
    if (!window.Open(state, sc ? std::atoi(sc) : 50)) return;
    auto [lm, pranks] = SisterView(state);
    if (!pranks) return;
    const int kind = int(state.range(0));
    if (kind >= 0) {
        // Building the arms and copying her hair happen before the counted frames.
        pranks->Do(Pranks::Kind(kind));
        if (!pranks->Busy()) {
            state.SkipWithError("the prank did not start");
            return;
        }
        // Shake and hair: the hands on her, rubbing; slap: just after the blow, the mark on
        // her cheek and the tears running.
        const float peak = kind == 2 ? 1.45f : 0.9f;
        for (float t = 0.f; t < peak; t += bench::FrameDt) bench::DrawFrame();
    } else {
        for (int i = 0; i < 30; ++i) bench::DrawFrame();
    }
    bench::DrawnMeter meter;
    double triangles = 0, draws = 0, shadowMaps = 0, uploaded = 0;
    // The interface's share: layer tiles with anything on them, tiles drawn again, its quads.
    double tilesShown = 0, tilesDrawn = 0, uiQuads = 0, uiDraws = 0;
    double culled = 0, occluded = 0, occluders = 0;
    const int64_t skinned0 = SkinnedMeshRenderer::skinnedVertices;
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        meter.Frame(PrankPeakFrame);
        const Graphics::Stats& s = Graphics::stats();
        triangles += double(s.triangles);
        draws += s.drawCalls + s.shadowDrawCalls;
        shadowMaps += s.shadowMapRenders;
        uploaded += double(s.uploadedVertices);
        tilesShown += UiRenderer::lastTilesShown;
        tilesDrawn += UiRenderer::lastTilesDrawn;
        uiQuads += UiSystem::LastFrame().quadCount();
        uiDraws += UiRenderer::lastDrawCalls;
        culled += s.culledRenderers;
        occluded += s.occludedRenderers;
        occluders += s.occluders;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    meter.Report(state);
    const double frames = std::max(meter.frames(), 1);
    state.counters["triangles"] = triangles / frames;
    state.counters["draws"] = draws / frames;
    state.counters["uploaded_vertices"] = uploaded / frames;
    state.counters["skinned_vertices"] = double(SkinnedMeshRenderer::skinnedVertices - skinned0) / frames;
    state.counters["ui_tiles_shown"] = tilesShown / frames;
    state.counters["ui_tiles_drawn"] = tilesDrawn / frames;
    state.counters["ui_quads"] = uiQuads / frames;
    state.counters["ui_draws"] = uiDraws / frames;
    state.counters["culled"] = culled / frames;
    state.counters["occluded"] = occluded / frames;
    state.counters["occluders"] = occluders / frames;
    // The still casters' map drawn again: a moving view must not throw it away.
    state.counters["still_shadow_maps"] = shadowMaps;
    state.counters["busy"] = pranks->Busy();
}
const bool gPrankPeak = [] {
    const char* f = std::getenv("TOVRIN_BENCH_FRAMES");
    const int n = f ? std::atoi(f) : 0;
    if (n > 0)
        benchmark::RegisterBenchmark("BM_PrankPeak", BM_PrankPeak)
            ->Arg(-1)
            ->Arg(0)
            ->Arg(1)
            ->Arg(2)
            ->Iterations(n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
