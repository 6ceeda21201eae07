// The menu shell: start-up, wiring, panels, the play-setup flow, starting a
// lesson, quitting and the coin advert.
#include "game/menu/MainMenuUI.h"
#include "engine/core/Time.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Text.h"
#include "game/core/GameSettings.h"
#include "game/features/OfflineFeatures.h"
#include "game/localization/ChineseLocalization.h"
#include "game/audio/MusicPlayer.h"
#include "game/audio/Sfx.h"
#include "game/shell/Constant.h"
#include "game/shell/WindowStateReporter.h"
#include <algorithm>

namespace Tovrin {

using namespace eng;

// Runs the menu from start-up to the moment the lesson scene loads. Awake copies the stored
// choices into the browsing state, Start wires the controls and paints the values, and from then
// on button clicks and the navigator's back event drive everything. The play-setup flow walks this
// table by position, with playFlow and flowIndex as its state. Finishing the flow keeps the picked
// lesson without launching it; StartGame does that, and the starting flag then blocks further
// starts and back steps.
const std::array<MainMenuUI::FlowStep, 4> MainMenuUI::Flow = {FlowStep::Time, FlowStep::Weather, FlowStep::Mode,
                                                              FlowStep::Map};

namespace {
void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
void Show(Button* b, bool on) {
    if (b) b->gameObject()->SetActive(on);
}
} // namespace

void MainMenuUI::Awake() {
    Instance = this;
    browseCar = GameSettings::SelectedCar();
    browseGirl = GameSettings::SelectedGirl();
    carMode = true;
    // Lesson numbers stay within 0 to 9: a request for 12 becomes 9, and -1 becomes 0.
    pickedLevel = std::clamp(GameSettings::RequestedLevel, 0, 9);
}

void MainMenuUI::OnDestroy() {
    // A newer menu may already have put itself in Instance, so only the current holder clears it.
    if (Instance == this) Instance = nullptr;
}

// Wiring comes before BindReporters because WireOffline builds the wardrobe's tab row and page,
// and their references would still be empty otherwise. The panels are closed after the refreshes,
// leaving the main column that WireOffline switched on.
void MainMenuUI::Start() {
    ChineseLocalization::LocalizeScene();
    ApplyChineseFonts();
    WireOffline();
    RefreshCoins();
    RefreshLevels();
    RefreshGarage();
    CloseAllPanels();
    HideOfflineAds();
    MusicPlayer::Ensure();
    BindReporters();
    if (auto* nav = FindObjectOfType<FocusNavigator>(true)) {
        // Nothing here unsubscribes the handler, so it holds a Ref and tests it in case the
        // navigator outlasts this menu.
        Ref<MainMenuUI> self(this);
        nav->onBack.Subscribe([self] {
            if (self) self->Back();
        });
    }
}

// Handles one back step in order of priority: a running load or wheel spin swallows it, the
// play-setup flow takes it next, and otherwise the page on top decides. With nothing above the
// main column, it asks whether to quit.
void MainMenuUI::Back() {
    if (starting || localSpinning) return;
    if (playFlow) {
        FlowBack();
        return;
    }
    std::string page = OpenPage();
    if (page == "main" || page == "none") {
        Open(exitPanel);
        return;
    }
    // The lessons panel leaves through FlowBack rather than a plain Close, since that also brings
    // the main column back.
    if (levelsPanel && page == levelsPanel->name) {
        FlowBack();
        return;
    }
    // OpenPage gives a name and not a pointer, so the panel is found again by comparing names.
    for (GameObject* p : Panels())
        if (p && p->name == page) Close(p);
    // In the garage the wardrobe page goes first, then the garage itself.
    if (page == "garage" && wearOpen) CloseWear();
    else if (page == "garage") CloseGarage(), Show(mainColumn, true);
}

void MainMenuUI::Update() { TurnPreview(Time::deltaTime()); }

void MainMenuUI::BindReporters() {
    Constant::Ensure();
    const std::pair<GameObject*, int> table[] = {
        {mainColumn, 1},    {garagePanel, 6}, {levelsPanel, 7},   {commandsPanel, 8}, {settingsPanel, 9},
        {loadingPanel, 10}, {timePanel, 11},  {weatherPanel, 12}, {modePanel, 13},    {mapPanel, 14},
        {exitPanel, 15},    {ratePanel, 16},  {thanksPanel, 17},  {privacyPanel, 18}, {spinPanel, 19},
        {dailyPanel, 20},   {cashPanel, 21},  {wearTabRoot, 27},  {wearBar, 28},
    };
    for (auto& [go, id] : table) WindowStateReporter::Bind(go, id);
}

// --- panels --------------------------------------------------------------------------

void MainMenuUI::Open(GameObject* panel) {
    // The last sibling is drawn on top, and OpenPage relies on the same order to tell which panel
    // is in front. The badges are refreshed even when the panel is missing.
    if (panel) {
        panel->SetActive(true);
        panel->transform()->SetAsLastSibling();
    }
    RefreshExtraBadges();
}

void MainMenuUI::Close(GameObject* panel) { Show(panel, false); }

// The garage and its wardrobe page are left out because they have state of their own to undo.
// CloseAllPanels therefore does not end them; callers use CloseGarage as well.
std::vector<GameObject*> MainMenuUI::Panels() const {
    return {levelsPanel, commandsPanel, settingsPanel, loadingPanel, timePanel, weatherPanel, modePanel, mapPanel,
            exitPanel,   ratePanel,     thanksPanel,   privacyPanel, spinPanel, dailyPanel,   cashPanel};
}

void MainMenuUI::CloseAllPanels() {
    for (GameObject* p : Panels()) Close(p);
}

std::string MainMenuUI::OpenPage() const {
    if (starting) return "loading";
    // The top-most open panel wins (the last one opened is drawn last).
    GameObject* top = nullptr;
    // With the settings panel at sibling index 4 and the exit panel at 7, both active, the exit
    // panel is the answer. A panel under a hidden parent does not count, as activeInHierarchy is
    // false for it.
    for (GameObject* p : Panels())
        if (p && p->activeInHierarchy() &&
            (!top || p->transform()->GetSiblingIndex() > top->transform()->GetSiblingIndex()))
            top = p;
    if (top) return top->name;
    if (garageOpen) return "garage";
    if (mainColumn && mainColumn->activeInHierarchy()) return "main";
    return "none";
}

void MainMenuUI::Wire(Button* button, std::function<void()> action) {
    if (button) button->onClick.Subscribe(std::move(action));
}

void MainMenuUI::ApplyChineseFonts() {
    for (Text* t : {garageName.Get(), garageInfo.Get(), carName.Get(), selectLabel.Get(), girlTabLabel.Get(),
                    carTabLabel.Get(), buyLabel.Get(), unlockStamp.Get(), spinNote.Get(), dailyNote.Get()})
        ChineseLocalization::ApplyFont(t);
}

void MainMenuUI::HideOfflineAds() {
    for (Scene* s : {&SceneManager::Active(), &SceneManager::Persistent()})
        for (auto& go : s->Objects()) {
            // The first test is a prefix match and is case-sensitive: "AdBanner" is hidden, while
            // "coinAdButton" is not. The other two match anywhere in the name.
            const std::string& n = go->name;
            if (n.rfind("Ad", 0) == 0 || n.find("PubScale") != std::string::npos ||
                n.find("MrecAd") != std::string::npos)
                go->SetActive(false);
        }
}

void MainMenuUI::RefreshCoins() {
    if (coinsLabel) coinsLabel->text = std::to_string(GameSettings::Coins());
}

// --- wiring ------------------------------------------------------------------------------

void MainMenuUI::WireOffline() {
    // Wire adds a subscriber each time it is called, so a second pass would run each action twice
    // per click. A switch, for example, would flip and flip back.
    if (offlineWired) return;
    offlineWired = true;
    if (!GetComponent<OfflineFeatures>()) gameObject()->AddComponent<OfflineFeatures>();
    WireShell();
    if (garagePanel) BuildWear(garagePanel->transform());
    WireChoices();
    WireRewards();

    // These calls fix the first visible state whatever the scene had switched on. They follow
    // BuildWear and the wiring, so the garage panel is hidden only after its wardrobe has been
    // built.
    Show(coinAdButton, true);
    Show(garageNextAd, false);
    Show(cashPanel, false);
    Show(rateButton, false);
    Show(privacyButton, false);
    Show(voiceButton, true);
    Show(hintBubble, false);
    Show(loadingPanel, false);
    Show(garagePanel, false);
    Show(mainColumn, true);

    WireSettings();
    ConfigureMenuNavigation();
}

void MainMenuUI::WireShell() {
    Wire(continueButton, [this] { StartGame(); });
    Wire(carShopButton, [this] { OpenGarage(true); });
    Wire(sisterShopButton, [this] { OpenGarage(false); });
    Wire(levelSettingsButton, [this] { OpenLevelSettings(); });
    Wire(levelsButton, [this] { OpenLevelSettings(); });
    Wire(garageButton, [this] { OpenGarage(true); });
    // FlowBack serves both cases: inside the flow it returns to the previous step, and outside it
    // closes the garage and shows the main column.
    Wire(garageBack, [this] { FlowBack(); });
    Wire(garageNext, [this] { GarageNext(); });
    Wire(selectButton, [this] { GarageNext(); });
    Wire(buyButton, [this] { BuyBrowsed(); });
    Wire(unlockAdButton, [this] { WatchGarageUnlock(); });
    Wire(prevButton, [this] { Browse(-1); });
    Wire(nextButton, [this] { Browse(+1); });
    Wire(carTab, [this] {
        carMode = true;
        RefreshGarage();
    });
    Wire(girlTab, [this] {
        carMode = false;
        RefreshGarage();
    });
    Wire(commandsButton, [this] { Open(commandsPanel); });
    Wire(closeCommands, [this] { Close(commandsPanel); });
    Wire(quitButton, [this] { Open(exitPanel); });
    Wire(exitYes, [this] { Quit(); });
    Wire(exitNo, [this] { Close(exitPanel); });
    Wire(exitClose, [this] { Close(exitPanel); });
    Wire(privacyButton, [this] { Open(privacyPanel); });
    Wire(privacyClose, [this] { Close(privacyPanel); });
    Wire(privacyOk, [this] { Close(privacyPanel); });
    Wire(privacyRead, [] { Constant::Ensure()->clickYS(); });
    Wire(rateButton, [this] { Open(ratePanel); });
    Wire(rateClose, [this] { Close(ratePanel); });
    Wire(thanksOk, [this] { Close(thanksPanel); });
    Wire(thanksClose, [this] { Close(thanksPanel); });
    Wire(coinAdButton, [this] { ClaimCash(); });
    Wire(cashOk, [this] { Close(cashPanel); });
    Wire(cashClose, [this] { Close(cashPanel); });
}

// The two hidden buttons repeat actions that stay available: the garage button does the same as
// the car shop button, and the lessons button the same as the lesson settings button.
void MainMenuUI::ConfigureMenuNavigation() {
    Show(garageButton, false);
    Show(levelsButton, false);
    Show(levelNext, false);
    ChineseLocalization::LocalizeTitle(titleCar, "车辆商店");
    ChineseLocalization::LocalizeTitle(titleSister, "妹妹商店");
    const Color navy(0.06f, 0.22f, 0.36f, 1.f);
    if (levelNext) ChineseLocalization::LocalizeButton(levelNext, "下一步", navy);
    if (mapSelect) ChineseLocalization::LocalizeButton(mapSelect, "保存设置", navy);
}

// --- the play-setup flow ----------------------------------------------------------------------

void MainMenuUI::OpenLevelSettings() {
    // CloseAllPanels does not reach the garage, so it is closed separately before the flow takes
    // over the screen.
    if (garageOpen) CloseGarage();
    CloseAllPanels();
    playFlow = true;
    FlowOpen(0);
}

void MainMenuUI::FlowOpen(int index, bool) {
    // Advancing from the last step, index 3, arrives here with 4. The picked lesson is stored for
    // later, the flow ends and the main column returns; no scene is loaded.
    if (index >= FlowCount) {
        if (garageOpen) CloseGarage();
        GameSettings::RequestedLevel = pickedLevel;
        GameSettings::Flush();
        CloseAllPanels();
        playFlow = false;
        Show(mainColumn, true);
        return;
    }
    flowIndex = std::clamp(index, 0, FlowCount - 1);
    // Only the flow's own pages and the lessons panel are closed, so that moving either way leaves
    // a single step showing.
    for (GameObject* p : {timePanel.Get(), weatherPanel.Get(), modePanel.Get(), mapPanel.Get(), levelsPanel.Get()})
        Close(p);
    FlowStep step = Flow[size_t(flowIndex)];
    if (step == FlowStep::Car || step == FlowStep::Sister) {
        OpenGarage(step == FlowStep::Car);
        return;
    }
    if (garageOpen) CloseGarage();
    Show(mainColumn, false);
    switch (step) {
    case FlowStep::Time:
        Open(timePanel);
        RefreshTimeSelectors();
        break;
    case FlowStep::Weather:
        Open(weatherPanel);
        RefreshWeatherSelectors();
        break;
    case FlowStep::Mode:
        Open(modePanel);
        PickMode(GameSettings::Mode());
        break;
    case FlowStep::Map:
        Open(mapPanel);
        PickMap(GameSettings::Map());
        break;
    default: break;
    }
}

// Choices made on a page are flushed before the next one opens, so leaving the flow halfway keeps
// the steps already passed.
void MainMenuUI::FlowAdvance() {
    if (!playFlow) return;
    GameSettings::Flush();
    FlowOpen(flowIndex + 1);
}

void MainMenuUI::FlowBack() {
    // From step 2 this reopens step 1. At step 0, or outside the flow, it clears everything and
    // returns to the main column. Clearing playFlow matters because StartGame refuses to run while
    // it is set.
    if (playFlow && flowIndex > 0) {
        FlowOpen(flowIndex - 1);
        return;
    }
    if (garageOpen) CloseGarage();
    CloseAllPanels();
    playFlow = false;
    flowIndex = 0;
    Show(mainColumn, true);
}

// --- starting a lesson ---------------------------------------------------------------------------

void MainMenuUI::StartGame() {
    if (playFlow || starting) return;
    // Play stores the browsed car and sister as the selection when they are owned. Going back to
    // the stored choice first keeps a car that was merely looked at from being taken into the
    // lesson.
    browseCar = GameSettings::SelectedCar();
    browseGirl = GameSettings::SelectedGirl();
    if (garageOpen) CloseGarage();
    CloseAllPanels();
    // A locked lesson falls back to lesson 0, and pickedLevel follows so that the menu's state
    // agrees with what is started.
    if (GameSettings::IsLevelUnlocked(pickedLevel)) {
        Play(pickedLevel);
    } else {
        pickedLevel = 0;
        Play(0);
    }
}

void MainMenuUI::Play(int level) {
    GameSettings::RequestedLevel = std::clamp(level, 0, 9);
    // Browsing can stop on something not yet bought, so ownership is checked before the selection
    // is stored.
    if (GameSettings::OwnsCar(browseCar)) GameSettings::SetSelectedCar(browseCar);
    if (GameSettings::OwnsGirl(browseGirl)) GameSettings::SetSelectedGirl(browseGirl);
    GameSettings::Flush();
    // The loading panel goes up for one drawn frame; building the lesson scene
    // takes a moment and the player should see that the tap was taken.
    starting = true;
    Show(mainColumn, false);
    Open(loadingPanel);
    StartRoutine(LoadLesson());
}

Routine MainMenuUI::LoadLesson() {
    // One whole frame with the panel drawn before the scene change.
    co_await NextFrame{};
    co_await NextFrame{};
    SceneManager::LoadScene(GameSettings::GameScene);
}

void MainMenuUI::Quit() { Engine::Quit(); }

void MainMenuUI::ClaimCash() {
    float now = Time::unscaledTime();
    // Taps closer together than 0.35 seconds are dropped: after one at 10.0, the next counts from
    // 10.35. Unscaled time keeps the gap the same when game time is slowed or paused.
    if (now < nextCashTap) return;
    nextCashTap = now + CashTapGap;
    Ref<MainMenuUI> self(this);
    // The flag is shared by pointer so that it outlives this call and all copies of the callback
    // see the same value.
    auto paid = std::make_shared<bool>(false);
    Constant::Ensure()->openVideo([self, paid] {
        if (*paid) return; // a repeated host answer pays once
        *paid = true;
        // The coins are paid even if the menu is gone by the time the answer arrives; just the
        // label needs a living menu.
        GameSettings::SetCoins(GameSettings::Coins() + GameSettings::AdReward);
        GameSettings::Flush();
        if (self) self->RefreshCoins();
        Sfx::Play("Coin", 0.7f, 1.f);
    });
}

} // namespace Tovrin
