// Start-up to the first interactive menu frame: the menu scene built and its
// first frame run (the controller wires every button in it), headless and in a
// 1280 x 720 window, plus the whole process from exec to that frame and the
// pieces that make up the in-process figure.
//
// Measured on two cores (taskset -c 0,1) with Mesa's software GL under Xvfb:
//   process to the first menu frame, headless   49 ms (goal 300 ms)
//   process to the first menu frame, windowed  394 ms
//   in-process menu build + first frame, headless 8 ms; windowed, shaders warm, 88 ms
// Where the windowed time goes: ~100 ms process start, X connection and the GL
// context (an empty sandbox run that quits before its first frame), ~170 ms the
// engine's first drawn interface frame on llvmpipe (shader JIT: the UI-only
// "health" scene costs the same), the rest the town square's first 3D frame.
// The menu's own pictures (painted by code) were 110 ms of the headless figure
// before they took edge-adaptive sampling; now a few ms.
#include <benchmark/benchmark.h>
#include "bench/ProcessCpu.h"
#include "content/MenuScene.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/localization/ChineseLocalization.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace eng;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Headless: build the scene, run its first frame (Start: translation, wiring).
void BM_MenuFirstFrameHeadless(benchmark::State& state) {
    Engine::SetHeadless(true);
    double build = 0, frame = 0;
    for (auto _ : state) {
        Engine::ResetForTests();
        Engine::SetHeadless(true);
        auto t0 = Clock::now();
        SceneManager::LoadSceneNow("MainMenu");
        auto t1 = Clock::now();
        Input::BeginFrame();
        Engine::Frame(1.f / 60.f);
        auto t2 = Clock::now();
        build += Ms(t0, t1);
        frame += Ms(t1, t2);
    }
    state.counters["buildMs"] = build / double(state.iterations());
    state.counters["firstFrameMs"] = frame / double(state.iterations());
    Engine::ResetForTests();
}
BENCHMARK(BM_MenuFirstFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(5);

// The parts of the build: the 3D square and the canvas.
void BM_MenuBackdropBuild(benchmark::State& state) {
    for (auto _ : state) {
        Engine::ResetForTests();
        Engine::SetHeadless(true);
        SceneManager::LoadEmpty("bench");
        Tovrin::BuildMenuBackdrop();
    }
    Engine::ResetForTests();
}
BENCHMARK(BM_MenuBackdropBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MenuCanvasBuild(benchmark::State& state) {
    for (auto _ : state) {
        Engine::ResetForTests();
        Engine::SetHeadless(true);
        SceneManager::LoadEmpty("bench");
        Tovrin::BuildMenuCanvas();
    }
    Engine::ResetForTests();
}
BENCHMARK(BM_MenuCanvasBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// In a window: the same plus the first drawn frame (shaders, glyphs, shadows).
void BM_MenuFirstFrameWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY") || !Window::Open("Tovrin menu bench", 1280, 720)) {
        state.SkipWithError("no display");
        return;
    }
    double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        Engine::ResetForTests();
        SceneManager::LoadSceneNow("MainMenu");
        Input::BeginFrame();
        Window::PumpEvents();
        Engine::Frame(1.f / 60.f);
        Window::Present();
    }
    state.counters["cpuMs"] = (ProcessCpuMs() - cpu0) / double(state.iterations());
    Engine::ResetForTests();
    Window::Close();
    Engine::SetHeadless(true);
}
BENCHMARK(BM_MenuFirstFrameWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole process: exec, static set-up, the menu scene and its first frame, then quit.
void RunExe(benchmark::State& state, const std::string& args) {
    std::string dir = "/tmp/tovrin-menu-bench";
    std::string cmd = std::string("printf 'wait 0.01\\nquit\\n' | '") + TOVRIN_EXE + "' --data-dir " + dir + " " +
                      args + " --scene MainMenu --script - > /dev/null 2>&1";
    for (auto _ : state) {
        int rc = std::system(cmd.c_str());
        if (rc != 0) {
            state.SkipWithError("tovrin failed");
            return;
        }
    }
}
void BM_ProcessToMenuHeadless(benchmark::State& state) { RunExe(state, "--headless"); }
BENCHMARK(BM_ProcessToMenuHeadless)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
void BM_ProcessToMenuWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    RunExe(state, "");
}
BENCHMARK(BM_ProcessToMenuWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
