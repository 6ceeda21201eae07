#pragma once
// The lesson scene's overlay: readouts, strike pips, toast and subtitles, the
// player's command inputs (phrase cards, typed field, talk button), the pause,
// complete and failed panels, the settings toggles and the prank bar. The
// layout hands it ready-made elements; every one of them is optional.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/UiTypes.h"
#include "game/car/CarHooks.h"
#include "game/core/LevelHooks.h"
#include <functional>
#include <string>
#include <vector>

namespace eng {
class Button;
class Canvas;
class CanvasGroup;
class Image;
class InputField;
class Outline;
class RectTransform;
class Text;
class TextGraphic;
} // namespace eng

namespace Tovrin {

class CockpitCamera;
class HoldButton;
class IPranks;
class IVoiceInput;
class SisterPilot;

// The lesson controller's view of the HUD. Kept apart from GameHUD because the
// HUD's public `Typing` flag and the hook's Typing() share a name.
class LevelHudLink : public ILevelHud {
public:
    bool Typing() const override;
};

class GameHUD : public eng::Component, public LevelHudLink, public IKeyboardOwner {
public:
    // Set while the player types a command: keyboard shortcuts elsewhere
    // (lesson keys, car keys, talk, horn, radio) keep quiet then.
    static inline bool Typing = false;

    // Collaborators; looked up in the scene when not assigned.
    eng::Ref<LevelManager> game;
    eng::Ref<SisterPilot> sister;
    eng::Ref<CockpitCamera> cam;
    eng::Ref<IVoiceInput> voice;
    eng::Ref<IPranks> pranks;

    // Readouts.
    eng::Ref<eng::Text> levelLabel, objectiveText, speedText, statusText, toastText;
    std::vector<eng::Ref<eng::Image>> momPips;
    eng::Ref<eng::Text> momLabel, bannerTop, bannerTitle;
    std::vector<eng::Ref<eng::Text>> subtitleTexts;
    std::vector<eng::Ref<eng::Image>> subtitleBacks;
    eng::Ref<eng::CanvasGroup> banner;

    // Panels.
    eng::Ref<eng::GameObject> pausePanel, completePanel, failedPanel, commandsPanel, controlsPanel, prankBar;
    eng::Ref<eng::GameObject> adCountdownPanel, adContinuePanel;

    // Buttons.
    eng::Ref<eng::Button> pauseButton, resumeButton, restartButton, pauseClose;
    eng::Ref<eng::Button> nextButton, replayButton, completeMenuButton, completeClose, doubleButton;
    eng::Ref<eng::Button> retryButton, failedMenuButton, failedClose, reviveButton;
    eng::Ref<eng::Button> commandsButton, closeCommandsButton, sendButton;
    eng::Ref<eng::InputField> commandInput;
    eng::Ref<eng::Button> controlsButton, cameraButton, musicButton, voiceButton, micModeButton, handsFreeButton,
        menuButton;
    eng::Ref<eng::Text> controlsLabel, cameraLabel, musicLabel, voiceLabel, micModeLabel, handsFreeLabel;
    // Opens the voice shop (wired by the shop itself).
    eng::Ref<eng::Button> voiceShopButton;
    // Opens the feature layer's wardrobe popup for the sister in the car.
    eng::Ref<eng::Button> wardrobeButton;
    eng::Ref<eng::Text> voiceShopLabel;
    eng::Ref<eng::Button> prankButton;
    std::vector<eng::Ref<eng::Button>> prankButtons;

    // Talk button.
    eng::Ref<HoldButton> micHold;
    eng::Ref<eng::Image> micRing;
    eng::Ref<eng::Text> micLabel, micStatus;

    // Panel contents.
    eng::Ref<eng::Text> completeStats, rewardLabel, nextLabel, failedReason;
    std::vector<eng::Ref<eng::Image>> completeStars;

    // State.
    bool commandsOpen = false;
    bool wired = false;
    bool eventsHooked = false;
    eng::Ref<IPranks> impactSource;
    eng::Ref<eng::Canvas> comicCanvas;
    eng::Ref<eng::Text> comicText;
    float comicTime = 0.f;
    eng::Vec2 comicPos{0.f};
    float comicTilt = 0.f;
    float subtitleUntil = 0.f;
    std::string lastSubtitle;

