// The real executable's ways in and out: bad options, missing scripts, and
// scripted input in a window.
#include <gtest/gtest.h>
#include "tests/ScriptRunner.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int code = -1;
    std::string output; // stdout and stderr
};

Outcome RunExe(const std::string& args, const std::string& prefix = "") {
    std::string cmd = prefix + "'" + TOVRIN_EXE + "' " + args + " 2>&1";
    Outcome o;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.output.append(buf, n);
    int st = pclose(p);
    o.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return o;
}

std::string Folder(const std::string& name) {
    const char* base = std::getenv("TOVRIN_DATA_DIR");
    std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(CommandLine, ABadSeedNamesTheOptionAndWhatItExpects) {
    for (const char* bad : {"abc", "12abc", "-3", "99999999999999999999999"}) {
        Outcome o = RunExe(std::string("--headless --seed '") + bad + "' --version");
        EXPECT_EQ(o.code, 2) << bad;
        EXPECT_NE(o.output.find("--seed needs a whole number"), std::string::npos) << o.output;
    }
    EXPECT_EQ(RunExe("--seed 42 --version").code, 0);
}

// The scene was loaded when the script turned out to be missing: it must be
// unloaded before the engine's static lists go (the sanitizer build sees it).
TEST(CommandLine, AMissingScriptFailsCleanlyAfterTheSceneLoaded) {
    Outcome o = RunExe("--headless --data-dir '" + Folder("missing-script") + "' --script /nonexistent/script.txt");
    EXPECT_EQ(o.code, 2) << o.output;
    EXPECT_NE(o.output.find("cannot read script"), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("AddressSanitizer"), std::string::npos) << o.output;
}

TEST(CommandLine, AnUnknownSceneInAScriptIsAnErrorNamingTheLine) {
    ScriptRun r = RunTovrinScript("unknown-scene", "--scene sandbox", "state\nscene NoSuchScene\nstate\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.errors.find("<stdin>:2: unknown scene 'NoSuchScene'"), std::string::npos) << r.errors;
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["scene"], "sandbox");
}

// In a window the frame also reads the window's events: a scripted key edge
// must still be seen by that frame. Escape quits the sandbox, so the state
// after it is never printed.
TEST(CommandLine, ScriptedKeysWorkInAWindow) {
    // A display of its own when one can be had: a window taking the focus on the
    // shared one upsets the tests there that drive the pointer.
    std::string server =
        std::system("command -v xvfb-run >/dev/null 2>&1") == 0 ? "xvfb-run -a -s '-screen 0 1280x720x24' " : "";
    if (server.empty() && (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")))
        GTEST_SKIP() << "no display (scripts/test starts Xvfb)";
    std::string dir = Folder("windowed-keys");
    for (const char* line : {"press escape", "key down escape"}) {
        std::string script = dir + "/script.txt";
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_TRUE(f);
        std::fprintf(f, "state\nwait 0.5\n%s\nwait 1\nstate\n", line);
        std::fclose(f);
        // The GL driver's own allocations are not ours to report.
        Outcome o = RunExe("--scene sandbox --data-dir '" + dir + "/data' --script '" + script + "'",
                           "ASAN_OPTIONS=detect_leaks=0 " + server);
        EXPECT_EQ(o.code, 0) << line << ": " << o.output;
        size_t states = 0;
        for (size_t at = 0; (at = o.output.find("\"scene\":\"sandbox\"", at)) != std::string::npos; ++at) ++states;
        EXPECT_EQ(states, 1u) << line << " did not quit the sandbox: " << o.output;
    }
}

} // namespace
