/*
 * Keeps the lesson overlay in step with a LevelManager. The lesson handlers open and fill the
 * panels, while Update polls the controller each frame, rewrites the readouts and hides panels
 * whose state has passed. Sister lines and prank impacts arrive through event subscriptions, which
 * are made when the component is enabled, retried while a source is still absent and dropped when
 * it is disabled. Buttons are wired once and look up their collaborators at click time, so a later
 * Bind still takes effect. Comic words are placed clear of the text the player reads and then
 * animated from Update.
 */
#include "game/hud/GameHUD.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "game/car/CockpitCamera.h"
#include "game/audio/Sfx.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/hud/HoldButton.h"
#include "game/hud/HudHooks.h"
#include "game/hud/SayButton.h"
#include "game/localization/ChineseLocalization.h"
#include "game/shell/Constant.h"
#include "game/hud/GamepadCommands.h"
#include "engine/ui/FocusNavigator.h"
#include "game/features/OfflineFeatures.h"
#include "game/shell/WindowStateReporter.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tovrin {

using eng::Color;
using eng::Input;
using eng::Key;
using eng::Ref;
using eng::Time;
using eng::Vec2;
using eng::Vec3;
using GameState = LevelManager::GameState;

namespace {

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. "你好" is six
// bytes but counts as 2, so Chinese subtitles are not held three times too long.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Only white space: ASCII, the no-break space and the ideographic space a
// Chinese input method types.
bool BlankText(const std::string& s) {
    // The loop header has no increment because each kind of space advances by its own byte length.
    // Near the end of the string compare() just sees a shorter remainder, so a cut-off sequence
    // counts as not blank. An empty string is blank.
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || (c >= '\t' && c <= '\r')) ++i;
        else if (s.compare(i, 2, "\xC2\xA0") == 0) i += 2;
        else if (s.compare(i, 3, "\xE3\x80\x80") == 0) i += 3;
        else return false;
    }
    return true;
}

// Calls SetActive just when the state really changes, so Update may call this every frame at
// little cost. A null object is ignored, which lets layouts leave elements out.
void Show(eng::GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}

// Switches the component's whole game object, not the component alone.
template <typename T> void Show(const Ref<T>& c, bool on) {
    if (c) Show(c->gameObject(), on);
}

} // namespace

// --- captions ------------------------------------------------------------------

std::string GameHUD::SpeedCaption(float metresPerSecond) {
    // Rounded to a thousandth first so a speed that is 2.5 km/h up to float
    // noise counts as exactly 2.5; then halves go to the even neighbour.
    double kmh = std::round(double(metresPerSecond) * 3.6 * 1000.0) / 1000.0;
    // lrint follows the current rounding mode, by default halves to even. For 0.694444 m/s the
    // product is about 2.4999984, the line above makes it 2.5, and 2 is shown.
    long shown = std::lrint(kmh);
    return std::to_string(shown) + " 公里/时";
}

// Part seconds round up, so 12.1 reads as 13. Update's cache key uses the same ceil; change both
// together or the caption goes stale.
std::string GameHUD::StatusCaption(float levelTime, int strikes, int maxStrikes) {
    return "时间 " + std::to_string(long(std::ceil(levelTime))) + " 秒   失误 " + std::to_string(strikes) + " / " +
           std::to_string(maxStrikes);
}

// The lesson index counts from zero and is shown from one with at least two digits: index 0 gives
// "01", index 11 gives "12".
std::string GameHUD::LevelCaption(int current, const std::string& title) {
    char num[16];
    std::snprintf(num, sizeof num, "%02d", current + 1);
    return std::string("第 ") + num + " 课  " + title;
}

std::string GameHUD::CompleteCaption(float completeTime, int strikes) {
    return "时间 " + std::to_string(long(std::ceil(completeTime))) + " 秒    失误 " + std::to_string(strikes);
}

// No strikes gives 3 stars, one gives 2, and two or more give 1; a finished lesson is not shown
// with none.
int GameHUD::StarCount(int strikes) { return eng::math::Clamp(3 - strikes, 1, 3); }

// Reading time grows by 0.055 s per character above a floor of 3.5 s. The floor holds up to 63
// characters (3.465 s), while 100 characters stay for 5.5 s.
float GameHUD::SubtitleSeconds(const std::string& text) { return std::max(3.5f, 0.055f * float(CodePoints(text))); }

// Pips are used up from the lowest index: with one strike, pip 0 turns grey and pips 1 and 2 stay
// red.
Color GameHUD::PipColor(int pip, int strikes) {
    return pip >= strikes ? Color(0.95f, 0.25f, 0.30f, 1.f) : Color(0.30f, 0.32f, 0.36f, 0.75f);
}

