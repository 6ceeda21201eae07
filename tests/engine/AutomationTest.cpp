// The automation script's own commands: what a bad line gives, and how far `wait` goes.
#include "tests/TestSupport.h"
#include "engine/platform/Automation.h"
#include <sstream>

using namespace eng;

namespace {

class AutomationTest : public EngineTest {};

TEST_F(AutomationTest, BadLinesAreRejectedNotClampedOrCut) {
    for (const char* bad : {"wait 1e9", "wait 71582800", "wait 9.3e12", "wait 0x10", "wait -1", "wait inf", "wait nan",
                            "wait 2 s", "wait", "key down w extra", "key down", "key sideways w", "press f1junk",
                            "press f13", "press", "scene no-such-scene", "frobnicate"}) {
        std::ostringstream out;
        std::string error;
        // Time is the witness that nothing ran: a wait that was clamped or half parsed would move
        // it.
        float before = Time::time();
        EXPECT_FALSE(Automation::RunLine(bad, out, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(Time::time(), before) << bad << ": a rejected line runs no frame";
    }
}

TEST_F(AutomationTest, GoodLinesRun) {
    std::ostringstream out;
    std::string error;
    // Time adds up over the lines, so both waits are measured from here: 0.5, then 0.5 + 0.1.
    float t0 = Time::time();
    ASSERT_TRUE(Automation::RunLine("wait 0.5", out, error)) << error;
    EXPECT_NEAR(Time::time() - t0, 0.5f, 1e-3f);
    ASSERT_TRUE(Automation::RunLine("wait 1e-1", out, error)) << error;
    EXPECT_NEAR(Time::time() - t0, 0.6f, 1e-3f);
    for (const char* good : {"press f12", "press F1", "key down w", "key up w", "wait 0", "  # a comment"})
        EXPECT_TRUE(Automation::RunLine(good, out, error)) << good << ": " << error;
}

// A script error names the line; a huge bad line is not echoed whole (twice).
TEST_F(AutomationTest, ErrorsNameTheLineAndCutWhatTheyEcho) {
    std::string huge(16u << 20, 'x');
    std::istringstream in("wait 0\n\n" + huge + "\nwait 1\n");
    std::ostringstream out;
    std::stringstream err;
    // std::cerr is put back before the checks, so it does not keep pointing at a local buffer once
    // the test returns.
    auto* old = std::cerr.rdbuf(err.rdbuf());
    int code = Automation::Run(in, out, "probe.txt");
    std::cerr.rdbuf(old);
    EXPECT_EQ(code, 2);
    std::string text = err.str();
    EXPECT_EQ(text.rfind("probe.txt:3: ", 0), 0u) << text.substr(0, 200);
    EXPECT_LT(text.size(), 2000u);
    // 16 << 20 = 16777216: the message gives the line's size in place of its full text.
    EXPECT_NE(text.find("16777216 bytes"), std::string::npos);
    EXPECT_LT(Time::time(), 0.5f) << "nothing after the bad line runs";
}

} // namespace
