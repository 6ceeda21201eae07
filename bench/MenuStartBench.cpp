// Start-up to the first interactive menu frame: the menu scene built and its
// first frame run (the controller wires every button in it), headless and in a
// 1280 x 720 window, plus the whole process from exec to that frame as a player
// launches it (through the start-up screen) and the pieces of the in-process figure.
//
// Two cores (taskset -c 0,1), Mesa llvmpipe under Xvfb, shader cache warm, channel
// "none" (no notice: the notice's 3 s are a designed pause and not counted; once it
// ends the menu is interactive 50-70 ms later, before this work 470-690 ms). Medians
// of 6 launches, wall ms / main-thread CPU ms (windowed at load ~3 on the 15-core
// machine, headless at ~6); TOVRIN_STARTUP_TRACE=1 prints the milestones.
//
//   windowed                              before          after
//   exec to main (loading 74 libraries)    18 / 17         18 / 18
//   window and GL context                  92 / 75         86 / 78
//   start-up scene built                    7 / 7           4 / 4
//   its frame: update and draw            163 / 53         64 / 47   (audio open off it)
//   menu scene built                       80 / 80          6 / 6    (square later, art ahead)
//   start-up frame shown                    7 / 1           7 / 1
//   menu frame 1: Start, draw, show       277 / 232        26 / 8    (no 3D in it)
//   menu interactive                      646 / 461       212 / 157  (min 621 -> 167)
//
//   headless                              before          after
//   exec to main                           18 / 14         17 / 15
//   menu scene built                       53 / 53         51 / 28   (art painted ahead)
//   menu frame 1                           43 / 43         46 / 43
//   menu interactive                      121 / 116       123 / 92   (min 114 -> 115)
//
// At load ~28 the windowed figure was 971 -> 444 ms (min 726 -> 378), CPU 404 -> 151.
//
// What the changes moved: the square's first picture (textures with their mipmaps,
// shaders, shadows: ~180 ms of llvmpipe JIT and drawing) comes two frames after the
// buttons, under a sky that fades out; the showroom bake and the preview car's
// dressing come the frame before it; the menu's and the garage page's pictures
// (~45 ms) are painted on a thread while the first scenes are built and drawn (not
// during the window's opening, which can fork); the audio output opens on
// a worker (with no device SDL's watcher held the first frame ~110 ms; a sound server
// takes tens of ms). What is left before the first click is the engine's and the
// driver's: the GL context (~70 ms, mostly loading llvmpipe and LLVM), the first
// interface frame (~40 ms: its programs and JIT, the 2048 x 2048 glyph atlas, layer
// targets, the scene programs built though no camera draws yet) and the loader.
#include <benchmark/benchmark.h>
#include "bench/ProcessCpu.h"
#include "content/MenuScene.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/localization/ChineseLocalization.h"
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// In a window: the same plus the first drawn frame (glyphs, pictures, the interface's
// shaders); the iteration's time ends with that frame shown. The two frames after it
// bring the square: prepareFrameMs (the showroom built, the preview car dressed) and
// squareFrameMs (the square's first picture: its textures, shaders and shadows);
// cpuMs is the process's CPU time (every thread) for all three.
void BM_MenuFirstFrameWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY") || !Window::Open("Tovrin menu bench", 1280, 720)) {
        state.SkipWithError("no display");
        return;
    }
    double cpu0 = ProcessCpuMs(), prepare = 0, square = 0;
    auto frame = [] {
        Input::BeginFrame();
        Window::PumpEvents();
        Engine::Frame(1.f / 60.f);
        Window::Present();
    };
    for (auto _ : state) {
        Engine::ResetForTests();
        auto t0 = Clock::now();
        SceneManager::LoadSceneNow("MainMenu");
        frame();
        auto t1 = Clock::now();
        frame();
        auto t2 = Clock::now();
        frame();
        prepare += Ms(t1, t2);
        square += Ms(t2, Clock::now());
        state.SetIterationTime(Ms(t0, t1) / 1e3);
    }
    double n = double(state.iterations());
    state.counters["cpuMs"] = (ProcessCpuMs() - cpu0) / n;
    state.counters["prepareFrameMs"] = prepare / n;
    state.counters["squareFrameMs"] = square / n;
    Engine::ResetForTests();
    Window::Close();
    Engine::SetHeadless(true);
}
BENCHMARK(BM_MenuFirstFrameWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The whole process as a player starts it: exec, the start-up screen (on the channel
// "none", which shows no notice: the notice's three seconds are a designed pause, not our
// work), the menu scene and its first frame with every button wired. The game's start-up
// trace (TOVRIN_STARTUP_TRACE, app/main.cpp) stamps each milestone against the launch
// time taken here just before fork; the iteration's time is launch to "menu interactive",
// a frame after which a click is taken. Counters: the milestones (ms since launch), the
// main thread's and the process's CPU time at that frame.
struct Launch {
    std::map<std::string, std::array<double, 3>> marks; // wall ms, main-thread CPU ms, process CPU ms
    bool ok = false;
};

Launch RunTraced(bool headless) {
    Launch out;
    std::vector<std::string> args = {TOVRIN_EXE, "--data-dir", "/tmp/tovrin-menu-bench", "--channel", "none",
                                     "--script", "-"};
    if (headless) args.push_back("--headless");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], err[2];
    if (pipe(in) != 0) return out;
    if (pipe(err) != 0) {
        close(in[0]), close(in[1]);
        return out;
    }
    auto launch = Clock::now();
    std::vector<std::string> envs = {
        "TOVRIN_STARTUP_TRACE=1",
        "TOVRIN_LAUNCH_NS=" +
            std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(launch.time_since_epoch()).count())};
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TOVRIN_STARTUP_TRACE=", 21) != 0 && std::strncmp(*e, "TOVRIN_LAUNCH_NS=", 17) != 0)
            envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(err[1], 2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        close(in[1]), close(err[0]);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]), close(err[1]);
    const char script[] = "wait 0.1\nquit\n";
    ssize_t wrote = pid > 0 ? write(in[1], script, sizeof script - 1) : -1;
    (void)wrote;
    close(in[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(err[0]);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::array<double, 3> v{};
        int used = 0;
        if (std::sscanf(line.c_str(), "[Startup] %lf %lf %lf %n", &v[0], &v[1], &v[2], &used) == 3 && used > 0)
            out.marks.emplace(line.substr(size_t(used)), v);
    }
    out.ok = out.marks.count("menu interactive") > 0;
    return out;
}

