/*
 * Runs a script by turning each line into input, frames or printed output. Run reads the lines and
 * hands each to RunLine, which tries the built-in words first and then the table of registered
 * commands. Game time moves in fixed steps of FrameDt, through the frame function when one is set
 * and through Engine::Frame otherwise. A line that fails ends the whole script with an error exit
 * code, and a quit request ends it without one.
 */
#include "engine/platform/Automation.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/core/Time.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <ostream>
#include <sstream>
#include <thread>

namespace eng {
namespace {
// Built on first use, so that static AutomationCommand objects in other source files can register
// whatever order the files are initialised in.
std::map<std::string, Automation::CommandFn>& Commands() {
    static std::map<std::string, Automation::CommandFn> m;
    return m;
}
// A vector rather than a map, so blocks run in the order they were registered.
std::vector<std::pair<std::string, Automation::StateFn>>& States() {
    static std::vector<std::pair<std::string, Automation::StateFn>> v;
    return v;
}
std::function<void(float)>& FrameFn() {
    static std::function<void(float)> f;
    return f;
}
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}
// Plain decimal numbers only ("2", "0.5", "1e3"): no hex, no inf or nan.
bool ParseFloat(const std::string& s, float& out) {
    if (s.empty() || s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        // The length check catches text that passes the character filter but is not one number:
        // for "1-2", stof reads 1 and stops with used = 1 of 3. A value too large for a float,
        // such as "1e999", throws and ends in the catch.
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}
// A bad line is echoed in the error message; a huge one is cut.
std::string Shorten(const std::string& s, size_t Max = 200) {
    if (s.size() <= Max) return s;
    // s[cut] is the first byte dropped. If a three-byte character fills bytes 199 to 201, byte 200
    // is a continuation byte, so cut steps back to 199 and the character goes as a whole.
    size_t cut = Max;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut; // whole UTF-8 characters
    return s.substr(0, cut) + "... (" + std::to_string(s.size()) + " bytes)";
}
// While something works in real time (Automation::KeepToRealTime), a frame
// takes at least its own length of real time.
bool gRealTime = false;
// The default value means there is no paced frame to measure from, and PaceToRealTime then does
// not sleep.
std::chrono::steady_clock::time_point gLastFrame{};
void PaceToRealTime() {
    using clock = std::chrono::steady_clock;
    if (!gRealTime) {
        gLastFrame = {};
        return;
    }
    auto next =
        gLastFrame + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(Automation::FrameDt));
    if (gLastFrame != clock::time_point{} && clock::now() < next) std::this_thread::sleep_until(next);
    // Read from the clock after the sleep instead of being set to next, so a slow frame is not
    // made up for: after one of 50 ms the following frame still gets its full 16.7 ms.
    gLastFrame = clock::now();
}
// For commands that have just set input. It does not call Input::BeginFrame, as RunFrame does,
// because the caller has done so before setting the key or text.
void RunOneFrame() {
    if (FrameFn()) FrameFn()(Automation::FrameDt);
    else Engine::Frame(Automation::FrameDt);
    PaceToRealTime();
}
} // namespace

// A second registration under the same name replaces the first. RunLine matches its built-in words
// earlier, so a handler registered as "wait" would not be reached from a script.
void Automation::RegisterCommand(const std::string& name, CommandFn fn) { Commands()[name] = std::move(fn); }
bool Automation::HasCommand(const std::string& name) { return Commands().count(name) > 0; }

void Automation::RegisterState(const std::string& name, StateFn fn) {
    for (auto& [n, f] : States())
        if (n == name) {
            f = std::move(fn);
            return;
        }
    States().push_back({name, std::move(fn)});
}

nlohmann::json Automation::State() {
    nlohmann::json j = nlohmann::json::object();
    j["scene"] = SceneManager::ActiveSceneName();
    j["time"] = Time::time();
    // Blocks write into the same object after scene and time are set, so one that uses an existing
    // key overwrites it.
    for (auto& [n, f] : States()) f(j);
    return j;
}

void Automation::SetFrameFunction(std::function<void(float)> fn) { FrameFn() = std::move(fn); }

void Automation::KeepToRealTime(bool on) {
    if (on && !gRealTime)
        Log::Info("[Automation] the microphone is in use: the script runs in real time until it is done");
    gRealTime = on;
}
bool Automation::KeepingToRealTime() { return gRealTime; }

