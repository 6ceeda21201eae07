/*
 * Builds the lesson HUD, the sister's car with its pilot, and a LevelManager in a small scene,
 * then checks what the player would read and press. A test acts through named button clicks, key
 * presses or direct calls on the lesson, lets frames pass, and reads the HUD's labels, panels and
 * colours back. The lesson and the HUD meet only when frames run, so most checks follow a Frame or
 * a timed Run. Voice input and pranks are left out of the plain fixture; a derived one adds
 * recording fakes before the HUD is built, so both situations are covered.
 */
#include "tests/TestSupport.h"
#include "content/LessonHud.h"
#include "engine/core/Time.h"
#include "engine/platform/Automation.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/car/CockpitCamera.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/hud/GameHUD.h"
#include "game/hud/HoldButton.h"
#include "game/hud/HudHooks.h"
#include "game/hud/SayButton.h"
#include "game/shell/Constant.h"
#include "game/shell/WindowStateReporter.h"
#include <sstream>

using namespace eng;
using namespace Tovrin;
using GameState = LevelManager::GameState;

namespace {

// Stand-ins for the push-to-talk and prank components that come later.
class FakeVoice : public Component, public IVoiceInput {
public:
    // Counters rather than flags, so a test can tell one press from two and a release from a
    // cancel.
    int presses = 0, releases = 0, cancels = 0;
    // Mirrors the last state passed to SetButtonHeld, which is reported separately from Press and
    // Release.
    bool held = false;
    // Written by the test and handed back unchanged, even outside 0 to 1, to see how the HUD copes
    // with it.
    float level = 0.f;
    SisterPilot* sister = nullptr;
    void Press() override { ++presses; }
    void Release() override { ++releases; }
    void Cancel() override { ++cancels; }
    float Level() const override { return level; }
    void SetButtonHeld(bool h) override { held = h; }
    void SetSister(SisterPilot* s) override { sister = s; }
};

// Keeps the kinds in the order they were asked for, so one comparison checks both which pranks ran
// and their sequence. OnImpact hands out a reference to the fake's own event, so a test that
// invokes impact reaches whatever the HUD subscribed.
class FakePranks : public Component, public IPranks {
public:
    std::vector<int> done;
    Event<const std::string&, const Vec3&> impact;
    void Do(int kind) override { done.push_back(kind); }
    Event<const std::string&, const Vec3&>& OnImpact() override { return impact; }
};

// A lesson controller with ten empty lessons, the sister's car and the real HUD layout.
class GameHudTest : public EngineTest {
protected:
    // Progress is reset before Build because settings outlive a single test: coins, toggles or
    // unlocked lessons from an earlier one would otherwise change what the HUD shows at the start.
    void SetUp() override {
        EngineTest::SetUp();
        GameSettings::ResetProgress();
        GameSettings::RequestedLevel = 0;
        Build();
    }
    // Hook for derived fixtures. Build calls it after the car and pilot exist and before the HUD
    // does, so anything added here is already in the scene when the HUD is built.
    virtual void BeforeHud() {}
    // The order matters: car and pilot first, then the hook, then the HUD, and the LevelManager
    // last with its references filled in before the first frame. Ten levels give the indices 0 to
    // 9, so StartLevel(9) is the last lesson. The closing Frame lets the new components run once
    // before a test reads them.
    void Build() {
        GameObject* carGo = GameObject::Create("SisterCar");
        car = carGo->AddComponent<SisterCar>();
        pilot = carGo->AddComponent<SisterPilot>();
        pilot->car = car;
        BeforeHud();
        hud = BuildLessonHud(3);
        GameObject* go = GameObject::Create("LevelManager");
        lm = go->AddComponent<LevelManager>();
        lm->levels.resize(10);
        lm->maxStrikes = 3;
        lm->car = car;
        lm->sister = pilot;
        Frame();
    }
    // Searches inactive objects too, because many buttons sit in closed panels. An unknown name
    // records a failure and returns null, so a caller that dereferences the result at once needs a
    // name that exists.
    Button* B(const std::string& name) {
        for (Button* b : FindObjectsOfType<Button>(true))
            if (b->gameObject()->name == name) return b;
        ADD_FAILURE() << "no button " << name;
        return nullptr;
    }
    // Goes through the automation command instead of calling the button, so the lookup by name is
    // exercised as well. A failed click is already recorded here; callers may ignore the result.
    bool Click(const std::string& name) {
        std::ostringstream out;
        std::string err;
        bool ok = Automation::RunLine("click " + name, out, err);
        EXPECT_TRUE(ok) << err;
        return ok;
    }
    // Holds the key down for one frame and releases it in the next, so the press is noticed once
    // and no key stays down for the rest of the test.
    static void PressKey(Key k) {
        Input::BeginFrame();
        Input::SetKey(k, true);
        Engine::Frame(1.f / 60.f);
        Input::BeginFrame();
        Input::SetKey(k, false);
        Engine::Frame(1.f / 60.f);
    }
    // A missing object counts as not shown, and so does an active panel under an inactive parent.
    static bool Shown(const Ref<GameObject>& go) { return go && go->activeInHierarchy(); }
    // Looks at each star's own switch and not at its parents, so the count does not depend on
    // whether the panel around the stars is open.
    int ShownStars() const {
        int n = 0;
        for (auto& s : hud->completeStars) n += s->gameObject()->activeSelf();
        return n;
    }

