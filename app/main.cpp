// The tovrin executable: the game in a window, or headless under a script.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Automation.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "content/GameIcon.h"
#include "content/MenuArt.h"
#include "game/core/GameSettings.h"
#include "game/menu/MainMenuUI.h"
#include "game/shell/DesktopHost.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

using namespace eng;

namespace {

// Every launch passes the start-up screen, which leads on to the menu.
const char* DefaultScene = "health";

void PrintHelp() {
    std::cout << "Tovrin " << TOVRIN_VERSION << ": teach your little sister to drive.\n\n"
              << "Usage: tovrin [options]\n\n"
              << "  --help              show this help\n"
              << "  --version           print the version\n"
              << "  --data-dir DIR      keep settings, progress and recordings in DIR\n"
              << "  --scene NAME        start in scene NAME\n"
              << "  --headless          run with no window, no GL and no audio device\n"
              << "  --script FILE       run an automation script (- for standard input)\n"
              << "  --seed N            seed the random numbers\n";
    for (auto& o : CommandLine::Options()) {
        std::string left = o.flag + (o.usage.empty() ? "" : " " + o.usage);
        std::cout << "  " << left << std::string(left.size() < 20 ? 20 - left.size() : 1, ' ') << o.help << "\n";
    }
    std::cout << "\nScenes:";
    for (auto& s : SceneManager::SceneNames()) std::cout << " \"" << s << "\"";
    std::cout << "\n\nScript commands: scene NAME, wait SECONDS, hear PHRASE, key down|up NAME, press NAME,\n"
                 "click NAME, type TEXT, screenshot FILE, pref KEY VALUE, lesson N, today YYYY-MM-DD|+DAYS,\n"
                 "pad press|down|up BUTTON, pad stick X Y, makeup N, popup wardrobe|modes|close, state, quit.\n"
                 "While the microphone records (or a recording is read), a script runs in real time:\n"
                 "the device delivers sound in real time, headless or in a window.\n";
}

// In the sanitizer build, look for leaks while the GL driver is still loaded: once
// it is unloaded its allocations can no longer be attributed (or suppressed).
void CheckLeaksNow() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

// --seed takes a plain whole number; std::stoull alone would take "12abc" and
// say only "stoull" for "abc".
uint64_t ParseSeed(const std::string& s) {
    bool digits = !s.empty() && s.size() <= 20 && s.find_first_not_of("0123456789") == std::string::npos;
    errno = 0;
    unsigned long long v = digits ? std::strtoull(s.c_str(), nullptr, 10) : 0;
    if (!digits || errno == ERANGE)
        throw std::runtime_error("--seed needs a whole number from 0 to 18446744073709551615, got '" + s.substr(0, 40) +
                                 (s.size() > 40 ? "..." : "") + "'");
    return v;
}

// Every way out after a scene was loaded: the scenes go first, while the
// engine's own lists (lights, systems) still exist.
void Shutdown() {
    SceneManager::UnloadAll();
    AudioClip::WaitForWorkers(1.0); // music still rendering stops at its next bar
    AudioMixer::FinishOpening();    // the output device may still be opening on its worker
    PlayerPrefs::Close();           // whatever was changed but not yet saved
    CheckLeaksNow();
    Window::Shutdown();
}

int Fail(const std::string& msg) {
    std::cerr << "tovrin: " << msg << "\n(try tovrin --help)\n";
    return 2;
}

// TOVRIN_STARTUP_TRACE=1 writes the start-up's milestones to standard error as
// "[Startup] <ms> <main thread cpu ms> <process cpu ms> <what>": wall milliseconds
// since TOVRIN_LAUNCH_NS, a steady-clock stamp (ns) the launcher took just before
// exec, or else since main began; CPU time counts from the process's start. The
// menu counts as interactive after the first shown frame whose controller has
// wired its buttons: the next frame already takes a click.
namespace trace {
using clock = std::chrono::steady_clock;
bool on = false;
clock::time_point origin;
bool menuReported = false, done = false;

double CpuMs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

void Mark(const std::string& what) {
    if (!on || done) return;
    double ms = std::chrono::duration<double, std::milli>(clock::now() - origin).count();
    std::fprintf(stderr, "[Startup] %.1f %.1f %.1f %s\n", ms, CpuMs(CLOCK_THREAD_CPUTIME_ID),
                 CpuMs(CLOCK_PROCESS_CPUTIME_ID), what.c_str());
    std::fflush(stderr);
}

void Begin() {
    const char* e = std::getenv("TOVRIN_STARTUP_TRACE");
    on = e && *e && std::strcmp(e, "0") != 0;
    if (!on) return;
    origin = clock::now();
    if (const char* launch = std::getenv("TOVRIN_LAUNCH_NS")) {
        long long ns = std::atoll(launch);
        if (ns > 0) origin = clock::time_point(std::chrono::nanoseconds(ns));
    }
    Mark("main");
    SceneManager::sceneUnloading.Subscribe([](const std::string& name) { Mark("scene " + name + " left"); });
    SceneManager::sceneLoaded.Subscribe([](const std::string& name) { Mark("scene " + name + " built"); });
}

// Around each frame until the menu is interactive: the scene the frame ran in,
// when its update and draw were done and when it was shown.
std::string frameScene;
int frameIndex = 0;
void FrameBegin() {
    if (!on || done) return;
    const std::string& scene = SceneManager::ActiveSceneName();
    frameIndex = scene == frameScene ? frameIndex + 1 : 1;
    frameScene = scene;
}
// Each scene's first frame only (the notice's three seconds would be many lines).
void FrameRun() {
    if (frameIndex == 1) Mark(frameScene + " frame 1 updated and drawn");
}
void FrameShown() {
    if (!on || done) return;
    if (frameIndex == 1) Mark(frameScene + " frame 1 shown");
    if (!menuReported && Tovrin::MainMenuUI::Instance && Tovrin::MainMenuUI::Instance->offlineWired) {
        menuReported = true;
        Mark("menu interactive");
        done = true;
    }
    // Started in another scene: its first frame is all there is to say.
    if (frameScene != "health" && frameScene != Tovrin::GameSettings::MenuScene) done = true;
}
} // namespace trace

// F12 saves the frame it was pressed in as "Screenshots/tovrin-<time>-<n>.png" in the data folder.
void ScreenshotOnF12() {
    static int count = 0;
    if (!Input::GetKeyDown(Key::F12)) return;
    time_t now = time(nullptr);
    char stamp[64];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", localtime(&now));
    std::string path =
        Graphics::ScreenshotFolder() + "/tovrin-" + stamp + "-" + std::to_string(++count % 1000) + ".png";
    Graphics::RequestScreenshot(path, [](bool ok, const std::string& msg) {
        if (ok) Log::Info("[Render] screenshot saved: " + msg);
    });
}

// The frame sees the edges of the window's events and of what a script has
// just set; they are cleared once it has run, never before.
void WindowFrame(float dt) {
    trace::FrameBegin();
    Window::PumpEvents();
    Engine::Frame(dt);
    trace::FrameRun();
    ScreenshotOnF12();
    bool anyRenderer = false;
    for (ISystem* s : Engine::Systems()) anyRenderer |= s->Order() >= 1000;
    if (!anyRenderer) {
        Window::ClearFrame(0.35f, 0.55f, 0.80f);
    }
    Window::Present();
    trace::FrameShown();
    Input::BeginFrame();
}

// Headless frames as the window's: run, then clear the input edges (traced runs only).
void HeadlessFrame(float dt) {
    trace::FrameBegin();
    Engine::Frame(dt);
    trace::FrameShown();
    Input::BeginFrame();
}

} // namespace

