// Cost of the lesson scene headless: one frame (logic and physics) in the
// busiest lesson, the city road with its traffic and pedestrians, and the
// simulation speed of that whole lesson played through the sister's phrases.
// Counter "sim_x": simulated seconds per (CPU) second. Goals: a frame under
// 2 ms, the whole lesson at least 500x real time.
// Measured 2026-12-24, pinned to 2 cores (taskset -c 0,1) on a shared 15-core
// box whose neighbours' load swings the times by up to 1.5x, so as medians of
// 5 repetitions over three interleaved runs of each build:
//                        before speed work      after
//   BM_CityLessonFrame/1    53-60 us            23-32 us
//   BM_CityLessonFrame/0    44 us (one 90)      22-23 us
//   BM_CityLessonWhole/1    sim_x 297-316       sim_x 575-752
//   BM_CityLessonWhole/0    sim_x 385-394       sim_x 619-799
// 2026-12-26 with the car and the seated sister: BM_CityLessonFrame/1 14-17 us, /0 13-17 us;
// BM_CityLessonWhole/0 sim_x 1007, /1 757.
// Instructions for the frames of one whole lesson (callgrind): 403M before;
// 138M after the code got cheaper, 131M once the scene stopped building its
// HUD twice. /0 and /1 are close now: the HUD costs about 1 us a frame, and
// physics (Bullet's step, the kinematic traffic and walkers) is half of the rest.
#include <benchmark/benchmark.h>
#include "bench/DrawnBench.h"
#include "bench/ProcessCpu.h"
#include "content/LessonPlans.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiRenderer.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelManager.h"
#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace eng;
using namespace Tovrin;

