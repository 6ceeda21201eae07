// The real tovrin executable, headless, driven by a script on standard input.
#include <gtest/gtest.h>
#include "tests/ScriptRunner.h"
#include <nlohmann/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using RunResult = ScriptRun;

// A bare tovrin starts at the start-up screen; these scripts drive the sandbox.
RunResult RunScript(const std::string& script) {
    return RunTovrinScript("sandbox-scenario", "--scene sandbox", script);
}

// One run is carried through all phases, so each check depends on the motion left by the commands
// before it.
TEST(SandboxScenario, SisterDrivesTurnsStopsAndReversesOnCommand) {
    // Every "state" line adds one entry to r.states, in script order, and the checks below index
    // them 0 to 5. A "state" added in the middle shifts all later indices.
    RunResult r = RunScript("state\n"
                            "hear go\n"
                            "wait 2\n"
                            "state\n"
                            "hear Full Right\n"
                            "wait 1\n"
                            "state\n"
                            "hear stop\n"
                            "wait 1.5\n"
                            "state\n"
                            "hear back\n"
                            "wait 1.5\n"
                            "state\n"
                            "hear what?\n"
                            "state\n");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // Fatal on purpose: with fewer snapshots the indexing below would read past the end of the
    // vector.
    ASSERT_EQ(r.states.size(), 6u);
    for (auto& s : r.states) ASSERT_FALSE(s.is_discarded());

    auto& start = r.states[0];
    EXPECT_EQ(start["scene"], "sandbox");
    EXPECT_EQ(start["car"]["gear"], "None");
    EXPECT_EQ(start["car"]["engineOn"], false);
    EXPECT_EQ(start["car"]["seatbelt"], false);
    EXPECT_EQ(start["sister"]["talking"], false);

    auto& driving = r.states[1];
    EXPECT_EQ(driving["car"]["engineOn"], true);
    EXPECT_EQ(driving["car"]["gear"], "Forward");
    EXPECT_NEAR(driving["car"]["speed"].get<float>(), 4.f, 0.1f);
    EXPECT_EQ(driving["car"]["targetSpeed"], 4.f);
    EXPECT_GT(driving["car"]["position"][2].get<float>(), 4.f);
    EXPECT_NEAR(driving["car"]["yaw"].get<float>(), 0.f, 0.5f);
    EXPECT_EQ(driving["sister"]["lastLine"], "好的,出发!");
    EXPECT_EQ(driving["sister"]["talking"], false); // 1.5 s of talk are over

    auto& turning = r.states[2];
    EXPECT_EQ(turning["car"]["wheel"], 1.f);
    // One second at that rate gives about 55 degrees, so the bound leaves some 15 for the wheel to
    // come round.
    EXPECT_GT(turning["car"]["yaw"].get<float>(), 40.f); // about 55 deg/s at 4 m/s
    EXPECT_GT(turning["car"]["position"][0].get<float>(), 0.5f);
    EXPECT_EQ(turning["sister"]["lastLine"], "方向盘打到底.");
    // Only 1 s has passed since the command, so she must still be speaking; a longer wait in the
    // script could break this.
    EXPECT_EQ(turning["sister"]["talking"], true);

    auto& stopped = r.states[3];
    EXPECT_EQ(stopped["car"]["gear"], "Stop");
    // From 4 m/s to under 0.15 in the 1.5 s wait needs an average braking of about 2.6 m/s².
    EXPECT_LT(stopped["car"]["speed"].get<float>(), 0.15f);
    EXPECT_EQ(stopped["sister"]["lastLine"], "停车!");

    auto& reversing = r.states[4];
    EXPECT_EQ(reversing["car"]["gear"], "Reverse");
    EXPECT_EQ(reversing["car"]["targetSpeed"], -3.f);
    // The target is signed, -3 in reverse, but the speed is expected as a positive magnitude.
    EXPECT_GT(reversing["car"]["speed"].get<float>(), 2.f);
    EXPECT_EQ(reversing["sister"]["lastLine"], "正在倒车......慢一点.");

    EXPECT_EQ(r.states[5]["sister"]["lastLine"], "对不起,我没听清.");
    // A phrase she doesn't understand changes her line only; the car keeps the gear it had.
    EXPECT_EQ(r.states[5]["car"]["gear"], "Reverse");
}

TEST(SandboxScenario, TheWallStopsTheCar) {
    RunResult r = RunScript("hear go\nhear fast\nwait 8\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 1u);
    auto& car = r.states[0]["car"];
    // Wall face at z = 29.5, nose 2.15 m ahead of the centre.
    EXPECT_LT(car["position"][2].get<float>(), 29.5f - 2.15f + 0.1f);
    // With the limit above this leaves z between 26 and 27.45, which proves the car reached the
    // wall and didn't halt early.
    EXPECT_GT(car["position"][2].get<float>(), 26.f);
    EXPECT_LT(car["speed"].get<float>(), 0.5f);
}

TEST(SandboxScenario, HearWithoutAPhraseIsAScriptError) {
    RunResult r = RunScript("hear\nstate\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.errors.find("hear"), std::string::npos);
    // The valid "state" after the bad line must produce nothing: the script doesn't carry on past
    // an error.
    EXPECT_TRUE(r.states.empty());
}

} // namespace
