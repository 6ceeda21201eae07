// The lesson controller on a hand-built world: clamping, strikes, failing,
// completing, rewards, free drive, pause, keys, hooks and the script command.
#include "tests/game/LessonFixture.h"
#include "engine/core/Time.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Window.h"
#include "game/core/GameSettings.h"
#include "game/core/Goal.h"
#include "game/core/LevelHooks.h"
#include "game/core/LevelManager.h"
#include "game/core/Mine.h"
#include <sstream>

using namespace Tovrin;
using namespace Tovrin::Testing;
using eng::Vec3;
using State = LevelManager::GameState;

namespace {

// Stands in for the HUD and the cockpit camera.
class FakeHud : public eng::Component, public ILevelHud {
public:
    // Set by SetGame when the controller hooks up its HUD; the first test compares it with lm.
    LevelManager* game = nullptr;
    // Plain counters rather than flags, so a test can tell one notification from a repeated one.
    int started = 0, complete = 0, failed = 0;
    // A test sets this to true to play the part of a text field that has the keyboard.
    bool typing = false;
    void SetGame(LevelManager* g) override { game = g; }
    void OnLevelStarted() override { ++started; }
    void OnLevelComplete() override { ++complete; }
    void OnLevelFailed() override { ++failed; }
    bool Typing() const override { return typing; }
};
class FakeCamera : public eng::Component, public ILessonCamera {
public:
    // Holds each shake in call order, so a test can check both how many hits reached the camera
    // and how strong each one was.
    std::vector<float> shakes;
    int toggles = 0;
    SisterCar* car = nullptr;
    void SetCar(SisterCar* c) override { car = c; }
    void Shake(float s) override { shakes.push_back(s); }
    void TogglePerspective() override { ++toggles; }
};

// Fixture with one car, a fake HUD and a fake camera. The controller itself is missing until a
// test calls Build or adds one by hand, so lm stays null in tests that first look at the world
// without it.
class LevelManagerTest : public LessonWorldTest {
protected:
    LevelManager* lm = nullptr;
    FakeHud* hud = nullptr;
    FakeCamera* cam = nullptr;
    // Balance before the test. Coins live in the static GameSettings, so rewards are checked as a
    // difference from this and never as an absolute sum.
    int coins0 = 0;

    void SetUp() override {
        LessonWorldTest::SetUp();
        // Mode and requested lesson are static and outlive a test: free drive changes the first
        // and StartLevel writes the second. Without this reset, a test would begin with what the
        // one before it left behind.
        GameSettings::SetMode(0);
        GameSettings::RequestedLevel = 0;
        coins0 = GameSettings::Coins();
        MakeCar();
        // The HUD and the camera must exist before Build runs its frame, because that is when the
        // controller looks for them and hooks them up.
        hud = eng::GameObject::Create("HUD")->AddComponent<FakeHud>();
        cam = eng::GameObject::Create("Camera")->AddComponent<FakeCamera>();
    }

    // count lessons along +X, 30 m apart, each with a spawn and a gate 20 m ahead.
    LevelManager* Build(int count, bool checklist = false) {
        std::vector<LevelDef> defs;
        for (int i = 0; i < count; ++i) {
            LevelDef d;
            d.title = "Lesson " + std::to_string(i);
            auto* root = eng::GameObject::Create("Lesson " + std::to_string(i));
            d.root = root;
            auto* spawn = eng::GameObject::Create("Spawn", root->transform());
            // Lesson 2, for example, starts at x = 60, which lets a test tell from the car's
            // position which lesson was started.
            spawn->transform()->SetPosition({30.f * float(i), 0.02f, 0});
            d.spawn = spawn->transform();
            auto* gate = TriggerBox("Goal", {30.f * float(i), 1, 20}, {5, 2, 1.5f});
            gate->transform()->SetParent(root->transform());
            d.goal = gate->AddComponent<Goal>();
            d.checklist = checklist;
            // Each lesson gets its own delay, so lesson 2 has 0.5 s and a value taken from the
            // wrong lesson would show.
            d.reactionDelay = 0.25f * float(i);
            d.introLine = "intro " + std::to_string(i);
            defs.push_back(d);
        }
        lm = eng::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
        // The list must be filled between AddComponent and the first frame: Start runs in that
        // frame, and with an empty list it would log an error and start nothing.
        lm->levels = defs;
        Frame(); // Start: localize, hook up, start the requested lesson
        return lm;
    }

