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
        if (!open || silent) return 0;
        size_t due = size_t((eng::Time::unscaledTime() - openedAt) * rate);
        size_t n = std::min(max, due > delivered ? due - delivered : 0);
        for (size_t i = 0; i < n; ++i)
            out[i] = 0.25f * float(((delivered + i) % 40) < 20 ? 1 : -1);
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
    void RequestUserPermission(const std::string&) override {}
};

class VoiceInputTest : public EngineTest {
protected:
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
        GameRecording::AndroidRecordRunner::SetClockForTests([] { return double(eng::Time::unscaledTime()); });
        fs::remove_all(Recording::RecordingDirectory());
        VoiceInput::SetSpeechRecognition(false); // the random draw; recognition has its own test
        eng::GameObject* go = eng::GameObject::Create("SisterCar");
        go->AddComponent<SisterCar>();
        pilot = go->AddComponent<SisterPilot>();
        voice = go->AddComponent<VoiceInput>();
        voice->sister = pilot;
        voice->Seed(3);
        voice->OnPhrase.Subscribe([this](const std::string& p) { heard.push_back(p); });
        lesson = eng::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
        Frame();
        lesson->State = LevelManager::GameState::Playing;
    }
    void TearDown() override {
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
        Run(0.5f);
    }
};

TEST_F(VoiceInputTest, HoldingThenReleasingSendsOnePhraseNeverTheLastOne) {
    EXPECT_EQ(voice->State, State::Idle);
    voice->ButtonHeld = true;
    Frame();
    EXPECT_TRUE(voice->Held);
    Run(0.3f);
    EXPECT_EQ(voice->State, State::Listening);
    EXPECT_TRUE(VoiceInput::HasPermission);
    EXPECT_FLOAT_EQ(voice->Level(), 0.5f);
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
        ASSERT_EQ(heard.size(), size_t(i + 2));
        EXPECT_NE(heard[size_t(i) + 1], heard[size_t(i)]) << "never the same phrase twice in a row";
        seen.insert(heard.back());
    }
    for (auto& p : seen)
        EXPECT_NE(std::find(VoiceInput::Phrases.begin(), VoiceInput::Phrases.end(), p), VoiceInput::Phrases.end());
    EXPECT_GE(seen.size(), 8u) << "the draw covers the list";
}

TEST_F(VoiceInputTest, NoSoundNoPhraseAndTheErrorIsShown) {
    mic->silent = true;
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
    voice->Press();
    EXPECT_FALSE(voice->pressActive);
    EXPECT_FALSE(Recording::IsRecording());
    lesson->State = LevelManager::GameState::Playing;

    voice->ButtonHeld = true;
    Run(0.5f);
    int attempt = voice->captureAttempt;
    lesson->Toast.clear();
    lesson->State = LevelManager::GameState::Paused;
    Frame();
    EXPECT_FALSE(voice->pressActive);
    EXPECT_GT(voice->captureAttempt, attempt) << "the abandoned recording's callbacks are ignored";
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
    eng::Input::SetKey(eng::Key::V, false);
    Run(0.5f);
    EXPECT_TRUE(heard.empty());

    voice->BlockKey = true;
    eng::Input::SetKey(eng::Key::V, true);
    Frame();
    EXPECT_FALSE(voice->pressActive) << "blocked key";
    eng::Input::SetKey(eng::Key::V, false);
    Hold(0.4f);
    EXPECT_EQ(heard.size(), 1u) << "the button still works";

    // The permission dialog taking the focus does not cancel a press waiting for it.
    permission->granted = false;
    voice->ButtonHeld = true;
    Frame();
    ASSERT_EQ(voice->State, State::Starting) << voice->LastError;
    voice->OnApplicationFocus(false);
    EXPECT_TRUE(voice->pressActive);
    voice->Cancel();
}

TEST_F(VoiceInputTest, RecognitionAnswersNoiseWithHerDidNotHearLine) {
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
    EXPECT_FALSE(VoiceInput::RecognitionActive());
    Hold(0.6f);
    EXPECT_EQ(heard.size(), 1u);
    PhraseRecognizer::SetModelDir("");
}

TEST(PhraseGrammarTest, CommandsComeFromHerTablesAndMapBack) {
    auto commands = PhraseRecognizer::Commands();
    for (auto& g : SisterPilot::GuideCommands())
        EXPECT_TRUE(commands.count(g.phrase)) << g.phrase;
    EXPECT_EQ(commands.count("刹车"), 0u) << "only English keywords";
    EXPECT_EQ(commands["u-turn"], "u turn");
    EXPECT_EQ(commands["stop. back"], "stop back");
    std::string g = PhraseRecognizer::Grammar();
    EXPECT_NE(g.find("/0.1/ stop back"), std::string::npos) << "compounds of commands weigh less";
    EXPECT_NE(g.find("[please | now | okay]"), std::string::npos);
    struct Row {
        const char* heard;
        const char* phrase;
    };
    for (Row r : {Row{"please u turn now", "u-turn"}, Row{"go", "go"}, Row{"okay stop back", "stop. back"},
                  Row{"now", ""}, Row{"please little left please", "little left"}, Row{"banana", ""}})
        EXPECT_EQ(PhraseRecognizer::PhraseFor(r.heard), r.phrase) << r.heard;
}

} // namespace
