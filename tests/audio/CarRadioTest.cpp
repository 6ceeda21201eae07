// The horn and the stations: the cycle with its captions and request numbers,
// loads dropped by a newer choice, silence outside play, the typing guard.
#include "tests/audio/AudioFixture.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Input.h"
#include <sstream>
#include "game/audio/CarRadio.h"
#include "game/car/SisterPilot.h"
#include "game/hud/GameHUD.h"
#include "game/voice/MusicSynth.h"
#include <chrono>
#include <thread>

using namespace Tovrin;
using namespace Tovrin::Testing;

namespace {

class CarRadioTest : public AudioTest {
protected:
    LevelManager* lm = nullptr;
    CarRadio* radio = nullptr;
    void SetUp() override {
        AudioTest::SetUp();
        RegisterStandIns(10.f);
        lm = Lesson();
        Frame();
        radio = lm->GetComponent<CarRadio>();
    }
    void TearDown() override {
        GameHUD::Typing = false;
        AudioTest::TearDown();
    }
    // One press takes two frames: the first sees a freshly pressed key, the second its release.
    // Without the release, the next Press of the same key would find it already held.
    static void Press(eng::Key k) {
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, true);
        eng::Engine::Frame(1.f / 60.f);
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, false);
        eng::Engine::Frame(1.f / 60.f);
    }
};

TEST_F(CarRadioTest, TCyclesOffOneToFiveOffAndTheCaptionNamesTheStation) {
    ASSERT_TRUE(radio) << "the lesson controller's start-up attaches the radio";
    EXPECT_EQ(CarRadio::Attach(lm), radio);
    EXPECT_EQ(radio->Station(), "电台:关闭");
    for (int press = 1; press <= 6; ++press) {
        SCOPED_TRACE(press);
        Press(eng::Key::T);
        // The request number counts choices and does not wrap with the station: after the sixth
        // press it is 6 while the station is 0.
        EXPECT_EQ(radio->stationRequest, press);
        EXPECT_EQ(lm->Toast, radio->Station());
        // Presses 1 to 5 give stations 1 to 5, and the sixth gives 6 % 6 = 0, which is off.
        const int want = press % 6;
        EXPECT_EQ(radio->station, want);
        if (want == 0) {
            EXPECT_EQ(radio->Station(), CarRadio::OffCaption);
            EXPECT_FALSE(radio->radio->isPlaying());
            EXPECT_FALSE(MusicPlayer::RadioOn);
            continue;
        }
        // Stations count from 1 and the tables from 0, so station 1 takes its name from Radio()[0]
        // and its loop from RadioPath(0).
        EXPECT_EQ(radio->Station(), "电台:" + MusicSynth::Radio()[size_t(want - 1)].name);
        ASSERT_TRUE(radio->OnAir());
        EXPECT_EQ(radio->radio->clip->name(), MusicLoops::RadioPath(want - 1));
        EXPECT_TRUE(radio->radio->loop);
        EXPECT_FLOAT_EQ(radio->radio->volume, 0.5f * CarRadio::RadioLevel);
        EXPECT_TRUE(MusicPlayer::RadioOn);
    }
}

TEST_F(CarRadioTest, AScriptsKeyPressReachesTheRadioWhenTheFrameBeginsItself) {
    // A window's frame function runs the frame, then clears the input edges itself.
    eng::Automation::SetFrameFunction([](float dt) {
        eng::Engine::Frame(dt);
        // The edges are cleared after the frame here, so the scripted key must stay set until the
        // next frame has run, or the radio would miss it.
        eng::Input::BeginFrame();
    });
    std::ostringstream out;
    std::string error;
    bool ok = eng::Automation::RunLine("press T", out, error);
    // Taken off before the assertion, because a failed ASSERT_TRUE leaves the test at once and the
    // function would stay set for later tests.
    eng::Automation::SetFrameFunction(nullptr);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(radio->station, 1);
    auto audio = eng::Automation::State()["audio"];
    EXPECT_EQ(audio["station"], "电台:Sunny FM");
    EXPECT_EQ(audio["radioOn"], true);
    EXPECT_EQ(audio["condition"], 1);
}

TEST_F(CarRadioTest, HHonksAtTheSoundVolumeAndTypingSilencesTheKeys) {
    Press(eng::Key::H);
    EXPECT_TRUE(radio->horn->isPlaying());
    EXPECT_FLOAT_EQ(radio->horn->volume, 0.8f);
    EXPECT_EQ(radio->horn->clip->name(), "OriginalSfx/CarHorn");
    // The first honk has to end before the typing check, or its sound would hide whether H started
    // another.
    Run(1.f);
    ASSERT_FALSE(radio->horn->isPlaying()) << "a short honk";

    GameHUD::Typing = true;
    Press(eng::Key::H);
    Press(eng::Key::T);
    EXPECT_FALSE(radio->horn->isPlaying());
    // Silence alone would not prove that T was ignored, as a station still loading is silent too;
    // the request number does.
    EXPECT_EQ(radio->stationRequest, 0);
}

