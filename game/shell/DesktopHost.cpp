/*
 * Answers the bridge's calls by method name on the desktop and draws the advert and message panel
 * that some of them need. Call hands adverts and messages to LocalAdvertPanel and pages to the
 * browser, while the queries return a setting, a fixed value or the caller's own fallback.
 * PlayAdvert starts a countdown that Update runs down, and reaching zero there is what posts the
 * reward message, so Skip ends an advert without one. The panel is built on first use, kept in
 * gPanel and carried across scenes.
 */
#include "game/shell/DesktopHost.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/CommandLine.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/core/GameSettings.h"
#include "game/localization/ChineseLocalization.h"
#include "game/shell/Constant.h"
#include <algorithm>
#include <cstdlib>

namespace Tovrin {

using namespace eng;

namespace {

// The environment is read once, on the first call, and an empty variable counts as unset. The
// reference lets SetChannel overwrite the value for good, so --channel wins over TOVRIN_CHANNEL:
// the initialiser has finished before the assignment and does not run again.
std::string& ChannelSetting() {
    static std::string c = [] {
        const char* e = std::getenv("TOVRIN_CHANNEL");
        return std::string(e && *e ? e : "xiaomi");
    }();
    return c;
}

// Unlike ChannelSetting this reads the environment on every call; a variable set to nothing gives
// the fallback too.
std::string Setting(const char* name, const std::string& fallback) {
    const char* e = std::getenv(name);
    return e && *e ? std::string(e) : fallback;
}

CliRegistration channelOption({"--channel", 1, "NAME",
                               "store channel the desktop host reports (xiaomi, overseas, none, oppo, hw...)",
                               [](const std::vector<std::string>& a) {
                                   DesktopHost::SetChannel(a[0]);
                                   return -1;
                               }});

Ref<LocalAdvertPanel> gPanel;

} // namespace

// The bridge is given a pointer, so the host is a static that lasts until the program ends.
// Installing again passes the same object.
void DesktopHost::Install() {
    static DesktopHost host;
    HostBridge::SetHost(&host);
}
std::string DesktopHost::Channel() { return ChannelSetting(); }
void DesktopHost::SetChannel(const std::string& channel) { ChannelSetting() = channel; }

// The names must match the bridge's strings exactly; any other name is ignored without an error.
void DesktopHost::Call(const std::string& method, const std::vector<std::string>& args) {
    if (method == "openVideo") {
        LocalAdvertPanel::Ensure()->PlayAdvert();
    } else if (method == "clickYS") {
        HostBridge::OpenUrl(GameSettings::PrivacyUrl());
    } else if (method == "moreGame") {
        HostBridge::OpenUrl(GameSettings::MoreGamesUrl());
    } else if (method == "openDialog") {
        // Two arguments become two lines: "A" and "B" show as "A", a line break, then "B". Further
        // arguments are dropped, and a call with none shows an empty message.
        std::string text = args.empty() ? "" : args[0];
        if (args.size() > 1) text += "\n" + args[1];
        LocalAdvertPanel::Ensure()->ShowMessage(text, 4.f);
    } else if (method == "showTip") {
        LocalAdvertPanel::Ensure()->ShowMessage(args.empty() ? "" : args[0], 2.f);
    } else if (method == "exit") {
        Engine::Quit();
    }
    // changeState, wuchu and ShowNative2 have nothing to show on the desktop.
}

// Names not listed here return the caller's fallback, so a new query works with its own default
// until it is given an answer.
bool DesktopHost::CallBool(const std::string& method, bool fallback) {
    if (method == "getReward") return true;
    if (method == "getAdProj") return false;
    return fallback;
}

int DesktopHost::CallInt(const std::string& method, int fallback) {
    // The fallback goes through text and back, so an unset variable returns it unchanged. Text
    // that does not start with a number gives 0, because atoi reports no error.
    if (method == "getAge") return std::atoi(Setting("TOVRIN_AGE", std::to_string(fallback)).c_str());
    return fallback;
}

std::string DesktopHost::CallString(const std::string& method, const std::string& fallback) {
    if (method == "getChannel") return Channel();
    if (method == "getRuanZhu") return Setting("TOVRIN_OWNER", fallback);
    if (method == "getSoftware") return Setting("TOVRIN_SOFTWARE_NO", fallback);
    return fallback;
}

// --- the panel ---------------------------------------------------------------------

LocalAdvertPanel* LocalAdvertPanel::Current() { return gPanel.Get(); }

LocalAdvertPanel* LocalAdvertPanel::Ensure() {
    if (gPanel) return gPanel.Get();
    GameObject* canvas = ui::CreateCanvas("HostScreens", {1280.f, 720.f}, 100);
    DontDestroyOnLoad(canvas);
    // The component sits on the canvas and not on either panel, so Update keeps running while both
    // are switched off.
    auto* p = canvas->AddComponent<LocalAdvertPanel>();
    auto font = ChineseLocalization::Font();
    Transform* root = canvas->transform();

    Image* dim = ui::CreatePanel(root, Color(0.f, 0.f, 0.f, 0.7f), "HostAdvert");
    p->advert = dim->gameObject();
    Image* card = ui::CreatePanel(dim->transform(), Color(0.10f, 0.12f, 0.22f, 1.f), "HostAdvertCard", 28);
    card->rectTransform()->SetAnchorRect(0.30f, 0.28f, 0.70f, 0.72f);
    Text* title = ui::CreateText(card->transform(), "奖励广告", 34, Color(1.f, 0.82f, 0.18f, 1.f),
                                 TextAnchor::MiddleCenter, font, "HostAdvertTitle");
    title->rectTransform()->SetAnchorRect(0.05f, 0.74f, 0.95f, 0.95f);
    Text* note = ui::CreateText(card->transform(), "看完广告即可获得奖励", 20, Color(0.8f, 0.86f, 0.95f, 1.f),
                                TextAnchor::MiddleCenter, font, "HostAdvertNote");
    note->rectTransform()->SetAnchorRect(0.05f, 0.60f, 0.95f, 0.74f);
    Text* count = ui::CreateText(card->transform(), "3", 64, Color::White(), TextAnchor::MiddleCenter, font,
                                 "HostAdvertCountdown");
    count->rectTransform()->SetAnchorRect(0.05f, 0.34f, 0.95f, 0.60f);
    p->countdown = count;
    Image* track = ui::CreatePanel(card->transform(), Color(0.f, 0.f, 0.f, 0.4f), "HostAdvertTrack", 8);
    track->rectTransform()->SetAnchorRect(0.10f, 0.28f, 0.90f, 0.33f);
    Image* fill = ui::CreatePanel(track->transform(), Color(0.16f, 0.74f, 0.36f, 1.f), "HostAdvertFill");
    fill->type = Image::Type::Filled;
    fill->fillAmount = 0.f;
    p->progress = fill;
    Button* skip =
        ui::CreateButton(card->transform(), "adSkip", "跳过(无奖励)", Color(0.30f, 0.36f, 0.48f, 1.f), 22, font);
    skip->GetComponent<RectTransform>()->SetAnchorRect(0.25f, 0.06f, 0.75f, 0.22f);
    // The captured pointer stays good for the button's life, since the button hangs under the
    // canvas that owns p.
    skip->onClick.Subscribe([p] { p->Skip(); });
    dim->gameObject()->SetActive(false);

    Image* msg = ui::CreatePanel(root, Color(0.05f, 0.08f, 0.15f, 0.92f), "HostMessage", 20);
    msg->rectTransform()->SetAnchorRect(0.28f, 0.80f, 0.72f, 0.93f);
    // Neither the message nor its text takes pointer hits, so a message does not block the buttons
    // beneath it.
    msg->raycastTarget = false;
    Text* mt = ui::CreateText(msg->transform(), "", 22, Color::White(), TextAnchor::MiddleCenter, font, "Text");
    mt->raycastTarget = false;
    p->message = msg->gameObject();
    p->messageText = mt;
    msg->gameObject()->SetActive(false);
    gPanel = p;
    return p;
}

// A call during a running advert restarts the countdown from the full length.
void LocalAdvertPanel::PlayAdvert() {
    left = DesktopHost::AdvertSeconds;
    if (advert) advert->SetActive(true);
    // The message panel was created later under the same root and would draw on top; moving the
    // advert last puts it in front.
    if (advert) advert->transform()->SetAsLastSibling();
    Log::Info("[DesktopHost] advert started");
}

// Clearing left keeps Update out of its countdown branch, so no reward message is posted.
void LocalAdvertPanel::Skip() {
    left = 0;
    if (advert) advert->SetActive(false);
    Log::Info("[DesktopHost] advert skipped");
}

// There is no queue: a new message replaces the text on screen and restarts the timer with its own
// duration.
void LocalAdvertPanel::ShowMessage(const std::string& text, float seconds) {
    if (messageText) messageText->text = text;
    messageLeft = seconds;
    if (message) message->SetActive(true);
}

void LocalAdvertPanel::Update() {
    // Unscaled time keeps adverts and messages running while the game's clock is slowed or
    // stopped.
    float dt = Time::unscaledDeltaTime();
    if (left > 0) {
        // With 3 seconds left and a 0.5 second frame, left becomes 2.5, the text still reads 3 and
        // the bar fills to about 0.17. Rounding up keeps 1 on screen until the end.
        left = std::max(0.f, left - dt);
        if (countdown) countdown->text = std::to_string(int(std::ceil(left)));
        if (progress) progress->fillAmount = 1.f - left / DesktopHost::AdvertSeconds;
        // The clamp leaves left at exactly 0, so the outer test fails on the next frame and the
        // reward is posted once per advert.
        if (left <= 0) {
            if (advert) advert->SetActive(false);
            // Answered the way the real host answers: a message to the bridge object.
            HostBridge::Post(RewardNode::ObjectName, "RewardSuccess");
        }
    }
    if (messageLeft > 0) {
        messageLeft -= dt;
        if (messageLeft <= 0 && message) message->SetActive(false);
    }
}

} // namespace Tovrin
