#pragma once
// What the drawn benchmarks (a scene played in the 1280 x 720 bench window) share: the
// throw-away data folder, the window with vsync and the frame cap off, overlapped frames and
// the render scale under test, put back when the run ends; the frame step; and one meter that
// reports the same counters for every drawn run.
#include <benchmark/benchmark.h>
#include "bench/ProcessCpu.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

namespace bench {

constexpr float FrameDt = 1.f / 60.f;

// Settings written during a run go to a throw-away folder, one per name for the whole process
// (so that a bench's repetitions see what its first run saved, and other benches do not).
inline void UseScratchData(const std::string& name = "bench") {
    static std::map<std::string, std::string> dirs;
    std::string& dir = dirs[name];
    if (dir.empty()) {
        std::string tmpl = "/tmp/tovrin-" + name + "-XXXXXX";
        const char* d = mkdtemp(tmpl.data());
        dir = d ? d : "/tmp";
    }
    eng::Paths::SetDataDir(dir);
}

// One frame as the game's window runs it.
inline void DrawFrame() {
    eng::Input::BeginFrame();
    eng::Engine::Frame(FrameDt);
    eng::Window::Present();
}

// The bench window for one run. scalePercent is the world's drawing scale in percent of the
// window's pixels; 0 is the dynamic scale (from full size down). Everything Open changes is
// put back, and the window closed, when this goes out of scope, on every way out of the run.
class DrawnWindow {
public:
    // False, with the benchmark skipped, without a display or a GL window.
    bool Open(benchmark::State& state, int scalePercent, const std::string& dataName = "bench") {
        if (!std::getenv("DISPLAY")) {
            state.SkipWithError("needs a display (run under Xvfb)");
            return false;
        }
        eng::Log::SetEcho(false);
        UseScratchData(dataName);
        eng::Engine::ResetForTests();
        if (!eng::Window::Open("Tovrin bench", 1280, 720)) {
            state.SkipWithError("no GL window");
            return false;
        }
        open_ = true;
        eng::Graphics::SetVSync(false);
        cap_ = eng::Window::targetFrameRate;
        eng::Window::targetFrameRate = 0;
        eng::Graphics::overlapFrames = true;
        eng::Graphics::dynamicResolution = scalePercent == 0;
        eng::Graphics::renderScale = scalePercent == 0 ? 1.f : float(scalePercent) / 100.f;
        return true;
    }
    ~DrawnWindow() {
        if (!open_) return;
        eng::Engine::ResetForTests();
        eng::Graphics::dynamicResolution = false;
        eng::Graphics::overlapFrames = false;
        eng::Graphics::renderScale = 1.f;
        eng::Window::targetFrameRate = cap_;
        eng::Window::Close();
    }

private:
    bool open_ = false;
    int cap_ = 0;
};

// With TOVRIN_PASS_TIMES=1 the meter also times every pass of the frames (see
// Graphics::SetPassTimings; frames are then neither overlapped nor as fast as without).
inline bool PassTimesAsked() {
    const char* e = std::getenv("TOVRIN_PASS_TIMES");
    return e && *e && *e != '0';
}

// Wall time, worst frame, render scale and every thread's CPU over the timed frames.
class DrawnMeter {
public:
    DrawnMeter() : cpu0_(ProcessCpuMs()) {
        if (PassTimesAsked()) eng::Graphics::SetPassTimings(true);
    }
    ~DrawnMeter() {
        if (PassTimesAsked()) eng::Graphics::SetPassTimings(false);
    }
    template <typename F> void Frame(F&& frame) {
        auto t0 = std::chrono::steady_clock::now();
        frame();
        worstMs_ = std::max(worstMs_,
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        scaleSum_ += eng::Graphics::stats().renderScale;
        ++frames_;
    }
    int frames() const { return frames_; }
    // fps, all_threads_cpu_ms, fps_2core_cpu_bound (2 cores' worth of CPU over the CPU a frame
    // takes), worst_frame_ms and render_scale.
    void Report(benchmark::State& state) const {
        const double allThreads = (ProcessCpuMs() - cpu0_) / std::max(frames_, 1);
        state.counters["fps"] = benchmark::Counter(double(frames_), benchmark::Counter::kIsRate);
        state.counters["all_threads_cpu_ms"] = allThreads;
        state.counters["fps_2core_cpu_bound"] = 2000.0 / std::max(allThreads, 1e-3);
        state.counters["worst_frame_ms"] = worstMs_;
        state.counters["render_scale"] = scaleSum_ / std::max(frames_, 1);
        // Per pass, a frame: CPU of all threads (cpu_NAME) and wall time (wall_NAME), ms.
        const auto& t = eng::Graphics::passTimes();
        if (!eng::Graphics::PassTimingsOn() || t.frames == 0) return;
        for (int p = 0; p < int(eng::Graphics::Pass::Count); ++p) {
            const std::string name = eng::Graphics::PassName(eng::Graphics::Pass(p));
            state.counters["cpu_" + name] = t.cpuMs[p] / t.frames;
            state.counters["wall_" + name] = t.wallMs[p] / t.frames;
        }
    }

private:
    double cpu0_;
    double worstMs_ = 0, scaleSum_ = 0;
    int frames_ = 0;
};

} // namespace bench