// --- lesson-controller hook ---------------------------------------------------------

bool LevelHudLink::Typing() const {
    // The downcast relies on each LevelHudLink being the base of a GameHUD, so do not create or
    // derive one on its own. Asking the field as well catches focus gained since Update last set
    // the flag.
    auto* hud = static_cast<const GameHUD*>(this);
    return GameHUD::Typing || (hud->commandInput && hud->commandInput->isFocused());
}

// --- lifecycle ----------------------------------------------------------------

void GameHUD::Awake() {
    FindCollaborators();
    if (!cam) cam = eng::FindObjectOfType<CockpitCamera>();
    // Played without a mouse: a focus ring on the panels and the game controller's phrases.
    if (!GetComponent<eng::FocusNavigator>()) gameObject()->AddComponent<eng::FocusNavigator>();
    if (!GetComponent<GamepadCommands>()) gameObject()->AddComponent<GamepadCommands>();
}

// HookEvents subscribes just what is not yet subscribed, so the further calls from Start and
// Update do no harm.
void GameHUD::OnEnable() { HookEvents(); }

void GameHUD::OnDisable() {
    UnhookEvents();
    // The flag is static and outlives this HUD. Left true with no Update to refresh it, it would
    // keep keyboard shortcuts elsewhere silent.
    Typing = false;
}

void GameHUD::OnDestroy() {
    Typing = false;
    // Destroys the word just when ShowComic created it; one found in the layout is left to its own
    // hierarchy.
    if (comicCreated && comicText) eng::Destroy(comicText->gameObject());
}

void GameHUD::FindCollaborators() {
    // References that are already set are kept. The singleton is tried first because it spares a
    // scene search.
    if (!game) game = LevelManager::Instance ? LevelManager::Instance : eng::FindObjectOfType<LevelManager>();
    if (!sister) sister = eng::FindObjectOfType<SisterPilot>();
}

IVoiceInput* GameHUD::Voice() const { return voice.Get(); }

IPranks* GameHUD::Pranks() const { return pranks.Get(); }

// Wider than the Typing flag: focus in any input field counts, not just in the command field.
bool GameHUD::KeyboardTaken() const { return Typing || eng::InputField::AnyFocused(); }

void GameHUD::Font(eng::Text* t) const {
    if (t) ChineseLocalization::ApplyFont(t);
}

void GameHUD::Start() {
    FindCollaborators();
    ChineseLocalization::LocalizeScene();

    if (!Voice()) voice = eng::FindObjectOfType<IVoiceInput>();
    // Done for an assigned voice input as well as a found one, since it needs the sister that
    // FindCollaborators has just looked up.
    if (IVoiceInput* v = Voice()) v->SetSister(sister);

    if (micHold) {
        micHold->SetVoice(Voice());
        Show(micHold, true);
    }
    if (micLabel) {
        micLabel->text = TalkCaption;
        Font(micLabel);
    }
    if (micStatus) {
        micStatus->text.clear();
        Font(micStatus);
    }

    for (auto* t : {levelLabel.Get(), objectiveText.Get(), momLabel.Get(), speedText.Get(), statusText.Get(),
                    toastText.Get(), bannerTop.Get(), bannerTitle.Get(), completeStats.Get(), failedReason.Get(),
                    nextLabel.Get(), rewardLabel.Get()})
        Font(t);
    for (auto& t : subtitleTexts) Font(t.Get());

    HookEvents();
    WireButtons();

    Show(doubleButton, false);
    Show(reviveButton, false);
    Show(adCountdownPanel.Get(), false);
    Show(adContinuePanel.Get(), false);

    ClosePanels();
    Show(commandsButton, true);
    Show(commandsPanel.Get(), false);

    // A controller that is already known may have started its lesson before this HUD was ready, so
    // the start handler is run here to fill the texts. It must follow ClosePanels above, as it
    // opens the controls panel again.
    if (game) OnLevelStarted(game.Get());
    Register();
}

void GameHUD::Register() {
    WindowStateReporter::Bind(gameObject(), 2);
    WindowStateReporter::Bind(completePanel.Get(), 3);
    WindowStateReporter::Bind(pausePanel.Get(), 4);
    WindowStateReporter::Bind(failedPanel.Get(), 5);
    WindowStateReporter::Bind(commandsPanel.Get(), 22);
    WindowStateReporter::Bind(controlsPanel.Get(), 23);
    WindowStateReporter::Bind(prankBar.Get(), 24);
    WindowStateReporter::Bind(adCountdownPanel.Get(), 25);
    WindowStateReporter::Bind(adContinuePanel.Get(), 26);
}

