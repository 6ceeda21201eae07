// Cost of the pranks in the city lesson: one frame of logic with a prank always
// running (range(0): -1 none, 0 shake, 1 hair mess, 2 slap), the arm skinning
// and hair tousling included, and the lesson drawn in a 1280 x 720 window at the
// dynamic render scale with the view on the sister while the pranks repeat.
// For the 2-core software-GL figure run
//   LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 build/tovrin_bench --benchmark_filter=Prank
#include <benchmark/benchmark.h>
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

void UseScratchData() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/tovrin-bench-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    Paths::SetDataDir(dir);
}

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
    UseScratchData();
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
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return;
    }
    Log::SetEcho(false);
    UseScratchData();
    Engine::ResetForTests();
    if (!Window::Open("Tovrin bench", 1280, 720)) {
        state.SkipWithError("no GL window");
        return;
    }
    Graphics::SetVSync(false);
    const int cap = Window::targetFrameRate;
    Window::targetFrameRate = 0;
    Graphics::overlapFrames = true;
    Graphics::dynamicResolution = true;
    SceneManager::LoadSceneNow("tovrin env");
    LevelManager* lm = LevelManager::Instance;
    Pranks* pranks = FindObjectOfType<Pranks>();
    CockpitCamera* cam = FindObjectOfType<CockpitCamera>();
    if (!lm || !pranks || !cam) {
        state.SkipWithError("no lesson scene");
        Window::Close();
        return;
    }
    lm->StartLevel(CityLesson);
    pranks->pranksBeforeMom = 1000;
    cam->AddLookDegrees(-60.f, 0.f);
    for (int i = 0; i < 30; ++i) {
        Input::BeginFrame();
        Engine::Frame(Dt);
        Window::Present();
    }
    double cpu0 = ProcessCpuMs(), worstMs = 0, scaleSum = 0;
    int frames = 0, kind = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (state.range(0) && !pranks->Busy()) pranks->Do(Pranks::Kind(kind++ % 3));
        Input::BeginFrame();
        Engine::Frame(Dt);
        Window::Present();
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worstMs = std::max(worstMs, ms);
        scaleSum += Graphics::stats().renderScale;
        ++frames;
        if (lm->State != LevelManager::GameState::Playing) {
            state.PauseTiming();
            lm->StartLevel(CityLesson);
            state.ResumeTiming();
        }
    }
    double allThreads = (ProcessCpuMs() - cpu0) / std::max(frames, 1);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["all_threads_cpu_ms"] = allThreads;
    state.counters["fps_2core_cpu_bound"] = 2000.0 / std::max(allThreads, 1e-3);
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["render_scale"] = scaleSum / std::max(frames, 1);
    Engine::ResetForTests();
    Graphics::dynamicResolution = false;
    Graphics::overlapFrames = false;
    Graphics::renderScale = 1.f;
    Window::targetFrameRate = cap;
    Window::Close();
}
// range(0): 0 the same view with no prank (the reference), 1 the three pranks in turn.
BENCHMARK(BM_PrankDrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

} // namespace
