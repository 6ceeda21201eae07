// The start-up scene "health": the game's title over a soft sky, the legal
// notice card (on Chinese store channels) and a turning loading arc. The
// Health component leads on to the menu.
#include "content/MenuArt.h"
#include "engine/platform/Window.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/core/GameSettings.h"
#include "game/localization/ChineseLocalization.h"
#include "game/localization/LocalizationManager.h"
#include "game/localization/LocalizationText.h"
#include "game/shell/Constant.h"
#include "game/shell/Health.h"

namespace Tovrin {

using namespace eng;

namespace {

// The shell's two-language table: key=中文=English.
LocalizationManager::TextRegistration langTable(LocalizationManager::TablePath, [] {
    // Adjacent literals join into one string, so each row needs its own closing newline. The
    // advice row spans two literals, so its first one ends at the second equals sign instead. The
    // lang row is crossed: its Chinese column holds "English" and its English column "中文", so it
    // names the other language.
    return std::string(
        "loading=正在加载...=Loading...\n"
        "notice=健康游戏忠告=Healthy gaming advice\n"
        "advice=抵制不良游戏,拒绝盗版游戏.注意自我保护,谨防受骗上当.适度游戏益脑,沉迷游戏伤身.合理安排时间,享受健康生活.="
        "Play in moderation, take breaks and enjoy a healthy life.\n"
        "privacy=隐私政策=Privacy policy\n"
        "service=客服=Customer service\n"
        "exit=退出=Exit\n"
        "more=更多游戏=More games\n"
        "lang=English=中文\n"
        "reward=领取奖励=Claim reward\n"
        "tap=快速点击领取奖励!=Tap fast to claim the reward!\n");
});

// Type sizes of the start-up screen (pixels of the 1280 x 720 canvas) and the loading
// arc's turn (negative: clockwise).
constexpr int TitleSize = 120, TaglineSize = 34, NoticeTitleSize = 28, NoticeSize = 20;
// One full turn takes 360 / 240 = 1.5 seconds.
constexpr float SpinnerDegreesPerSecond = -240.f;

// The four numbers are fractions of the parent, with y growing upwards. Best fit makes size an
// upper limit: long text shrinks towards 12 until it fits its box, so pass a size of at least 12.
// With the raycast target off, a label does not take clicks meant for what lies beneath it.
Text* Label(Transform* parent, const std::string& name, const std::string& text, int size, const Color& color, float x0,
            float y0, float x1, float y1) {
    Text* t = ui::CreateText(parent, text, size, color, TextAnchor::MiddleCenter, ChineseLocalization::Font(), name);
    t->rectTransform()->SetAnchorRect(x0, y0, x1, y1);
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 12;
    t->resizeTextMaxSize = size;
    t->raycastTarget = false;
    return t;
}

void BuildHealth() {
    Window::escapeQuits = true;
    Constant::Ensure();
    GameObject* canvas = ui::CreateCanvas("HealthCanvas", {1280.f, 720.f}, 0);
    Transform* root = canvas->transform();
    // A sky that fades from a warm horizon to blue, in two plates.
    ui::CreatePanel(root, Color(0.36f, 0.62f, 0.95f, 1.f), "Sky")->raycastTarget = false;
    // Every band starts at the bottom edge and reaches 6% higher than the one before, from 0.06 up
    // to 0.48. They overlap, so the lowest strip lies under all eight and ends up about 1 - 0.84^8
    // = 75% warm, while the topmost strip gets a single 16% layer.
    for (int i = 0; i < 8; ++i) {
        Image* band = ui::CreatePanel(root, Color(1.f, 0.85f, 0.62f, 0.16f), "Horizon", 0);
        band->rectTransform()->SetAnchorRect(0.f, 0.f, 1.f, 0.06f * float(i + 1));
        band->raycastTarget = false;
    }

    Text* title = Label(root, "Title", GameSettings::GameTitle, TitleSize, Color(1.f, 0.86f, 0.2f, 1.f), 0.1f, 0.58f,
                        0.9f, 0.86f);
    title->fontStyle = FontStyle::Bold;
    auto* o = title->gameObject()->AddComponent<Outline>();
    o->effectColor = Color(0.55f, 0.2f, 0.05f, 0.9f);
    o->effectDistance = Vec2(4.f, -4.f);
    Label(root, "Tagline", "教妹妹学开车", TaglineSize, Color::White(), 0.2f, 0.5f, 0.8f, 0.58f);

    // The notice card: owner and registration number, plus the usual advice.
    Image* card = ui::CreatePanel(root, Color(0.05f, 0.08f, 0.16f, 0.78f), "HealthNotice", 24);
    card->rectTransform()->SetAnchorRect(0.2f, 0.1f, 0.8f, 0.44f);
    Text* head = Label(card->transform(), "NoticeTitle", "", NoticeTitleSize, Color(1.f, 0.86f, 0.3f, 1.f), 0.05f,
                       0.78f, 0.95f, 0.96f);
    // The label is created empty because its words come from the language table; the key has to
    // match a row of langTable above.
    head->gameObject()->AddComponent<LocalizationText>()->key = "notice";
    Text* advice =
        Label(card->transform(), "Advice", "", NoticeSize, Color(0.85f, 0.9f, 1.f, 1.f), 0.05f, 0.40f, 0.95f, 0.78f);
    advice->gameObject()->AddComponent<LocalizationText>()->key = "advice";
    GameObject* agency = ui::CreateRect(card->transform(), "Agency", 0.05f, 0.22f, 0.95f, 0.38f);
    Label(agency->transform(), "Text", "著作权人：", NoticeSize, Color::White(), 0, 0, 1, 1);
    GameObject* software = ui::CreateRect(card->transform(), "Software", 0.05f, 0.05f, 0.95f, 0.21f);
    Label(software->transform(), "Text", "登记号：", NoticeSize, Color::White(), 0, 0, 1, 1);

    // The loading arc in the corner.
    GameObject* spin = ui::CreateRect(root, "Spinner", 0.915f, 0.04f, 0.975f, 0.146f);
    auto* arc = spin->AddComponent<Image>();
    arc->SetSprite(MenuArt::Get("uiart/arc"), Image::Type::Simple);
    // The anchor box is 0.06 x 1280 = 76.8 by 0.106 x 720 = 76.3 pixels, almost square. Keeping
    // the aspect stops the arc from being stretched when the window has another shape, which would
    // show as a wobble while it turns.
    arc->preserveAspect = true;
    arc->raycastTarget = false;
    spin->AddComponent<Spinner>()->degreesPerSecond = SpinnerDegreesPerSecond;
    Text* loading = Label(root, "Loading", "", NoticeSize, Color::White(), 0.78f, 0.06f, 0.91f, 0.12f);
    loading->gameObject()->AddComponent<LocalizationText>()->key = "loading";

    GameObject* go = GameObject::Create("Health");
    auto* h = go->AddComponent<Health>();
    // Health is handed the card's object rather than its Image, so whatever it does to that object
    // covers the texts parented to it as well.
    h->health = card->gameObject();
    h->NextScene = GameSettings::MenuScene;
}

// Constructed during static initialisation, this ties the scene name to its builder; nothing in
// this file calls BuildHealth directly.
SceneRegistration reg(Health::SceneName, &BuildHealth);

} // namespace

} // namespace Tovrin