void Automation::RunFrame() {
    if (FrameFn()) FrameFn()(FrameDt);
    else {
        Input::BeginFrame();
        Engine::Frame(FrameDt);
    }
    PaceToRealTime();
}

void Automation::RunFor(float seconds) {
    seconds = std::clamp(seconds, 0.f, MaxWait);
    // Rounds to the nearest frame: 0.5 s gives 30 frames, 0.01 s gives 1 and 0.005 s gives none.
    long frames = std::lround(double(seconds) / FrameDt);
    for (long i = 0; i < frames && !Engine::QuitRequested(); ++i) RunFrame();
}

bool Automation::RunLine(const std::string& rawLine, std::ostream& out, std::string& error) {
    std::string line = Trim(rawLine);
    if (line.empty() || line[0] == '#') return true;
    size_t sp = line.find_first_of(" \t");
    std::string cmd = sp == std::string::npos ? line : line.substr(0, sp);
    std::string args = sp == std::string::npos ? "" : Trim(line.substr(sp + 1));

    if (cmd == "scene") {
        // The comma expression assigns the message and then yields false, which is what the
        // function returns; the same form is used for the other errors below.
        if (args.empty()) return error = "scene needs a name", false;
        if (!SceneManager::HasScene(args)) return error = "unknown scene '" + Shorten(args) + "'", false;
        SceneManager::LoadSceneNow(args);
        return true;
    }
    if (cmd == "wait") {
        float s = 0;
        // Out-of-range times are refused here, while RunFor called from code clamps them.
        if (!ParseFloat(args, s) || s < 0 || s > MaxWait)
            return error = "wait needs a number of seconds from 0 to " + std::to_string(int(MaxWait)) + ", got '" +
                           Shorten(args) + "'",
                   false;
        RunFor(s);
        return true;
    }
    if (cmd == "key") {
        std::istringstream is(args);
        std::string dir, name, extra;
        is >> dir >> name >> extra;
        // A third word lands in extra and makes the line fail, so a key name containing a space
        // cannot be used here; `press` takes the whole rest of the line as the name.
        Key k = Input::KeyFromName(name);
        if ((dir != "down" && dir != "up") || k == Key::None || !extra.empty())
            return error = "key needs 'down NAME' or 'up NAME' with a known key, got '" + Shorten(args) + "'", false;
        // Let the edge be seen by one frame.
        Input::BeginFrame();
        Input::SetKey(k, dir == "down");
        RunOneFrame();
        // Starts a fresh input frame at once, so the edge does not carry over into whatever the
        // next line runs.
        Input::BeginFrame();
        return true;
    }
    if (cmd == "press") {
        Key k = Input::KeyFromName(args);
        if (k == Key::None) return error = "unknown key '" + Shorten(args) + "'", false;
        Input::BeginFrame();
        Input::SetKey(k, true);
        RunOneFrame();
        Input::BeginFrame();
        // The release gets a frame of its own; set before the first frame ran, it would leave the
        // game no frame with the key held.
        Input::SetKey(k, false);
        RunOneFrame();
        return true;
    }
    if (cmd == "type") {
        Input::BeginFrame();
        Input::AddText(args);
        RunOneFrame();
        return true;
    }
    if (cmd == "state") {
        out << State().dump() << std::endl;
        return true;
    }
    if (cmd == "quit") {
        Engine::Quit();
        return true;
    }
    auto it = Commands().find(cmd);
    if (it == Commands().end()) return error = "unknown command '" + Shorten(cmd) + "'", false;
    return it->second(args, error);
}

int Automation::Run(std::istream& in, std::ostream& out, const std::string& sourceName) {
    std::string line;
    int number = 0;
    while (!Engine::QuitRequested() && std::getline(in, line)) {
        // Blank lines and comments count too, so the number in an error matches the line in the
        // script.
        ++number;
        std::string error;
        if (!RunLine(line, out, error)) {
            std::cerr << sourceName << ":" << number << ": " << Shorten(error, 400) << "\n    " << Shorten(Trim(line))
                      << std::endl;
            return 2;
        }
    }
    return 0;
}

} // namespace eng
