// Screenshots (asked for by code, the command line or the automation script; written just
// before the window shows the frame) and the renderer's command-line options and script
// state.
#include "engine/render/detail/Pipeline.h"
#include "engine/render/PngCodec.h"
#include "engine/core/Log.h"
#include "engine/platform/Automation.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace eng {

using pipeline::P;

namespace pipeline {

// Acts once, and not before four frames have been rendered. The process quits after the shot
// whether it succeeded or failed.
void Pipeline::RequestCliShot() {
    if (cliShot.empty() || cliShotRequested || framesRendered < 4) return;
    // Set before the request, because without a window the callback runs inside the call.
    cliShotRequested = true;
    Graphics::RequestScreenshot(cliShot, [](bool ok, const std::string& msg) {
        if (ok) std::fprintf(stdout, "screenshot %s\n", msg.c_str());
        else std::fprintf(stderr, "tovrin: %s\n", msg.c_str());
        Engine::Quit();
    });
}

void Pipeline::TakePendingShots() {
    if (shots.empty()) return;
    // The list is emptied before any callback runs. A callback that asks for another shot then
    // adds it for the next present, instead of growing the list being walked.
    auto taking = std::move(shots);
    shots.clear();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // One read of the screen serves all waiting requests, which get the same picture. If it fails,
    // each is still told so.
    bool ok = Graphics::ReadScreen(rgba, w, h);
    for (auto& s : taking) {
        bool written = ok && png::Write(s.path, w, h, rgba.data());
        std::string msg = written ? s.path : ok ? "could not write '" + s.path + "'" : "no picture to save";
        if (s.done) s.done(written, msg);
    }
}

namespace {
// Registers the hook from the constructor of a static object, before main runs. The pipeline
// itself is first asked for when the hook is called.
struct PresentHookRegister {
    PresentHookRegister() {
        Window::AddPresentHook([] { P().TakePendingShots(); });
    }
} gPresentHook;
} // namespace

} // namespace pipeline

// Only queues the request; the file is written at a later present and done is called then. Without
// a window done is called at once and nothing is queued.
void Graphics::RequestScreenshot(const std::string& path, std::function<void(bool, const std::string&)> done) {
    if (!gl::Available()) {
        if (done) done(false, "screenshots need a window; this run is headless");
        return;
    }
    // Make the folder so that "Screenshots/x.png" works on a fresh data folder.
    auto slash = path.find_last_of('/');
    // A slash at position 0, as in "/x.png", means the root folder, which needs no making.
    if (slash != std::string::npos && slash > 0) {
        std::string dir = path.substr(0, slash);
        std::error_code ec;
        // The error code form does not throw. A folder that could not be made shows up later as a
        // failed write.
        std::filesystem::create_directories(dir, ec);
    }
    P().shots.push_back({path, std::move(done)});
}

bool Graphics::ReadScreen(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!gl::Available()) return false;
    w = Screen::width();
    h = Screen::height();
    std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
    // Reads the window's back buffer, so it must run after the frame is drawn and before the swap,
    // which leaves that buffer's contents undefined.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    for (int y = 0; y < h; ++y) {
        // GL returns the bottom row first and the result wants the top row first: at a height of
        // 720, row 0 goes to row 719.
        std::memcpy(&rgba[size_t(h - 1 - y) * w * 4], &raw[size_t(y) * w * 4], size_t(w) * 4);
        // Alpha is forced to opaque so that whatever blending left in the window's alpha does not
        // make the picture see-through.
        for (int x = 0; x < w; ++x) rgba[(size_t(h - 1 - y) * w + x) * 4 + 3] = 255;
    }
    return true;
}

std::string Graphics::ScreenshotFolder() { return Paths::DataDir() + "/Screenshots"; }

// Command-line options, script commands and script state.
namespace {
// What the last frame drew, for scripts and for finding out why a scene is slow. Absent
// headless (nothing is drawn there).
AutomationState gRenderState("render", [](nlohmann::json& j) {
    if (!gl::Available()) return;
    const Graphics::Stats& st = P().stats;
    j["render"] = {{"drawCalls", st.drawCalls},
                   {"shadowDrawCalls", st.shadowDrawCalls},
                   {"visible", st.visibleRenderers},
                   {"occluded", st.occludedRenderers},
                   {"triangles", st.triangles},
                   {"shadowCasters", st.shadowCasters},
                   {"movingCasters", st.movingCasters},
                   {"scale", st.renderScale},
                   {"cpuMs", st.cpuMs}};
});

// Lets --screenshot and --render-scale come in either order: given first, the scale is left alone
// by the screenshot option; given second, it overwrites what that option set.
bool gScaleChosen = false; // --render-scale given

CliRegistration gShotOption(CliOption{
    "--screenshot", 1, "FILE", "save a PNG of the window after the first frames, then quit",
    [](const std::vector<std::string>& args) -> int {
        if (!gl::Available()) {
            std::fprintf(stderr, "tovrin: --screenshot needs a window; it cannot be used with --headless\n");
            return 2;
        }
        P().cliShot = args[0];
        // The picture should not depend on how fast the first frames were.
        if (!gScaleChosen) Graphics::dynamicResolution = false;
        return -1;
    }});

CliRegistration gRenderScaleOption(CliOption{
    "--render-scale", 1, "X|auto",
    "draw the world at X (0.25 to 1) of the window's size, or follow the frame time (auto)",
    [](const std::vector<std::string>& args) -> int {
        gScaleChosen = true;
        if (args[0] == "auto") {
            Graphics::dynamicResolution = true;
            Graphics::renderScale = 1.f;
            return -1;
        }
        char* end = nullptr;
        float x = std::strtof(args[0].c_str(), &end);
        // Rejects text with no number, trailing characters as in "0.5x", and values out of range.
        // The range test is written as a negation so that NaN fails it too.
        if (end == args[0].c_str() || *end || !(x >= 0.25f && x <= 1.f)) {
            std::fprintf(stderr, "tovrin: --render-scale wants a number from 0.25 to 1, or auto\n");
            return 2;
        }
        Graphics::dynamicResolution = false;
        Graphics::renderScale = x;
        // Keeps the lower limit from lying above the chosen scale: 0.3 pulls a limit of 0.5 down
        // to 0.3, while 0.8 leaves it.
        Graphics::minRenderScale = std::min(Graphics::minRenderScale, x);
        return -1;
    }});

AutomationCommand gShotCommand("screenshot", [](const std::string& args, std::string& error) {
    // The comma sets the error text and then returns false.
    if (args.empty()) return error = "screenshot needs a file name", false;
    if (!gl::Available()) return error = "screenshot needs a window; this run is headless (no GL)", false;
    bool ok = false;
    std::string msg;
    // The callback refers to local variables, so the request must not stay queued after this
    // function returns.
    Graphics::RequestScreenshot(args, [&](bool o, const std::string& m) {
        ok = o;
        msg = m;
    });
    // One frame renders and presents the picture; the shot is taken just before presenting.
    Automation::RunFrame();
    if (!P().shots.empty()) {
        // Drops the leftover request, whose callback would otherwise write to dead locals at a
        // later present. Any other shots still waiting go with it.
        P().shots.clear();
        return error = "screenshot of '" + args + "' was not taken (no frame was presented)", false;
    }
    if (!ok) return error = "screenshot failed: " + msg, false;
    return true;
});
} // namespace

} // namespace eng
