// Where a frame's time goes, pass by pass (Graphics::SetPassTimings): each mark finishes the
// GL work handed over so far and gives the time since the last mark to the pass just ended.
#include "engine/render/detail/Pipeline.h"
#include "engine/platform/Window.h"
#include <epoxy/gl.h>
#include <chrono>
#include <ctime>

namespace eng {

namespace pipeline {

bool passTimingOn = false;

namespace {
Graphics::PassTimes gTimes;
double gLastCpu = 0, gLastWall = 0;

// CPU time of every thread of the process: ours and the software rasteriser's.
double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
void Restart() {
    gLastCpu = ProcessCpuMs();
    gLastWall = WallMs();
}

struct Hooks {
    Hooks() {
        Window::AddPresentHook([] { EndPass(Graphics::Pass::Interface); });
        Window::AddAfterPresentHook([] {
            if (!passTimingOn) return;
            EndPassTimed(Graphics::Pass::Swap);
            ++gTimes.frames;
        });
    }
} gHooks;
} // namespace

void EndPassTimed(Graphics::Pass pass) {
    if (gl::Available()) glFinish();
    double cpu = ProcessCpuMs(), wall = WallMs();
    gTimes.cpuMs[int(pass)] += cpu - gLastCpu;
    gTimes.wallMs[int(pass)] += wall - gLastWall;
    gLastCpu = cpu;
    gLastWall = wall;
}

} // namespace pipeline

void Graphics::SetPassTimings(bool on) {
    pipeline::passTimingOn = on;
    if (!on) return; // the totals stay to be read
    pipeline::gTimes = PassTimes();
    pipeline::Restart();
}

bool Graphics::PassTimingsOn() { return pipeline::passTimingOn; }

const Graphics::PassTimes& Graphics::passTimes() { return pipeline::gTimes; }

const char* Graphics::PassName(Pass pass) {
    static const char* const names[int(Pass::Count)] = {"game",          "prepare",  "still_shadow", "mover_shadow",
                                                        "opaque",        "outlines", "sky",          "transparent",
                                                        "put_on_window", "overlays", "interface",    "swap"};
    int i = int(pass);
    return i >= 0 && i < int(Pass::Count) ? names[i] : "?";
}

} // namespace eng