// --- events ----------------------------------------------------------------------

void GameHUD::HookEvents() {
    const uint64_t generation = eng::SceneManager::HierarchyGeneration();
    // A failed search is repeated just after the hierarchy generation changes, so a scene without
    // pranks is not walked again on each lookup tick.
    if (!Pranks() && (!pranksSearched || generation != pranksSearchGeneration)) {
        pranks = eng::FindObjectOfType<IPranks>();
        pranksSearched = true;
        pranksSearchGeneration = generation;
    }
    IPranks* p = Pranks();
    // impactSource remembers which object holds the subscription. If pranks now points elsewhere,
    // the old one is dropped first, so one impact cannot show two words.
    if (p && p != impactSource.Get()) {
        if (IPranks* old = impactSource.Get()) old->OnImpact().Unsubscribe(impactToken);
        Ref<GameHUD> self(this);
        impactToken = p->OnImpact().Subscribe([self](const std::string& word, const Vec3& at) {
            if (self) self->ShowComic(word, at);
        });
        impactSource = pranks;
    }
    // eventsHooked covers the sister's lines alone; the prank subscription is tracked by
    // impactSource.
    if (!eventsHooked && sister) {
        Ref<GameHUD> self(this);
        lineToken = sister->OnLine.Subscribe([self](const std::string& who, const std::string& text) {
            if (self) self->ShowLine(who, text);
        });
        lineSource = sister;
        eventsHooked = true;
    }
}

// Unsubscribes from the remembered sources, not from the current sister and pranks, because those
// fields may have been reassigned since. Clearing the records lets OnEnable hook up afresh.
void GameHUD::UnhookEvents() {
    if (IPranks* old = impactSource.Get()) old->OnImpact().Unsubscribe(impactToken);
    impactSource = nullptr;
    impactToken = 0;
    if (eventsHooked && lineSource) lineSource->OnLine.Unsubscribe(lineToken);
    lineSource = nullptr;
    lineToken = 0;
    eventsHooked = false;
    // With Update stopped, AnimateComic could not count the word down, so it is hidden here.
    if (comicText) Show(comicText->gameObject(), false);
}

// --- buttons ---------------------------------------------------------------------

void GameHUD::WireButtons() {
    // Start and every lesson start come through here. A second subscription would run each handler
    // twice, and a doubled TogglePause would cancel itself out.
    if (wired) return;
    wired = true;
    Ref<GameHUD> self(this);
    // Each handler holds its own copies of self and fn, since it runs long after this function has
    // returned. The sound plays even if the HUD is gone by then.
    auto on = [&](const Ref<eng::Button>& b, std::function<void(GameHUD&)> fn) {
        if (!b) return;
        b->onClick.Subscribe([self, fn] {
            Sfx::Play("Click", 0.5f, 1.f);
            if (self) fn(*self.Get());
        });
    };
    // Takes the operation as a member pointer and reads h.game on the click, so buttons follow a
    // controller bound after wiring and do nothing without one.
    auto withGame = [&](const Ref<eng::Button>& b, void (LevelManager::*op)()) {
        on(b, [op](GameHUD& h) {
            if (h.game) (h.game.Get()->*op)();
        });
    };

    withGame(pauseButton, &LevelManager::TogglePause);
    withGame(resumeButton, &LevelManager::TogglePause);
    withGame(restartButton, &LevelManager::RestartLevel);
    withGame(replayButton, &LevelManager::RestartLevel);
    withGame(retryButton, &LevelManager::RestartLevel);
    withGame(nextButton, &LevelManager::NextLevel);
    for (auto* b : {&completeMenuButton, &failedMenuButton, &completeClose, &failedClose, &menuButton})
        withGame(*b, &LevelManager::GoToMenu);
    // The state test makes this button close-only; a bare TogglePause could pause a running
    // lesson.
    on(pauseClose, [](GameHUD& h) {
        if (h.game && h.game->State == GameState::Paused) h.game->TogglePause();
    });
    on(commandsButton, [](GameHUD& h) { h.SetCommandsOpen(!h.commandsOpen); });
    on(closeCommandsButton, [](GameHUD& h) { h.SetCommandsOpen(false); });
    on(prankButton, [](GameHUD& h) {
        if (h.prankBar) Show(h.prankBar.Get(), !h.prankBar->activeSelf());
    });
    if (Pranks()) {
        for (size_t i = 0; i < prankButtons.size() && i < 3; ++i)
            on(prankButtons[i], [i](GameHUD& h) {
                // The button's position is the argument: the second button calls Do(1).
                if (IPranks* p = h.Pranks()) p->Do(int(i));
            });
    }
    on(sendButton, [](GameHUD& h) { h.SubmitCommand(); });
    on(controlsButton, [](GameHUD& h) {
        // Without a panel the result is false, so the setting is saved as hidden.
        bool show = h.controlsPanel && !h.controlsPanel->activeSelf();
        Show(h.controlsPanel.Get(), show);
        GameSettings::SetShowControls(show);
        GameSettings::Flush();
    });
    on(cameraButton, [](GameHUD& h) {
        if (h.cam) h.cam->TogglePerspective();
    });
    on(musicButton, [](GameHUD&) {
        GameSettings::SetMusicOn(!GameSettings::MusicOn());
        GameSettings::Flush();
    });
    on(voiceButton, [](GameHUD&) {
        GameSettings::SetSisterVoice(!GameSettings::SisterVoice());
        GameSettings::Flush();
    });
    if (micModeButton) micModeButton->interactable = false;
    if (handsFreeButton) handsFreeButton->interactable = false;
    for (SayButton* card : GetComponentsInChildren<SayButton>(true)) {
        Ref<SayButton> c(card);
        // The phrase is read on the click, not now, so later changes to the card take effect. The
        // card is tested first because it may have been destroyed since.
        on(Ref<eng::Button>(card->GetComponent<eng::Button>()), [c](GameHUD& h) {
            if (!c) return;
            if (h.sister) h.sister->Hear(c->phrase);
            h.SetCommandsOpen(false);
        });
    }
    on(doubleButton, [](GameHUD& h) { h.RequestDoubleReward(); });
    on(wardrobeButton, [](GameHUD& h) {
        if (auto* features = h.game ? h.game->GetComponent<OfflineFeatures>() : nullptr) features->OpenWardrobe();
    });
    withGame(reviveButton, &LevelManager::Revive);
}

