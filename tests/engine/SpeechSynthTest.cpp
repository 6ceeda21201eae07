// The offline speech synthesiser: one call's samples depend only on its text and voice.
#include "tests/TestSupport.h"
#include "engine/audio/SpeechSynth.h"
#include <atomic>

using eng::SpeechSynth;

namespace {

std::vector<float> Say(const std::string& text, const std::string& voiceName, int rate = 175) {
    SpeechSynth::Voice voice;
    voice.name = voiceName;
    voice.rate = rate;
    std::vector<float> samples;
    std::string error;
    EXPECT_TRUE(SpeechSynth::Speak(text, voice, samples, error)) << error;
    return samples;
}

// Each test sets the mode it speaks in and puts the game's own back.
class SpeechSynthTest : public ::testing::Test {
protected:
    void TearDown() override { SpeechSynth::isolated = false; }
};

// A voice pack is made line after line: adding a line must not change the clips after it.
TEST_F(SpeechSynthTest, IsolatedTheSameLineAfterDifferentLinesGivesTheSameSamples) {
    if (!SpeechSynth::Available()) GTEST_SKIP() << "no espeak-ng";
    SpeechSynth::isolated = true;
    const std::string line = "慢一点,前面有鸭子!";
    std::vector<float> first = Say(line, "cmn-latn-pinyin+f4");
    ASSERT_GT(first.size(), size_t(SpeechSynth::Rate()) / 2);
    const std::pair<const char*, const char*> before[] = {
        {"please turn around now", "en-us"},
        {"我们做到了!我就说我会开车.", "cmn-latn-pinyin+f2"},
        {"go", "en+m3"},
    };
    for (auto& [text, voice] : before) {
        (void)Say(text, voice, 230);
        std::vector<float> again = Say(line, "cmn-latn-pinyin+f4");
        EXPECT_EQ(again.size(), first.size()) << "after \"" << text << "\"";
        EXPECT_TRUE(again == first) << "after \"" << text << "\"";
    }
    EXPECT_NE(Say(line, "cmn-latn-pinyin+f2"), first) << "the voice still shapes the samples";
}

// The game speaks in its own process; both ways refuse the same way.
TEST_F(SpeechSynthTest, AnUnknownVoiceOrACancelSpeaksNothingInEitherMode) {
    if (!SpeechSynth::Available()) GTEST_SKIP() << "no espeak-ng";
    for (bool isolated : {false, true}) {
        SCOPED_TRACE(isolated ? "isolated" : "in process");
        SpeechSynth::isolated = isolated;
        SpeechSynth::Voice voice;
        voice.name = "no-such-voice";
        std::vector<float> samples;
        std::string error;
        EXPECT_FALSE(SpeechSynth::Speak("你好", voice, samples, error));
        EXPECT_EQ(error, "no espeak-ng voice no-such-voice");
        EXPECT_TRUE(samples.empty());

        std::atomic<bool> cancel{true};
        voice = {};
        EXPECT_FALSE(
            SpeechSynth::Speak("这一句很长,说到一半就被叫停了,后面的都不用说了。", voice, samples, error, &cancel));
        EXPECT_EQ(error, "cancelled");
        // A working call after both still speaks.
        EXPECT_FALSE(Say("你好", "cmn-latn-pinyin").empty());
    }
}

} // namespace
