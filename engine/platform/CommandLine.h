#pragma once
#include <functional>
#include <string>
#include <vector>

namespace eng {

// Extra command-line options that engine and game modules add themselves.
struct CliOption {
    std::string flag;  // "--render-song"
    int argCount = 0;  // arguments that follow the flag
    std::string usage; // "NAME OUT.wav"
    std::string help;  // one line for --help
    // Called after the engine is set up. Return an exit code to end the
    // program there, or -1 to go on and start the game.
    std::function<int(const std::vector<std::string>& args)> run;
};

class CommandLine {
public:
    static void Register(CliOption option);
    static const std::vector<CliOption>& Options();
    static const CliOption* Find(const std::string& flag);
};

struct CliRegistration {
    explicit CliRegistration(CliOption o) { CommandLine::Register(std::move(o)); }
};

} // namespace eng