// Keeps the flag and the panel together; code that shows or hides the panel directly must set
// commandsOpen too.
void GameHUD::SetCommandsOpen(bool open) {
    commandsOpen = open;
    Show(commandsPanel.Get(), open);
}

void GameHUD::SubmitCommand() {
    if (!commandInput) return;
    // Reached from the send button and from Return. Blank text leaves the field and panel as they
    // are; other text goes to the sister untrimmed, then the field is emptied and the panel
    // closed, even with no sister.
    std::string typed = commandInput->text();
    if (BlankText(typed)) return;
    if (sister) sister->Hear(typed);
    commandInput->SetText("");
    Show(commandsPanel.Get(), false);
    commandsOpen = false;
}

void GameHUD::ClosePanels() {
    for (auto* p : {pausePanel.Get(), completePanel.Get(), failedPanel.Get(), commandsPanel.Get(), controlsPanel.Get(),
                    prankBar.Get()})
        Show(p, false);
    // The panel was hidden directly above, so the flag is reset by hand. Left true, the next click
    // on the commands button would close instead of open.
    commandsOpen = false;
}

void GameHUD::MicRelease() {
    if (IVoiceInput* v = Voice()) v->Cancel();
}

void GameHUD::RequestDoubleReward() {
    if (!game || game->State != GameState::Complete || game->RewardDoubled) return;
    // Remembers which completion the request belongs to. If another reward session is current when
    // the video ends, the callback sees a different number and gives nothing.
    int session = game->RewardSession;
    Ref<GameHUD> self(this);
    Constant::Ensure()->openVideo([self, session] {
        // The advert may finish late, twice, or after the lesson moved on.
        if (!self) return;
        GameHUD& h = *self.Get();
        if (!h.game || h.game->RewardSession != session || h.game->State != GameState::Complete ||
            h.game->RewardDoubled)
            return;
        // Must come before the label is written, so that the label shows CoinReward as it stands
        // after doubling.
        h.game->DoubleReward();
        if (h.rewardLabel) h.rewardLabel->text = "+" + std::to_string(h.game->CoinReward);
        Show(h.doubleButton, false);
    });
}

// --- lesson calls ------------------------------------------------------------------

void GameHUD::Bind(LevelManager* manager) { game = manager; }

// Also false when the panel itself is on but one of its parents is hidden, unlike the activeSelf
// test in the button handler.
bool GameHUD::ControlsShown() const { return controlsPanel && controlsPanel->activeInHierarchy(); }

bool GameHUD::Paused() const { return game && game->State == GameState::Paused; }

bool GameHUD::MicHeld() const { return micHold && micHold->IsHeld; }

void GameHUD::Fade(float alpha) {
    if (banner) banner->alpha = alpha;
}