namespace {

constexpr int CityLesson = 4;
constexpr float Dt = 1.f / 60.f;

LevelManager* LoadLessonScene() {
    Log::SetEcho(false);
    bench::UseScratchData(); // settings written by completed lessons
    Engine::ResetForTests();
    Engine::SetHeadless(true);
    SceneManager::LoadSceneNow("tovrin env");
    return LevelManager::Instance;
}

bool Playing(LevelManager* lm) { return lm->State == LevelManager::GameState::Playing; }

// Runs frames until pred holds or the lesson ends; counts the simulated time.
bool Until(LevelManager* lm, double& simulated, const std::function<bool()>& pred, float timeout) {
    for (float t = 0; t < timeout && Playing(lm); t += Dt) {
        if (pred()) return true;
        Engine::Advance(Dt, Dt);
        simulated += Dt;
    }
    return pred();
}

// Plays the city road lesson to its arch: straights, full-lock turns at the bend and the junction.
bool PlayCityRoad(LevelManager* lm, double& simulated) {
    SisterCar* car = lm->car;
    SisterPilot* pilot = lm->sister;
    Plans::Plan plan = Plans::CityRoad();
    std::vector<Plans::Mark> marks;
    Plans::Trace(plan, 1.f, &marks);
    auto pos = [&] { return car->transform()->position(); };
    auto heading = [&] { return math::Yaw(car->transform()->forward()); };
    pilot->Hear("go");
    for (size_t i = 0; i < plan.steps.size() && Playing(lm); ++i) {
        const Plans::Mark& end = marks[i + 1];
        if (plan.steps[i].kind == Plans::Step::Kind::Straight) {
            Vec3 dir = Plans::Dir(end.heading);
            Until(
                lm, simulated, [&] { return glm::dot(pos() - end.at, dir) >= 0; }, 30.f);
        } else {
            float sign = plan.steps[i].value > 0 ? 1.f : -1.f;
            pilot->Hear(sign > 0 ? "full right" : "full left");
            Until(
                lm, simulated, [&] { return math::DeltaAngle(heading(), end.heading) * sign <= 1.f; }, 10.f);
            pilot->Hear("straight");
        }
    }
    return lm->State == LevelManager::GameState::Complete;
}

// range(0): 1 with the HUD canvas as the scene has it, 0 with the HUD switched
// off (the lesson's own logic and physics alone).
LevelManager* LoadForBenchmark(benchmark::State& state) {
    LevelManager* lm = LoadLessonScene();
    if (!lm) {
        state.SkipWithError("no lesson controller");
        return nullptr;
    }
    if (state.range(0) == 0)
        if (GameObject* hud = GameObject::Find("LessonHUD")) hud->SetActive(false);
    return lm;
}

void BM_CityLessonFrame(benchmark::State& state) {
    LevelManager* lm = LoadForBenchmark(state);
    if (!lm) return;
    lm->StartLevel(CityLesson);
    lm->sister->Hear("go");
    Engine::Advance(1.f, Dt);
    int frames = 0;
    for (auto _ : state) {
        Engine::Advance(Dt, Dt);
        // Keep the car on the move: back to the start every 10 s of driving.
        if (++frames % 600 == 0) {
            state.PauseTiming();
            lm->StartLevel(CityLesson);
            lm->sister->Hear("go");
            state.ResumeTiming();
        }
    }
    Engine::ResetForTests();
}
BENCHMARK(BM_CityLessonFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_CityLessonWhole(benchmark::State& state) {
    LevelManager* lm = LoadForBenchmark(state);
    if (!lm) return;
    double simulated = 0;
    int completed = 0;
    for (auto _ : state) {
        lm->StartLevel(CityLesson);
        completed += PlayCityRoad(lm, simulated);
    }
    if (completed != int(state.iterations())) state.SkipWithError("the lesson was not completed");
    state.counters["sim_x"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["lesson_s"] = simulated / double(state.iterations());
    Engine::ResetForTests();
}
BENCHMARK(BM_CityLessonWhole)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The city road lesson as the player sees it: in a 1280 x 720 window with the HUD, the
// car on the move, frames as the game loop runs them (update, then present) with no frame
// cap. range(0) is the render scale in percent, 0 for dynamic resolution. For the 2-core
// software-GL figure run it as
//   LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 build/tovrin_bench --benchmark_filter=LessonDrawn
// 2026-12-25, the interface kept in a layer of tiles (ui_tiles_redrawn: 0.6% of its tiles a
// frame while the car drives): a half-size frame went from 190M to 154M instructions
// (LP_NUM_THREADS=0, frames between 1 s and 3 s of a scripted run). Three interleaved rounds
// against the build before, fps: half size 99/58/86 -> 111/98/78, dynamic 81/77/69 -> 83/83/73
// (it settles at 0.55-0.62), full size 41/34/43 -> 50/47/33. In a busier hour later: half size
// 60-61 -> 63-67, dynamic 57-63 against 61-65 before (at the 0.5 floor, CPU 25-29 ms a frame).
// 2026-12-26, with the stored car and sister built by the rig (car model, tyres, steering
// wheel, dial, the seated sister), on the shared box at load average 11-18: dynamic scale 55 fps
// (all-thread CPU 21-27 ms a frame, fps_2core_cpu_bound 71-94), against 51-84 fps (17-20 ms,
// 100-115) for the same build without the rig's car and sister. Before the car meshes moved
// their colours into vertex colours and the glass went one-sided it was 33-38 fps (33-39 ms).
void BM_CityLessonDrawn(benchmark::State& state) {
    bench::DrawnWindow window;
    if (!window.Open(state, int(state.range(0)))) return;
    SceneManager::LoadSceneNow("tovrin env");
    LevelManager* lm = LevelManager::Instance;
    if (!lm) {
        state.SkipWithError("no lesson controller");
        return;
    }
    auto restart = [&] {
        lm->StartLevel(CityLesson);
        lm->sister->Hear("go");
    };
    restart();
    for (int i = 0; i < 30; ++i) bench::DrawFrame();
    bench::DrawnMeter meter;
    double tilesDrawn = 0, tilesShown = 0;
    for (auto _ : state) {
        meter.Frame(bench::DrawFrame);
        tilesDrawn += UiRenderer::lastTilesDrawn;
        tilesShown += UiRenderer::lastTilesShown;
        // Keep the car on the move: back to the start every 10 s of driving.
        if (meter.frames() % 600 == 0 || !Playing(lm)) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
    }
    meter.Report(state);
    state.counters["draw_calls"] = Graphics::stats().drawCalls + Graphics::stats().shadowDrawCalls;
    // Of the interface's tiles with anything on them, the share drawn again each frame.
    state.counters["ui_tiles_redrawn"] = tilesDrawn / std::max(tilesShown, 1.0);
}
BENCHMARK(BM_CityLessonDrawn)->Arg(100)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

void BM_LoadLessonScene(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LoadLessonScene());
    Engine::ResetForTests();
}
BENCHMARK(BM_LoadLessonScene)->Unit(benchmark::kMillisecond);

} // namespace