int main(int argc, char** argv) {
    trace::Begin();
    std::string scene, script, dataDir;
    bool headless = false;
    struct Pending {
        const CliOption* option;
        std::vector<std::string> args;
    };
    std::vector<Pending> extra;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto need = [&](const char* what) -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs " + what);
            return argv[++i];
        };
        try {
            if (a == "--help" || a == "-h") {
                PrintHelp();
                return 0;
            } else if (a == "--version") {
                std::cout << "tovrin " << TOVRIN_VERSION << "\n";
                return 0;
            } else if (a == "--data-dir") {
                dataDir = need("a folder");
            } else if (a == "--scene") {
                scene = need("a scene name");
            } else if (a == "--headless") {
                headless = true;
            } else if (a == "--script") {
                script = need("a file (or -)");
            } else if (a == "--seed") {
                Random::Global().Seed(ParseSeed(need("a number")));
            } else if (const CliOption* o = CommandLine::Find(a)) {
                Pending p{o, {}};
                for (int k = 0; k < o->argCount; ++k) p.args.push_back(need("more arguments"));
                extra.push_back(p);
            } else {
                return Fail("unknown option '" + a + "'");
            }
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    }

    if (!dataDir.empty()) {
        if (!Paths::EnsureDir(dataDir)) return Fail("cannot use data folder '" + dataDir + "'");
        Paths::SetDataDir(dataDir);
    }
    if (!scene.empty() && !SceneManager::HasScene(scene)) return Fail("unknown scene '" + scene + "'");

    Engine::SetHeadless(true);
    if (!headless) {
        if (!Window::Open("Tovrin 教妹妹开车", 1280, 720)) {
            std::cerr << "tovrin: no window could be opened; use --headless to run without one\n";
            return 1;
        }
        trace::Mark("window and GL context open");
        Window::SetIcon(Tovrin::DrawGameIcon(64), 64);
        trace::Mark("icon set");
        Automation::SetFrameFunction(WindowFrame);
        // Played by hand the world's resolution follows the frame time; scripted runs keep
        // full size so that their screenshots do not depend on the machine's speed.
        Graphics::dynamicResolution = script.empty();
        Window::pauseOnFocusLoss = script.empty();
        // Below full size the world is drawn while the next frame's update runs; screenshots
        // still show the frame they were taken in.
        Graphics::overlapFrames = true;
    } else if (trace::on) {
        Automation::SetFrameFunction(HeadlessFrame);
    }

    // The start-up screen's and the menu's pictures are painted on a thread of their own
    // while the first scenes are built and drawn. Not before the window is open: opening it
    // can fork (SDL's D-Bus start-up), and a fork while another thread allocates may leave
    // the child stuck on an allocator lock (it does under the sanitizers).
    Tovrin::MenuArt::PaintAhead();

    for (auto& p : extra) {
        int code = p.option->run(p.args);
        if (code >= 0) {
            Shutdown();
            return code;
        }
    }

    // The desktop stands in for the host application (adverts, store channel, legal texts).
    Tovrin::DesktopHost::Install();
    trace::Mark("host installed");
    if (scene.empty()) scene = SceneManager::HasScene(DefaultScene) ? DefaultScene : "";
    if (!scene.empty()) SceneManager::LoadSceneNow(scene);
    else SceneManager::LoadEmpty();

    int code = 0;
    if (!script.empty()) {
        if (script == "-") {
            code = Automation::Run(std::cin, std::cout, "<stdin>");
        } else {
            std::ifstream in(script);
            if (!in) {
                Shutdown();
                return Fail("cannot read script '" + script + "'");
            }
            code = Automation::Run(in, std::cout, script);
        }
    } else {
        using clock = std::chrono::steady_clock;
        auto last = clock::now();
        while (!Engine::QuitRequested()) {
            auto now = clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (headless) {
                Input::BeginFrame();
                trace::FrameBegin();
                Engine::Frame(dt);
                trace::FrameShown();
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            } else {
                WindowFrame(dt);
            }
        }
    }
    Shutdown();
    return code;
}
