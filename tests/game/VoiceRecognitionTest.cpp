// Spoken commands end to end: English phrases synthesised by espeak-ng in
// several voices and speeds, some over road noise, are played into SDL's disk
// audio driver as the microphone; holding and letting go of the talk control
// must bring each one to the sister as her command.
#include "tests/TestSupport.h"
#include "tests/scenario/LessonDriver.h"
#include "engine/platform/Automation.h"
#include "engine/ui/Text.h"
#include "game/hud/GameHUD.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/MicrophonePermission.h"
#include "engine/audio/SpeechSynth.h"
#include "engine/platform/Paths.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/recording/AndroidRecordRunner.h"
#include "game/recording/Recording.h"
#include "game/recording/WavUtility.h"
#include "game/voice/PhraseRecognizer.h"
#include "game/voice/VoiceInput.h"
#include "tools/SpokenPhrase.h"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace Tovrin;
namespace fs = std::filesystem;

namespace {

struct Spoken {
    const char* text;     // what the voice says
    const char* voice;    // espeak-ng voice
    int rate;             // words per minute
    float noise;          // road-noise level (0: clean)
    const char* expected; // phrase the sister must get; nullptr: she must not obey anything
};

// The phrases the recognizer was tuned on.
const Spoken Table[] = {
    {"go", "en-us", 150, 0.f, "go"},
    {"stop", "en+m3", 170, 0.f, "stop"},
    {"little left", "en-us", 130, 0.f, "little left"},
    {"u turn", "en-gb-x-rp", 160, 0.f, "u-turn"},
    {"please go now", "en+f2", 150, 0.f, "go"},
    {"faster", "en-us", 190, 0.025f, "faster"},
    {"little right", "en+m3", 140, 0.025f, "little right"},
    {"back", "en-gb-scotland", 150, 0.025f, "back"},
    {"belt please", "en-us+m5", 160, 0.02f, "belt"},
    {"turn around", "en+f4", 175, 0.02f, "turn around"},
    {"stop", "en-029", 120, 0.03f, "stop"},
    {"slow down", "en-us", 150, 0.02f, "slow down"},
    // Not commands: she must answer that she did not catch it.
    {"the weather is lovely today", "en-us", 160, 0.f, nullptr},
    {"banana pancakes", "en+m3", 150, 0.02f, nullptr},
};

// Voices, speeds and noise levels nothing was tuned on: how it does on speech it has not met.
const Spoken HeldOut[] = {
    {"go", "en-gb-x-gbclan", 170, 0.02f, "go"},
    {"stop", "en-us-nyc", 140, 0.f, "stop"},
    {"back", "en+f3", 130, 0.f, "back"},
    {"little left", "en-gb-x-gbcwmd", 155, 0.03f, "little left"},
    {"little right", "en-us+f3", 170, 0.f, "little right"},
    {"faster", "en-gb-x-rp", 200, 0.035f, "faster"},
    {"slow down", "en+m1", 120, 0.f, "slow down"},
    {"turn around", "en-gb-scotland", 145, 0.f, "turn around"},
    {"belt please", "en-029", 165, 0.f, "belt"},
    {"u turn", "en-us+m4", 180, 0.03f, "u-turn"},
    {"go now", "en+f5", 210, 0.02f, "go"},
    {"start", "en", 150, 0.04f, "start"},
    {"horn", "en-us-nyc", 150, 0.025f, "horn"},
    {"reverse", "en+m2", 165, 0.f, "reverse"},
    {"what a beautiful morning", "en", 170, 0.f, nullptr},
    {"purple elephants", "en-us+f3", 150, 0.03f, nullptr},
};

class VoiceRecognitionTest : public EngineTest {
public:
    fs::path input;
    SisterCar* car = nullptr;
    SisterPilot* pilot = nullptr;
    VoiceInput* voice = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        if (!PhraseRecognizer::ModelInstalled()) GTEST_SKIP() << "no speech model (scripts/setup installs it)";
        if (!eng::SpeechSynth::Available()) GTEST_SKIP() << "no espeak-ng";
        input = fs::path(eng::Paths::DataDir()) / "mic-in.raw";
        GameRecording::AndroidRecordRunner::SetClockForTests(nullptr);
        eng::MicrophonePermission::SetCurrent(nullptr);
        eng::GameObject* go = eng::GameObject::Create("SisterCar");
        car = go->AddComponent<SisterCar>();
        pilot = go->AddComponent<SisterPilot>();
        voice = go->AddComponent<VoiceInput>();
        voice->sister = pilot;
        Frame();
    }
    void TearDown() override {
        EngineTest::TearDown();
        eng::Microphone::SetBackend(nullptr);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILEIN");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

    // The phrase at 16 kHz with a little silence around it and, when asked, road noise.
    static std::vector<float> Utterance(const Spoken& s, uint64_t seed) {
        std::vector<float> out;
        std::string error;
        EXPECT_TRUE(SpokenPhrase::Speak(s.text, s.voice, s.rate, s.noise, seed,
                                        fs::path(eng::Paths::DataDir()) / "phrase.wav", out, error))
            << error;
        return out;
    }

    // Points SDL's disk driver at the samples (faster than real time) as the microphone.
    static void Feed(const std::vector<float>& samples, const fs::path& input) {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
        out.close();
        eng::Microphone::SetBackend(nullptr);
        eng::AudioMixer::ReleaseAllSdlAudio();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "8", 1);
        eng::Microphone::SetBackend(eng::Microphone::CreateSdlBackend());
    }