void GameHUD::WriteLevelTexts() {
    if (!game) return;
    if (levelLabel)
        if (const LevelDef* l = game->Level()) {
            // Built again only when the lesson or its title changes (this runs every frame).
            CaptionCache& c = levelCaption;
            // The valid flag matters for the first lesson: an empty cache already holds key 0 and
            // an empty source, which would match an untitled lesson 0.
            if (!c.valid || c.key[0] != game->Current || c.source != l->title) {
                c.text = LevelCaption(game->Current, l->title);
                c.key[0] = game->Current;
                c.source = l->title;
                c.valid = true;
            }
            levelLabel->text = c.text;
        }
    if (objectiveText) objectiveText->text = game->Objective();
}

// A null manager, as passed by the ILevelHud overloads, keeps the current one.
void GameHUD::OnLevelStarted(LevelManager* manager) {
    if (manager) game = manager;
    WireButtons();
    ClosePanels();
    // Must follow ClosePanels, which hides this panel too. Every lesson starts with the controls
    // visible, and this overwrites a saved choice to hide them.
    Show(controlsPanel.Get(), true);
    GameSettings::SetShowControls(true);
    GameSettings::Flush();
    Fade(0.f);
    if (!game) return;
    WriteLevelTexts();
    if (toastText) toastText->text.clear();
    // A first text without the time; Update replaces it with the full caption.
    if (statusText) statusText->text = "失误 0 / " + std::to_string(game->maxStrikes);
}

void GameHUD::OnLevelComplete(LevelManager* manager) {
    if (manager) game = manager;
    ClosePanels();
    Show(completePanel.Get(), true);
    if (!game) return;
    Show(doubleButton, !game->RewardDoubled);
    if (completeStats) completeStats->text = CompleteCaption(game->CompleteTime, game->Strikes);
    if (rewardLabel) rewardLabel->text = "+" + std::to_string(game->CoinReward);
    if (nextLabel) nextLabel->text = game->IsLastLevel() ? "主菜单" : "下一课";
    // The first stars in the list stay lit: one strike gives 2, so indexes 0 and 1 show and index
    // 2 is hidden.
    int stars = StarCount(game->Strikes);
    for (size_t i = 0; i < completeStars.size(); ++i)
        if (completeStars[i]) Show(completeStars[i]->gameObject(), int(i) < stars);
    Fade(0.f);
}

void GameHUD::OnLevelFailed(LevelManager* manager) {
    if (manager) game = manager;
    ClosePanels();
    Show(failedPanel.Get(), true);
    if (game && failedReason) failedReason->text = game->FailReason + "\n点击重试重新开始.";
    Fade(0.f);
}

// --- per frame -----------------------------------------------------------------------

void GameHUD::Update() {
    // Refreshed before anything can return early, so the flag stays right even with no controller.
    Typing = commandInput && commandInput->isFocused();
    // Scene-wide look-ups walk every component: a few times a second is plenty
    // for collaborators that may appear later.
    bool lookUp = Time::unscaledTime() >= nextLookup;
    // Unscaled time keeps the lookups going while game time is slowed or stopped.
    if (lookUp) nextLookup = Time::unscaledTime() + LookupInterval;
    // A missing prank source waits for the lookup tick because finding it means a search; a known
    // sister is hooked at once.
    if ((!impactSource && lookUp) || (!eventsHooked && sister)) HookEvents();
    AnimateComic(Time::deltaTime());
    RefreshSettingsCaptions();
    // The singleton is cheap to read and is tried every frame, while the scene search keeps to the
    // tick. A sister found here is hooked in the same frame.
    if (!game || !sister) {
        if (!game && LevelManager::Instance) game = LevelManager::Instance;
        if (lookUp) FindCollaborators();
        if (!eventsHooked && sister) HookEvents();
    }
    if (!game) return;
    LevelManager& g = *game.Get();

    if (speedText && g.car) speedText->text = SpeedCaption(g.car->Speed());
    if (statusText) {
        // The caption shows whole seconds: build it when one of its numbers changes.
        CaptionCache& c = statusCaption;
        // Built from the rounded time, so 12.1 and 12.9 share the key 13 and the caption is reused
        // between them.
        const long key[3] = {long(std::ceil(g.LevelTime)), g.Strikes, g.maxStrikes};
        if (!c.valid || !std::equal(key, key + 3, c.key)) {
            c.text = StatusCaption(g.LevelTime, g.Strikes, g.maxStrikes);
            std::copy(key, key + 3, c.key);
            c.valid = true;
        }
        statusText->text = c.text;
    }
    if (toastText) toastText->text = (g.ToastTime > 0.f && !g.Toast.empty()) ? g.Toast : std::string();
    WriteLevelTexts();
    for (size_t i = 0; i < momPips.size(); ++i)
        if (momPips[i]) momPips[i]->color = PipColor(int(i), g.Strikes);

    // The pause panel follows the state both ways. The next two are just hidden here, because
    // OnLevelComplete and OnLevelFailed open them along with their texts.
    Show(pausePanel.Get(), g.State == GameState::Paused);
    if (g.State != GameState::Complete) Show(completePanel.Get(), false);
    if (g.State != GameState::Failed) Show(failedPanel.Get(), false);

    if (commandInput && commandInput->isFocused() && Input::GetKeyDown(Key::Return)) SubmitCommand();

    ExpireSubtitles();

    if (micRing) {
        IVoiceInput* v = Voice();
        // The ring's opacity is the voice input's level held to 0..1, and zero outside play.
        micRing->color.a = (g.State == GameState::Playing && v) ? eng::math::Clamp01(v->Level()) : 0.f;
    }
}

