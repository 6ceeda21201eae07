#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace eng {
class Button;
class Image;
class RectTransform;
class Slider;
class Text;
} // namespace eng

namespace Tovrin {

// The menu scene's controller. The scene lays the screens out and hands them
// over as references (every one optional: a missing one is skipped); this
// connects the controls, keeps the main column, the pop-up panels and the
// play-setup flow (time, weather, mode, map) in step, and starts a lesson.
// Lesson and conditions choice, the reward wheel, the daily ladder and the
// settings page are operations of this component too (MainMenuChoices.cpp,
// MainMenuRewards.cpp, MainMenuSettings.cpp).
class MainMenuUI : public eng::Component {
public:
    template <typename T> using R = eng::Ref<T>;
    using Obj = eng::Ref<eng::GameObject>;
    using Btn = eng::Ref<eng::Button>;
    using Lbl = eng::Ref<eng::Text>;

    enum class FlowStep { Car = 0, Sister = 1, Time = 2, Weather = 3, Mode = 4, Map = 5 };
    static const std::array<FlowStep, 4> Flow;
    static constexpr int FlowCount = 4;
    static constexpr float CashTapGap = 0.35f;
    static constexpr float SpinSeconds = 2.5f;
    static inline MainMenuUI* Instance = nullptr;

    // --- the shell ---------------------------------------------------------------
    Obj mainColumn;
    Btn continueButton, carShopButton, sisterShopButton, levelSettingsButton, levelsButton, garageButton;
    Btn commandsButton, settingsButton, quitButton, spinButton, dailyButton, coinAdButton, rateButton, privacyButton;
    Lbl coinsLabel;
    Obj levelsPanel, commandsPanel, settingsPanel, loadingPanel, timePanel, weatherPanel, modePanel, mapPanel,
        exitPanel, ratePanel, thanksPanel, privacyPanel, spinPanel, dailyPanel, cashPanel;
    Obj garagePanel, hintBubble, garageNextAd;
    Btn exitYes, exitNo, exitClose;
    Btn rateClose, thanksOk, thanksClose, privacyOk, privacyClose, cashOk, cashClose, closeCommands;
    // A button on the privacy panel that opens the full policy (the host's page).
    Btn privacyRead;

    // --- the garage and wardrobe (built with their own pages later) ---------------
    Btn garageBack, garageNext, selectButton, prevButton, nextButton, carTab, girlTab, buyButton, unlockAdButton;
    Lbl garageName, garageInfo, carName, selectLabel, girlTabLabel, carTabLabel, buyLabel;
    Obj titleCar, titleSister, wearTabRoot, wearBar;

    // --- lesson and conditions ---------------------------------------------------------
    std::vector<Btn> levelButtons;
    std::vector<Obj> levelSelectors, levelLocks;
    R<eng::Image> levelFill;
    Lbl unlockStamp;
    Btn levelNext, closeLevels;
    Btn dayButton, nightButton, timeNext, closeTime;
    Obj daySelector, nightSelector;
    Btn sunnyButton, rainyButton, weatherNext, closeWeather;
    Obj sunnySelector, rainySelector;
    Btn modeCard, modeLockedCard, modeSelect, modeBack;
    std::vector<Obj> modeSelectors;
    Btn mapCard, mapLockedCard, mapSelect, mapBack;
    std::vector<Obj> mapSelectors;

    // --- reward wheel and daily ladder ----------------------------------------------------
    Btn spinGo, spinClose;
    R<eng::RectTransform> wheel;
    Lbl spinNote;
    Btn dailyClaim, dailyClose;
    Lbl dailyNote;
    std::vector<Obj> dailyClaimed;

    // --- settings page ---------------------------------------------------------------------
    Btn closeSettings, settingsSave, micModeButton, handsFreeButton, voiceButton, controlsButton, musicButton,
        resetButton;
    Lbl micModeLabel, handsFreeLabel, voiceLabel, controlsLabel, musicLabel;
    R<eng::Slider> soundSlider, musicSlider;

    // --- state ---------------------------------------------------------------------------------
    bool offlineWired = false;
    bool playFlow = false;
    int flowIndex = 0;
    int pickedLevel = 0;
    bool carMode = true;
    int browseCar = 0, browseGirl = 0;
    bool garageOpen = false;
    float nextCashTap = 0;
    int modeChoice = -1, mapChoice = -1;
    bool localSpinning = false;
    // The lesson scene is being loaded (the loading panel is up).
    bool starting = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Shell.
    void Open(eng::GameObject* panel);
    void Close(eng::GameObject* panel);
    void CloseAllPanels();
    static void Wire(eng::Button* button, std::function<void()> action);
    void WireOffline();
    void ConfigureMenuNavigation();
    void ApplyChineseFonts();
    static void HideOfflineAds();
    void RefreshCoins();
    void OpenLevelSettings();
    void FlowOpen(int index, bool loaded = false);
    void FlowAdvance();
    void FlowBack();
    void StartGame();
    void Play(int level);
    void Quit();
    void ClaimCash();
    // Escape or the pad's B: one step back (a page of the flow, the top panel,
    // and on the main column the exit question).
    void Back();
    // The fifteen pop-up panels in their fixed order.
    std::vector<eng::GameObject*> Panels() const;
    // What the player sees now: "main", a panel's name, "garage" or "loading".
    std::string OpenPage() const;

    // Garage (its page comes later; these keep the flow and the buttons working).
    void OpenGarage(bool cars);
    void CloseGarage();
    void RefreshGarage();
    void GarageNext();
    void Browse(int step);

    // Lesson and conditions.
    void RefreshLevels();
    void RefreshTimeSelectors();
    void RefreshWeatherSelectors();
    void PickMode(int choice);
    void PickMap(int choice);
    void WatchForExtra(eng::GameObject* card, const std::string& extra, std::function<void()> pick);
    void RefreshExtraBadges();
    static void ExtraBadge(eng::Button* card, const std::string& extra);

    // Wheel and daily ladder.
    void RefreshSpin();
    void SpinTapped();
    void RefreshDaily();
    void ClaimDaily();

    // Settings.
    void RefreshSettings();
    static void SetSettingLabel(eng::Text* label, const std::string& value);

private:
    void WireShell();
    void WireChoices();
    void WireRewards();
    void WireSettings();
    void BindReporters();
    eng::Routine SpinLocal();
    eng::Routine LoadLesson();
};

} // namespace Tovrin