    // Frames with a little real time between them, until pred or the limit (seconds of real time).
    static bool RunUntil(const std::function<bool()>& pred, double limit) {
        auto start = std::chrono::steady_clock::now();
        while (!pred()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limit)) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Holds the talk control while the whole utterance goes in, lets go, and waits for her answer.
    bool Say(const std::vector<float>& samples) {
        Feed(samples, input);
        int before = int(lines.size());
        voice->ButtonHeld = true;
        if (!RunUntil([&] { return GameRecording::Recording::IsListening(); }, 10)) return false;
        auto* runner = GameRecording::AndroidRecordRunner::Current();
        int need = int(samples.size());
        if (!RunUntil([&] { return eng::Microphone::GetPosition(runner->device) >= need; }, 20)) return false;
        voice->ButtonHeld = false;
        return RunUntil([&] { return int(lines.size()) > before && !voice->Recognizing(); }, 10);
    }

    std::vector<std::string> lines;
    void Listen() {
        pilot->OnLine.Subscribe([this](const std::string&, const std::string& t) { lines.push_back(t); });
    }
};

// A whole lesson played by voice: the talk key held while the player speaks.
class VoiceLessonScenario : public Testing::LessonTest {
protected:
    void SetUp() override {
        if (!PhraseRecognizer::ModelInstalled()) GTEST_SKIP() << "no speech model (scripts/setup installs it)";
        if (!eng::SpeechSynth::Available()) GTEST_SKIP() << "no espeak-ng";
        GameRecording::AndroidRecordRunner::SetClockForTests(nullptr);
        eng::MicrophonePermission::SetCurrent(nullptr);
        LessonTest::SetUp();
    }
    void TearDown() override {
        LessonTest::TearDown();
        eng::Microphone::SetBackend(nullptr);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILEIN");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }
    // Holds V while the phrase goes in, lets go, and waits for her answer.
    bool Speak(const Spoken& s) {
        auto samples = VoiceRecognitionTest::Utterance(s, 11);
        VoiceRecognitionTest::Feed(samples, fs::path(eng::Paths::DataDir()) / "mic-in.raw");
        auto* voice = eng::FindObjectOfType<VoiceInput>();
        if (!voice) return false;
        voice->LastReplySeconds = -1; // set again when she has answered this press
        eng::Input::BeginFrame();
        eng::Input::SetKey(eng::Key::V, true);
        bool ok = VoiceRecognitionTest::RunUntil([] { return GameRecording::Recording::IsListening(); }, 10);
        auto* runner = GameRecording::AndroidRecordRunner::Current();
        ok = ok && VoiceRecognitionTest::RunUntil(
                       [&] { return eng::Microphone::GetPosition(runner->device) >= int(samples.size()); }, 20);
        eng::Input::BeginFrame();
        eng::Input::SetKey(eng::Key::V, false);
        return ok && VoiceRecognitionTest::RunUntil([&] { return voice->LastReplySeconds >= 0; }, 10);
    }
};

TEST_F(VoiceLessonScenario, FirstDriveBySpeakingAlone) {
    StartLesson(0);
    ASSERT_TRUE(Speak({"belt", "en-us", 150, 0.f, "belt"}));
    EXPECT_TRUE(car->seatbelt) << eng::FindObjectOfType<VoiceInput>()->LastHeard << " "
                               << eng::FindObjectOfType<VoiceInput>()->LastConfidence;
    ASSERT_TRUE(Speak({"start", "en-us", 150, 0.f, "start"}));
    EXPECT_TRUE(car->engineOn) << eng::FindObjectOfType<VoiceInput>()->LastHeard;
    ASSERT_TRUE(Speak({"go", "en-us", 150, 0.f, "go"}));
    EXPECT_EQ(car->gear, Gear::Forward);
    auto* hud = eng::FindObjectOfType<GameHUD>();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->micStatus->text, "你:go") << "what she understood shows as the player's line";
    nlohmann::json v = eng::Automation::State()["voice"];
    EXPECT_EQ(v["hypothesis"], "go");
    EXPECT_EQ(v["state"], "Idle");
    EXPECT_EQ(v["lastError"], "");
    EXPECT_TRUE(Until([&] { return Complete(); }, 15.f));
}

