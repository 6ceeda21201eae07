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
// The second argument 1 puts the sun's shadow map back on after the garage has switched
// it off (the studio takes no real-time shadows; only the car shadowed itself), so that
// the run before and after the change is one run of the same binary.
// Measured 2026-12-26 05:25 in one run, 3 repetitions each, pinned to 2 cores, llvmpipe, the
// machine busy (load 24 on 15 cores); all_threads_cpu_ms, after (x/0) and before (x/1):
//   car list at half scale 14.5 / 14.7 / 19.9 against 21.8 / 22.3 / 25.6 (draw calls 18, 20)
//   car list, dynamic scale 18.6 / 20.6 / 25.0 against 22.8 / 24.4 / 31.8
//   wardrobe page open 14.7 / 15.5 / 18.9 against 19.4 / 19.7 / 20.8 (draw calls 37, 47)
// Looked at and kept: the car's interior and steering wheel show through the windscreen
// from the showroom camera; the underside is one mesh with the body the lessons share (its
// faces turn away from the camera and are culled); the soft lights reach only the rig,
// since the set is drawn unlit; every part of the standing sister is in the close view.
#include <benchmark/benchmark.h>
#include "bench/DrawnBench.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Window.h"
#include "engine/render/Light.h"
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
    if (state.range(1) && ui->garageSun) ui->garageSun->shadows = LightShadows(ui->garageSunShadows);
    for (int i = 0; i < 60; ++i) bench::DrawFrame();
    bench::DrawnMeter meter;
    for (auto _ : state) meter.Frame(bench::DrawFrame);
    meter.Report(state);
    state.counters["triangles"] = Graphics::stats().triangles;
    state.counters["draw_calls"] = Graphics::stats().drawCalls + Graphics::stats().shadowDrawCalls;
}

void BM_GarageCars(benchmark::State& state) { Garage(state, true); }
void BM_GarageWardrobe(benchmark::State& state) { Garage(state, false); }
BENCHMARK(BM_GarageCars)
    ->Args({50, 0})
    ->Args({50, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime();
BENCHMARK(BM_GarageWardrobe)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

} // namespace
