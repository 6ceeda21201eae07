// The garage drawn in a 1280 x 720 window: the showroom with the car turning on the
// turntable (car list) or the sister standing with the wardrobe page open (sister
// list), frames timed as the game loop runs them. The argument is the render scale
// in percent (0: dynamic resolution aiming at 60 fps). For the 2-core software-GL
// figure run it as
//   LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24" \
//       build/tovrin_bench --benchmark_filter=Garage
// all_threads_cpu_ms is the CPU of every thread per frame (ours and the rasteriser's);
// fps_2core_cpu_bound estimates two idle cores even when the machine is busy.
// Measured 2026-12-26 on the shared machine in a busy hour, pinned to 2 cores, llvmpipe,
// dynamic scale (it settles at the 0.5 floor); the city lesson (LessonBench) gave
// 31.5 ms / 31 fps in the same minutes:
//   car list, first build: 44-48 ms CPU over all threads a frame, 15-21 fps; without the
//     two soft lights 26 ms (the light loop ran over every lit pixel of the studio)
//   after drawing what no point light reaches without the light loop, the studio's wall
//     and outer floor in sectors beyond the lights' reach, and the far plane at 40 m while
//     the garage has the camera: 35-41 ms, 23-28 fps (fps_2core_cpu_bound 49-57)
//   wardrobe page open (sister standing, 13k triangles): 46 ms before the same changes
// Same machine, again busy (load 25 on 15 cores), after the studio's own light was baked
// into its vertex colours and the set drawn unlit (the soft lights light only the rig):
//   car list 37-41 ms -> 18-22 ms CPU over all threads a frame (fps_2core_cpu_bound
//     54 -> 92-113; 46-58 fps on the busy cores, 19 before); without the rig 10 ms
//   wardrobe page open 45 ms -> 16-19 ms (fps_2core_cpu_bound 105-126)
// The old and the new set run in turn, three times each, in a busier hour (load 26-36):
//   car list 45-62 ms -> 21-27 ms (fps_2core_cpu_bound 32-44 -> 73-94); wardrobe page
//   50-64 ms -> 19-23 ms. What is left is the car itself (about half of it, a third of
//   that the two soft lights on its paint) and the rasteriser's fixed work.
#include <benchmark/benchmark.h>
#include "bench/DrawnBench.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/menu/MainMenuUI.h"
#include <chrono>
#include <cstdlib>
#include <string>

using namespace eng;
using namespace Tovrin;

namespace {

void Garage(benchmark::State& state, bool cars) {
    bench::DrawnWindow window;
    if (!window.Open(state, int(state.range(0)), "garage-bench")) return;
    SceneManager::LoadSceneNow("MainMenu");
    bench::DrawFrame();
    MainMenuUI* ui = MainMenuUI::Instance;
    if (!ui) {
        state.SkipWithError("no menu");
        return;
    }
    ui->OpenGarage(cars);
    if (!cars) ui->OpenWear(0);
    for (int i = 0; i < 60; ++i) bench::DrawFrame();
    bench::DrawnMeter meter;
    for (auto _ : state) meter.Frame(bench::DrawFrame);
    meter.Report(state);
    state.counters["triangles"] = Graphics::stats().triangles;
    state.counters["draw_calls"] = Graphics::stats().drawCalls + Graphics::stats().shadowDrawCalls;
}

void BM_GarageCars(benchmark::State& state) { Garage(state, true); }
void BM_GarageWardrobe(benchmark::State& state) { Garage(state, false); }
BENCHMARK(BM_GarageCars)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();
BENCHMARK(BM_GarageWardrobe)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

} // namespace