void GameHUD::RefreshSettingsCaptions() {
    auto write = [this](const Ref<eng::Text>& label, const char* text) {
        // Runs every frame, so an unchanged caption returns before the font and fitting are set
        // again.
        if (!label || label->text == text) return;
        label->text = text;
        Font(label.Get());
        label->resizeTextForBestFit = true;
        label->resizeTextMinSize = 14;
        label->resizeTextMaxSize = 28;
    };
    write(voiceLabel, GameSettings::SisterVoice() ? "妹妹语音:开启" : "妹妹语音:关闭");
    write(musicLabel, GameSettings::MusicOn() ? "背景音乐:开启" : "背景音乐:关闭");
    write(controlsLabel, GameSettings::ShowControls() ? "操作按钮:显示" : "操作按钮:隐藏");
    write(micModeLabel, "语音模式:离线");
    write(handsFreeLabel, "免提监听:暂不可用");
    if (cam) write(cameraLabel, cam->chase ? "镜头视角:车外" : "镜头视角:车内");
}

// --- subtitles ------------------------------------------------------------------------

void GameHUD::ShowLine(const std::string& who, const std::string& text) {
    if (text.empty()) return;
    // The two known speaker codes become Chinese labels and other names pass through. An empty
    // name shows the text with no prefix.
    std::string speaker = who == "SISTER" ? "妹妹" : who == "YOU" ? "你" : who;
    lastSubtitle = speaker.empty() ? text : speaker + ":" + text;
    // A new line replaces the current one and restarts the clock. The time is worked out from the
    // spoken text, without the speaker label.
    subtitleUntil = Time::time() + SubtitleSeconds(text);
    subtitleShown = true;
    if (!subtitleTexts.empty() && subtitleTexts[0]) {
        subtitleTexts[0]->text = lastSubtitle;
        Font(subtitleTexts[0].Get());
    }
    if (!subtitleBacks.empty() && subtitleBacks[0]) Show(subtitleBacks[0]->gameObject(), true);
}

void GameHUD::ShowPlayerLine(const std::string& text) {
    if (text.empty()) return;
    playerLine = "你:" + text;
    playerLineUntil = Time::time() + SubtitleSeconds(text);
    if (micStatus) {
        micStatus->text = playerLine;
        Font(micStatus.Get());
    }
}

void GameHUD::ExpireSubtitles() {
    // The player's line and the subtitle run on separate clocks, so this one must be handled
    // before the early return below.
    if (!playerLine.empty() && Time::time() >= playerLineUntil) {
        playerLine.clear();
        if (micStatus) micStatus->text.clear();
    }
    if (!subtitleShown || Time::time() < subtitleUntil) return;
    subtitleShown = false;
    for (auto& t : subtitleTexts)
        if (t) t->text.clear();
    for (auto& b : subtitleBacks)
        if (b) Show(b->gameObject(), false);
}

// --- comic word -------------------------------------------------------------------------