void RunExe(benchmark::State& state, bool headless) {
    const char* phases[][2] = {{"main", "mainMs"},
                               {"window and GL context open", "windowMs"},
                               {"scene health built", "healthBuiltMs"},
                               {"scene health left", "healthShownMs"},
                               {"scene MainMenu built", "menuBuiltMs"},
                               {"menu interactive", "interactiveMs"}};
    std::map<std::string, double> sums;
    double mainCpu = 0, procCpu = 0;
    for (auto _ : state) {
        Launch l = RunTraced(headless);
        if (!l.ok) {
            state.SkipWithError("tovrin failed or never reached an interactive menu");
            return;
        }
        const auto& done = l.marks.at("menu interactive");
        state.SetIterationTime(done[0] / 1e3);
        mainCpu += done[1];
        procCpu += done[2];
        for (auto& [mark, counter] : phases)
            if (auto it = l.marks.find(mark); it != l.marks.end()) sums[counter] += it->second[0];
    }
    double n = double(state.iterations());
    for (auto& [counter, sum] : sums) state.counters[counter] = sum / n;
    state.counters["mainCpuMs"] = mainCpu / n;
    state.counters["processCpuMs"] = procCpu / n;
}
void BM_ProcessToMenuHeadless(benchmark::State& state) { RunExe(state, true); }
BENCHMARK(BM_ProcessToMenuHeadless)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
void BM_ProcessToMenuWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    RunExe(state, false);
}
BENCHMARK(BM_ProcessToMenuWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace
