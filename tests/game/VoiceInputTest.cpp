// Push-to-talk over a fake microphone: the press's states and attempts, what is
// sent on release, and what is refused or cancelled.
#include "tests/TestSupport.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/MicrophonePermission.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelManager.h"
#include "game/recording/AndroidRecordRunner.h"
#include "game/recording/Recording.h"
#include "game/voice/VoiceInput.h"
#include "game/audio/MusicPlayer.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <chrono>
#include <set>
#include <thread>

using namespace Tovrin;
using GameRecording::Recording;
using State = VoiceInput::MicState;
namespace fs = std::filesystem;

namespace {

// Delivers a buzzing tone in real (unscaled) time once opened; silent when asked.
class FakeMic : public eng::MicrophoneBackend {
public:
    bool silent = false;
    bool open = false;
    int rate = 0;
    double openedAt = 0;
    // Samples handed out since Open. Together with openedAt it tells how many are still owed, so
    // reads of any size add up to the right amount of sound.
    size_t delivered = 0;
    std::vector<std::string> Devices() override { return {"Fake Mic"}; }
    void GetDeviceCaps(const std::string&, int& mn, int& mx) override { mn = mx = 0; }
    bool Open(const std::string&, int frequency, std::string&) override {
        rate = frequency;
        openedAt = eng::Time::unscaledTime();
        delivered = 0;
        return open = true;
    }
    size_t Read(float* out, size_t max) override {
        // A silent microphone still counts as open and active; it just never has samples. That is
        // a recording that starts well and comes out empty.
        if (!open || silent) return 0;
        // Counted from the opening time and not from the last read, so rounding does not add up.
        // At 16000 Hz, half a second makes 8000 due; if 3000 are out already, up to 5000 follow.
        size_t due = size_t((eng::Time::unscaledTime() - openedAt) * rate);
        // The comparison comes before the subtraction because both are unsigned: a negative
        // difference would turn into a huge count.
        size_t n = std::min(max, due > delivered ? due - delivered : 0);
        // A square wave with a period of 40 samples. Counting from delivered keeps the wave
        // unbroken across reads, and its steady strength of 0.25 is what lets a test expect an
        // exact level.
        for (size_t i = 0; i < n; ++i) out[i] = 0.25f * float(((delivered + i) % 40) < 20 ? 1 : -1);
        delivered += n;
        return n;
    }
    bool IsActive() override { return open; }
    void Close() override { open = false; }
};

class Granted : public eng::MicrophonePermission {
public:
    bool granted = true;
    bool HasUserAuthorized(const std::string&) override { return granted; }
    // Asking has no effect, so with granted set to false a press stays waiting for an answer until
    // the test ends it.
    void RequestUserPermission(const std::string&) override {}
};

class VoiceInputTest : public EngineTest {
protected:
    // The test keeps its own share of both fakes, so it can silence the microphone or withdraw the
    // permission after the engine has been given them.
    std::shared_ptr<FakeMic> mic = std::make_shared<FakeMic>();
    std::shared_ptr<Granted> permission = std::make_shared<Granted>();
    SisterPilot* pilot = nullptr;
    VoiceInput* voice = nullptr;
    LevelManager* lesson = nullptr;
    std::vector<std::string> heard; // what reached the sister

