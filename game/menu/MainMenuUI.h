#pragma once
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "game/core/WearSlot.h"
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace eng {
class Button;
class Image;
class Light;
class RectTransform;
class Slider;
class ScrollRect;
class Text;
} // namespace eng

namespace Tovrin {

class CarCatalog;
class CarRig;
class GirlCatalog;
class Turntable;
class Wardrobe;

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

    // --- the garage (MainMenuGarage.cpp) ------------------------------------------------
    R<CarRig> preview;
    const CarCatalog* cars = nullptr;
    const GirlCatalog* girls = nullptr;
    R<Turntable> turntable;
    Obj menuBackground;
    // Menu pieces that would show through the garage (reward buttons, the lesson
    // summary, the host's buttons): hidden while it is open, then put back as they were.
    std::vector<Obj> garageHides;
    std::vector<bool> garageHidWasOn;
    Btn garageBack, garageNext, selectButton, prevButton, nextButton, carTab, girlTab, buyButton, unlockAdButton;
    Lbl garageName, garageInfo, carName, selectLabel, girlTabLabel, carTabLabel, buyLabel;
    Obj titleCar, titleSister, specsBox, infoBox;
    R<eng::RectTransform> speedFill, handlingFill;

    // --- the wardrobe page (MainMenuWardrobe.cpp), built by BuildWear -------------------
    static constexpr int WearMax = 8, WearColumns = 2;
    static constexpr float WearCardW = 150.f, WearCardH = 172.f, WearGap = 12.f;
    static const std::array<const char*, 4> WearCaptions;
    int wearSlot = 0;
    bool wearOpen = false;
    int wearTry = -1;
    Obj wearTabRoot, wearBar;
    std::array<Btn, 4> wearTabs;
    Lbl wearTitle, wearBuyLabel;
    Btn wearClose, wearBuy, wearAd;
    R<eng::RectTransform> wearContent;
    R<eng::ScrollRect> wearScroll;
    std::array<Btn, WearMax> wearItems;
    std::array<R<eng::Image>, WearMax> wearCards, wearThumbs;
    std::array<Lbl, WearMax> wearTags;
    std::array<Obj, WearMax> wearRings, wearLocks;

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
    eng::Vec3 homePos{0.f};
    eng::Quat homeRot{1.f, 0.f, 0.f, 0.f};
    R<eng::Camera> garageCamera;
    eng::Vec3 garageCamPos{0.f};
    eng::Quat garageCamRot{1.f, 0.f, 0.f, 0.f};
    eng::CameraClearFlags garageClear = eng::CameraClearFlags::Skybox;
    eng::Color garageColor;
    // The showroom is closed in: the far plane comes in while the garage has the camera.
    float garageFar = 0.f;
    static constexpr float GarageFarClip = 40.f;
    // Nothing in the studio takes the sun's shadows but the car itself: its shadow map
    // is off while the garage is open (the sun and its shadow kind, given back on closing).
    R<eng::Light> garageSun;
    int garageSunShadows = 0;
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

    // Garage.
    // Set by the scene while its 3D square is still held back behind the first frames:
    // brings the square, the showroom and the preview car in at once, so that the garage,
    // however it is opened, finds them.
    std::function<void()> bringSquareIn;
    void OpenGarage(bool carFirst);
    void CloseGarage();
    void RefreshGarage();
    void UpdatePreview();
    void ShowOnly();
    void GarageNext();
    void Browse(int dir);
    void BuyBrowsed();
    void WatchGarageUnlock();
    bool BrowsedOwned() const;
    int BrowsedPrice() const;
    // The preview's turn while the garage shows the car list (degrees this frame).
    void TurnPreview(float dt);

    // Wardrobe.
    void BuildWear(eng::Transform* root);
    void OpenWear(int slot);
    void CloseWear();
    void TakeOffTry();
    void RefreshWear();
    void LayoutWear(int count);
    void StyleWearCard(int i, bool hers, bool picked);
    void PickWear(int item);
    void BuyWear();
    void UnlockWear();
    static eng::Image* WearArt(const std::string& name, eng::Transform* parent, const std::string& sprite,
                               eng::Vec2 min, eng::Vec2 max);
    // The browsed sister's wardrobe on the preview (none without one) and her name.
    Wardrobe* Closet() const;
    std::string BrowsedGirl() const;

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
