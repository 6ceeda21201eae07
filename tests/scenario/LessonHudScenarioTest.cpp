// The first lesson played through the HUD alone: phrase buttons and cards by
// name, the typed command field, pause and resume, and the complete panel.
#include "tests/TestSupport.h"
#include "engine/platform/Automation.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/car/CockpitCamera.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/hud/GameHUD.h"
#include <sstream>

using namespace eng;
using namespace Tovrin;
using GameState = LevelManager::GameState;

namespace {

// Plays the first lesson by clicking named buttons and typing into the command field, then checks
// the car, the level manager and the panels for the effect. Setup clears the progress and asks for
// lesson 0 before the scene loads, then finds the level manager and the HUD. The single test is
// one continuous drive, so each step needs the state the last one left: belt, engine, gear, pause,
// finish and next lesson.
class LessonHudScenario : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameSettings::ResetProgress();
        GameSettings::RequestedLevel = 0;
        ASSERT_TRUE(SceneManager::LoadSceneNow("tovrin env"));
        Frame();
        lm = LevelManager::Instance;
        ASSERT_NE(lm, nullptr);
        hud = FindObjectOfType<GameHUD>();
        ASSERT_NE(hud, nullptr) << "the lesson scene has no HUD";
    }
    static void Click(const std::string& name) {
        std::ostringstream out;
        std::string err;
        EXPECT_TRUE(Automation::RunLine("click " + name, out, err)) << err;
    }
    // Runs one frame with the key down and one with it up, so the key is released again before the
    // test goes on.
    static void PressReturn() {
        Input::BeginFrame();
        Input::SetKey(Key::Return, true);
        Engine::Frame(1.f / 60.f);
        Input::BeginFrame();
        Input::SetKey(Key::Return, false);
        Engine::Frame(1.f / 60.f);
    }
    // Tests the condition before each step of 0.1 seconds and once more after the last, so a
    // change in the final step still counts.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) {
            if (done()) return true;
            Run(0.1f);
        }
        return done();
    }

    LevelManager* lm = nullptr;
    GameHUD* hud = nullptr;
};

TEST_F(LessonHudScenario, FirstLessonDrivenThroughTheHud) {
    SisterCar* car = lm->car;
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(hud->levelLabel->text, "第 01 课  第一次上路");
    // One HUD canvas and one cockpit camera: each button exists once.
    EXPECT_EQ(FindObjectsOfType<GameHUD>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<CockpitCamera>().size(), 1u);
    // The HUD was listening when the lesson began: the sister's greeting is the subtitle.
    ASSERT_FALSE(hud->subtitleTexts.empty());
    ASSERT_TRUE(hud->subtitleTexts[0]);
    EXPECT_FALSE(lm->sister->LastLine().empty());
    // The subtitle may hold more than the spoken line, so the line is searched for inside it.
    EXPECT_NE(hud->subtitleTexts[0]->text.find(lm->sister->LastLine()), std::string::npos)
        << "subtitle: '" << hud->subtitleTexts[0]->text << "'";

    // The cockpit camera is the lesson's camera and rides in the passenger seat.
    auto* cam = FindObjectOfType<CockpitCamera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->car.Get(), car);
    // The seat offset is in the car's own space and is turned into a world position before the
    // distance is taken.
    EXPECT_LT(glm::length(cam->transform()->position() - car->transform()->TransformPoint(cam->seatOffset)), 0.05f);

    Click("ctl_belt");
    EXPECT_TRUE(car->seatbelt);
    Click("commandsButton");
    Click("card_start"); // a phrase card of the command panel
    EXPECT_TRUE(car->engineOn);
    // Picking a card closes the panel, which is why it is opened again before typing.
    EXPECT_FALSE(hud->CommandsOpen());

    Click("commandsButton");
    hud->commandInput->ActivateInputField();
    // Text is added after BeginFrame and before the engine frame, so the field receives it in that
    // frame.
    Input::BeginFrame();
    Input::AddText("go");
    Engine::Frame(1.f / 60.f);
    EXPECT_EQ(hud->commandInput->text(), "go");
    PressReturn();
    EXPECT_FALSE(hud->CommandsOpen());
    EXPECT_EQ(car->gear, Gear::Forward);

    // The car gets moving first; a standing car would pass the pause check without proving
    // anything.
    Run(1.5f);
    Click("pauseButton");
    EXPECT_EQ(lm->State, GameState::Paused);
    Vec3 at = car->transform()->position();
    Run(1.f);
    EXPECT_LT(glm::length(car->transform()->position() - at), 1e-3f) << "the car moved while paused";
    Click("resumeButton");
    EXPECT_EQ(lm->State, GameState::Playing);

    ASSERT_TRUE(RunUntil([&] { return lm->State == GameState::Complete; }, 60.f))
        << "state " << int(lm->State) << " at " << car->transform()->position().z;
    // Gives the HUD a frame to show the panel for the state just reached.
    Frame();
    EXPECT_TRUE(hud->completePanel->activeInHierarchy());
    // Lesson n pays 50 + 10 * n, so lesson 0 pays 50.
    EXPECT_EQ(hud->rewardLabel->text, "+50");
    EXPECT_EQ(lm->Strikes, 0);

    Click("nextButton");
    EXPECT_EQ(lm->Current, 1);
    EXPECT_EQ(lm->State, GameState::Playing);
    EXPECT_FALSE(hud->completePanel->activeInHierarchy());
    EXPECT_EQ(hud->levelLabel->text, "第 02 课  S 形路线");
}

} // namespace