    void SetUp() override {
        EngineTest::SetUp();
        eng::Microphone::SetBackend(mic);
        eng::MicrophonePermission::SetCurrent(permission);
        // The recorder must count the same time as the fake microphone. Run steps through
        // simulated seconds much faster than a wall clock would, and the length of a recording
        // would no longer match its samples.
        GameRecording::AndroidRecordRunner::SetClockForTests([] { return double(eng::Time::unscaledTime()); });
        // Files left by an earlier run would make the checks for an empty directory fail.
        fs::remove_all(Recording::RecordingDirectory());
        VoiceInput::SetSpeechRecognition(false); // the random draw; recognition has its own test
        eng::GameObject* go = eng::GameObject::Create("SisterCar");
        go->AddComponent<SisterCar>();
        pilot = go->AddComponent<SisterPilot>();
        voice = go->AddComponent<VoiceInput>();
        voice->sister = pilot;
        // A fixed seed makes the draw of phrases repeatable, so the test that counts different
        // phrases gives the same result on each run.
        voice->Seed(3);
        voice->OnPhrase.Subscribe([this](const std::string& p) { heard.push_back(p); });
        lesson = eng::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
        Frame();
        // Set after the first frame, so that whatever the controller does on starting up cannot
        // overwrite it. Presses are refused in a lesson that is not being played.
        lesson->State = LevelManager::GameState::Playing;
    }
    void TearDown() override {
        // The switch, the backend, the permission and the clock are shared by the whole process
        // and have to be put back for the next test. The base teardown runs before the fakes are
        // removed, so objects being closed down can still use them.
        VoiceInput::SetSpeechRecognition(true);
        EngineTest::TearDown();
        eng::Microphone::SetBackend(nullptr);
        eng::MicrophonePermission::SetCurrent(nullptr);
        GameRecording::AndroidRecordRunner::SetClockForTests(nullptr);
    }
    // Holds the on-screen button for seconds, then lets go and lets the recording finish.
    void Hold(float seconds) {
        voice->ButtonHeld = true;
        Run(seconds);
        voice->ButtonHeld = false;
        // Letting go does not send the phrase at once: the recording has to finish first, and that
        // takes some more frames.
        Run(0.5f);
    }
};

TEST_F(VoiceInputTest, HoldingThenReleasingSendsOnePhraseNeverTheLastOne) {
    EXPECT_EQ(voice->State, State::Idle);
    voice->ButtonHeld = true;
    Frame();
    EXPECT_TRUE(voice->Held);
    // The press passes through a starting state before sound arrives; this gives it time to reach
    // Listening while the button is still down.
    Run(0.3f);
    EXPECT_EQ(voice->State, State::Listening);
    EXPECT_TRUE(VoiceInput::HasPermission);
    EXPECT_FLOAT_EQ(voice->Level(), 0.5f);
    // With the 0.3 s before it, a press of about two seconds. However long it lasts, one release
    // gives one phrase.
    Run(1.7f);
    voice->ButtonHeld = false;
    Run(0.5f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(voice->State, State::Idle);
    EXPECT_EQ(lesson->Toast, heard[0]) << "the phrase shows as a toast";
    EXPECT_EQ(pilot->LastLine().empty(), false);
    EXPECT_TRUE(fs::is_empty(Recording::RecordingDirectory())) << "the recording is thrown away";

    std::set<std::string> seen(heard.begin(), heard.end());
    for (int i = 0; i < 30; ++i) {
        Hold(0.4f);
        // The first press already left one phrase, so pass i must end with i + 2. It is an ASSERT
        // because the next line reads the entries at i and i + 1.
        ASSERT_EQ(heard.size(), size_t(i + 2));
        EXPECT_NE(heard[size_t(i) + 1], heard[size_t(i)]) << "never the same phrase twice in a row";
        seen.insert(heard.back());
    }
    for (auto& p : seen)
        EXPECT_NE(std::find(VoiceInput::Phrases.begin(), VoiceInput::Phrases.end(), p), VoiceInput::Phrases.end());
    // 31 draws with a fixed seed: eight different phrases is a low bar that a draw stuck on a few
    // entries would still miss.
    EXPECT_GE(seen.size(), 8u) << "the draw covers the list";
}

TEST_F(VoiceInputTest, NoSoundNoPhraseAndTheErrorIsShown) {
    mic->silent = true;
    // The device opens and the press runs as usual, but no sample comes in. The failure therefore
    // shows only when the recording is finished.
    Hold(0.5f);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(voice->State, State::Error);
    EXPECT_EQ(voice->LastError, "录音失败，请重试");
    EXPECT_EQ(lesson->Toast, voice->LastError);
    mic->silent = false;
    Hold(0.5f); // the next press starts again from the error
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(voice->LastError.empty());
}

TEST_F(VoiceInputTest, ALessonNotBeingPlayedRefusesOrCancelsThePress) {
    lesson->State = LevelManager::GameState::Paused;
    // Called directly, with no button, to show that Press checks the lesson itself. The refusal
    // comes before any recording is started.
    voice->Press();
    EXPECT_FALSE(voice->pressActive);
    EXPECT_FALSE(Recording::IsRecording());
    lesson->State = LevelManager::GameState::Playing;

    voice->ButtonHeld = true;
    Run(0.5f);
    // Each capture has a number. A cancel moves it on, so a callback that arrives late still
    // carries the old one and can be told apart.
    int attempt = voice->captureAttempt;
    // Emptied before the cancel, so that any text found later must have come from it.
    lesson->Toast.clear();
    lesson->State = LevelManager::GameState::Paused;
    Frame();
    EXPECT_FALSE(voice->pressActive);
    EXPECT_GT(voice->captureAttempt, attempt) << "the abandoned recording's callbacks are ignored";
    // Let go before the lesson plays again: a button still held could begin a new press, and the
    // checks below would no longer be about the cancelled one.
    voice->ButtonHeld = false;
    lesson->State = LevelManager::GameState::Playing;
    Run(0.5f);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(lesson->Toast.empty()) << "a cancel shows nothing";
    EXPECT_EQ(voice->State, State::Idle);
    EXPECT_TRUE(fs::is_empty(Recording::RecordingDirectory()));
}

TEST_F(VoiceInputTest, KeyAndFocusRules) {
    // The talk key works unless blocked; the button works either way.
    eng::Input::BeginFrame();
    eng::Input::SetKey(eng::Key::V, true);
    Frame();
    EXPECT_TRUE(voice->pressActive);
    EXPECT_TRUE(MusicPlayer::TalkHeld) << "the music steps back while the talk key is held";
    Run(0.4f);
    // While the keyboard press waits for nothing but sound, leaving the app cancels it.
    voice->OnApplicationFocus(false);
    EXPECT_FALSE(voice->pressActive);
    EXPECT_FALSE(MusicPlayer::TalkHeld);
    // The key goes up only after the press was cancelled, so its release has nothing to send. The
    // half second after it gives a late recording the chance to show up.
    eng::Input::SetKey(eng::Key::V, false);
    Run(0.5f);
    EXPECT_TRUE(heard.empty());

    voice->BlockKey = true;
    eng::Input::SetKey(eng::Key::V, true);
    Frame();
    EXPECT_FALSE(voice->pressActive) << "blocked key";
    eng::Input::SetKey(eng::Key::V, false);
    Hold(0.4f);
    // One phrase in the whole test so far: neither the press lost with the focus nor the blocked
    // key has added one.
    EXPECT_EQ(heard.size(), 1u) << "the button still works";

    // The permission dialog taking the focus does not cancel a press waiting for it.
    permission->granted = false;
    voice->ButtonHeld = true;
    Frame();
    // With no permission the press stays in Starting. This state is what separates a focus lost to
    // the dialog from a focus lost by leaving the app.
    ASSERT_EQ(voice->State, State::Starting) << voice->LastError;
    voice->OnApplicationFocus(false);
    EXPECT_TRUE(voice->pressActive);
    // The fake never grants the request, so the waiting press has to be ended here before
    // teardown.
    voice->Cancel();
}

TEST_F(VoiceInputTest, RecognitionAnswersNoiseWithHerDidNotHearLine) {
    // The speech model is optional. Skipping comes before any switch is changed, so nothing needs
    // to be put back.
    if (!PhraseRecognizer::ModelInstalled()) GTEST_SKIP() << "no speech model";
    VoiceInput::SetSpeechRecognition(true);
    Hold(0.6f);
    // Decoding runs on a worker: give it real time.
    for (int i = 0; i < 1000 && (voice->Recognizing() || voice->LastReplySeconds < 0); ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(heard.empty()) << "a buzz is no command";
    EXPECT_EQ(pilot->LastLine(), SisterPilot::NoMatchReply);
    EXPECT_TRUE(voice->Hypothesis.empty());
    EXPECT_GE(voice->LastReplySeconds, 0.0);

    // Without the model the press falls back to the draw and nothing breaks.
    PhraseRecognizer::SetModelDir("/nonexistent");
    // Recognition needs both the setting and a model: the setting is still on here, and the
    // missing folder alone turns it off.
    EXPECT_FALSE(VoiceInput::RecognitionActive());
    Hold(0.6f);
    EXPECT_EQ(heard.size(), 1u);
    // The folder is shared by the process. The checks above are not fatal ones, so this line is
    // reached even when they fail.
    PhraseRecognizer::SetModelDir("");
}

TEST(PhraseGrammarTest, CommandsComeFromHerTablesAndMapBack) {
    auto commands = PhraseRecognizer::Commands();
    for (auto& g : SisterPilot::GuideCommands()) EXPECT_TRUE(commands.count(g.phrase)) << g.phrase;
    EXPECT_EQ(commands.count("刹车"), 0u) << "only English keywords";
    // The map goes from her phrase to the words a speaker says, with punctuation turned into
    // spaces. Indexing a missing phrase adds an empty entry, so a lost command fails the
    // comparison instead of crashing.
    EXPECT_EQ(commands["u-turn"], "u turn");
    EXPECT_EQ(commands["stop. back"], "stop back");
    std::string g = PhraseRecognizer::Grammar();
    EXPECT_NE(g.find("/0.1/ stop pau back"), std::string::npos)
        << "compounds of commands weigh less, and the full stop between them is a pause";
    EXPECT_NE(g.find("<filler> = /1/ <NULL> | /0.1/ please | /0.1/ now | /0.1/ okay;"), std::string::npos)
        << "a filler weighs less than none";
    EXPECT_NE(g.find("<trailing> = /1/ <NULL> | /0.1/ please | /0.1/ now;"), std::string::npos)
        << "okay only before a command";
    struct Row {
        const char* heard;
        const char* phrase;
    };
    // The way back, from heard words to her phrase. Fillers are dropped at both ends, so please u
    // turn now leaves u-turn. A filler alone or an unknown word gives an empty string. The pause
    // mark is ignored, so stop back and stop pau back are the same command.
    for (Row r :
         {Row{"please u turn now", "u-turn"}, Row{"go", "go"}, Row{"okay stop back", "stop. back"}, Row{"now", ""},
          Row{"please little left please", "little left"}, Row{"banana", ""}, Row{"stop pau back", "stop. back"}})
        EXPECT_EQ(PhraseRecognizer::PhraseFor(r.heard), r.phrase) << r.heard;
}

} // namespace

namespace {
bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}
} // namespace

TEST(PhraseGrammarTest, AccentVariantsOfDictionaryWords) {
    struct Row {
        const char* phones;
        std::vector<const char*> has, hasNot;
    };
    // The changes combine: the row with F AE S T ER gives a form with only the last sound changed
    // and one with both, but never the input itself. They also depend on the neighbours: AA is
    // rounded in stop, but not in start, where an r follows it.
    const Row rows[] = {
        {"HH AO R N", {"HH AO N"}, {}},                           // horn without its r
        {"S T AA P", {"S T AO P"}, {}},                           // stop, rounded
        {"S T AA R T", {"S T AA T"}, {"S T AO T", "S T AO R T"}}, // start keeps its long a
        {"ER AW N D", {"AH R AW N D"}, {"AH AW N D"}},            // the r before a vowel stays
        {"B AE K", {"B AA K"}, {}},                               // back, broad a
        {"F AE S T ER", {"F AA S T AH", "F AE S T AH"}, {"F AE S T ER"}},
    };
    for (const Row& r : rows) {
        auto v = PhraseRecognizer::AccentVariants(r.phones);
        for (const char* s : r.has) EXPECT_TRUE(Has(v, s)) << r.phones << " -> " << s;
        for (const char* s : r.hasNot) EXPECT_FALSE(Has(v, s)) << r.phones << " -/-> " << s;
    }
    EXPECT_TRUE(PhraseRecognizer::AccentVariants("G OW").empty()) << "a word said one way has no variants";
}

// The span handed to the decoder: the loud part and a fixed margin, whatever hum lies around it.
TEST(PhraseGrammarTest, SpeechSpanIgnoresHumAroundTheSpeech) {
    const int rate = 16000;
    // One and a half seconds, 24000 samples: 0.5 s of hum, 0.3 s of tone and 0.7 s of hum again.
    std::vector<float> s(size_t(rate) * 3 / 2);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / rate;
        s[i] = float(0.01 * std::sin(2 * M_PI * 90 * t)); // the cabin's hum throughout
        if (t >= 0.5 && t < 0.8) s[i] += float(0.4 * std::sin(2 * M_PI * 300 * t));
    }
    auto [a, b] = PhraseRecognizer::SpeechSpan(s, rate);
    const double margin = PhraseRecognizer::MarginSeconds;
    // The span is given in samples, so it is divided by the rate to compare seconds. The tolerance
    // is 176 samples, room for a search that moves in short blocks of about 10 ms.
    EXPECT_NEAR(double(a) / rate, 0.5 - margin, 0.011);
    EXPECT_NEAR(double(b) / rate, 0.8 + margin, 0.011);

