// The menu scene "MainMenu" on a 1280 x 720 reference canvas: the main column
// on the left over a turning preview of the town square, the coin plate and the
// two reward buttons on the right, and the pop-up panels. Captions are English
// where the Chinese table has them (translated when the menu starts) and
// Chinese otherwise.
#include "content/MenuArt.h"
#include "content/MenuScene.h"
#include "engine/platform/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/FocusNavigator.h"
#include "game/core/GameSettings.h"
#include "game/localization/ChineseLocalization.h"
#include "game/menu/MainMenuUI.h"
#include "game/menu/MenuSummary.h"
#include "game/shell/ButtonMgr.h"
#include "game/shell/Health.h"
#include "game/localization/LocalizationText.h"

namespace Tovrin {

using namespace eng;

namespace {

// Partly transparent so that the town preview shows through, while Card below is opaque to keep
// pop-up text readable.
const Color Plate(0.06f, 0.09f, 0.17f, 0.82f);
const Color Card(0.09f, 0.13f, 0.23f, 1.f);
// Laid over the whole screen behind a pop-up card.
const Color Dim(0.f, 0.f, 0.f, 0.55f);
const Color Ink(1.f, 1.f, 1.f, 1.f);
const Color Muted(0.74f, 0.82f, 0.94f, 1.f);
const Color Gold(1.f, 0.82f, 0.18f, 1.f);
const Color Green(0.16f, 0.74f, 0.36f, 1.f);
const Color Red(0.92f, 0.25f, 0.27f, 1.f);
const Color Blue(0.20f, 0.52f, 0.94f, 1.f);
const Color Orange(0.98f, 0.56f, 0.12f, 1.f);
const Color Purple(0.55f, 0.36f, 0.92f, 1.f);
const Color Pink(0.94f, 0.34f, 0.62f, 1.f);
const Color Slate(0.30f, 0.36f, 0.48f, 1.f);
const Color Row(0.16f, 0.22f, 0.34f, 1.f);

// A rectangle in fractions of its parent, with y counted upwards from the bottom. {0.03, 0.06,
// 0.33, 0.82} on the 1280 x 720 canvas runs from x = 38 to 422 and from y = 43 to 590. Values
// below 0 or above 1 reach outside the parent, as the selection frames do.
struct Box {
    float x0, y0, x1, y1;
};

// Works through any component on the object, which must have a RectTransform.
void Place(Component* c, Box b) { c->GetComponent<RectTransform>()->SetAnchorRect(b.x0, b.y0, b.x1, b.y1); }

// `drop` is given as a positive distance and negated here, since y points up.
void Shadow(GameObject* go, float drop = 4.f) {
    auto* o = go->AddComponent<Outline>();
    o->effectColor = Color(0.f, 0.f, 0.f, 0.35f);
    o->effectDistance = Vec2(0.f, -drop);
    o->shadowOnly = true;
}

Image* PlateAt(Transform* parent, const std::string& name, Box b, const Color& color, int radius = 18) {
    Image* img = ui::CreatePanel(parent, color, name, radius);
    Place(img, b);
    return img;
}

// Places a text that shrinks to fit its box, from `size` down to 12, so longer translations don't
// need a new layout. The min() keeps the lower limit from passing the upper one when size is below
// 12. Labels ignore the pointer, so that a click on a caption reaches the button under it.
Text* Label(Transform* parent, const std::string& name, const std::string& text, int size, const Color& color,
            TextAnchor anchor, Box b, bool bold = false) {
    Text* t = ui::CreateText(parent, text, size, color, anchor, Font::Chinese(), name);
    Place(t, b);
    if (bold) t->fontStyle = FontStyle::Bold;
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = std::min(12, size);
    t->resizeTextMaxSize = size;
    t->raycastTarget = false;
    return t;
}

// Returns the text it was given, so it can be wrapped round a Label call in one expression. Each
// call adds another Outline component.
Text* Outlined(Text* t, float d = 2.f) {
    auto* o = t->gameObject()->AddComponent<Outline>();
    o->effectColor = Color(0.02f, 0.03f, 0.08f, 0.85f);
    o->effectDistance = Vec2(d, -d);
    return t;
}

// The common button: rounded background, drop shadow and a bold, outlined caption. The caption is
// a child Text made by CreateButton, and callers reach it through Caption to move it.
Button* Btn(Transform* parent, const std::string& name, const std::string& caption, const Color& color, Box b,
            int size = 26) {
    Button* btn = ui::CreateButton(parent, name, caption, color, size, Font::Chinese());
    Place(btn, b);
    if (auto* img = btn->GetComponent<Image>()) img->SetSprite(Sprite::RoundedRect(18), Image::Type::Sliced);
    Shadow(btn->gameObject());
    // Passing true includes inactive children in the search.
    if (Text* t = btn->GetComponentInChildren<Text>(true)) {
        t->fontStyle = FontStyle::Bold;
        Outlined(t, 1.2f);
    }
    return btn;
}

// Gives the first Text under the button, or null when there is no button or no text. Take the
// caption before adding more labels to a button, as BuildLevels does.
Text* Caption(Button* b) { return b ? b->GetComponentInChildren<Text>(true) : nullptr; }

// The default tint is white, which leaves the picture in its own colours. Like labels, icons don't
// take clicks, so the button beneath still gets them.
Image* Icon(Transform* parent, const std::string& name, const std::string& art, Box b, const Color& tint = Ink) {
    GameObject* go = ui::CreateRect(parent, name, b.x0, b.y0, b.x1, b.y1);
    auto* img = go->AddComponent<Image>();
    img->SetSprite(MenuArt::Get(art), Image::Type::Simple);
    img->preserveAspect = true;
    img->color = tint;
    img->raycastTarget = false;
    return img;
}

// A main-column button with an icon on its left.
Button* ColumnButton(Transform* parent, const std::string& name, const std::string& caption, const std::string& art,
                     const Color& color, Box b, int size = 28) {
    Button* btn = Btn(parent, name, caption, color, b, size);
    // Moves the caption right to make room for the icon. This happens even when `art` is empty,
    // which is why the quit button places its caption again.
    if (Text* t = Caption(btn)) Place(t, {0.24f, 0.08f, 0.96f, 0.92f});
    if (!art.empty()) Icon(btn->transform(), "Icon", art, {0.04f, 0.14f, 0.22f, 0.86f});
    return btn;
}

Button* CloseButton(Transform* parent, const std::string& name, Box b) {
    Button* x = Btn(parent, name, "×", Slate, b, 30);
    if (auto* img = x->GetComponent<Image>()) {
        img->SetSprite(Sprite::Circle(), Image::Type::Simple);
        // Keeps the circle round in a box that isn't square.
        img->preserveAspect = true;
    }
    return x;
}

// A full-screen dimmer with a centred card: every pop-up panel.
GameObject* Modal(Transform* root, const std::string& name, Box card, Transform*& cardOut, const std::string& title) {
    // The dimmer is the panel's root object and the one returned, so showing or hiding it takes
    // the card along. Contents go under cardOut, not under the returned object.
    Image* dim = ui::CreatePanel(root, Dim, name);
    Image* c = PlateAt(dim->transform(), name + "Card", card, Card, 28);
    Shadow(c->gameObject(), 8.f);
    cardOut = c->transform();
    // Panels with an empty title get no Title object and use the space for their message.
    if (!title.empty())
        Outlined(
            Label(cardOut, "Title", title, 40, Gold, TextAnchor::MiddleCenter, {0.08f, 0.84f, 0.92f, 0.97f}, true));
    return dim->gameObject();
}

// A choice card of the flow's pages: picture, caption and a gold selection frame.
Button* ChoiceCard(Transform* parent, const std::string& name, const std::string& caption, const std::string& art,
                   const Color& color, Box b, Ref<GameObject>* selector) {
    // The picture fills the upper part of the card and the caption is moved to the strip below it.
    Button* card = Btn(parent, name, caption, color, b, 30);
    if (Text* t = Caption(card)) Place(t, {0.05f, 0.04f, 0.95f, 0.28f});
    Icon(card->transform(), "Picture", art, {0.16f, 0.3f, 0.84f, 0.94f});
    // With a null `selector` the card gets no frame. Otherwise the frame is handed back for the
    // menu to show or hide.
    if (selector) {
        // Reaches 4 to 5 percent past the card on each side, and with fillCenter off just the gold
        // rim is drawn, leaving the picture visible.
        GameObject* frame = ui::CreateRect(card->transform(), name + "Selector", -0.04f, -0.05f, 1.04f, 1.05f);
        auto* img = frame->AddComponent<Image>();
        img->SetSprite(Sprite::RoundedRect(22), Image::Type::Sliced);
        img->fillCenter = false;
        img->color = Gold;
        // The frame covers the whole card, so it must let clicks through to it.
        img->raycastTarget = false;
        // A tick in the corner says it is the chosen one, whatever the colours.
        Icon(frame->transform(), "Tick", "uiart/check", {0.80f, 0.80f, 0.98f, 0.98f});
        *selector = frame;
    }
    return card;
}

void BuildTopBar(Transform* root, MainMenuUI* ui) {
    Text* title = Label(root, "GameTitle", GameSettings::GameTitle, 64, Gold, TextAnchor::MiddleLeft,
                        {0.03f, 0.84f, 0.40f, 0.98f}, true);
    // A wide brown-orange outline for the title, in place of the dark one Outlined gives other
    // texts.
    auto* o = title->gameObject()->AddComponent<Outline>();
    o->effectColor = Color(0.55f, 0.2f, 0.05f, 0.95f);
    o->effectDistance = Vec2(3.f, -3.f);

    Image* coins = PlateAt(root, "CoinPlate", {0.73f, 0.87f, 0.985f, 0.975f}, Plate, 24);
    Icon(coins->transform(), "CoinIcon", "uiart/coin", {0.03f, 0.1f, 0.2f, 0.9f});
    ui->coinsLabel = Outlined(Label(coins->transform(), "coinsLabel", "100", 34, Gold, TextAnchor::MiddleLeft,
                                    {0.22f, 0.05f, 0.62f, 0.95f}, true));
    // A child of the coin plate, so its box is in fractions of the plate rather than the screen.
    ui->coinAdButton = Btn(coins->transform(), "coinAdButton", "+50", Green, {0.63f, 0.14f, 0.97f, 0.86f}, 22);
    Icon(ui->coinAdButton->transform(), "Play", "uiart/play", {0.05f, 0.2f, 0.3f, 0.8f});
    if (Text* t = Caption(ui->coinAdButton)) Place(t, {0.3f, 0.05f, 0.95f, 0.95f});
}

// Fills the left column, the buttons on the right edge, the host buttons and the summary plate.
// The lesson list button goes back through `lessonList` so that BuildMenuCanvas can wire it
// itself.
void BuildMainColumn(Transform* root, MainMenuUI* ui, Ref<Button>& lessonList) {
    GameObject* col = ui::CreateRect(root, "MainColumn", 0.03f, 0.06f, 0.33f, 0.82f);
    // The column is kept as one object, so the menu can hide or show its buttons together. The
    // reward buttons hang from the root instead and don't follow it.
    ui->mainColumn = col;
    Transform* c = col->transform();
    // Rows from the top; the start button is the biggest thing on screen.
    ui->continueButton = ColumnButton(c, "continueButton", "START", "uiart/play", Green, {0.f, 0.83f, 1.f, 1.f}, 40);
    ui->levelSettingsButton =
        ColumnButton(c, "levelSettingsButton", "路况设置", "uiart/day", Orange, {0.f, 0.69f, 1.f, 0.81f});
    lessonList = ColumnButton(c, "lessonListButton", "Levels", "uiart/career", Blue, {0.f, 0.56f, 1.f, 0.68f});
    ui->carShopButton =
        ColumnButton(c, "carShopButton", "车辆商店", "uiart/car", Purple, {0.f, 0.43f, 0.49f, 0.55f}, 24);
    ui->sisterShopButton =
        ColumnButton(c, "sisterShopButton", "妹妹商店", "uiart/sister", Pink, {0.51f, 0.43f, 1.f, 0.55f}, 24);
    ui->commandsButton =
        ColumnButton(c, "commandsButton", "Voice commands", "uiart/free", Slate, {0.f, 0.30f, 1.f, 0.42f});
    ui->settingsButton = ColumnButton(c, "settingsButton", "设置", "uiart/gear", Slate, {0.f, 0.17f, 0.49f, 0.29f}, 24);
    ui->quitButton = ColumnButton(c, "quitButton", "退出", "", Red, {0.51f, 0.17f, 1.f, 0.29f}, 24);
    // There is no icon here, so the caption goes back to the middle.
    if (Text* t = Caption(ui->quitButton)) Place(t, {0.05f, 0.08f, 0.95f, 0.92f});
    // Alternative entries the menu hides at start.
    ui->levelsButton = ColumnButton(c, "levelsButton", "Levels", "", Blue, {0.f, 0.04f, 0.49f, 0.15f}, 22);
    ui->garageButton = ColumnButton(c, "garageButton", "Garage", "", Purple, {0.51f, 0.04f, 1.f, 0.15f}, 22);

    // Reward buttons on the right edge.
    ui->spinButton = Btn(root, "spinButton", "幸运转盘", Pink, {0.86f, 0.62f, 0.985f, 0.84f}, 22);
    // Picture above, caption below: the icon ends at 0.32 and the caption is limited to the lowest
    // 30 percent.
    Icon(ui->spinButton->transform(), "WheelIcon", "uiart/wheel", {0.18f, 0.32f, 0.82f, 0.96f});
    if (Text* t = Caption(ui->spinButton)) Place(t, {0.04f, 0.02f, 0.96f, 0.3f});
    ui->dailyButton = Btn(root, "dailyButton", "每日奖励", Orange, {0.86f, 0.38f, 0.985f, 0.60f}, 22);
    Icon(ui->dailyButton->transform(), "GiftIcon", "uiart/gift", {0.18f, 0.32f, 0.82f, 0.96f});
    if (Text* t = Caption(ui->dailyButton)) Place(t, {0.04f, 0.02f, 0.96f, 0.3f});
    ui->rateButton = Btn(root, "rateButton", "评分", Blue, {0.86f, 0.27f, 0.985f, 0.36f}, 22);
    ui->privacyButton = Btn(root, "privacyButton", "PRIVACY!", Slate, {0.86f, 0.16f, 0.985f, 0.25f}, 20);
    ui->hintBubble = PlateAt(root, "HintBubble", {0.35f, 0.86f, 0.7f, 0.96f}, Plate)->gameObject();

    // The host's own buttons (privacy policy, customer service): shown on the store
    // channels that have them, captioned in the shell's language.
    struct HostButton {
        const char* name;
        BTN kind;
        const char* key;
        Box box;
    } host[] = {{"hostPrivacy", BTN::YINSI, "privacy", {0.03f, 0.015f, 0.13f, 0.055f}},
                {"hostService", BTN::KEFU, "service", {0.14f, 0.015f, 0.24f, 0.055f}}};
    // The buttons are made without a caption. LocalizationText supplies it from the key, and
    // ButtonMgr receives the kind of button in its `name` field, which is a BTN value and not the
    // object's name.
    for (auto& h : host) {
        Button* b = Btn(root, h.name, "", Color(0.06f, 0.09f, 0.17f, 0.7f), h.box, 16);
        if (Text* t = Caption(b)) t->gameObject()->AddComponent<LocalizationText>()->key = h.key;
        b->gameObject()->AddComponent<ButtonMgr>()->name = h.kind;
    }

    // What the next lesson will be like, under the preview.
    Image* sum = PlateAt(root, "ChoicePlate", {0.40f, 0.03f, 0.84f, 0.11f}, Plate, 20);
    Text* t =
        Label(sum->transform(), "choiceSummary", "", 24, Ink, TextAnchor::MiddleCenter, {0.03f, 0.05f, 0.97f, 0.95f});
    // The label starts empty and is handed to MenuSummary to fill.
    sum->gameObject()->AddComponent<MenuSummary>()->label = t;
}

// Builds the lesson picker: ten buttons in two rows of five, a progress bar and the next and start
// buttons. The start button goes back through `play` for BuildMenuCanvas to wire.
void BuildLevels(Transform* root, MainMenuUI* ui, Ref<Button>& play) {
    Transform* c = nullptr;
    ui->levelsPanel = Modal(root, "levelsPanel", {0.12f, 0.07f, 0.88f, 0.93f}, c, "SELECT LEVEL!");
    ui->closeLevels = CloseButton(c, "closeLevels", {0.92f, 0.88f, 0.98f, 0.98f});
    for (int i = 0; i < 10; ++i) {
        int col = i % 5, row = i / 5;
        // Rows count downwards from the top. Button 8 is i = 7, so col 2 and row 1: x from 0.412
        // to 0.582 and y from 0.26 to 0.50.
        Box b{0.04f + col * 0.186f, 0.52f - row * 0.26f, 0.04f + col * 0.186f + 0.17f, 0.52f - row * 0.26f + 0.24f};
        Button* lb = Btn(c, "levelButton" + std::to_string(i + 1), std::to_string(i + 1), Blue, b, 44);
        // Lifts the number to leave room for the title. It runs before the title label is added,
        // while the caption is still the button's one text.
        if (Text* t = Caption(lb)) Place(t, {0.05f, 0.38f, 0.95f, 0.95f});
        // Reads ten entries, so GameSettings::Levels must hold at least that many.
        Label(lb->transform(), "LevelTitle", GameSettings::Levels[size_t(i)].first, 18, Ink, TextAnchor::MiddleCenter,
              {0.05f, 0.06f, 0.95f, 0.36f});
        // Buttons, selectors and locks are each added once per pass, so index i means the same
        // lesson in all three lists.
        ui->levelButtons.push_back(lb);
        GameObject* sel = ui::CreateRect(lb->transform(), "Selector", -0.05f, -0.05f, 1.05f, 1.05f);
        auto* frame = sel->AddComponent<Image>();
        frame->SetSprite(Sprite::RoundedRect(22), Image::Type::Sliced);
        frame->fillCenter = false;
        frame->color = Gold;
        frame->raycastTarget = false;
        ui->levelSelectors.push_back(sel);
        ui->levelLocks.push_back(Icon(lb->transform(), "Lock", "uiart/lock", {0.6f, 0.6f, 0.98f, 0.98f})->gameObject());
    }
    Label(c, "Progress", "Progress", 20, Muted, TextAnchor::MiddleLeft, {0.05f, 0.12f, 0.2f, 0.19f});
    Image* track = PlateAt(c, "ProgressTrack", {0.2f, 0.13f, 0.6f, 0.18f}, Color(0.f, 0.f, 0.f, 0.4f), 10);
    // Not placed, so it keeps the full size of its track. As a Filled image it shows progress by
    // how much of it is drawn, not by resizing.
    Image* fill = ui::CreatePanel(track->transform(), Gold, "levelFill");
    fill->type = Image::Type::Filled;
    ui->levelFill = fill;
    ui->unlockStamp = Outlined(
        Label(c, "unlockStamp", "第 01 课", 30, Gold, TextAnchor::MiddleCenter, {0.62f, 0.11f, 0.95f, 0.2f}, true));
    ui->levelNext = Btn(c, "levelNext", "NEXT", Blue, {0.36f, 0.02f, 0.64f, 0.1f}, 26);
    play = Btn(c, "levelPlay", "START", Green, {0.66f, 0.02f, 0.95f, 0.1f}, 28);
}

// Builds the time, weather, mode and map pages, each with two choice cards and one button to go
// on. `c` is overwritten by every Modal call, so a page's contents must come after its own Modal
// and before the next one.
void BuildFlowPages(Transform* root, MainMenuUI* ui) {
    Transform* c = nullptr;
    ui->timePanel = Modal(root, "timePanel", {0.2f, 0.1f, 0.8f, 0.9f}, c, "Time");
    ui->closeTime = CloseButton(c, "closeTime", {0.9f, 0.87f, 0.98f, 0.98f});
    ui->dayButton =
        ChoiceCard(c, "dayButton", "白天", "uiart/day", Orange, {0.08f, 0.22f, 0.46f, 0.8f}, &ui->daySelector);
    ui->nightButton = ChoiceCard(c, "nightButton", "夜晚", "uiart/night", Color(0.2f, 0.24f, 0.55f, 1.f),
                                 {0.54f, 0.22f, 0.92f, 0.8f}, &ui->nightSelector);
    ui->timeNext = Btn(c, "timeNext", "NEXT", Blue, {0.34f, 0.04f, 0.66f, 0.15f}, 28);

    ui->weatherPanel = Modal(root, "weatherPanel", {0.2f, 0.1f, 0.8f, 0.9f}, c, "天气");
    ui->closeWeather = CloseButton(c, "closeWeather", {0.9f, 0.87f, 0.98f, 0.98f});
    ui->sunnyButton = ChoiceCard(c, "sunnyButton", "晴天", "uiart/sunny", Color(0.2f, 0.62f, 0.95f, 1.f),
                                 {0.08f, 0.22f, 0.46f, 0.8f}, &ui->sunnySelector);
    ui->rainyButton =
        ChoiceCard(c, "rainyButton", "雨天", "uiart/rainy", Slate, {0.54f, 0.22f, 0.92f, 0.8f}, &ui->rainySelector);
    ui->weatherNext = Btn(c, "weatherNext", "NEXT", Blue, {0.34f, 0.04f, 0.66f, 0.15f}, 28);

    ui->modePanel = Modal(root, "modePanel", {0.2f, 0.1f, 0.8f, 0.9f}, c, "模式");
    ui->modeBack = CloseButton(c, "modeBack", {0.9f, 0.87f, 0.98f, 0.98f});
    // Used for both the mode and the map page. The pair has to be stored in modeSelectors before
    // the map cards overwrite it.
    Ref<GameObject> s0, s1;
    ui->modeCard = ChoiceCard(c, "modeCard", "课程生涯", "uiart/career", Green, {0.08f, 0.22f, 0.46f, 0.8f}, &s0);
    ui->modeLockedCard =
        ChoiceCard(c, "modeLockedCard", "自由驾驶", "uiart/free", Purple, {0.54f, 0.22f, 0.92f, 0.8f}, &s1);
    // Index 0 is the open card and index 1 the locked one; mapSelectors keeps the same order.
    ui->modeSelectors = {s0, s1};
    ui->modeSelect = Btn(c, "modeSelect", "NEXT", Blue, {0.34f, 0.04f, 0.66f, 0.15f}, 28);

    ui->mapPanel = Modal(root, "mapPanel", {0.2f, 0.1f, 0.8f, 0.9f}, c, "地图");
    ui->mapBack = CloseButton(c, "mapBack", {0.9f, 0.87f, 0.98f, 0.98f});
    ui->mapCard = ChoiceCard(c, "mapCard", "城市", "uiart/city", Blue, {0.08f, 0.22f, 0.46f, 0.8f}, &s0);
    ui->mapLockedCard = ChoiceCard(c, "mapLockedCard", "丛林", "uiart/jungle", Color(0.15f, 0.55f, 0.3f, 1.f),
                                   {0.54f, 0.22f, 0.92f, 0.8f}, &s1);
    ui->mapSelectors = {s0, s1};
    // This page's button is captioned "save settings", where the three before it say NEXT.
    ui->mapSelect = Btn(c, "mapSelect", "保存设置", Blue, {0.34f, 0.04f, 0.66f, 0.15f}, 28);
}

// Builds the settings card: five toggle rows, two volume sliders, and reset and save at the
// bottom.
void BuildSettings(Transform* root, MainMenuUI* ui) {
    Transform* c = nullptr;
    ui->settingsPanel = Modal(root, "settingsPanel", {0.18f, 0.05f, 0.82f, 0.95f}, c, "SETTING!");
    ui->closeSettings = CloseButton(c, "closeSettings", {0.91f, 0.88f, 0.98f, 0.98f});
    // Points at the menu's own fields, so one loop can create the rows and store each button and
    // its label where the menu expects them.
    struct RowDef {
        const char* name;
        Ref<Button>* button;
        Ref<Text>* label;
    } rows[] = {{"voiceButton", &ui->voiceButton, &ui->voiceLabel},
                {"controlsButton", &ui->controlsButton, &ui->controlsLabel},
                {"musicButton", &ui->musicButton, &ui->musicLabel},
                {"micModeButton", &ui->micModeButton, &ui->micModeLabel},
                {"handsFreeButton", &ui->handsFreeButton, &ui->handsFreeLabel}};
    for (int i = 0; i < 5; ++i) {
        // Each row is 0.08 high with a gap of 0.015. The fifth runs from 0.44 down to 0.36, which
        // leaves the sliders free from 0.33 down.
        float y1 = 0.82f - i * 0.095f;
        // Made without captions; the texts are kept as labels for the menu to write the current
        // setting into.
        Button* b = Btn(c, rows[i].name, "", i < 3 ? Blue : Row, {0.08f, y1 - 0.08f, 0.92f, y1}, 24);
        *rows[i].button = b;
        *rows[i].label = Caption(b);
    }
    Label(c, "SoundCaption", "音效音量", 22, Muted, TextAnchor::MiddleLeft, {0.08f, 0.27f, 0.3f, 0.33f});
    // Range 0 to 1, starting at 0.8. The music slider has the same range and starts at 0.6.
    Slider* sound = ui::CreateSlider(c, "soundSlider", 0.f, 1.f, 0.8f);
    Place(sound, {0.32f, 0.27f, 0.92f, 0.33f});
    ui->soundSlider = sound;
    Label(c, "MusicCaption", "音乐音量", 22, Muted, TextAnchor::MiddleLeft, {0.08f, 0.19f, 0.3f, 0.25f});
    Slider* music = ui::CreateSlider(c, "musicSlider", 0.f, 1.f, 0.6f);
    Place(music, {0.32f, 0.19f, 0.92f, 0.25f});
    ui->musicSlider = music;
    ui->resetButton = Btn(c, "resetButton", "重置进度", Red, {0.08f, 0.04f, 0.46f, 0.14f}, 24);
    ui->settingsSave = Btn(c, "settingsSave", "保存", Green, {0.54f, 0.04f, 0.92f, 0.14f}, 26);
}

// The exit, rating, thanks, privacy, cash and command panels. As on the flow pages, `c` points at
// the card of the latest Modal, so the order of the blocks matters.
void BuildSmallPanels(Transform* root, MainMenuUI* ui) {
    Transform* c = nullptr;
    ui->exitPanel = Modal(root, "exitPanel", {0.3f, 0.28f, 0.7f, 0.72f}, c, "");
    Label(c, "Message", "ARE YOU SURE YOU WANT TO\nEXIT THIS GAME!", 30, Ink, TextAnchor::MiddleCenter,
          {0.06f, 0.42f, 0.94f, 0.86f}, true);
    ui->exitYes = Btn(c, "exitYes", "退出", Red, {0.08f, 0.08f, 0.46f, 0.32f}, 28);
    ui->exitNo = Btn(c, "exitNo", "再玩一会", Green, {0.54f, 0.08f, 0.92f, 0.32f}, 28);
    ui->exitClose = CloseButton(c, "exitClose", {0.88f, 0.84f, 0.98f, 0.98f});

    ui->ratePanel = Modal(root, "ratePanel", {0.3f, 0.28f, 0.7f, 0.72f}, c, "");
    // The colour tag is rich text for the second line.
    Label(c, "Message", "IF YOU LIKE THIS GAME THEN\n<color=#FFE14A>RATE US!</color>", 30, Ink,
          TextAnchor::MiddleCenter, {0.06f, 0.3f, 0.94f, 0.86f}, true);
    ui->rateClose = CloseButton(c, "rateClose", {0.88f, 0.84f, 0.98f, 0.98f});

    ui->thanksPanel = Modal(root, "thanksPanel", {0.3f, 0.28f, 0.7f, 0.72f}, c, "");
    Label(c, "Message", "THANKS TO GIVING US YOUR\nFEEDBACK!", 30, Ink, TextAnchor::MiddleCenter,
          {0.06f, 0.4f, 0.94f, 0.86f}, true);
    ui->thanksOk = Btn(c, "thanksOk", "好的", Green, {0.3f, 0.08f, 0.7f, 0.32f}, 28);
    ui->thanksClose = CloseButton(c, "thanksClose", {0.88f, 0.84f, 0.98f, 0.98f});

    ui->privacyPanel = Modal(root, "privacyPanel", {0.25f, 0.18f, 0.75f, 0.82f}, c, "PRIVACY!");
    Text* body = Label(c, "Message", "本游戏不收集个人信息,进度只保存在本机.\n语音指令在本机处理,录音不会上传.", 22,
                       Ink, TextAnchor::MiddleCenter, {0.06f, 0.36f, 0.94f, 0.82f});
    // This paragraph is longer than the other messages, which are broken by hand, so it is allowed
    // to wrap inside its box.
    body->horizontalOverflow = HorizontalWrapMode::Wrap;
    ui->privacyRead = Btn(c, "privacyRead", "Read online", Blue, {0.08f, 0.08f, 0.46f, 0.26f}, 24);
    ui->privacyOk = Btn(c, "privacyOk", "好的", Green, {0.54f, 0.08f, 0.92f, 0.26f}, 26);
    ui->privacyClose = CloseButton(c, "privacyClose", {0.89f, 0.86f, 0.98f, 0.98f});

    ui->cashPanel = Modal(root, "cashPanel", {0.3f, 0.28f, 0.7f, 0.72f}, c, "");
    Label(c, "Message", "YOU DON'T HAVE ENOUGH\nCASH!", 30, Ink, TextAnchor::MiddleCenter, {0.06f, 0.4f, 0.94f, 0.86f},
          true);
    ui->cashOk = Btn(c, "cashOk", "好的", Green, {0.3f, 0.08f, 0.7f, 0.32f}, 28);
    ui->cashClose = CloseButton(c, "cashClose", {0.88f, 0.84f, 0.98f, 0.98f});

    ui->commandsPanel = Modal(root, "commandsPanel", {0.1f, 0.06f, 0.9f, 0.94f}, c, "Voice commands");
    ui->closeCommands = CloseButton(c, "closeCommands", {0.93f, 0.88f, 0.985f, 0.98f});
    const char* lines[][2] = {
        {"Say:  <b>\"start\"</b>", "Starts the engine."},
        {"Say:  <b>\"belt on\"</b>", "She buckles up (needed first)."},
        {"Say:  <b>\"go\"</b>", "Drives (forward from a stop)."},
        {"Say:  <b>\"stop\"</b>", "Brakes right away!"},
        {"Say:  <b>\"left / right\"</b>", "Small turn."},
        {"Say:  <b>\"full left / full right\"</b>", "Wheel all the way."},
        {"Say:  <b>\"back\"</b>", "Reverses."},
        {"Say:  <b>\"u-turn\"</b>", "Turns around."},
        {"Say:  <b>\"slow\"</b>", "Slow - same way she is going (back stays back)."},
        {"Say:  <b>\"fast\"</b>", "Fast - same way she is going (back stays back)."},
        {"Say:  <b>\"straight\"</b>", "Straightens the wheel."},
        {"Say:  <b>\"mom\"</b>", "Threaten to tell mom."},
    };
    // The 12 must match the number of pairs above, or the loop would leave out entries or read
    // past the end of the array.
    for (int i = 0; i < 12; ++i) {
        int col = i % 2, row = i / 2;
        // Two columns of six, filled from left to right. Entry i = 5 is col 1, row 2: x from 0.51
        // to 0.96 and y from 0.47 to 0.575.
        Box b{0.04f + col * 0.47f, 0.7f - row * 0.115f, 0.04f + col * 0.47f + 0.45f, 0.7f - row * 0.115f + 0.105f};
        Image* cell = PlateAt(c, "Command", b, Row, 14);
        // What to say takes the left part of the cell, what it does the wider right part.
        Label(cell->transform(), "Say", lines[i][0], 22, Gold, TextAnchor::MiddleLeft, {0.04f, 0.05f, 0.45f, 0.95f});
        Label(cell->transform(), "Help", lines[i][1], 18, Ink, TextAnchor::MiddleLeft, {0.46f, 0.05f, 0.97f, 0.95f});
    }
}

// Builds the prize wheel and the seven-day reward panel. The note lines on both start empty.
void BuildRewards(Transform* root, MainMenuUI* ui) {
    Transform* c = nullptr;
    ui->spinPanel = Modal(root, "spinPanel", {0.25f, 0.04f, 0.75f, 0.96f}, c,
                          "SPIN WHEEL AND\nCHECK YOUR <color=#FFE14A>LUCK!</color>");
    // This title has two lines and needs a little more height than Modal gives. It is found by the
    // name Modal gives it, so the two must agree.
    if (Transform* t = c->Find("Title")) Place(t->gameObject()->GetComponent<Text>(), {0.08f, 0.84f, 0.92f, 0.98f});
    ui->spinClose = CloseButton(c, "spinClose", {0.89f, 0.89f, 0.98f, 0.98f});
    // The wheel: a square in the card's middle (kept square by its size, not its anchors).
    GameObject* w = ui::CreateRect(c, "Wheel", 0.5f, 0.5f, 0.5f, 0.5f);
    auto* rt = w->GetComponent<RectTransform>();
    // Both anchors sit on one point, so the size comes from sizeDelta alone: 400 x 400 whatever
    // the shape of the card. With stretched anchors the wheel would become an ellipse.
    rt->anchorMin = rt->anchorMax = Vec2(0.5f, 0.52f);
    rt->sizeDelta = Vec2(400.f, 400.f);
    auto* face = w->AddComponent<Image>();
    face->SetSprite(MenuArt::Get("uiart/wheel"), Image::Type::Simple);
    face->raycastTarget = false;
    // Eight captions typed in here, unlike the daily amounts, which come from GameSettings. They
    // have to stay in step with the prizes the wheel pays out.
    const char* prizes[8] = {"20", "50", "20", "100", "20", "50", "20", "250"};
    for (int i = 0; i < 8; ++i) {
        // The middle of slice i in radians, counted anticlockwise from the right; each slice is 45
        // degrees. For i = 0 it is 22.5 degrees, which puts the text at about x = 0.805, y = 0.626
        // of the wheel.
        float a = (float(i) + 0.5f) / 8.f * 6.2831853f;
        float x = 0.5f + 0.33f * std::cos(a), y = 0.5f + 0.33f * std::sin(a);
        Text* t = Outlined(Label(w->transform(), "Prize", prizes[i], 30, Ink, TextAnchor::MiddleCenter,
                                 {x - 0.12f, y - 0.06f, x + 0.12f, y + 0.06f}, true),
                           1.5f);
        // Turns the top of the text outwards along its slice. Upright text points to 90 degrees,
        // so that much is taken off: the slice at 67.5 degrees is turned by -22.5.
        t->transform()->SetLocalRotation(math::AngleAxis(a * Rad2Deg - 90.f, Vec3(0, 0, 1)));
    }
    // The pointer over the wheel's top.
    Image* pointer = PlateAt(c, "Pointer", {0.47f, 0.76f, 0.53f, 0.83f}, Red, 6);
    pointer->raycastTarget = false;
    ui->spinNote = Label(c, "spinNote", "", 24, Ink, TextAnchor::MiddleCenter, {0.05f, 0.13f, 0.95f, 0.2f});
    ui->spinGo = Btn(c, "spinGo", "转动!", Green, {0.3f, 0.02f, 0.7f, 0.12f}, 32);

    ui->dailyPanel = Modal(root, "dailyPanel", {0.1f, 0.14f, 0.9f, 0.86f}, c, "每日奖励");
    ui->dailyClose = CloseButton(c, "dailyClose", {0.93f, 0.85f, 0.985f, 0.98f});
    for (int i = 0; i < 7; ++i) {
        // Seven cards 0.125 wide with gaps of 0.012; the last runs from 0.852 to 0.977 and so
        // stays inside the panel.
        float x0 = 0.03f + i * 0.137f;
        bool last = i == 6;
        Image* day = PlateAt(c, "Day" + std::to_string(i + 1), {x0, 0.3f, x0 + 0.125f, 0.8f}, last ? Purple : Blue, 18);
        Shadow(day->gameObject());
        Label(day->transform(), "DayLabel", "第 " + std::to_string(i + 1) + " 天", 22, Ink, TextAnchor::MiddleCenter,
              {0.05f, 0.8f, 0.95f, 0.97f}, true);
        Icon(day->transform(), "Coin", last ? "uiart/gift" : "uiart/coin", {0.15f, 0.36f, 0.85f, 0.76f});
        // Reads seven entries, so GameSettings::DailyRewards needs at least that many.
        Outlined(Label(day->transform(), "Amount", std::to_string(GameSettings::DailyRewards[size_t(i)]), 30, Gold,
                       TextAnchor::MiddleCenter, {0.05f, 0.08f, 0.95f, 0.34f}, true));
        // A dark cover with a tick over the whole day card, added after the coin and amount it is
        // meant to dim. The list holds one per day, with index 0 for day 1.
        Image* claimed = PlateAt(day->transform(), "Claimed", {0.f, 0.f, 1.f, 1.f}, Color(0.f, 0.f, 0.f, 0.55f), 18);
        Icon(claimed->transform(), "Check", "uiart/check", {0.2f, 0.3f, 0.8f, 0.7f});
        ui->dailyClaimed.push_back(claimed->gameObject());
    }
    ui->dailyNote = Label(c, "dailyNote", "", 22, Muted, TextAnchor::MiddleCenter, {0.05f, 0.2f, 0.95f, 0.28f});
    ui->dailyClaim = Btn(c, "dailyClaim", "CLAIM REWARD", Green, {0.3f, 0.05f, 0.7f, 0.18f}, 30);
}

// A nearly opaque sheet over the whole screen instead of a Modal card, as there is nothing to
// choose or close.
void BuildLoading(Transform* root, MainMenuUI* ui) {
    Image* panel = ui::CreatePanel(root, Color(0.05f, 0.08f, 0.16f, 0.92f), "loadingPanel");
    ui->loadingPanel = panel->gameObject();
    Outlined(Label(panel->transform(), "Loading", "正在加载...", 44, Gold, TextAnchor::MiddleCenter,
                   {0.2f, 0.5f, 0.8f, 0.62f}, true));
    Label(panel->transform(), "Tip", "提示:先系好安全带,再发动引擎!", 24, Muted, TextAnchor::MiddleCenter,
          {0.2f, 0.4f, 0.8f, 0.48f});
    Image* arc = Icon(panel->transform(), "Spinner", "uiart/arc", {0.46f, 0.22f, 0.54f, 0.36f});
    // At 300 degrees a second the arc makes a full turn every 1.2 seconds; the minus sign sets the
    // direction.
    arc->gameObject()->AddComponent<Spinner>()->degreesPerSecond = -300.f;
}

} // namespace

// Creates the event system and canvas, lets the builders fill the controller's fields, wires the
// two extra buttons and only then wakes the controller, which it returns. A new panel or button
// has to be built before the final SetActive.
MainMenuUI* BuildMenuCanvas() {
    ui::CreateEventSystem();
    GameObject* canvas = ui::CreateCanvas("MainMenuCanvas", {1280.f, 720.f}, 0);
    canvas->AddComponent<FocusNavigator>();
    Transform* root = canvas->transform();
    // Built inactive so that the controller wakes with every reference in place.
    GameObject* menu = GameObject::Create("MainMenu");
    menu->SetActive(false);
    auto* ui = menu->AddComponent<MainMenuUI>();

    // MainMenuUI has no field for these two, so the builders hand them back and they are wired
    // below.
    Ref<Button> lessonList, levelPlay;
    BuildTopBar(root, ui);
    BuildMainColumn(root, ui, lessonList);
    BuildLevels(root, ui, levelPlay);
    BuildFlowPages(root, ui);
    BuildSettings(root, ui);
    BuildSmallPanels(root, ui);
    BuildRewards(root, ui);
    BuildGaragePage(root, ui);
    BuildLoading(root, ui);

    // The lesson list is this menu's own addition: opened from the column, and
    // its start button plays the picked lesson.
    MainMenuUI::Wire(lessonList, [ui] {
        ui->CloseAllPanels();
        ui->RefreshLevels();
        ui->Open(ui->levelsPanel);
    });
    MainMenuUI::Wire(levelPlay, [ui] { ui->StartGame(); });
    menu->SetActive(true);
    return ui;
}

namespace {

// The builder that runs when the menu scene is loaded. In a window it makes the town square and
// the canvas first and leaves the rest of the backdrop until after the first frame, so the menu
// appears sooner.
void BuildMainMenu() {
    // Escape means "back" here; the exit panel asks before the game closes.
    Window::escapeQuits = false;
    // Headless nothing is drawn: the square and the showroom are there from the start.
    if (Engine::Headless()) {
        // Built in one go, since without drawing there may be no first frame to wait for.
        BuildMenuBackdrop();
        BuildMenuCanvas();
        return;
    }
    BuildMenuSquare();
    MainMenuUI* ui = BuildMenuCanvas();
    // Must be the same name BuildMenuCanvas gives its canvas. When nothing is found, null is
    // passed on in place of the transform.
    GameObject* canvas = GameObject::Find("MainMenuCanvas");
    RevealMenuBackdropAfterFirstFrame(ui, canvas ? canvas->transform() : nullptr);
}

// A static object, so the builder is tied to the scene name at program start, before any scene is
// loaded by that name.
SceneRegistration reg(GameSettings::MenuScene, &BuildMainMenu);

} // namespace

} // namespace Tovrin
