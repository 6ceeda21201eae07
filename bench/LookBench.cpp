// The lesson looks as the player sees them: the city road lesson in a 1280 x 720 window
// with the HUD, the car on the move, at the dynamic render scale, by day, on a rainy night
// and on the jungle map. range(0): 0 day, 1 rain by night, 2 jungle, 3 jungle on a rainy night,
// 4 night without rain, 5 rain by day (to tell the lights' cost from the rain's).
// For the 2-core software-GL figure run it as
//   LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 build/tovrin_bench --benchmark_filter=LessonLook
// The town's light map is baked (or read from the cache) before timing starts; bake_s is
// the first run's bake time (0.23-0.95 s on a worker thread, 256 x 256 texels).
// 2026-12-26, 2 cores, software GL, dynamic scale (it sits at the 0.5 floor), on a box whose
// neighbours kept the load at 9-20 of 15 cores, so wall-clock fps swung 25-75 for the same
// build; all_threads_cpu_ms (both cores' work a frame) is the steadier figure:
//                      first cut   lamps baked,   headlights a   fps_2core_cpu_bound now
//                                  LODs, no shadow  road glow
//   day (0)             21.7 ms      20.9 ms         19.4 ms        103
//   rain by night (1)   33.5 ms      28.0 ms         15.3 ms        130
//   jungle (2)          24.1 ms      24.4 ms         20.2 ms         99
//   jungle, rainy night 45.1 ms      30.5 ms         15.6 ms        128
// Where it went: a single real-time spot light cost about 14 ms a frame (the lit shader's
// light loop over every pixel), each street lamp as a light more; the forest's 900 full
// meshes about 10 ms of vertex work before the stand-ins for far trees.
#include <benchmark/benchmark.h>
#include "bench/DrawnBench.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/world/BakedEnv.h"
#include <chrono>
#include <cstdlib>

using namespace eng;
using namespace Tovrin;

namespace {

constexpr int CityLesson = 4;

void BM_LessonLookDrawn(benchmark::State& state) {
    bench::DrawnWindow window;
    if (!window.Open(state, 0, "look-bench")) return;
    Log::SetEcho(std::getenv("TOVRIN_BENCH_LOG") != nullptr);
    const int look = int(state.range(0));
    GameSettings::SetNightMode(look == 1 || look == 3 || look == 4);
    GameSettings::SetRainMode(look == 1 || look == 3 || look == 5);
    GameSettings::SetMap(look == 2 || look == 3 ? 1 : 0);
    SceneManager::LoadSceneNow("tovrin env");
    LevelManager* lm = LevelManager::Instance;
    BakedEnv* env = BakedEnv::Instance;
    if (!lm || !env) {
        state.SkipWithError("no lesson scene");
        GameSettings::SetNightMode(false);
        GameSettings::SetRainMode(false);
        GameSettings::SetMap(0);
        return;
    }
    bench::DrawFrame();
    for (int i = 0; i < 60 * 120 && env->Baking(); ++i) bench::DrawFrame();
    // Benchmark runs this more than once; only the first run bakes, the rest read the cache.
    static double bakeSeconds = 0;
    bakeSeconds = std::max(bakeSeconds, env->bakeSeconds);
    auto restart = [&] {
        lm->StartLevel(CityLesson);
        lm->sister->Hear("go");
    };
    restart();
    for (int i = 0; i < 60; ++i) bench::DrawFrame();
    bench::DrawnMeter meter;
    for (auto _ : state) {
        meter.Frame(bench::DrawFrame);
        if (meter.frames() % 600 == 0 || lm->State != LevelManager::GameState::Playing) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
    }
    meter.Report(state);
    const auto& st = Graphics::stats();
    state.counters["draw_calls"] = st.drawCalls + st.shadowDrawCalls;
    state.counters["instances"] = st.instances;
    state.counters["triangles_k"] = double(st.triangles) / 1000.0;
    state.counters["render_cpu_ms"] = st.cpuMs;
    state.counters["bake_s"] = bakeSeconds;
    GameSettings::SetNightMode(false);
    GameSettings::SetRainMode(false);
    GameSettings::SetMap(0);
}
BENCHMARK(BM_LessonLookDrawn)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0)
    ->UseRealTime();

} // namespace