    SisterCar* car = nullptr;
    SisterPilot* pilot = nullptr;
    GameHUD* hud = nullptr;
    LevelManager* lm = nullptr;
};

// The caption helpers are static, so they are checked without a scene. Speeds are passed in metres
// per second, hence the division by 3.6.
TEST(GameHudCaptions, ReadoutTexts) {
    struct Speed {
        float kmh;
        const char* shown;
    } speeds[] = {
        {2.5f, "2 公里/时"}, {3.5f, "4 公里/时"}, {2.6f, "3 公里/时"}, {0.f, "0 公里/时"}, {36.f, "36 公里/时"}};
    // Exact halves go to the even neighbour: 2.5 shows 2 while 3.5 shows 4. Other values go to the
    // nearest whole number, as 2.6 to 3.
    for (auto& s : speeds) EXPECT_EQ(GameHUD::SpeedCaption(s.kmh / 3.6f), s.shown) << s.kmh;

    // Seconds are rounded up, so 12.1 reads 13, yet an exact 0 stays 0.
    EXPECT_EQ(GameHUD::StatusCaption(12.1f, 1, 3), "时间 13 秒   失误 1 / 3");
    EXPECT_EQ(GameHUD::StatusCaption(0.f, 0, 3), "时间 0 秒   失误 0 / 3");
    EXPECT_EQ(GameHUD::CompleteCaption(41.2f, 2), "时间 42 秒    失误 2");
    // Lesson indices count from 0 and the label from 1, padded to two digits: index 0 gives 01 and
    // index 9 gives 10.
    EXPECT_EQ(GameHUD::LevelCaption(0, "第一次上路"), "第 01 课  第一次上路");
    EXPECT_EQ(GameHUD::LevelCaption(9, "驾驶考试"), "第 10 课  驾驶考试");

    // Each strike costs a star down to one; a finished lesson with three or four strikes still
    // earns that last star.
    int stars[] = {3, 2, 1, 1, 1};
    for (int strikes = 0; strikes < 5; ++strikes) EXPECT_EQ(GameHUD::StarCount(strikes), stars[strikes]) << strikes;

    // Ten characters stay for 3.5 s and a hundred for 5.5 s, so a line ten times as long gets only
    // two seconds more. The ten Chinese characters take thirty bytes in UTF-8.
    EXPECT_FLOAT_EQ(GameHUD::SubtitleSeconds("一二三四五六七八九十"), 3.5f);
    EXPECT_FLOAT_EQ(GameHUD::SubtitleSeconds(std::string(100, 'a')), 5.5f);
}

TEST_F(GameHudTest, ReadoutsFollowTheLesson) {
    EXPECT_EQ(hud->levelLabel->text, "第 01 课  第一次上路");
    EXPECT_EQ(hud->objectiveText->text, lm->Objective());
    EXPECT_FALSE(hud->objectiveText->text.empty());
    EXPECT_EQ(hud->speedText->text, "0 公里/时");

    // 12.05 leaves room for the frame that follows: with a sixtieth of a second added it is still
    // between 12 and 13 and rounds up to 13.
    lm->LevelTime = 12.05f;
    lm->Strikes = 1;
    Frame();
    EXPECT_EQ(hud->statusText->text, "时间 13 秒   失误 1 / 3");
    // One strike used: pip 0 grey, pips 1 and 2 red.
    ASSERT_EQ(hud->momPips.size(), 3u);
    EXPECT_EQ(hud->momPips[0]->color, Color(0.30f, 0.32f, 0.36f, 0.75f));
    EXPECT_EQ(hud->momPips[1]->color, Color(0.95f, 0.25f, 0.30f, 1.f));
    EXPECT_EQ(hud->momPips[2]->color, Color(0.95f, 0.25f, 0.30f, 1.f));

    // A toast is gone after 4.1 s. The queued opening line then gets its own turn, and after
    // another 4.1 s the text is empty again.
    lm->ShowToast("小心!撞得不轻.");
    Frame();
    EXPECT_EQ(hud->toastText->text, "小心!撞得不轻.");
    Run(4.1f);
    // The feature layer's opening line follows once the hints before it have gone.
    EXPECT_EQ(hud->toastText->text, "课程开始:" + lm->Objective());
    Run(4.1f);
    EXPECT_EQ(hud->toastText->text, "");

    lm->StartLevel(9);
    Frame();
    EXPECT_EQ(hud->levelLabel->text, "第 10 课  驾驶考试");
    // rfind with position 0 is a prefix test. The number after it is left open because it depends
    // on the time the new lesson has run.
    EXPECT_EQ(hud->statusText->text.rfind("时间 ", 0), 0u);
}

// The pilot's line reaches the HUD by itself, while ShowLine is called directly for the other
// speakers. Ten characters last 3.5 s, so the line must still stand after 3.4 s and be gone 0.2 s
// later, together with its plate.
TEST_F(GameHudTest, SubtitlesShowWhoSpeaksAndExpire) {
    Image* plate = hud->subtitleBacks[0].Get();
    Text* line = hud->subtitleTexts[0].Get();
    pilot->Say("一二三四五六七八九十", 0.f);
    Frame();
    EXPECT_EQ(line->text, "妹妹:一二三四五六七八九十");
    EXPECT_TRUE(plate->gameObject()->activeSelf());
    Run(3.4f);
    EXPECT_FALSE(line->text.empty());
    Run(0.2f);
    EXPECT_EQ(line->text, "");
    EXPECT_FALSE(plate->gameObject()->activeSelf());

    // Built in a loop because the std::string fill constructor repeats a single byte and this
    // character takes three. A hundred of them last 5.5 s, which the runs of 5.4 s and 0.2 s
    // bracket.
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "好";
    hud->ShowLine("YOU", hundred);
    Run(5.4f);
    EXPECT_EQ(line->text, "你:" + hundred);
    Run(0.2f);
    EXPECT_EQ(line->text, "");

    // An empty text shows nothing, not even the speaker's name. A speaker other than YOU or SISTER
    // is printed as given, and an empty speaker leaves out the colon too.
    hud->ShowLine("SISTER", "");
    EXPECT_EQ(line->text, "");
    hud->ShowLine("妈妈", "回家吃饭!");
    EXPECT_EQ(line->text, "妈妈:回家吃饭!");
    hud->ShowLine("", "嗯.");
    EXPECT_EQ(line->text, "嗯.");
}

TEST_F(GameHudTest, TypedCommandGoesToTheSister) {
    Click("commandsButton");
    EXPECT_TRUE(hud->CommandsOpen());
    EXPECT_TRUE(Shown(hud->commandsPanel));
    InputField* field = hud->commandInput.Get();
    // Starts from Stop so that the change to Forward further down can only come from the typed
    // command.
    car->gear = Gear::Stop;

    // Only spaces: nothing is sent and the field keeps its text.
    field->SetText("   ");
    Click("sendButton");
    EXPECT_EQ(field->text(), "   ");
    EXPECT_TRUE(hud->CommandsOpen());
    EXPECT_EQ(car->gear, Gear::Stop);

    // While the field has the focus, letters are text, not lesson keys.
    field->SetText("go");
    // Focus alone decides who gets the letters. The frame after it lets the HUD notice the focus
    // before the key arrives.
    field->ActivateInputField();
    Frame();
    // The session number changes when a lesson restarts, so an equal number after R proves that
    // the key did not trigger one.
    int session = lm->RewardSession;
    PressKey(Key::R);
    EXPECT_EQ(lm->RewardSession, session) << "R restarted the lesson while typing";
    EXPECT_TRUE(GameHUD::Typing);

    // Return sends the text like the send button does: the car obeys, the field is emptied and the
    // panel closes.
    PressKey(Key::Return);
    EXPECT_EQ(car->gear, Gear::Forward);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(hud->CommandsOpen());
    EXPECT_FALSE(Shown(hud->commandsPanel));
    // The typing flag is static and is refreshed as frames run, so it needs one more frame after
    // the panel closes before it reads false.
    Frame();
    EXPECT_FALSE(GameHUD::Typing);
}

TEST_F(GameHudTest, EveryPhraseCardSaysSomethingSheUnderstands) {
    // Includes inactive cards, since the command panel is closed at this point.
    auto cards = hud->GetComponentsInChildren<SayButton>(true);
    ASSERT_GE(cards.size(), 30u);
    // The reply she gives to words she cannot place. It must match her line exactly, or the
    // comparison below would pass for every card.
    const std::string noMatch = "对不起,我没听清.";
    for (SayButton* card : cards) {
        ASSERT_NE(card->GetComponent<Button>(), nullptr) << card->gameObject()->name;
        if (card->phrase == "restart") continue; // restarts without a reply
        pilot->Hear(card->phrase);
        EXPECT_NE(pilot->LastLine(), noMatch) << card->gameObject()->name << ": " << card->phrase;
    }

    // A card sends its phrase and closes the command panel.
    lm->RestartLevel();
    Frame();
    Click("ctl_go");
    EXPECT_EQ(car->gear, Gear::Forward);
    Click("commandsButton");
    Click("card_stop");
    EXPECT_EQ(car->gear, Gear::Stop);
    EXPECT_FALSE(hud->CommandsOpen());
    Click("commandsButton");
    // The restart card has no spoken reply to compare, which is why the loop skips it; here it is
    // judged by the lesson running again.
    Click("card_restart");
    EXPECT_EQ(lm->State, GameState::Playing);
}

TEST_F(GameHudTest, PauseCompleteAndFailedPanels) {
    Click("pauseButton");
    EXPECT_EQ(lm->State, GameState::Paused);
    EXPECT_TRUE(hud->Paused());
    EXPECT_TRUE(Shown(hud->pausePanel));
    Click("resumeButton");
    EXPECT_EQ(lm->State, GameState::Playing);
    EXPECT_FALSE(Shown(hud->pausePanel));
    // The close cross has to resume the lesson just as the resume button does, not merely hide the
    // panel.
    Click("pauseButton");
    Click("pauseClose");
    EXPECT_EQ(lm->State, GameState::Playing);

    // One entry per strike count from 0 to 3. Strikes and time are set after the restart and
    // before CompleteLevel, so the finished run is judged by them; 20.2 s reads 21.
    int stars[] = {3, 2, 1, 1};
    for (int strikes = 0; strikes < 4; ++strikes) {
        lm->RestartLevel();
        lm->Strikes = strikes;
        lm->LevelTime = 20.2f;
        lm->CompleteLevel();
        Frame();
        EXPECT_TRUE(Shown(hud->completePanel));
        EXPECT_EQ(ShownStars(), stars[strikes]) << strikes << " strikes";
        EXPECT_EQ(hud->completeStats->text, "时间 21 秒    失误 " + std::to_string(strikes));
    }
    // The last pass had three strikes and still pays 50, the same as the strike-free run in the
    // advert test: strikes cost stars, not coins.
    EXPECT_EQ(hud->rewardLabel->text, "+50");
    EXPECT_EQ(hud->nextLabel->text, "下一课");
    EXPECT_TRUE(B("doubleButton")->gameObject()->activeSelf());
    EXPECT_FALSE(Shown(hud->controlsPanel));

    Click("nextButton");
    // Current counts from 0, so 1 is the second lesson.
    EXPECT_EQ(lm->Current, 1);
    EXPECT_FALSE(Shown(hud->completePanel));
    EXPECT_TRUE(Shown(hud->controlsPanel));

    // After the tenth lesson there is nothing to go on to, so the button offers the main menu
    // instead.
    lm->StartLevel(9);
    lm->CompleteLevel();
    Frame();
    EXPECT_EQ(hud->nextLabel->text, "主菜单");
    EXPECT_EQ(hud->rewardLabel->text, "+140");

    lm->RestartLevel();
    lm->Fail("你开到了地雷上.", "");
    Frame();
    EXPECT_TRUE(Shown(hud->failedPanel));
    // The reason and the hint to retry share one text, split by a line break.
    EXPECT_EQ(hud->failedReason->text, "你开到了地雷上.\n点击重试重新开始.");
    EXPECT_FALSE(B("reviveButton")->gameObject()->activeSelf());
    Click("retryButton");
    EXPECT_EQ(lm->State, GameState::Playing);
    EXPECT_FALSE(Shown(hud->failedPanel));
    EXPECT_FLOAT_EQ(hud->banner->alpha, 0.f);
}

TEST_F(GameHudTest, AdvertDoublesTheRewardOncePerRun) {
    lm->CompleteLevel();
    Frame();
    // Read after the lesson is complete, so the later difference of 50 is the advert's share
    // alone, while CoinReward shows the whole 100.
    int coins = GameSettings::Coins();
    Click("doubleButton");
    EXPECT_EQ(lm->CoinReward, 100);
    EXPECT_EQ(hud->rewardLabel->text, "+100");
    EXPECT_FALSE(B("doubleButton")->gameObject()->activeSelf());
    EXPECT_EQ(GameSettings::Coins(), coins + 50);

    // The host reports the same advert again: nothing more.
    ASSERT_NE(Constant::instance, nullptr);
    // Invoking the event by hand plays the host's report without a click on the button. A repeated
    // report must change neither the reward nor the purse.
    Constant::instance->rewardEvent.Invoke();
    EXPECT_EQ(lm->CoinReward, 100);
    EXPECT_EQ(GameSettings::Coins(), coins + 50);

    // A late completion from the earlier run does not double the next one.
    lm->RestartLevel();
    lm->CompleteLevel();
    Frame();
    // The new run has its own reward of 50. Since its button was not pressed, the report is
    // ignored and the offer stays open.
    int coins2 = GameSettings::Coins();
    Constant::instance->rewardEvent.Invoke();
    EXPECT_EQ(lm->CoinReward, 50);
    EXPECT_EQ(GameSettings::Coins(), coins2);
    EXPECT_TRUE(B("doubleButton")->gameObject()->activeSelf());
}

TEST_F(GameHudTest, SettingsTogglesStoreAndLabel) {
    Click("pauseButton");
    // The old value is read first and its opposite expected, so the check holds whichever way the
    // switch starts.
    bool music = GameSettings::MusicOn();
    Click("musicButton");
    EXPECT_EQ(GameSettings::MusicOn(), !music);
    EXPECT_EQ(hud->musicLabel->text, music ? "背景音乐:关闭" : "背景音乐:开启");
    bool voice = GameSettings::SisterVoice();
    Click("voiceButton");
    EXPECT_EQ(GameSettings::SisterVoice(), !voice);
    EXPECT_EQ(hud->voiceLabel->text, voice ? "妹妹语音:关闭" : "妹妹语音:开启");

    // The control buttons must be on at the start, because the next checks follow one switch off
    // and one back on.
    EXPECT_TRUE(GameSettings::ShowControls());
    Click("controlsButton");
    EXPECT_FALSE(GameSettings::ShowControls());
    EXPECT_FALSE(Shown(hud->controlsPanel));
    EXPECT_EQ(hud->controlsLabel->text, "操作按钮:隐藏");
    Click("controlsButton");
    EXPECT_TRUE(Shown(hud->controlsPanel));

    EXPECT_EQ(hud->micModeLabel->text, "语音模式:离线");
    EXPECT_EQ(hud->handsFreeLabel->text, "免提监听:暂不可用");
    EXPECT_FALSE(B("micModeButton")->interactable);
    EXPECT_FALSE(B("handsFreeButton")->interactable);

    Click("resumeButton");
    EXPECT_EQ(hud->cameraLabel->text, "镜头视角:车内");
    Click("cameraButton");
    // The label names the view now in use, not the one a further click would bring.
    EXPECT_TRUE(hud->cam->chase);
    EXPECT_EQ(hud->cameraLabel->text, "镜头视角:车外");
}

// Ties each panel to the number its reporter carries. A panel that is closed still needs its
// reporter, so the pointers are fetched directly without opening anything.
TEST_F(GameHudTest, PanelsReportTheirWindowStates) {
    struct Case {
        GameObject* panel;
        int state;
    } cases[] = {{hud->gameObject(), 2},      {hud->completePanel.Get(), 3},     {hud->pausePanel.Get(), 4},
                 {hud->failedPanel.Get(), 5}, {hud->commandsPanel.Get(), 22},    {hud->controlsPanel.Get(), 23},
                 {hud->prankBar.Get(), 24},   {hud->adCountdownPanel.Get(), 25}, {hud->adContinuePanel.Get(), 26}};
    for (const Case& c : cases) {
        ASSERT_NE(c.panel, nullptr) << c.state;
        auto* r = c.panel->GetComponent<WindowStateReporter>();
        ASSERT_NE(r, nullptr) << c.state;
        EXPECT_EQ(r->state, c.state);
    }
    // These panels exist from the start but must stay closed until something opens them.
    EXPECT_FALSE(Shown(hud->adCountdownPanel));
    EXPECT_FALSE(Shown(hud->adContinuePanel));
    EXPECT_FALSE(Shown(hud->prankBar));
}

// The fixture's scene has no voice input (the lesson scene's voice set-up adds one).
TEST_F(GameHudTest, RunsWithoutVoiceOrPranks) {
    // With no voice input the talk button still tracks being held, so Press and Release have to
    // cope with having nobody to pass the call on to.
    EXPECT_FALSE(hud->MicUsable());
    EXPECT_FALSE(hud->MicHeld());
    hud->micHold->Press(); // nothing to record with: no crash, no capture
    EXPECT_TRUE(hud->MicHeld());
    hud->micHold->Release();
    Click("prankButton");
    EXPECT_TRUE(Shown(hud->prankBar));
    Click("prank_shake"); // not wired without pranks
    Click("prankButton");
    EXPECT_FALSE(Shown(hud->prankBar));
    EXPECT_EQ(hud->micLabel->text, "按住说话");
    EXPECT_FLOAT_EQ(hud->micRing->color.a, 0.f);
}

// Pranks that turn up later are still found (the HUD only searches again
// when the scene's objects change).
TEST_F(GameHudTest, PranksSwitchedOnLaterAreHookedUp) {
    // Switched off before the component is added, so the HUD has no moment in which it could find
    // the pranks active.
    GameObject* go = GameObject::Create("Late pranks");
    go->SetActive(false);
    auto* late = go->AddComponent<FakePranks>();
    Run(1.f);
    Vec3 ahead = car->transform()->position() + Vec3(0, 1.2f, 15);
    late->impact.Invoke("啪!", ahead);
    // The comic word may not exist yet, so a null reference also passes as not shown.
    EXPECT_FALSE(hud->comicText && hud->comicText->gameObject()->activeSelf()) << "inactive: not hooked";
    go->SetActive(true);
    Run(1.f);
    late->impact.Invoke("啪!", ahead);
    ASSERT_TRUE(hud->comicText);
    EXPECT_TRUE(hud->comicText->gameObject()->activeSelf());
    EXPECT_EQ(hud->comicText->text, "啪!");
}

// The same scene with a voice input and pranks on one shared object.
class GameHudWithCollaboratorsTest : public GameHudTest {
protected:
    // Build runs from SetUp and not from a constructor, so this override is the one called, and
    // the fakes are there when the HUD looks for them.
    void BeforeHud() override {
        GameObject* go = GameObject::Create("Collaborators");
        voice = go->AddComponent<FakeVoice>();
        pranks = go->AddComponent<FakePranks>();
    }
    FakeVoice* voice = nullptr;
    FakePranks* pranks = nullptr;
};

TEST_F(GameHudWithCollaboratorsTest, TalkButtonDrivesTheVoiceInput) {
    EXPECT_TRUE(hud->MicUsable());
    // The HUD also hands the pilot to the voice input, so that spoken commands have a listener.
    EXPECT_EQ(voice->sister, pilot);
    HoldButton* mic = hud->micHold.Get();
    mic->Press();
    EXPECT_TRUE(mic->IsHeld);
    EXPECT_TRUE(voice->held);
    EXPECT_EQ(voice->presses, 1);
    // A level above 1 must be clamped: 1.7 gives the ring an alpha of exactly 1.
    voice->level = 1.7f;
    Frame();
    EXPECT_FLOAT_EQ(hud->micRing->color.a, 1.f);
    mic->Release();
    EXPECT_FALSE(voice->held);
    EXPECT_EQ(voice->releases, 1);

    mic->Press();
    Engine::SetFocus(false); // leaving the app cancels the capture
    EXPECT_FALSE(mic->IsHeld);
    // At least one, since losing the focus may be reported along more than one path.
    EXPECT_GE(voice->cancels, 1);
    Engine::SetFocus(true);

    // With the button let go and the lesson paused, a level of 0.5 must not light the ring.
    voice->level = 0.5f;
    Click("pauseButton");
    Frame();
    EXPECT_FLOAT_EQ(hud->micRing->color.a, 0.f);
}

// The voice input and the pranks go while the lesson runs: the HUD lets go of
// both and calls neither again.
TEST_F(GameHudWithCollaboratorsTest, CollaboratorsThatGoAreLetGo) {
    ASSERT_TRUE(hud->MicUsable());
    // Only the component goes; its object stays, because the pranks live on it too.
    Destroy(voice); // the component alone
    Frame();
    EXPECT_FALSE(hud->voice);
    EXPECT_FALSE(hud->MicUsable());
    EXPECT_FALSE(hud->micHold->voice);
    // With a stale reference these two calls would run into a destroyed component. The fake is
    // gone, so its counters cannot be read and getting through is the check.
    hud->micHold->Press();
    hud->micHold->Release();

    Destroy(pranks->gameObject()); // the whole object
    Frame();
    // The pranks and the source of their impact event are held separately, so both have to be
    // empty.
    EXPECT_FALSE(hud->pranks);
    EXPECT_FALSE(hud->impactSource);
    Run(1.f); // the HUD looks for pranks again meanwhile
    Click("prankButton");
    Click("prank_shake");
    EXPECT_FALSE(hud->pranks);
}

TEST_F(GameHudWithCollaboratorsTest, PrankButtonsAndTheComicWord) {
    Click("prankButton");
    Click("prank_shake");
    Click("prank_hair");
    Click("prank_slap");
    // The buttons send 0 for shake, 1 for hair and 2 for slap, in the order clicked.
    EXPECT_EQ(pranks->done, (std::vector<int>{0, 1, 2}));

    // In front of the cockpit camera: shown, rising, gone after 0.8 s.
    Vec3 ahead = car->transform()->position() + Vec3(0, 1.2f, 15);
    pranks->impact.Invoke("啪!", ahead);
    ASSERT_TRUE(hud->comicText);
    Text* word = hud->comicText.Get();
    EXPECT_EQ(word->text, "啪!");
    EXPECT_TRUE(word->gameObject()->activeSelf());
    EXPECT_EQ(word->gameObject()->name, "Prank impact");
    // The word appears during Invoke itself, so its start position can be read before any frame
    // has run.
    Vec2 start = word->rectTransform()->anchoredPosition;
    Run(0.4f);
    EXPECT_GT(word->rectTransform()->anchoredPosition.y, start.y);
    // Halfway through its 0.8 s the word has risen but is still fully opaque; at 0.85 s it is
    // hidden.
    EXPECT_FLOAT_EQ(word->color.a, 1.f);
    Run(0.45f);
    EXPECT_FALSE(word->gameObject()->activeSelf());

    // Behind the camera: dropped.
    pranks->impact.Invoke("咚!", car->transform()->position() + Vec3(0, 1.2f, -15));
    EXPECT_FALSE(word->gameObject()->activeSelf());
}

// The comic word keeps off the lines the player reads (the lesson's hint toast, her subtitle
// and the player's own line) in every window shape, wherever on screen the impact is.
TEST_F(GameHudWithCollaboratorsTest, TheComicWordKeepsOffTheHintAndSubtitleLines) {
    struct Size {
        int w, h;
    } sizes[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {1680, 720}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        // The size is set before the frame below, so the lines are laid out for this window before
        // their rectangles are read.
        Screen::SetSize(size.w, size.h);
        lm->Toast = "先系好安全带,再启动引擎.";
        // Long enough for the four words that follow: at 0.8 s each they take 3.2 s, so the toast
        // does not run out halfway.
        lm->ToastTime = 5.f;
        pilot->Say("嘿!别摇我!");
        Frame();
        // Prefers the cockpit camera's own lens and falls back to the main camera.
        Camera* lens = hud->cam ? hud->cam->GetComponent<Camera>() : nullptr;
        if (!lens) lens = Camera::main();
        ASSERT_NE(lens, nullptr);
        const std::vector<Rect> lines = hud->ReadLines();
        ASSERT_EQ(lines.size(), 3u);
        const float w = float(size.w), h = float(size.h);
        const Vec2 middle(w * 0.5f, h * 0.5f);
        // On the toast, on the subtitle, in the clear middle, high in a corner.
        for (Vec2 aim : {lines[0].center(), lines[1].center(), middle, Vec2(w * 0.1f, h * 0.9f)}) {
            // Turns the screen point into a world point 10 units ahead of the lens, so the impact
            // projects back onto the pixel aimed at.
            pranks->impact.Invoke("摇摇摇!", lens->ScreenToWorldPoint(Vec3(aim, 10.f)));
            Text* word = hud->comicText.Get();
            ASSERT_TRUE(word && word->gameObject()->activeSelf());
            const Rect start = word->rectTransform()->WorldRect();
            // An exact comparison works because this aim is a plain copy of middle. In the open
            // centre the word may not be pushed aside, within 2 pixels.
            if (aim == middle) {
                EXPECT_LT(glm::length(start.center() - middle), 2.f) << "moved with nothing in the way";
            }
            // Runs until the word hides itself and checks it on each frame, because it moves while
            // shown and could drift into a line. The time t only labels a failure.
            for (float t = 0.f; word->gameObject()->activeSelf(); t += 1.f / 60.f) {
                const Rect r = word->rectTransform()->WorldRect();
                EXPECT_TRUE(r.xMin() >= 0.f && r.xMax() <= w && r.yMin() >= 0.f && r.yMax() <= h) << t;
                for (const Rect& line : lines)
                    ASSERT_FALSE(r.Overlaps(line)) << "aim " << aim.x << "," << aim.y << " at " << t << " s";
                Frame();
            }
        }
    }
    // The screen size is shared by the whole program, so the usual one is put back for later
    // tests.
    Screen::SetSize(1280, 720);
}

} // namespace
