// Cost of the pranks in the city lesson: one frame of logic with a prank always
// running (range(0): -1 none, 0 shake, 1 hair mess, 2 slap), the arm skinning
// and hair tousling included, and the lesson drawn in a 1280 x 720 window at the
// dynamic render scale with the view on the sister while the pranks repeat.
// For the 2-core software-GL figure run
//   LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 build/tovrin_bench --benchmark_filter=Prank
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
#include "game/car/CockpitCamera.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelManager.h"
#include "game/sister/Pranks.h"
#include <chrono>
#include <cstdlib>
#include <sstream>

using namespace eng;
using namespace Tovrin;

namespace {

constexpr int CityLesson = 4;
constexpr float Dt = 1.f / 60.f;

// Starts the next prank when none runs; the rest of the frame as the game runs it.
void PrankFrame(LevelManager* lm, Pranks* pranks, int kind) {
    if (kind >= 0 && !pranks->Busy()) pranks->Do(Pranks::Kind(kind));
    Engine::Advance(Dt, Dt);
    if (lm->State != LevelManager::GameState::Playing) lm->StartLevel(CityLesson);
}

// Headless the renderers are not drawn, so the arms' and hair's skinning is asked for here,
// as a frame on screen would.
void SkinVisible() {
    for (auto* r : FindObjectsOfType<SkinnedMeshRenderer>()) {
        Mat4 m;
        benchmark::DoNotOptimize(r->RenderMesh(m));
    }
}

void BM_PrankFrame(benchmark::State& state) {
    Log::SetEcho(false);
    bench::UseScratchData();
    Engine::ResetForTests();
    Engine::SetHeadless(true);
    SceneManager::LoadSceneNow("tovrin env");
    LevelManager* lm = LevelManager::Instance;
    Pranks* pranks = FindObjectOfType<Pranks>();
    if (!lm || !pranks) {
        state.SkipWithError("no lesson scene");
        return;
    }
    lm->StartLevel(CityLesson);
    // Nobody counts: the mom threat's strikes would end the lesson.
    pranks->pranksBeforeMom = 1000;
    const int kind = int(state.range(0));
    Engine::Advance(0.5f, Dt);
    for (auto _ : state) {
        PrankFrame(lm, pranks, kind);
        SkinVisible();
    }
    Engine::ResetForTests();
}
BENCHMARK(BM_PrankFrame)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PrankDrawn(benchmark::State& state) {
    bench::DrawnWindow window;
    if (!window.Open(state, 0)) return;
    SceneManager::LoadSceneNow("tovrin env");
    LevelManager* lm = LevelManager::Instance;
    Pranks* pranks = FindObjectOfType<Pranks>();
    CockpitCamera* cam = FindObjectOfType<CockpitCamera>();
    if (!lm || !pranks || !cam) {
        state.SkipWithError("no lesson scene");
        return;
    }
    lm->StartLevel(CityLesson);
    pranks->pranksBeforeMom = 1000;
    cam->AddLookDegrees(-60.f, 0.f);
    for (int i = 0; i < 30; ++i) bench::DrawFrame();
    bench::DrawnMeter meter;
    int kind = 0;
    for (auto _ : state) {
        meter.Frame([&] {
            if (state.range(0) && !pranks->Busy()) pranks->Do(Pranks::Kind(kind++ % 3));
            bench::DrawFrame();
        });
        if (lm->State != LevelManager::GameState::Playing) {
            state.PauseTiming();
            lm->StartLevel(CityLesson);
            state.ResumeTiming();
        }
    }
    meter.Report(state);
}
// range(0): 0 the same view with no prank (the reference), 1 the three pranks in turn.
BENCHMARK(BM_PrankDrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

} // namespace
