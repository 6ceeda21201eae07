// Headless simulation speed of the sandbox while the sister drives it on
// commands. Counter "sim_x": simulated seconds per wall-clock second.
#include <benchmark/benchmark.h>
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"

using namespace eng;
using namespace Tovrin;

namespace {

// One lap of commands, each followed by the seconds to drive on it (20 s in all).
// clang-format off
const std::pair<const char*, float> Lap[] = {
    {"go", 3.f},         {"full right", 2.f}, {"straight", 1.f}, {"fast", 2.f},  {"turn left", 2.f},
    {"stop. back", 3.f}, {"back right", 2.f}, {"go", 1.f},       {"u-turn", 3.f}, {"stop", 1.f},
};
// clang-format on

void BM_SandboxDriving(benchmark::State& state) {
    Log::SetEcho(false);
    Engine::ResetForTests();
    Engine::SetHeadless(true);
    SceneManager::LoadSceneNow("sandbox");
    SisterPilot* pilot = FindObjectOfType<SisterPilot>();
    SisterCar* car = FindObjectOfType<SisterCar>();
    if (!pilot || !car) {
        state.SkipWithError("no sandbox car");
        return;
    }
    double simulated = 0;
    for (auto _ : state) {
        car->ResetTo(Vec3(0, 0.02f, 0), Quat(1, 0, 0, 0), false, false);
        for (auto& [phrase, seconds] : Lap) {
            pilot->Hear(phrase);
            Engine::Advance(seconds, 1.f / 60.f);
            simulated += seconds;
        }
        benchmark::DoNotOptimize(car->Speed());
    }
    state.counters["sim_x"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    Engine::ResetForTests();
}
BENCHMARK(BM_SandboxDriving)->Unit(benchmark::kMillisecond);

} // namespace