    static constexpr float ComicSeconds = 0.8f;
    // The comic word pops in at this scale and rises this many units a second.
    static constexpr float ComicPop = 1.2f, ComicRise = 48.f;
    static constexpr float LookupInterval = 0.5f;
    static constexpr const char* TalkCaption = "按住说话";

    // Called by the lesson controller.
    void Bind(LevelManager* manager);
    void OnLevelStarted(LevelManager* manager);
    void OnLevelComplete(LevelManager* manager);
    void OnLevelFailed(LevelManager* manager);

    // Queries.
    bool ControlsShown() const;
    bool Paused() const;
    bool MicUsable() const { return Voice() != nullptr; }
    bool MicHeld() const;
    bool CommandsOpen() const { return commandsOpen; }
    bool PranksAvailable() const { return false; }
    bool PrankBarOpen() const { return false; }
    // Commands.
    void ClosePanels();
    void MicRelease();
    void SetCommandsOpen(bool open);
    void SubmitCommand();
    void ShowLine(const std::string& who, const std::string& text);
    // What the talk button understood, under the button for a few seconds.
    void ShowPlayerLine(const std::string& text);
    std::string playerLine;
    float playerLineUntil = 0.f;
    void ShowComic(const std::string& word, const eng::Vec3& world);
    // The lines the player reads (the toast with the lesson's hints, her subtitle, the player's
    // own line), in screen pixels: the comic word keeps off them.
    std::vector<eng::Rect> ReadLines() const;
    // What a comic word of box size placed at `at` covers over its life (popped, tilted, risen).
    static eng::Rect ComicExtent(const eng::Vec2& at, const eng::Vec2& size);
    // The nearest place to want where that stays inside area and off every avoided rectangle
    // (want itself when there is none).
    static eng::Vec2 PlaceClear(const eng::Vec2& want, const eng::Vec2& size, const eng::Rect& area,
                                const std::vector<eng::Rect>& avoid);
    void RequestDoubleReward();

    // The readouts' texts (shared with the tests).
    static std::string SpeedCaption(float metresPerSecond);
    static std::string StatusCaption(float levelTime, int strikes, int maxStrikes);
    static std::string LevelCaption(int current, const std::string& title);
    static std::string CompleteCaption(float completeTime, int strikes);
    static int StarCount(int strikes);
    static float SubtitleSeconds(const std::string& text);
    static eng::Color PipColor(int pip, int strikes);

    // IKeyboardOwner: letters typed into a field must not drive the car.
    bool KeyboardTaken() const override;

    // ILevelHud
    void SetGame(LevelManager* manager) override { Bind(manager); }
    void OnLevelStarted() override { OnLevelStarted(nullptr); }
    void OnLevelComplete() override { OnLevelComplete(nullptr); }
    void OnLevelFailed() override { OnLevelFailed(nullptr); }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    IVoiceInput* Voice() const;
    IPranks* Pranks() const;
    void FindCollaborators();
    void HookEvents();
    void UnhookEvents();
    void WireButtons();
    void RefreshSettingsCaptions();
    void WriteLevelTexts();
    void AnimateComic(float dt);
    eng::Vec2 ClearOfLines(eng::RectTransform* parent, const eng::Vec2& size, const eng::Vec2& local) const;
    void ExpireSubtitles();
    void Font(eng::Text* t) const;
    void Fade(float alpha);
    void Register();
    int lineToken = 0;
    eng::Ref<SisterPilot> lineSource;
    int impactToken = 0;
    bool subtitleShown = true; // clear whatever the layout shows at first
    bool comicCreated = false;
    double nextLookup = 0;
    // The scene's hierarchy generation at the last search for a prank
    // component: no search while nothing was added, removed or (de)activated.
    uint64_t pranksSearchGeneration = 0;
    bool pranksSearched = false;
    // Captions as last built, with what they were built from.
    struct CaptionCache {
        long key[3] = {0, 0, 0};
        bool valid = false;
        std::string source;
        std::string text;
    };
    CaptionCache statusCaption, levelCaption;
};

} // namespace Tovrin