    std::vector<float> hum(s.size());
    for (size_t i = 0; i < hum.size(); ++i) hum[i] = float(0.01 * std::sin(2 * M_PI * 90 * double(i) / rate));
    auto none = PhraseRecognizer::SpeechSpan(hum, rate);
    // An empty span is two equal ends. The hum is as strong as in the first signal, so it must not
    // be taken for speech just because nothing louder is there.
    EXPECT_EQ(none.first, none.second) << "an even hum holds no speech";
}

// A 48 kHz microphone: what is below 8 kHz passes, what is above must not fold back into the speech band.
TEST(PhraseGrammarTest, ResamplingTo16kHzIsBandLimited) {
    auto tone = [](double hz, int rate) {
        std::vector<float> s(size_t(rate) / 2);
        for (size_t i = 0; i < s.size(); ++i) s[i] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / rate));
        return s;
    };
    auto rms = [](const std::vector<float>& s) {
        double e = 0;
        // The first and last 200 samples are left out because a filter has only part of its input
        // there. The divisor below drops the same 400.
        for (size_t i = 200; i + 200 < s.size(); ++i) // away from the ends
            e += double(s[i]) * s[i];
        return std::sqrt(e / double(s.size() - 400));
    };
    auto low = PhraseRecognizer::Resample16k(tone(1000, 48000), 48000);
    EXPECT_EQ(low.size(), 8000u);
    // The RMS of a sine is its peak divided by the square root of 2, here about 0.354. Keeping it
    // shows that the filter does not weaken the speech band.
    EXPECT_NEAR(rms(low), 0.5 / std::sqrt(2.0), 0.02);
    auto high = PhraseRecognizer::Resample16k(tone(10000, 48000), 48000);
    // Let through unfiltered, this tone would keep an RMS of about 0.354 like the low one; less
    // than 0.01 means that hardly a thirtieth of it is left.
    EXPECT_LT(rms(high), 0.01) << "10 kHz would alias to 6 kHz";
    auto same = tone(440, 16000);
    // At the target rate the samples must come back exactly as they were, with no filter applied.
    EXPECT_EQ(PhraseRecognizer::Resample16k(same, 16000), same);
}