void GameHUD::ShowComic(const std::string& word, const Vec3& world) {
    eng::Canvas* canvas = GetComponentInParent<eng::Canvas>(true);
    if (!canvas) canvas = GetComponentInChildren<eng::Canvas>(true);
    if (!canvas) return;
    comicCanvas = canvas;

    if (!comicText) {
        // A text named "Comic" in the layout is preferred, and the one built below is the
        // fallback. Either is kept in comicText for later words.
        for (eng::Text* t : canvas->GetComponentsInChildren<eng::Text>(true))
            if (t->gameObject()->name == "Comic") {
                comicText = t;
                break;
            }
    }
    if (!comicText) {
        eng::GameObject* go = eng::GameObject::Create("Prank impact", canvas->transform());
        auto* rt = go->AddComponent<eng::RectTransform>();
        rt->sizeDelta = Vec2(300.f, 100.f);
        auto* t = go->AddComponent<eng::Text>();
        t->alignment = eng::TextAnchor::MiddleCenter;
        t->fontSize = 42;
        t->fontStyle = eng::FontStyle::Bold;
        t->color = Color(1.f, 0.88f, 0.15f, 1.f);
        // Otherwise the word could catch clicks meant for buttons beneath it.
        t->raycastTarget = false;
        t->horizontalOverflow = eng::HorizontalWrapMode::Overflow;
        t->verticalOverflow = eng::VerticalWrapMode::Overflow;
        auto* o = go->AddComponent<eng::Outline>();
        o->effectDistance = Vec2(2.f, -2.f);
        Font(t);
        comicText = t;
        comicCreated = true;
    }

    // The screen's centre serves when there is no camera to project with.
    Vec2 screen(eng::Screen::width() * 0.5f, eng::Screen::height() * 0.5f);
    eng::Camera* camera = cam ? cam->GetComponent<eng::Camera>() : nullptr;
    if (!camera) camera = eng::Camera::main();
    if (camera) {
        Vec3 p = camera->WorldToScreenPoint(world);
        // A point behind the camera would project to a misleading place. Returning here leaves a
        // word already on screen to finish.
        if (p.z < 0.f) return; // behind the camera
        screen = Vec2(p.x, p.y);
    }

    auto* rt = comicText->GetComponent<eng::RectTransform>();
    eng::RectTransform* parent = rt ? rt->parentRect() : nullptr;
    if (!rt || !parent) return;
    Vec2 local(0.f);
    if (!parent->ScreenPointToLocalPoint(screen, local)) return;
    eng::Rect r = parent->rect();
    // 150 is half the built word's 300 width. The top margin of 100 against 60 below leaves 40
    // more for the rise of 48 * 0.8 = 38.4 units. The max keeps the upper bound from dropping
    // under the lower one in a small parent.
    local.x = eng::math::Clamp(local.x, r.xMin() + 150.f, std::max(r.xMin() + 150.f, r.xMax() - 150.f));
    local.y = eng::math::Clamp(local.y, r.yMin() + 60.f, std::max(r.yMin() + 60.f, r.yMax() - 100.f));
    local = ClearOfLines(parent, rt->sizeDelta, local);

    // With both anchors at the middle, anchoredPosition counts from the parent's centre, hence the
    // subtraction of r.center() below. AnimateComic adds the rise to comicPos.
    rt->anchorMin = rt->anchorMax = Vec2(0.5f, 0.5f);
    comicPos = local - r.center();
    rt->anchoredPosition = comicPos;
    comicText->text = word;
    comicTime = ComicSeconds;
    // ComicExtent reserves room for a tilt of 10 degrees, so widen both together.
    comicTilt = eng::Random::Global().Range(-10.f, 10.f);
    comicText->transform()->SetAsLastSibling();
    Show(comicText->gameObject(), true);
    // Applies the starting scale, tilt and opacity at once; otherwise a reused word could appear
    // with the faded look of the last one. It must follow Show, as AnimateComic skips an inactive
    // word.
    AnimateComic(0.f);
}

// Elements are added whether or not they hold text now, so room is kept for lines that may appear
// during the word's life. The subtitle texts count just when there are no backs to stand for them.
std::vector<eng::Rect> GameHUD::ReadLines() const {
    std::vector<eng::Rect> out;
    auto add = [&](eng::Component* c) {
        if (auto* rt = c ? c->GetComponent<eng::RectTransform>() : nullptr) out.push_back(rt->WorldRect());
    };
    add(toastText.Get());
    for (auto& b : subtitleBacks) add(b.Get());
    if (subtitleBacks.empty())
        for (auto& t : subtitleTexts) add(t.Get());
    add(micStatus.Get());
    return out;
}

eng::Rect GameHUD::ComicExtent(const Vec2& at, const Vec2& size) {
    // The box at its largest (the pop), tilted as far as it may be, and its rise.
    const float c = std::cos(10.f * eng::Deg2Rad), s = std::sin(10.f * eng::Deg2Rad);
    // For a 300 by 100 box the popped half size is 180 by 60. Tilted by 10 degrees it reaches
    // about 187.7 sideways and 90.3 up and down, and the rise lifts the top to about 128.7.
    const Vec2 half = size * (0.5f * ComicPop);
    const float hw = half.x * c + half.y * s, hh = half.x * s + half.y * c;
    return eng::Rect::MinMax(at.x - hw, at.y - hh, at.x + hw, at.y + hh + ComicRise * ComicSeconds);
}

