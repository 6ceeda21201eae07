// "ui-test": every control of the UI toolkit on one screen, for trying them by hand.
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "engine/scene/Scene.h"
#include <cmath>

using namespace eng;

namespace {

// Builds one screen holding the UI toolkit's controls, so that each can be tried by hand. Build
// makes the event system and canvas first, then lays out cards whose children are placed in
// fractions of their card. Buttons, slider, text field and list rows report through subscribed
// callbacks that write their result into a nearby label. Those callbacks run long after Build has
// returned, so they hold Refs, shared pointers or copies, never references to its locals. The
// registration object at the end ties Build to the name "ui-test".
const Color Ink(0.93f, 0.95f, 0.98f, 1.f);
const Color Muted(0.62f, 0.7f, 0.8f, 1.f);
const Color Card(0.09f, 0.12f, 0.18f, 0.97f);

// The four floats are fractions of the parent's rect, left and bottom first, so a label on a card
// moves and scales with that card. With no font given it falls back to the built-in one; the
// captions with Chinese in them pass zh instead.
Text* Label(Transform* parent, const std::string& s, int size, const Color& c, TextAnchor a, float x0, float y0,
            float x1, float y1, std::shared_ptr<Font> font = nullptr) {
    Text* t = ui::CreateText(parent, s, size, c, a, font ? font : Font::Builtin());
    t->rectTransform()->SetAnchorRect(x0, y0, x1, y1);
    return t;
}

Image* CardAt(Transform* parent, const std::string& name, float x0, float y0, float x1, float y1) {
    Image* img = ui::CreatePanel(parent, Card, name, 16);
    img->rectTransform()->SetAnchorRect(x0, y0, x1, y1);
    return img;
}

void Build() {
    UiSystem::background = Color(0.05f, 0.07f, 0.11f, 1.f);
    ui::CreateEventSystem();
    GameObject* canvasGo = ui::CreateCanvas("UI Test Canvas", {1280, 720}, 0);
    Transform* root = canvasGo->transform();
    std::shared_ptr<Font> zh = Font::Chinese();

    ui::CreatePanel(root, Color(0.05f, 0.07f, 0.11f, 1.f), "Backdrop");

    // Title: a distance-field caption with an outline.
    GameObject* title = ui::CreateRect(root, "Title", 0.03f, 0.86f, 0.6f, 0.98f);
    auto* sdf = title->AddComponent<SdfText>();
    sdf->text = "Tovrin UI 界面";
    sdf->font = zh;
    sdf->fontSize = 56;
    sdf->color = Color(1.f, 0.82f, 0.18f, 1.f);
    sdf->alignment = TextAnchor::MiddleLeft;
    // The title has nothing to click, so it stays out of pointer hit tests.
    sdf->raycastTarget = false;
    auto* outline = title->AddComponent<Outline>();
    outline->effectColor = Color(0.25f, 0.1f, 0.f, 0.95f);
    outline->effectDistance = Vec2(2, -2);
    Label(root, "Click, drag, scroll and type.", 18, Muted, TextAnchor::MiddleLeft, 0.03f, 0.81f, 0.34f, 0.86f);

    // Buttons.
    Image* buttons = CardAt(root, "ButtonsCard", 0.03f, 0.5f, 0.33f, 0.79f);
    Label(buttons->transform(), "BUTTONS", 15, Muted, TextAnchor::MiddleLeft, 0.06f, 0.84f, 0.94f, 0.96f);
    Text* clicks = Label(buttons->transform(), "Clicks: 0", 18, Ink, TextAnchor::MiddleLeft, 0.06f, 0.04f, 0.94f, 0.2f);
    Button* primary =
        ui::CreateButton(buttons->transform(), "Primary", "开始 START", Color(0.11f, 0.63f, 0.75f, 1.f), 24, zh);
    primary->GetComponent<RectTransform>()->SetAnchorRect(0.06f, 0.52f, 0.94f, 0.8f);
    // The callbacks test this Ref before each write, so a press that arrives after the label is
    // gone does not touch it.
    Ref<Text> clicksRef(clicks);
    // Both button callbacks share ownership of the counter, which keeps it alive once Build
    // returns and lets Reset act on the number that Primary counts up. Three presses show 1, 2 and
    // 3; after Reset the next press shows 1 again.
    auto count = std::make_shared<int>(0);
    primary->onClick.Subscribe([clicksRef, count] {
        if (clicksRef) clicksRef->text = "Clicks: " + std::to_string(++*count);
    });
    Button* second = ui::CreateButton(buttons->transform(), "Secondary", "Reset", Color(0.18f, 0.25f, 0.35f, 1.f), 20);
    second->GetComponent<RectTransform>()->SetAnchorRect(0.06f, 0.24f, 0.48f, 0.48f);
    second->onClick.Subscribe([clicksRef, count] {
        *count = 0;
        if (clicksRef) clicksRef->text = "Clicks: 0";
    });
    Button* off = ui::CreateButton(buttons->transform(), "Disabled", "Disabled", Color(0.18f, 0.25f, 0.35f, 1.f), 20);
    off->GetComponent<RectTransform>()->SetAnchorRect(0.52f, 0.24f, 0.94f, 0.48f);
    // No callback is subscribed here: this button is on screen only to show the disabled look.
    off->interactable = false;

    // Slider.
    Image* sliderCard = CardAt(root, "SliderCard", 0.03f, 0.3f, 0.33f, 0.48f);
    Label(sliderCard->transform(), "SLIDER", 15, Muted, TextAnchor::MiddleLeft, 0.06f, 0.7f, 0.6f, 0.92f);
    Text* sliderValue =
        Label(sliderCard->transform(), "50 %", 18, Ink, TextAnchor::MiddleRight, 0.6f, 0.7f, 0.94f, 0.92f);
    // The starting value 50 is also written by hand in the "50 %" label above, because the
    // callback is subscribed only after the slider is made. Change the two together.
    Slider* slider = ui::CreateSlider(sliderCard->transform(), "Volume", 0, 100, 50);
    slider->wholeNumbers = true;
    slider->GetComponent<RectTransform>()->SetAnchorRect(0.06f, 0.15f, 0.94f, 0.6f);
    Ref<Text> sv(sliderValue);
    slider->onValueChanged.Subscribe([sv](float v) {
        // Rounds before the cast, since int() alone cuts off: 49.9999 would read 49 instead of 50.
        if (sv) sv->text = std::to_string(int(std::lround(v))) + " %";
    });

    // Text field.
    Image* fieldCard = CardAt(root, "FieldCard", 0.03f, 0.04f, 0.33f, 0.28f);
    Label(fieldCard->transform(), "TEXT FIELD  (Return sends)", 15, Muted, TextAnchor::MiddleLeft, 0.06f, 0.76f, 0.94f,
          0.94f);
    InputField* field = ui::CreateInputField(fieldCard->transform(), "CommandInput", "在这里输入 / type here", zh, 22);
    field->GetComponent<RectTransform>()->SetAnchorRect(0.06f, 0.38f, 0.94f, 0.72f);
    Text* sent =
        Label(fieldCard->transform(), "Sent: -", 18, Ink, TextAnchor::MiddleLeft, 0.06f, 0.06f, 0.94f, 0.32f, zh);
    Ref<Text> sentRef(sent);
    Ref<InputField> fieldRef(field);
    field->onSubmit.Subscribe([sentRef, fieldRef](const std::string& s) {
        // An empty text, or one of only spaces and tabs, finds no other character and is dropped:
        // the last sent line and the field both stay as they are. Anything else is sent whole,
        // outer spaces included.
        if (s.find_first_not_of(" \t") == std::string::npos) return;
        // Copied into the label before the field is cleared, because s is a reference and must not
        // be read after its source may have changed.
        if (sentRef) sentRef->text = "Sent: " + s;
        if (fieldRef) fieldRef->SetText("");
    });

    // Scrolling list.
    Image* listCard = CardAt(root, "ListCard", 0.35f, 0.04f, 0.62f, 0.79f);
    Label(listCard->transform(), "SCROLLING LIST", 15, Muted, TextAnchor::MiddleLeft, 0.06f, 0.93f, 0.94f, 0.98f);
    ScrollRect* list = ui::CreateScrollView(listCard->transform(), "List");
    list->GetComponent<RectTransform>()->SetAnchorRect(0.04f, 0.03f, 0.96f, 0.92f);
    const int items = 30;
    const float rowH = 56, gap = 8;
    // One gap above the first row and one after each row: 30 * (56 + 8) + 8 = 1928 units of
    // height.
    list->content->sizeDelta = Vec2(0, items * (rowH + gap) + gap);
    // Sits on the root just above the list card, whose top is at 0.79, so it does not scroll with
    // the rows.
    Text* picked = Label(root, "Picked: none", 18, Ink, TextAnchor::MiddleLeft, 0.36f, 0.81f, 0.62f, 0.86f);
    picked->gameObject()->name = "Picked";
    Ref<Text> pickedRef(picked);
    const char* names[] = {"First Drive",   "S Course",    "Mine Field", "Parking",  "City Road",
                           "Duck Crossing", "Gas Station", "Car Wash",   "Cow Road", "Driving Test"};
    for (int i = 0; i < items; ++i) {
        // The ten names repeat while the number runs on, so row 11 reads "11. First Drive". The 10
        // must match the length of names.
        std::string caption = std::to_string(i + 1) + ". " + names[i % 10];
        Button* row = ui::CreateButton(list->content->transform(), "Item" + std::to_string(i + 1), caption,
                                       Color(0.14f, 0.2f, 0.29f, 1.f), 20);
        auto* rt = row->GetComponent<RectTransform>();
        // Anchored along the content's top edge with the pivot at the row's own top, so the y
        // position is simply the distance down from the top.
        rt->anchorMin = Vec2(0, 1);
        rt->anchorMax = Vec2(1, 1);
        rt->pivot = Vec2(0.5f, 1);
        // With anchors spanning the full width, sizeDelta.x is added to that width: -16 leaves a
        // gap of 8 on either side.
        rt->sizeDelta = Vec2(-2 * gap, rowH);
        // Row 0 starts at -8, row 1 at -72 and row 29 at -1864. That last row ends at -1920,
        // leaving the final gap of 8 inside the 1928 high content.
        rt->anchoredPosition = Vec2(0, -(gap + i * (rowH + gap)));
        Text* t = row->GetComponentInChildren<Text>();
        t->alignment = TextAnchor::MiddleLeft;
        t->rectTransform()->SetAnchorRect(0.05f, 0.05f, 0.95f, 0.95f);
        // caption is captured by value because it lives for one turn of the loop; each row keeps
        // its own text.
        row->onClick.Subscribe([pickedRef, caption] {
            if (pickedRef) pickedRef->text = "Picked: " + caption;
        });
    }

    // Text samples, Chinese and English at several sizes.
    Image* textCard = CardAt(root, "TextCard", 0.64f, 0.04f, 0.97f, 0.96f);
    Label(textCard->transform(), "TEXT", 15, Muted, TextAnchor::MiddleLeft, 0.05f, 0.94f, 0.95f, 0.99f);
    const int sizes[] = {14, 18, 24, 32, 44};
    float y = 0.93f;
    for (int s : sizes) {
        // Turns a line height in canvas units into a fraction of the card: the card covers 0.92 of
        // 720 units, about 662. Size 14 takes 21.7 units, or 0.033, so the next line starts near
        // 0.897. If the card's anchors change, this divisor must follow, here and in the loop
        // below.
        float h = (s * 1.55f) / 662.f;
        Label(textCard->transform(), "第一次上路  " + std::to_string(s), s, Ink, TextAnchor::MiddleLeft, 0.05f, y - h,
              0.95f, y, zh);
        y -= h;
    }
    // Carries on from the y the Chinese lines left, about 0.62, with tighter lines, and ends near
    // 0.36, clear of the best-fit box whose top is at 0.24.
    for (int s : sizes) {
        float h = (s * 1.3f) / 662.f;
        Label(textCard->transform(), "Drive " + std::to_string(s), s, Ink, TextAnchor::MiddleLeft, 0.05f, y - h, 0.95f,
              y);
        y -= h;
    }
    Text* rich = Label(textCard->transform(), "转动转盘\n看看你的<color=#FFE14A>运气!</color>  <b>粗体</b>", 22, Ink,
                       TextAnchor::MiddleCenter, 0.05f, 0.03f, 0.95f, 0.15f, zh);
    rich->lineSpacing = 1.f;
    Text* fit =
        Label(textCard->transform(), "Best fit: this long sentence shrinks until it fits inside its little box.", 30,
              Ink, TextAnchor::MiddleCenter, 0.05f, 0.15f, 0.95f, 0.24f);
    fit->resizeTextForBestFit = true;
    fit->resizeTextMinSize = 10;
    fit->resizeTextMaxSize = 30;
    // Covers text that is still too tall at the smallest size of 10: it is cut at the box instead
    // of running over the sample below.
    fit->verticalOverflow = VerticalWrapMode::Truncate;
    // A faint white plate, parented to the text, that makes the limits of the fitting box visible.
    ui::CreatePanel(fit->transform(), Color(1, 1, 1, 0.05f), "FitBox", 6);
}

// Constructed during static initialisation, which hands over the scene's name and builder; nothing
// else in this file calls Build.
SceneRegistration reg("ui-test", &Build);

} // namespace
