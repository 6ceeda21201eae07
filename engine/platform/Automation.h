#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <nlohmann/json.hpp>

namespace eng {

// The line-based automation script: one command a line, run frame by frame at
// 60 frames per second of game time. Modules add commands and state blocks.
class Automation {
public:
    static constexpr float FrameDt = 1.f / 60.f;
    // The longest `wait`: one day of game time.
    static constexpr float MaxWait = 86400.f;

    // A command handler gets the rest of the line and returns false with an
    // error message when the line is bad.
    using CommandFn = std::function<bool(const std::string& args, std::string& error)>;
    static void RegisterCommand(const std::string& name, CommandFn fn);
    static bool HasCommand(const std::string& name);

    // State blocks are merged into the JSON object that `state` prints.
    using StateFn = std::function<void(nlohmann::json& state)>;
    static void RegisterState(const std::string& name, StateFn fn);
    static nlohmann::json State();

    // How one frame is run (headless: input edges + Engine::Frame; a window
    // also pumps its events and presents). It runs the frame with the input
    // the script has just set: it may clear the edges only after the frame.
    static void SetFrameFunction(std::function<void(float dt)> fn);
    static void RunFrame();
    // While a microphone captures (it delivers sound in real time), scripted
    // frames run no faster than real time: the capture then holds the sound of
    // the game time that passed instead of timing out.
    static void KeepToRealTime(bool on);
    static bool KeepingToRealTime();
    static void RunFor(float seconds);

    // Runs a whole script; returns the process exit code.
    static int Run(std::istream& in, std::ostream& out, const std::string& sourceName);
    // Runs one line (tests). Returns false and fills error for a bad line.
    static bool RunLine(const std::string& line, std::ostream& out, std::string& error);
};

struct AutomationCommand {
    AutomationCommand(const std::string& name, Automation::CommandFn fn) {
        Automation::RegisterCommand(name, std::move(fn));
    }
};
struct AutomationState {
    AutomationState(const std::string& name, Automation::StateFn fn) { Automation::RegisterState(name, std::move(fn)); }
};

} // namespace eng
