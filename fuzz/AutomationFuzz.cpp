// Any bytes as an automation script run line by line on the headless game,
// in the scene the game starts in. What must hold for every line:
// - it is run or refused; a refused line says why;
// - `state` prints one JSON object a line, and the state can always be
//   printed, whatever the script typed, said or stored before;
// - a `pref` line that was accepted is saved, not just set.
//
// Known, tolerated: `wait` lines of more than 0.1 s are skipped, not run.
// How long a script may wait is being bounded in the parser itself; until
// then a huge wait only stalls the fuzzer, it finds nothing.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/scene/Scene.h"
#include <cmath>
#include <iostream>
#include <sstream>

namespace {

const char* StartScene = "sandbox";

std::string Word(const std::string& line, std::string& rest) {
    size_t a = line.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return rest = "", "";
    size_t b = line.find_first_of(" \t", a);
    rest = b == std::string::npos ? "" : line.substr(b);
    return line.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

bool LongWait(const std::string& args) {
    const char* s = args.c_str();
    char* end = nullptr;
    float v = std::strtof(s, &end);
    return end == s || !std::isfinite(v) || v > 0.1f;
}

void CheckStateLines(const std::string& out, const std::string& line) {
    std::istringstream lines(out);
    std::string l;
    while (std::getline(lines, l)) {
        nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
        FUZZ_CHECK(j.is_object(), "`state` printed something else than a JSON object after '" +
                                      tovrin_fuzz::Shown(line) + "': " + tovrin_fuzz::Shown(l));
    }
}

int FuzzScript(const uint8_t* data, size_t size) {
    tovrin_fuzz::InitEngineOnce();
    eng::Log::ClearCaptured();
    // Every input starts from the same place, so that it replays the same on its own.
    eng::Engine::ClearQuit();
    eng::Input::Reset();
    FUZZ_CHECK(eng::SceneManager::LoadSceneNow(StartScene), "the start scene did not load");

    // Refused lines are echoed to the error stream by the script runner; a
    // fuzzer printing a line per input spends its time printing.
    std::ostringstream sink;
    std::streambuf* errBuf = std::cerr.rdbuf(sink.rdbuf());
    std::string script = tovrin_fuzz::Bytes(data, size);
    size_t start = 0;
    for (int n = 0; n < 32 && start < script.size() && !eng::Engine::QuitRequested(); ++n) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(start, end - start);
        start = end + 1;
        std::string args;
        std::string cmd = Word(line, args);
        if (cmd == "wait" && LongWait(args)) continue;

        std::ostringstream out;
        std::string error;
        bool ok = eng::Automation::RunLine(line, out, error);
        FUZZ_CHECK(ok || !error.empty(), "'" + tovrin_fuzz::Shown(line) + "' refused without a reason");
        CheckStateLines(out.str(), line);
        if (ok && cmd == "pref")
            FUZZ_CHECK(!eng::PlayerPrefs::HasUnsavedChanges(), "'" + tovrin_fuzz::Shown(line) + "' was not saved");
        try {
            (void)eng::Automation::State().dump();
        } catch (const std::exception& e) {
            tovrin_fuzz::CheckFailed("the state prints", __FILE__, __LINE__,
                                     "after '" + tovrin_fuzz::Shown(line) + "': " + e.what());
        }
    }
    std::cerr.rdbuf(errBuf);
    return 0;
}
} // namespace

TOVRIN_FUZZ_TARGET("automation_script", FuzzScript)