Vec2 GameHUD::PlaceClear(const Vec2& want, const Vec2& size, const eng::Rect& area,
                         const std::vector<eng::Rect>& avoid) {
    // A place is clear when the word's whole extent, not just its centre, lies inside the area and
    // overlaps none of the lines.
    auto clear = [&](const Vec2& p) {
        const eng::Rect e = ComicExtent(p, size);
        if (e.xMin() < area.xMin() || e.xMax() > area.xMax() || e.yMin() < area.yMin() || e.yMax() > area.yMax())
            return false;
        return std::none_of(avoid.begin(), avoid.end(), [&](const eng::Rect& a) { return a.Overlaps(e); });
    };
    if (clear(want)) return want;
    // Just beside a line on each of its sides, or against the screen's edge, and the corners
    // those make: the nearest clear one to where the word wanted to be.
    const eng::Rect zero = ComicExtent(Vec2(0.f), size);
    const float gap = 4.f;
    // zero holds the extent's edges relative to the word's position, so subtracting one turns a
    // wanted edge into a position. With the area's left at -400 and zero.xMin() at -187.7, x
    // becomes -212.3 and the word touches that edge.
    std::vector<float> xs{want.x, area.xMin() - zero.xMin(), area.xMax() - zero.xMax()},
        ys{want.y, area.yMin() - zero.yMin(), area.yMax() - zero.yMax()};
    for (const eng::Rect& a : avoid) {
        // The gap keeps the extent slightly apart from the line, so rounding cannot make the two
        // overlap.
        xs.push_back(a.xMin() - zero.xMax() - gap);
        xs.push_back(a.xMax() - zero.xMin() + gap);
        ys.push_back(a.yMin() - zero.yMax() - gap);
        ys.push_back(a.yMax() - zero.yMin() + gap);
    }
    Vec2 best = want;
    float bestDistance = INFINITY;
    // Tries each x with each y: two avoided lines give 7 of each, so 49 places. The distance is
    // compared first, which spares the overlap test for places that could not win.
    for (float x : xs)
        for (float y : ys) {
            const Vec2 p(x, y);
            const float d = glm::dot(p - want, p - want);
            if (d < bestDistance && clear(p)) {
                best = p;
                bestDistance = d;
            }
        }
    // Still the wanted place if nothing was clear; the word then shows over a line instead of
    // being dropped.
    return best;
}

Vec2 GameHUD::ClearOfLines(eng::RectTransform* parent, const Vec2& size, const Vec2& local) const {
    // The lines' screen rectangles in the parent's units (the word is placed in those).
    std::vector<eng::Rect> avoid;
    for (const eng::Rect& w : ReadLines()) {
        // A line whose corners cannot be converted is left out, so the word may cover it. The min
        // and max below restore the corner order in case the conversion flips an axis.
        Vec2 lo, hi;
        if (!parent->ScreenPointToLocalPoint(w.min(), lo) || !parent->ScreenPointToLocalPoint(w.max(), hi)) continue;
        avoid.push_back(
            eng::Rect::MinMax(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y)));
    }
    return PlaceClear(local, size, parent->rect(), avoid);
}

void GameHUD::AnimateComic(float dt) {
    if (!comicText || !comicText->gameObject()->activeSelf()) return;
    comicTime = std::max(0.f, comicTime - dt);
    // The object is hidden but kept, ready for the next ShowComic.
    if (comicTime <= 0.f) {
        Show(comicText->gameObject(), false);
        return;
    }
    float age = ComicSeconds - comicTime;
    eng::Transform* tf = comicText->transform();
    if (auto* rt = comicText->GetComponent<eng::RectTransform>())
        rt->anchoredPosition = comicPos + Vec2(0.f, ComicRise * age);
    tf->SetLocalRotation(eng::math::AngleAxis(comicTilt, Vec3(0, 0, 1)));
    // The pop decays quickly: scale 1.2 at age 0, about 1.06 after 0.1 s, then close to 1.
    float s = 1.f + (ComicPop - 1.f) * std::exp(-12.f * age);
    tf->SetLocalScale(Vec3(s, s, 1.f));
    // Its glyphs stay those of its resting size through the pop.
    comicText->glyphScale = 1.f / s;
    // Fully opaque until 0.25 s remain, then fades evenly; with 0.1 s left the alpha is 0.4.
    comicText->color.a = eng::math::Clamp01(4.f * comicTime);
}

} // namespace Tovrin