TEST_F(CarRadioTest, TheSistersHornCommandHonksWhileALessonIsOn) {
    auto* pilot = eng::GameObject::Create("Sister")->AddComponent<SisterPilot>();
    ASSERT_EQ(pilot->lesson.Get(), static_cast<ILessonCommands*>(lm)) << "she finds the lesson in the scene";
    pilot->lesson->Honk();
    EXPECT_TRUE(radio->horn->isPlaying());
    // The pilot's reference does not keep the controller alive: once it is destroyed and a frame
    // has run, Get gives null.
    eng::Destroy(lm->gameObject());
    Frame();
    EXPECT_EQ(pilot->lesson.Get(), nullptr) << "gone with the controller";
}

TEST_F(CarRadioTest, ANewerChoiceDropsAStationStillLoading) {
    // Without a worker the load would finish inside the call, leaving nothing pending to cancel.
    eng::AudioClip::SetAsyncMode(eng::AudioClip::AsyncMode::Worker);
    // Station 1 takes as long as the test says; it must give up when cancelled.
    static std::atomic<bool> gate{false}, sawCancel{false};
    // Statics keep their values if the test runs again in one process, so both are reset. They
    // also let the fill use them without a capture.
    gate = false;
    sawCancel = false;
    eng::AudioClip::RegisterAsyncResource(MusicLoops::RadioPath(0), 22050, 1, 22050,
                                          [](std::vector<float>& out, const std::atomic<bool>& cancel) {
                                              // While the gate is shut only a cancel ends this
                                              // loop, so sawCancel proves that the load was called
                                              // off.
                                              while (!gate && !cancel)
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                              sawCancel = cancel.load();
                                              // Samples and success are returned even after a
                                              // cancel, so the dropped load still has a result
                                              // that must not replace the newer station.
                                              out.assign(22050, 0.1f);
                                              return true;
                                          });
    eng::AudioClip::RegisterAsyncResource(MusicLoops::RadioPath(1), 22050, 1, 22050,
                                          [](std::vector<float>& out, const std::atomic<bool>&) {
                                              out.assign(22050, 0.2f);
                                              return true;
                                          });
    radio->NextStation();
    Run(0.2f);
    EXPECT_FALSE(radio->OnAir()) << "still loading";
    EXPECT_FALSE(MusicPlayer::RadioOn);
    radio->NextStation();
    // The worker needs real time as well as frames, so each frame is paired with a short sleep;
    // the count bounds the wait.
    for (int i = 0; i < 2000 && !radio->OnAir(); ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(radio->OnAir());
    EXPECT_EQ(radio->radio->clip->name(), MusicLoops::RadioPath(1));
    for (int i = 0; i < 2000 && !sawCancel; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(sawCancel) << "the pending load was cancelled";
    // Opened only after the wait for the cancel, since an open gate could let the fill end with
    // sawCancel still false.
    gate = true;
    Run(0.5f);
    EXPECT_EQ(radio->radio->clip->name(), MusicLoops::RadioPath(1)) << "the old choice never comes back";
    EXPECT_EQ(radio->station, 2);
}

TEST_F(CarRadioTest, SilentWhileTheLessonIsNotPlayedAndStopsWhenDisabled) {
    radio->NextStation();
    Frame();
    ASSERT_TRUE(radio->OnAir());
    for (auto state :
         {LevelManager::GameState::Paused, LevelManager::GameState::Complete, LevelManager::GameState::Failed}) {
        lm->State = state;
        Press(eng::Key::T);
        // The station is muted through its volume and stays chosen, so one frame back in Playing
        // is enough to restore it.
        EXPECT_FLOAT_EQ(radio->radio->volume, 0.f);
        EXPECT_EQ(radio->station, 1) << "no keys are read";
    }
    lm->State = LevelManager::GameState::Playing;
    Frame();
    EXPECT_FLOAT_EQ(radio->radio->volume, 0.5f * CarRadio::RadioLevel) << "resuming restores it";
    GameSettings::SetMusicOn(false);
    Frame();
    EXPECT_FLOAT_EQ(radio->radio->volume, 0.f);

    // No frame runs between this call and the checks, so disabling itself has to stop the source,
    // clear RadioOn and go back to off.
    radio->SetEnabled(false);
    EXPECT_FALSE(MusicPlayer::RadioOn);
    EXPECT_FALSE(radio->radio->isPlaying());
    EXPECT_EQ(radio->Station(), CarRadio::OffCaption);
}

TEST_F(CarRadioTest, AMissingStationIsLoggedAndStaysSilent) {
    eng::AudioClip::RegisterResource(MusicLoops::RadioPath(0), [] { return eng::AudioClipPtr(); });
    radio->NextStation();
    Run(0.2f);
    // The message counts from 1, so the loop at path index 0 is reported as 1.
    EXPECT_TRUE(Logged("Missing radio loop: 1"));
    EXPECT_FALSE(radio->OnAir());
    EXPECT_FALSE(MusicPlayer::RadioOn);
    radio->NextStation();
    Frame();
    EXPECT_TRUE(radio->OnAir()) << "the next station still plays";
}

} // namespace