    // Calls the hit handler directly with an empty collision, so a test picks the exact impact and
    // needs no real crash.
    void Hit(float impact) { lm->HandleHit(eng::Collision{}, impact); }
};

TEST_F(LevelManagerTest, StartsTheRequestedLessonWithTheLocalizedTexts) {
    GameSettings::RequestedLevel = 2;
    Build(10);
    EXPECT_EQ(LevelManager::Instance, lm);
    EXPECT_EQ(lm->Current, 2);
    EXPECT_EQ(lm->State, State::Playing);
    // Build named this lesson "Lesson 2" with the line "intro 2"; the texts expected here and
    // below show that Start replaced both.
    EXPECT_EQ(lm->Level()->title, "雷区");
    EXPECT_EQ(lm->Objective(), "带她穿过雷区到达大门,碰到一颗就会爆炸.");
    EXPECT_EQ(pilot->LastLine(), "等等......那些是地雷吗?谁会把驾校建在这种地方?!");
    // 0.25 s times lesson 2, passed on from the lesson to her.
    EXPECT_FLOAT_EQ(pilot->reactionDelay, 0.5f);
    EXPECT_FALSE(lm->levels[0].root->activeSelf());
    EXPECT_TRUE(lm->levels[2].root->activeSelf());
    EXPECT_NEAR(car->transform()->position().x, 60.f, 0.05f);
    EXPECT_TRUE(car->engineOn);
    EXPECT_EQ(lm->Toast, LevelManager::TalkToast);
    // The toast counts down from 4 s; the tolerance leaves room for the frame that Build has
    // already run.
    EXPECT_NEAR(lm->ToastTime, 4.f, 0.02f);
    EXPECT_EQ(hud->game, lm);
    EXPECT_EQ(hud->started, 1);
    EXPECT_EQ(cam->car, car);
}

// The HUD and the camera go mid-lesson (one component alone, one with its object):
// the controller lets go of both and runs the lesson on without them.
TEST_F(LevelManagerTest, HudAndCameraThatGoAreLetGo) {
    Build(2);
    // FakeHud has two bases, so the cast picks the interface part, which is the pointer the
    // controller holds.
    ASSERT_EQ(lm->hud.Get(), static_cast<ILevelHud*>(hud));
    ASSERT_EQ(lm->cockpitCamera.Get(), static_cast<ILessonCamera*>(cam));
    eng::Destroy(hud);
    eng::Destroy(cam->gameObject());
    // A frame passes before the references are read, so that both destructions have taken effect.
    Frame();
    EXPECT_FALSE(lm->hud);
    EXPECT_FALSE(lm->cockpitCamera);
    // From here on each step would normally reach one of the two: the hit shakes the camera, the
    // key toggles it, and failing, restarting and completing notify the HUD.
    Hit(9.f);
    Press(eng::Key::C); // the camera key
    lm->Fail("x", "");
    EXPECT_EQ(lm->State, State::Failed);
    lm->RestartLevel();
    lm->CompleteLevel();
    EXPECT_EQ(lm->State, State::Complete);
}

// Ten lessons give the indexes 0 to 9, so 25 becomes 9, -3 becomes 0 and 4 stays. The corrected
// index is also written back to RequestedLevel, so the stored request is never out of range here.
TEST_F(LevelManagerTest, LessonIndexIsClampedToTheList) {
    Build(10);
    for (auto [asked, got] : {std::pair{25, 9}, {-3, 0}, {4, 4}}) {
        lm->StartLevel(asked);
        EXPECT_EQ(lm->Current, got) << asked;
        EXPECT_EQ(GameSettings::RequestedLevel, got);
    }
}

// Walks the checklist in order: the belt with B, then the engine with E. Each step has its own
// toast and line, and the ready toast replaces the engine step's at once.
TEST_F(LevelManagerTest, ChecklistLessonStartsWithEngineOffAndTellsWhenReady) {
    Build(2, true);
    EXPECT_FALSE(car->engineOn);
    EXPECT_FALSE(car->seatbelt);
    EXPECT_TRUE(pilot->requireSeatbelt);
    EXPECT_EQ(lm->Toast, LevelManager::ChecklistToast);
    Press(eng::Key::B);
    EXPECT_TRUE(car->seatbelt);
    EXPECT_EQ(lm->Toast, LevelManager::BeltToast);
    EXPECT_EQ(pilot->LastLine(), LevelManager::BeltLine);
    Press(eng::Key::E);
    EXPECT_TRUE(car->engineOn);
    EXPECT_EQ(car->gear, Gear::Forward);
    EXPECT_EQ(pilot->LastLine(), LevelManager::EngineLine);
    EXPECT_EQ(lm->Toast, LevelManager::ReadyToast); // shown in the same frame, once
    // Overwrites the toast and lets some frames pass. If the ready message were sent again in each
    // frame while belt and engine are on, it would replace the "x".
    lm->ShowToast("x");
    Run(0.2f);
    EXPECT_EQ(lm->Toast, "x");
}

// Follows the 0.6 s pause between counted hits. The second hit comes 0.5 s after the first and is
// dropped; the third comes 1.2 s after the first and counts.
TEST_F(LevelManagerTest, HitsCloserThanSixTenthsOfASecondCountOnce) {
    Build(1);
    Run(1.f);
    Hit(4);
    Run(0.5f);
    Hit(4);
    EXPECT_EQ(lm->Strikes, 1);
    Run(0.7f);
    Hit(4);
    EXPECT_EQ(lm->Strikes, 2);
    Run(0.7f);
    Hit(2.9f); // a knock: the camera shakes, no strike
    EXPECT_EQ(lm->Strikes, 2);
    // Four hits so far but three shakes: the one dropped for coming too soon does not reach the
    // camera either. The strength is the impact times 0.125, so 4 gives 0.5 and 2.9 gives 0.3625.
    ASSERT_EQ(cam->shakes.size(), 3u);
    EXPECT_FLOAT_EQ(cam->shakes[0], 0.5f);
    EXPECT_NEAR(cam->shakes[2], 2.9f * 0.125f, 1e-5f);
    Run(0.7f);
    Hit(40);
    // 40 times 0.125 would be 5; the shake is capped at 1.
    EXPECT_FLOAT_EQ(cam->shakes.back(), 1.f);
}

TEST_F(LevelManagerTest, ThirdStrikeFailsAndLaterHitsChangeNothing) {
    Build(1);
    for (int i = 0; i < 3; ++i) {
        // Longer than the 0.6 s pause, so that each of the three hits counts as a strike of its
        // own.
        Run(0.7f);
        Hit(4);
    }
    EXPECT_EQ(lm->State, State::Failed);
    EXPECT_EQ(lm->FailReason, LevelManager::TooManyReason);
    EXPECT_EQ(pilot->LastLine(), LevelManager::TooManyLine);
    EXPECT_EQ(hud->failed, 1);
    EXPECT_EQ(car->gear, Gear::Stop);
    Run(0.7f);
    Hit(4);
    // Both ways to a strike are tried after the failure, a collision and a direct call. Neither
    // may raise the count or tell the HUD a second time.
    lm->AddStrike("prank");
    EXPECT_EQ(lm->Strikes, 3);
    EXPECT_EQ(hud->failed, 1);
    // Revive: playing again with no strikes, car at the start, gate re-armed.
    lm->levels[0].goal->done = true;
    lm->Revive();
    EXPECT_EQ(lm->State, State::Playing);
    EXPECT_EQ(lm->Strikes, 0);
    // The flag was set to true by hand just before, so false here can come from nothing but
    // Revive.
    EXPECT_FALSE(lm->levels[0].goal->done);
    EXPECT_TRUE(car->engineOn && car->seatbelt);
    lm->Revive(); // only from Failed
    EXPECT_EQ(lm->State, State::Playing);
}

TEST_F(LevelManagerTest, MaxStrikesIsAtLeastOne) {
    lm = eng::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
    lm->maxStrikes = 0;
    // The limit is changed after the component was added, so Awake is called by hand to run its
    // check on the new value of 0.
    lm->Awake();
    EXPECT_EQ(lm->maxStrikes, 1);
}

// The reward is 50 plus 10 per lesson index, so lesson 3 pays 50 + 30 = 80. At 8 m/s the gate 20 m
// ahead is reached in about 2.5 s, which leaves the rest of the 4 s for the car to come to a stop.
TEST_F(LevelManagerTest, GateCompletesAndPaysFiftyPlusTenPerLesson) {
    Build(10);
    lm->StartLevel(3);
    Drive(8);
    Run(4.f);
    EXPECT_EQ(lm->State, State::Complete);
    EXPECT_EQ(lm->CoinReward, 80);
    EXPECT_EQ(GameSettings::Coins(), coins0 + 80);
    // Completing lesson 3 opens the one after it.
    EXPECT_TRUE(GameSettings::IsLevelUnlocked(4));
    EXPECT_EQ(pilot->LastLine(), LevelManager::CompleteLine);
    EXPECT_EQ(hud->complete, 1);
    EXPECT_LT(car->Speed(), 0.2f);
    EXPECT_GT(lm->CompleteTime, 0.f);
    // A mine after completing changes nothing.
    lm->MineExploded(nullptr);
    EXPECT_EQ(lm->State, State::Complete);
}

// Index 9 is the last of ten and pays 50 + 90 = 140. With no lesson to go on to, NextLevel keeps
// the index and the Complete state and answers with a toast.
TEST_F(LevelManagerTest, LastLessonPays140UnlocksNothingAndNextOnlyToasts) {
    Build(10);
    lm->StartLevel(9);
    lm->CompleteLevel();
    EXPECT_EQ(lm->CoinReward, 140);
    EXPECT_EQ(GameSettings::Coins(), coins0 + 140);
    EXPECT_TRUE(lm->IsLastLevel());
    lm->NextLevel();
    EXPECT_EQ(lm->Current, 9);
    EXPECT_EQ(lm->State, State::Complete);
    EXPECT_EQ(lm->Toast, LevelManager::AllDoneToast);
}

TEST_F(LevelManagerTest, DoubleRewardOnlyOncePerRunAndOnlyWhenComplete) {
    Build(3);
    // The lesson is still being played, so there is no reward to double and the balance must not
    // move.
    lm->DoubleReward();
    EXPECT_EQ(GameSettings::Coins(), coins0);
    lm->CompleteLevel();
    lm->DoubleReward();
    lm->DoubleReward();
    // Lesson 0 pays 50 and the first doubling adds another 50. If the second call paid as well,
    // the sum would be higher than 100.
    EXPECT_EQ(GameSettings::Coins(), coins0 + 100);
    EXPECT_EQ(lm->CoinReward, 100);
    EXPECT_EQ(lm->Toast, LevelManager::DoubledToast);
}

TEST_F(LevelManagerTest, FreeDrivePaysPerHundredMetresAndIgnoresTheGate) {
    GameSettings::SetMode(1);
    Build(6);
    // A lane limit marks the lesson that free drive uses. It is set after Build, so the lesson has
    // to be started again; the 0 passed to StartLevel is then ignored in favour of lesson 3.
    lm->levels[3].wrongLaneLimit = 2.f;
    lm->StartLevel(0);
    EXPECT_EQ(lm->Current, 3);
    EXPECT_EQ(lm->Objective(), LevelManager::FreeObjective);
    // Out of the gate's way, along -Z, at a steady 10 m/s.
    car->transform()->SetRotation(eng::math::Euler(0, 180, 0));
    Drive(10);
    // 9.5 s at 10 m/s is 95 m, short of the first hundred. One more second makes 105 m and pays 5
    // coins; ten more make 205 m and pay the second 5.
    Run(9.5f);
    EXPECT_EQ(GameSettings::Coins(), coins0);
    Run(1.f);
    EXPECT_EQ(GameSettings::Coins(), coins0 + 5);
    Run(10.f);
    EXPECT_EQ(GameSettings::Coins(), coins0 + 10);
    // Counts the hundreds already paid, so each one is paid a single time although the distance
    // keeps growing.
    EXPECT_EQ(lm->freePaid, 2);
    EXPECT_NEAR(float(lm->FreeMeters()), 205.f, 3.f);
    // Free drive has no end to reach, so even a direct call to complete leaves it playing.
    lm->CompleteLevel();
    EXPECT_EQ(lm->State, State::Playing);
    // The mode is static, so it is put back for whatever runs next.
    GameSettings::SetMode(0);
}

// Shows the choice step by step: with no lane limit and no road in a title it is 0, then the title
// with ROAD in capitals picks 2, then a lane limit on lesson 1 wins over that title.
TEST_F(LevelManagerTest, FreeLevelFallsBackToARoadTitleThenZero) {
    Build(4);
    EXPECT_EQ(lm->FreeLevel(), 0);
    lm->levels[2].title = "City ROAD";
    EXPECT_EQ(lm->FreeLevel(), 2);
    lm->levels[1].wrongLaneLimit = 1;
    EXPECT_EQ(lm->FreeLevel(), 1);
}

TEST_F(LevelManagerTest, PauseFreezesTimeAndOnlyPlayingCanPause) {
    Build(2);
    Drive(5);
    Run(1.f);
    Press(eng::Key::Escape);
    EXPECT_EQ(lm->State, State::Paused);
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    Vec3 p = car->transform()->position();
    float t = lm->LevelTime;
    // Frames still run during the pause, but with a time scale of 0 neither the car nor the lesson
    // clock may advance.
    Run(2.f);
    EXPECT_LT(glm::length(car->transform()->position() - p), 0.05f);
    EXPECT_FLOAT_EQ(lm->LevelTime, t);
    Press(eng::Key::Escape);
    EXPECT_EQ(lm->State, State::Playing);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    lm->Fail("x", "");
    // A failed lesson cannot be paused, so the toggle must also leave the time scale at 1, or the
    // failure screen would stand in frozen time.
    lm->TogglePause();
    EXPECT_EQ(lm->State, State::Failed);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

// The window's focus goes through the engine as the desktop sends it.
TEST_F(LevelManagerTest, LosingTheWindowPausesAndComingBackResumesOnlyWhatItPaused) {
    Build(2);
    Drive(5);
    Run(0.5f);
    // Scripted and test runs keep playing whatever their window's focus does.
    eng::Engine::SetFocus(false);
    EXPECT_EQ(lm->State, State::Playing);
    eng::Engine::SetFocus(true);

    // This switch is static, so the last line of the test turns it off again for the scripted
    // runs.
    eng::Window::pauseOnFocusLoss = true; // played by hand
    eng::Engine::SetFocus(false);
    EXPECT_EQ(lm->State, State::Paused);
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    eng::Engine::SetFocus(true);
    EXPECT_EQ(lm->State, State::Playing);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);

    // Paused by the player: stays paused after the window comes back.
    Press(eng::Key::Escape);
    ASSERT_EQ(lm->State, State::Paused);
    // Focus goes and returns while the player's own pause is on. The controller has to remember
    // who paused, or the return would start the car without the player.
    eng::Engine::SetFocus(false);
    eng::Engine::SetFocus(true);
    EXPECT_EQ(lm->State, State::Paused);
    Press(eng::Key::Escape);
    ASSERT_EQ(lm->State, State::Playing);

    // The app sent to the background pauses the same way; a failed lesson is left alone.
    eng::Engine::SetPaused(true);
    EXPECT_EQ(lm->State, State::Paused);
    eng::Engine::SetPaused(false);
    EXPECT_EQ(lm->State, State::Playing);
    lm->Fail("x", "");
    // The focus switch is still on here, so it is the Failed state that prevents the pause. With
    // nothing paused, the return of the focus has nothing to resume.
    eng::Engine::SetFocus(false);
    EXPECT_EQ(lm->State, State::Failed);
    eng::Engine::SetFocus(true);
    EXPECT_EQ(lm->State, State::Failed);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    eng::Window::pauseOnFocusLoss = false;
}

// "Back to menu" with no menu to go to: the lesson stays paused behind its
// panel instead of driving on, and the player is told.
TEST_F(LevelManagerTest, AMenuThatCannotLoadChangesNothing) {
    Build(2);
    Drive(5);
    Run(0.5f);
    lm->TogglePause();
    lm->menuScene = "no such menu";
    // Empties the captured log, so that the error found below must come from this call to
    // GoToMenu.
    eng::Log::ClearCaptured();
    lm->GoToMenu();
    Vec3 p = car->transform()->position();
    Run(1.f);
    EXPECT_EQ(lm->State, State::Paused);
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    EXPECT_LT(glm::length(car->transform()->position() - p), 0.05f);
    EXPECT_EQ(lm->Toast, LevelManager::NoMenuToast);
    EXPECT_TRUE(eng::Log::Contains("no such menu", eng::LogLevel::Error));
    // A load left pending could still change the scene in a later frame.
    EXPECT_FALSE(eng::SceneManager::HasPendingLoad());
}

TEST_F(LevelManagerTest, KeysRestartToggleTheCameraAndGoOn) {
    Build(3);
    Drive(6);
    Run(1.f);
    Press(eng::Key::C);
    EXPECT_EQ(cam->toggles, 1);
    Press(eng::Key::R);
    // One start comes from Build and one from the R key; the car, some metres ahead after a second
    // of driving, is back at z = 0.
    EXPECT_EQ(hud->started, 2);
    EXPECT_LT(car->transform()->position().z, 0.2f);
    lm->CompleteLevel();
    // After completing, N moves on to lesson 1. After failing, Return plays the same lesson again,
    // so the index stays at 1.
    Press(eng::Key::N);
    EXPECT_EQ(lm->Current, 1);
    EXPECT_EQ(lm->State, State::Playing);
    lm->Fail("x", "");
    Press(eng::Key::Return);
    EXPECT_EQ(lm->State, State::Playing);
    EXPECT_EQ(lm->Current, 1);
    // While the player types, the lesson keys are silent.
    hud->typing = true;
    Press(eng::Key::Escape);
    EXPECT_EQ(lm->State, State::Playing);
}

// Uses a checklist lesson because it begins with belt and engine off. The belt is fastened by hand
// and must survive the fall, which shows that the car is put back without a full lesson start,
// since that would unfasten it.
TEST_F(LevelManagerTest, ACarThatFallsOffTheWorldGoesBackToTheStart) {
    Build(2, true);
    car->seatbelt = true;
    car->transform()->SetPosition({500, -20, 500});
    Frame();
    EXPECT_LT(glm::length(car->transform()->position() - Vec3(0, 0.02f, 0)), 0.3f);
    EXPECT_TRUE(car->seatbelt);
    EXPECT_FALSE(car->engineOn);
}

TEST_F(LevelManagerTest, NoLessonsLogsAndStaysIdle) {
    lm = eng::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
    // Start finds an empty list here. No index is valid then, so clamping cannot help and
    // StartLevel has to return without telling the HUD.
    Frame();
    EXPECT_TRUE(eng::Log::Contains(LevelManager::NoLevelsError, eng::LogLevel::Error));
    EXPECT_EQ(lm->Level(), nullptr);
    lm->StartLevel(0);
    EXPECT_EQ(hud->started, 0);
    EXPECT_EQ(lm->Objective(), "");
}

TEST_F(LevelManagerTest, AdvertPlacementsAreHidden) {
    auto* ad = eng::GameObject::Create("AdBanner");
    auto* pub = eng::GameObject::Create("TopPubScaleSlot");
    auto* mrec = eng::GameObject::Create("xMrecAd");
    // "Road" also holds the letters "ad", so a search for them that ignored upper and lower case
    // would hide it by mistake.
    auto* keep = eng::GameObject::Create("Road");
    Build(1);
    EXPECT_FALSE(ad->activeSelf());
    EXPECT_FALSE(pub->activeSelf());
    EXPECT_FALSE(mrec->activeSelf());
    EXPECT_TRUE(keep->activeSelf());
}

TEST_F(LevelManagerTest, DestroyingTheControllerLetsGoOfEverything) {
    Build(2);
    // Counted before the controller goes. Exactly one handler may disappear, because others listen
    // to the car's hits too.
    size_t hooked = car->OnHit.Count();
    // Destroying it while paused is the hard case: the time scale is 0 and must be set back to 1,
    // or the next scene would stand still.
    lm->TogglePause();
    eng::Destroy(lm->gameObject());
    Frame();
    EXPECT_EQ(LevelManager::Instance, nullptr);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_EQ(car->OnHit.Count(), hooked - 1);
    EXPECT_FALSE(pilot->lesson) << "her restart command has no lesson to go to";
}

TEST_F(LevelManagerTest, ScriptCommandAndStateBlock) {
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(eng::Automation::RunLine("lesson 2", out, error));
    EXPECT_NE(error.find("no lesson controller"), std::string::npos);
    Build(5);
    EXPECT_TRUE(eng::Automation::RunLine("lesson 3", out, error)) << error;
    EXPECT_EQ(lm->Current, 3);
    // Five lessons give 0 to 4, so 5 is just past the end. Unlike StartLevel, the command refuses
    // an index out of range instead of clamping it, and it refuses "2x" although it begins with a
    // number.
    for (const char* bad : {"lesson", "lesson two", "lesson 2x", "lesson 5", "lesson -1", "lesson 99"}) {
        // Cleared each time, so that the text found below belongs to this line and not to an
        // earlier one.
        error.clear();
        EXPECT_FALSE(eng::Automation::RunLine(bad, out, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    auto s = eng::Automation::State();
    ASSERT_TRUE(s.contains("lesson"));
    EXPECT_EQ(s["lesson"]["state"], "Playing");
    // Still 3, so none of the refused lines changed the lesson.
    EXPECT_EQ(s["lesson"]["current"], 3);
    EXPECT_EQ(s["lesson"]["strikes"], 0);
    EXPECT_EQ(s["lesson"]["toast"], LevelManager::TalkToast);
    EXPECT_EQ(s["lesson"]["coinReward"], 0);
    EXPECT_TRUE(s["lesson"]["time"].is_number());
}

TEST_F(LevelManagerTest, SisterRestartPhraseRestartsTheLesson) {
    Build(3);
    lm->StartLevel(1);
    Drive(6);
    Run(1.f);
    // A restart keeps the lesson index, so the index alone cannot prove that anything happened.
    // The session number goes up by one with the new run.
    int session = lm->RewardSession;
    pilot->Hear("restart");
    EXPECT_EQ(lm->RewardSession, session + 1);
    EXPECT_EQ(lm->Current, 1);
}

} // namespace