// The reply she gives to a phrase, found by saying it to a sister of her own.
std::string ReplyTo(const std::string& phrase) {
    eng::GameObject* go = eng::GameObject::Create("Probe");
    auto* c = go->AddComponent<SisterCar>();
    auto* p = go->AddComponent<SisterPilot>();
    p->car = c;
    p->Hear(phrase);
    std::string line = p->LastLine();
    eng::Destroy(go);
    return line;
}

// The samples as the recording stores them (16-bit), for decoding them directly.
std::vector<float> AsRecorded(std::vector<float> s) {
    for (float& x : s) x = float(GameRecording::WavUtility::ToPcm16(x)) / 32768.f;
    return s;
}

struct Score {
    int right = 0, total = 0;
    double worst = 0, sum = 0;
    std::string table;
};

TEST_F(VoiceRecognitionTest, SpokenCommandsReachTheSister) {
    Listen();
    auto measure = [&](const Spoken* rows, size_t n, uint64_t seed, bool tuned) {
        Score score;
        for (size_t i = 0; i < n; ++i) {
            const Spoken& s = rows[i];
            std::vector<float> samples = Utterance(s, seed++);
            voice->Hypothesis.clear();
            EXPECT_TRUE(Say(samples)) << "no answer to \"" << s.text << "\" (" << voice->LastError << ")";
            if (lines.empty()) return score;
            std::string said = lines.back();
            // What came through the microphone is understood exactly as the samples themselves:
            // nothing is lost or added on the way, however slowly the frames ran.
            PhraseRecognizer::Result direct = PhraseRecognizer::Decode(AsRecorded(samples), 16000);
            EXPECT_EQ(voice->LastHeard, direct.heard) << s.text << " (" << s.voice << ")";
            EXPECT_NEAR(voice->LastConfidence, direct.confidence, 1e-4) << s.text << " (" << s.voice << ")";
            bool ok;
            if (s.expected) {
                // Exactly as a phrase card would send it: the phrase itself, and her reply to it.
                ok = voice->Hypothesis == s.expected && said == ReplyTo(s.expected);
            } else {
                ok = said == SisterPilot::NoMatchReply;
            }
            // On the tuned rows, clean American speech is always understood, and a long sentence that is
            // no command never obeyed.
            bool must = tuned && ((s.expected && s.noise == 0.f && std::string(s.voice) == "en-us") ||
                                  (!s.expected && s.rate == 160));
            if (must) {
                EXPECT_TRUE(ok) << s.text << " heard as \"" << voice->LastHeard << "\"";
            }
            score.right += ok;
            ++score.total;
            double t = voice->LastReplySeconds;
            EXPECT_GE(t, 0.0);
            score.worst = std::max(score.worst, t);
            score.sum += t;
            char row[256];
            std::snprintf(row, sizeof row, "%-3s %-28s %-15s %3d %.3f  heard \"%s\" (%.2f)  sent \"%s\"  %.3f s\n",
                          ok ? "ok" : "NO", s.text, s.voice, s.rate, s.noise, voice->LastHeard.c_str(),
                          voice->LastConfidence, voice->Hypothesis.c_str(), t);
            score.table += row;
        }
        return score;
    };
    Score tuned = measure(Table, std::size(Table), 7, true);
    Score held = measure(HeldOut, std::size(HeldOut), 101, false);
    auto summary = [](const char* name, const Score& s) {
        std::printf("%s%s: %d of %d right, reply after release: mean %.3f s, worst %.3f s\n", s.table.c_str(), name,
                    s.right, s.total, s.total ? s.sum / s.total : 0.0, s.worst);
    };
    summary("tuned", tuned);
    summary("held out", held);
    // The goal is nine in ten on both. These guard what is reached today: espeak's accented
    // voices are far from the American model's speakers, the held-out ones most of all (the
    // right command's own path scores worse than the phrase heard in most of the misses: the
    // model's preference, not a search that lost it).
    // Changes are judged on the development set (tools/VoiceDevSet.cpp, 536 phrases a draw),
    // not here: on sixteen rows one phrase more or less is what a change of the search's
    // pruning flips either way (the grammar's trailing fillers gained 22 phrases over three
    // draws of that set and cost one here, "turn around" in the Scottish voice).
    EXPECT_GE(tuned.right * 14, tuned.total * 14) << tuned.table;
    EXPECT_GE(held.right * 16, held.total * 11) << held.table;
    EXPECT_TRUE(fs::is_empty(GameRecording::Recording::RecordingDirectory())) << "recordings are thrown away";
}

// With recognition switched off the press draws one of the fixed phrases instead.
TEST_F(VoiceRecognitionTest, SettingOffFallsBackToTheRandomDraw) {
    Listen();
    VoiceInput::SetSpeechRecognition(false);
    ASSERT_TRUE(Say(Utterance(Table[0], 1)));
    EXPECT_NE(std::find(VoiceInput::Phrases.begin(), VoiceInput::Phrases.end(), voice->Hypothesis),
              VoiceInput::Phrases.end())
        << voice->Hypothesis;
    EXPECT_TRUE(voice->LastHeard.empty());
    VoiceInput::SetSpeechRecognition(true);
}

} // namespace
