// The lesson HUD's layout on a 1280 x 720 reference canvas: anchor rectangles
// in fractions of the parent. Captions are the English texts the Chinese table
// translates when the HUD starts; texts without an English key are Chinese.
#include "content/LessonHud.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/car/CockpitCamera.h"
#include "game/hud/GameHUD.h"
#include "game/hud/HoldButton.h"
#include "game/hud/SayButton.h"
#include <cmath>
#include <vector>

namespace Tovrin {

using namespace eng;

namespace {

// A bright, friendly palette over dark glassy plates.
const Color PlateColor(0.06f, 0.09f, 0.17f, 0.80f);
const Color CardColor(0.09f, 0.13f, 0.23f, 1.f);
const Color Dim(0.f, 0.f, 0.f, 0.55f);
const Color Ink(1.f, 1.f, 1.f, 1.f);
const Color Muted(0.72f, 0.80f, 0.92f, 1.f);
const Color Gold(1.f, 0.82f, 0.18f, 1.f);
const Color Green(0.16f, 0.74f, 0.36f, 1.f);
const Color Red(0.92f, 0.25f, 0.27f, 1.f);
const Color Blue(0.20f, 0.52f, 0.94f, 1.f);
const Color Sky(0.10f, 0.66f, 0.84f, 1.f);
const Color Orange(0.98f, 0.56f, 0.12f, 1.f);
const Color Purple(0.55f, 0.36f, 0.92f, 1.f);
const Color Pink(0.94f, 0.34f, 0.62f, 1.f);
const Color Slate(0.30f, 0.36f, 0.48f, 1.f);

// Anchor fractions of the parent: (x0, y0) is the lower left corner and (x1, y1) the upper right,
// with y growing upwards. On the 1280 x 720 canvas a box from 0.010 to 0.430 across is 0.42 x 1280
// = 537.6 pixels wide.
struct Box {
    float x0, y0, x1, y1;
};

// Works through any component on the object, so an Image, Text, Button or InputField can be passed
// directly. It replaces the anchors set at creation, and the object must have a RectTransform
// because the result is not checked.
void Place(Component* c, Box b) { c->GetComponent<RectTransform>()->SetAnchorRect(b.x0, b.y0, b.x1, b.y1); }

Image* Plate(Transform* parent, const std::string& name, Box b, const Color& color, int radius = 18) {
    Image* img = ui::CreatePanel(parent, color, name, radius);
    Place(img, b);
    return img;
}

// Uses an Outline in its shadowOnly mode with no sideways offset, so the dark copy falls straight
// down by drop and reads as depth rather than as a border.
void Shadow(GameObject* go, float drop = 4.f) {
    auto* o = go->AddComponent<Outline>();
    o->effectColor = Color(0.f, 0.f, 0.f, 0.35f);
    o->effectDistance = Vec2(0.f, -drop);
    o->shadowOnly = true;
}

void TextOutline(GameObject* go, float d = 1.5f, float alpha = 0.8f) {
    auto* o = go->AddComponent<Outline>();
    o->effectColor = Color(0.02f, 0.03f, 0.08f, alpha);
    o->effectDistance = Vec2(d, -d);
}

// size is the largest size, not a fixed one: best fit shrinks long or translated text until it
// fits the box. The lower limit is min(12, size), so a size of 10 gives the range 10 to 10 instead
// of a minimum above the maximum. Text that is still too tall at the smallest size is cut off at
// the box edge.
Text* Label(Transform* parent, const std::string& name, const std::string& text, int size, const Color& color,
            TextAnchor anchor, Box b, bool bold = false) {
    Text* t = ui::CreateText(parent, text, size, color, anchor, Font::Chinese(), name);
    Place(t, b);
    if (bold) t->fontStyle = FontStyle::Bold;
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = std::min(12, size);
    t->resizeTextMaxSize = size;
    t->verticalOverflow = VerticalWrapMode::Truncate;
    return t;
}

// The common base of the HUD's buttons, used directly or through Phrase, CloseButton and
// ToggleRow. It only builds the look; what a click does is attached elsewhere, by a SayButton in
// Phrase or through the pointer the caller stores in GameHUD.
Button* Btn(Transform* parent, const std::string& name, const std::string& caption, const Color& color, Box b,
            int size = 24) {
    Button* btn = ui::CreateButton(parent, name, caption, color, size, Font::Chinese());
    Place(btn, b);
    // A sliced sprite stretches its middle and keeps its corners, so buttons of very different
    // widths share the same corner radius.
    if (auto* img = btn->GetComponent<Image>()) img->SetSprite(Sprite::RoundedRect(16), Image::Type::Sliced);
    Shadow(btn->gameObject());
    // The search includes inactive objects, so the caption is found even while the HUD canvas is
    // switched off during building.
    if (Text* t = btn->GetComponentInChildren<Text>(true)) {
        t->fontStyle = FontStyle::Bold;
        TextOutline(t->gameObject(), 1.2f, 0.35f);
    }
    return btn;
}

// Gives the Text inside a button, for callers that restyle it or hand it to GameHUD to be
// rewritten later. A null button or one without a Text yields null.
Text* Caption(Button* b) { return b ? b->GetComponentInChildren<Text>(true) : nullptr; }

// A round close button in a panel's corner.
Button* CloseButton(Transform* parent, const std::string& name, Box b) {
    // Starts as an ordinary button and then swaps the rounded plate for a circle. The aspect is
    // kept because the corner boxes are not exactly square in pixels, and the circle would
    // otherwise turn into an ellipse.
    Button* x = Btn(parent, name, "×", Slate, b, 30);
    if (auto* img = x->GetComponent<Image>()) {
        img->SetSprite(Sprite::Circle(), Image::Type::Simple);
        img->preserveAspect = true;
    }
    return x;
}

// A five-pointed star, white with soft edges, for the result stars.
std::shared_ptr<Sprite> StarSprite() {
    // Built on the first call and kept for the rest of the run, so the six star icons of the
    // complete panel share one texture and the sampling below runs once.
    static std::shared_ptr<Sprite> star;
    if (star) return star;
    const int n = 96;
    // All four channels start at 255 and the loop below rewrites alpha alone. The colour therefore
    // stays white even in clear pixels, which lets Icon tint the star freely and avoids a dark
    // fringe when the edges are filtered.
    std::vector<uint8_t> px(size_t(n) * n * 4, 255);
    Vec2 pts[10];
    // Ten corners, 36 degrees apart, starting straight up at 90 degrees. Even ones lie on the
    // outer radius 0.48 and odd ones on the inner radius 0.2, so corner 0 is the top tip and
    // corner 1, at 126 degrees, the notch to its left.
    for (int i = 0; i < 10; ++i) {
        float a = 3.14159265f * 0.5f + float(i) * 3.14159265f / 5.f;
        float r = (i % 2 == 0) ? 0.48f : 0.2f;
        pts[i] = Vec2(0.5f + r * std::cos(a), 0.53f + r * std::sin(a));
    }
    // Even-odd test: a ray runs from the point to the right and each edge it crosses flips the
    // result, so an odd number of crossings means inside. j trails i by one and starts at 9, which
    // closes the outline from the last corner to the first. The division cannot be by zero,
    // because the first condition already demands that the two ends differ in y.
    auto inside = [&](float x, float y) {
        bool in = false;
        for (int i = 0, j = 9; i < 10; j = i++)
            if ((pts[i].y > y) != (pts[j].y > y) &&
                x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                in = !in;
        return in;
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Sixteen samples on a 4 x 4 grid inside the pixel give the soft edge. The y
            // coordinate is flipped because row 0 is the top of the image while the star's corners
            // are laid out with y upwards; without the flip the star would stand on its tip.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside((x + (sx + 0.5f) / 4.f) / n, 1.f - (y + (sy + 0.5f) / 4.f) / n);
            // Turns coverage into alpha: 16 hits give 255, 8 hits give 8 * 255 / 16 = 127, and
            // none give 0.
            px[(size_t(y) * n + x) * 4 + 3] = uint8_t(hits * 255 / 16);
        }
    star = Sprite::FromTexture(UiTexture::FromRGBA(n, n, px.data()), "HUD/Star");
    return star;
}

// For pictures that are only looked at: the raycast target is off, so an icon placed over
// something clickable lets the press through. The sprite is drawn at its own aspect inside the
// box, and color tints it.
Image* Icon(Transform* parent, const std::string& name, std::shared_ptr<Sprite> sprite, const Color& color, Box b) {
    GameObject* go = ui::CreateRect(parent, name, b.x0, b.y0, b.x1, b.y1);
    auto* img = go->AddComponent<Image>();
    img->SetSprite(std::move(sprite), Image::Type::Simple);
    img->preserveAspect = true;
    img->color = color;
    img->raycastTarget = false;
    return img;
}

// A full-screen dimmer with a centred card: the base of the modal panels.
GameObject* Modal(Transform* root, const std::string& name, Box card, Image*& cardOut) {
    // Returns the dimmer's object and hands the card back through cardOut. The card is a child of
    // the dimmer, so showing or hiding the returned object moves both together, while the panel's
    // contents go under the card.
    Image* dim = ui::CreatePanel(root, Dim, name);
    cardOut = Plate(dim->transform(), name + "Card", card, CardColor, 28);
    Shadow(cardOut->gameObject(), 8.f);
    return dim->gameObject();
}

Text* Title(Transform* parent, const std::string& text, Box b, const Color& color = Gold, int size = 40) {
    Text* t = Label(parent, "Title", text, size, color, TextAnchor::MiddleCenter, b, true);
    TextOutline(t->gameObject(), 2.f, 0.9f);
    return t;
}

// One phrase button: a SayButton on a Button.
Button* Phrase(Transform* parent, const std::string& name, const std::string& phrase, const std::string& caption,
               const Color& color, Box b, int size = 24) {
    Button* btn = Btn(parent, name, caption, color, b, size);
    // The caption and the spoken phrase are separate: the "FASTER" button, for example, carries
    // the phrase "speed up". Changing or translating a caption therefore leaves the command alone.
    btn->gameObject()->AddComponent<SayButton>()->phrase = phrase;
    return btn;
}

// One entry of the command panel. name2 decides the form: null makes the whole cell one button
// with help under its caption, anything else makes a plate with two buttons. A two-sided entry
// must also fill phrase2, cap1 and cap2, and a one-sided entry must fill help, because these
// pointers become std::string and a null one cannot.
struct CardDef {
    const char* say;  // the "Say: ..." line of the table
    const char* help; // what she does, from the table
    const char* name;
    const char* phrase;
    // Second half of a card that offers both sides.
    const char* name2 = nullptr;
    const char* phrase2 = nullptr;
    const char* cap1 = nullptr;
    const char* cap2 = nullptr;
    Color color = Blue;
};

// The order here is the order on screen, left to right and then down. The list is built on first
// use and returned by reference, so the entries stay in place for the whole run.
const std::vector<CardDef>& Cards() {
    static const std::vector<CardDef> cards = {
        {"Say:  <b>\"start\"</b>", "Starts the engine.", "card_start", "start", nullptr, nullptr, nullptr, nullptr,
         Orange},
        {"Say:  <b>\"belt on\"</b>", "She buckles up (needed first).", "card_belt", "belt on", nullptr, nullptr,
         nullptr, nullptr, Orange},
        {"Say:  <b>\"go\"</b>", "Drives (forward from a stop).", "card_go", "go", nullptr, nullptr, nullptr, nullptr,
         Green},
        {"Say:  <b>\"stop\"</b>", "Brakes right away!", "card_stop", "stop", nullptr, nullptr, nullptr, nullptr, Red},
        {"Say:  <b>\"left / right\"</b>", nullptr, "card_left", "left", "card_right", "right", "LEFT", "RIGHT", Blue},
        {"Say:  <b>\"little left / little right\"</b>", nullptr, "card_little_left", "little left", "card_little_right",
         "little right", "LEFT", "RIGHT", Blue},
        {"Say:  <b>\"full left / full right\"</b>", nullptr, "card_full_left", "full left", "card_full_right",
         "full right", "LEFT", "RIGHT", Blue},
        {"Say:  <b>\"left lane / right lane\"</b>", nullptr, "card_lane_left", "left lane", "card_lane_right",
         "right lane", "LANE L", "LANE R", Blue},
        {"Say:  <b>\"straight\"</b>", "Straightens the wheel.", "card_straight", "straight", nullptr, nullptr, nullptr,
         nullptr, Blue},
        {"Say:  <b>\"slow\"</b>", "Slow - same way she is going (back stays back).", "card_slow", "slow", nullptr,
         nullptr, nullptr, nullptr, Sky},
        {"Say:  <b>\"fast\"</b>", "Fast - same way she is going (back stays back).", "card_fast", "fast", nullptr,
         nullptr, nullptr, nullptr, Sky},
        {"Say:  <b>\"speed up / slow down\"</b>", nullptr, "card_speed_up", "speed up", "card_slow_down", "slow down",
         "FASTER", "SLOW", Sky},
        {"Say:  <b>\"slow left\"</b>", "Goes slowly and turns left.", "card_slow_left", "slow left", nullptr, nullptr,
         nullptr, nullptr, Sky},
        {"Say:  <b>\"back\"</b>", "Reverses.", "card_back", "back", nullptr, nullptr, nullptr, nullptr, Slate},
        {"Say:  <b>\"back right\"</b>", "Reverses while turning right.", "card_back_right", "back right", nullptr,
         nullptr, nullptr, nullptr, Slate},
        {"Say:  <b>\"stop. back\"</b>", "One after another.", "card_stop_back", "stop. back", nullptr, nullptr, nullptr,
         nullptr, Slate},
        {"Say:  <b>\"u-turn\"</b>", "Turns around.", "card_uturn", "u-turn", nullptr, nullptr, nullptr, nullptr,
         Purple},
        {"Say:  <b>\"other left\"</b>", "She mixed up left and right.", "card_other_left", "other left", nullptr,
         nullptr, nullptr, nullptr, Purple},
        {"Say:  <b>\"restart\"</b>", "Restarts the level.", "card_restart", "restart", nullptr, nullptr, nullptr,
         nullptr, Purple},
        {"Say:  <b>\"mom\"</b>", "Threaten to tell mom.", "card_mom", "mom", nullptr, nullptr, nullptr, nullptr, Pink},
        {"Say:  <b>\"sorry\"</b>", "She forgives you.", "card_sorry", "sorry", nullptr, nullptr, nullptr, nullptr,
         Pink},
        {"Say:  <b>\"hello\"</b>", "She says hi.", "card_hello", "hello", nullptr, nullptr, nullptr, nullptr, Pink},
        {"Say:  <b>\"good job\"</b>", "She gets cocky.", "card_good_job", "good job", nullptr, nullptr, nullptr,
         nullptr, Pink},
    };
    return cards;
}

// The command panel's grid of phrase cards.
void BuildCards(Transform* grid) {
    const auto& cards = Cards();
    const int cols = 4;
    // Rounds up so that a partly filled last row still gets its space: 23 cards in 4 columns give
    // (23 + 3) / 4 = 6 rows, the last holding three.
    const int rows = int((cards.size() + cols - 1) / cols);
    const float gap = 0.012f;
    for (size_t i = 0; i < cards.size(); ++i) {
        const CardDef& d = cards[i];
        // Cells are counted from the top, but y grows upwards, so the row is subtracted from 1.
        // Card 5 is column 1, row 1: with w = 0.25 and h = 1/6 its box runs from 0.256 to 0.494
        // across and from about 0.679 to 0.821 in height. The gap is halved at the sides and whole
        // above and below.
        int col = int(i) % cols, row = int(i) / cols;
        float w = 1.f / cols, h = 1.f / float(rows);
        Box cell{col * w + gap * 0.5f, 1.f - (row + 1) * h + gap, (col + 1) * w - gap * 0.5f, 1.f - row * h - gap};
        if (!d.name2) {
            // One-sided card: the button fills the cell, so a click anywhere on it says the
            // phrase. Its caption is moved from the middle to the upper part to make room for the
            // help line.
            Button* b = Phrase(grid, d.name, d.phrase, d.say, d.color, cell, 20);
            Text* cap = Caption(b);
            Place(cap, {0.05f, 0.42f, 0.95f, 0.97f});
            cap->alignment = TextAnchor::MiddleLeft;
            Text* help = Label(b->transform(), "Help", d.help, 14, Color(1.f, 1.f, 1.f, 0.86f), TextAnchor::MiddleLeft,
                               {0.05f, 0.04f, 0.95f, 0.46f});
            help->horizontalOverflow = HorizontalWrapMode::Wrap;
            continue;
        }
        // Two-sided card: the plate is no button, and the two halves on it are. It takes the
        // card's colour moved 45% towards black, so the brighter buttons stand out from it.
        Image* card =
            Plate(grid, d.name + std::string("_card"), cell, ui::Toward(d.color, Color(0.f, 0.f, 0.f, 1.f), 0.45f), 16);
        Shadow(card->gameObject());
        Label(card->transform(), "Say", d.say, 20, Ink, TextAnchor::MiddleLeft, {0.05f, 0.52f, 0.95f, 0.97f}, true);
        Phrase(card->transform(), d.name, d.phrase, d.cap1, d.color, {0.04f, 0.08f, 0.49f, 0.5f}, 18);
        Phrase(card->transform(), d.name2, d.phrase2, d.cap2, d.color, {0.51f, 0.08f, 0.96f, 0.5f}, 18);
    }
}

// The on-screen driving buttons along the bottom edge (shown or hidden as a whole).
GameObject* BuildControls(Transform* root) {
    // A bare rectangle the size of the screen, with no Image on it. It exists as a common parent,
    // so hiding this single object hides the whole set, and because it covers its parent exactly,
    // the boxes below are still fractions of the screen.
    GameObject* panel = ui::CreateRect(root, "ControlsPanel", 0.f, 0.f, 1.f, 1.f);
    // Steering on the left, pedals on the right, the talk button between them.
    Phrase(panel->transform(), "ctl_lane_left", "left lane", "LANE L", Sky, {0.010f, 0.105f, 0.128f, 0.182f}, 22);
    // The left group ends at 0.390 and the right group starts at 0.610. The space between belongs
    // to the microphone from BuildMic, whose ring spans 0.445 to 0.555, so widening these buttons
    // eats into that margin.
    Phrase(panel->transform(), "ctl_straight", "straight", "STRAIGHT", Sky, {0.134f, 0.105f, 0.266f, 0.182f}, 22);
    Phrase(panel->transform(), "ctl_lane_right", "right lane", "LANE R", Sky, {0.272f, 0.105f, 0.390f, 0.182f}, 22);
    Phrase(panel->transform(), "ctl_left", "left", "LEFT", Blue, {0.010f, 0.015f, 0.197f, 0.095f}, 30);
    Phrase(panel->transform(), "ctl_right", "right", "RIGHT", Blue, {0.203f, 0.015f, 0.390f, 0.095f}, 30);

    Phrase(panel->transform(), "ctl_slow", "slow", "SLOW", Orange, {0.610f, 0.105f, 0.728f, 0.182f}, 22);
    Phrase(panel->transform(), "ctl_faster", "speed up", "FASTER", Orange, {0.734f, 0.105f, 0.866f, 0.182f}, 22);
    Phrase(panel->transform(), "ctl_back", "back", "BACK", Slate, {0.872f, 0.105f, 0.990f, 0.182f}, 22);
    // GO and STOP sit in the bottom row with the largest type. Both groups mirror each other
    // around 0.5: STOP ends at 0.990 just as LEFT starts at 0.010.
    Phrase(panel->transform(), "ctl_go", "go", "GO", Green, {0.610f, 0.015f, 0.797f, 0.095f}, 32);
    Phrase(panel->transform(), "ctl_stop", "stop", "STOP", Red, {0.803f, 0.015f, 0.990f, 0.095f}, 32);

    // The checklist lessons start with the belt off and the engine off.
    Phrase(panel->transform(), "ctl_belt", "belt on", "BELT", Orange, {0.008f, 0.455f, 0.098f, 0.535f}, 22);
    Phrase(panel->transform(), "ctl_engine", "start", "ENGINE", Orange, {0.008f, 0.365f, 0.098f, 0.445f}, 22);
    return panel;
}

void BuildMic(Transform* root, GameHUD* hud) {
    // The ring is created before the button, so the button's face is drawn over it and only the
    // rim shows. Its alpha starts at 0, which leaves it invisible until something raises it
    // through hud->micRing.
    Image* ring =
        Icon(root, "MicRing", Sprite::Ring(), Color(0.45f, 1.f, 0.55f, 0.f), {0.445f, 0.004f, 0.555f, 0.199f});
    hud->micRing = ring;

    // The box is 0.09 x 1280 = 115.2 by 0.159 x 720 = 114.5 pixels, nearly square, so the circle
    // almost fills it.
    GameObject* mic = ui::CreateRect(root, "micButton", 0.455f, 0.022f, 0.545f, 0.181f);
    auto* face = mic->AddComponent<Image>();
    face->SetSprite(Sprite::Circle(), Image::Type::Simple);
    face->preserveAspect = true;
    face->color = Color(0.97f, 0.36f, 0.42f, 1.f);
    Shadow(mic, 5.f);
    // The press is read by a HoldButton on the same object as the round face, not by a Button,
    // because talking may depend on how long it is held.
    hud->micHold = mic->AddComponent<HoldButton>();
    // A microphone drawn from a capsule and its stand.
    Image* body = Plate(mic->transform(), "MicBody", {0.42f, 0.55f, 0.58f, 0.86f}, Ink, 12);
    // The drawn parts lie over the face. With their raycast targets off, a press on the picture
    // still lands on the microphone button instead of being caught by the plate.
    body->raycastTarget = false;
    Image* stand = Plate(mic->transform(), "MicStand", {0.475f, 0.45f, 0.525f, 0.55f}, Ink, 2);
    stand->raycastTarget = false;
    Image* foot = Plate(mic->transform(), "MicFoot", {0.40f, 0.42f, 0.60f, 0.465f}, Ink, 2);
    foot->raycastTarget = false;
    hud->micLabel = Label(mic->transform(), "MicLabel", "TAP TO TALK", 17, Ink, TextAnchor::MiddleCenter,
                          {0.12f, 0.12f, 0.88f, 0.38f}, true);
    hud->micStatus = Label(root, "MicStatus", "", 15, Muted, TextAnchor::MiddleCenter, {0.40f, 0.184f, 0.60f, 0.212f});
}

// Builds the always-present upper part and stores every element that changes during a lesson in
// hud. strikePips sets how many strike dots the mom meter shows; the captions given here are only
// starting values.
void BuildTopBar(Transform* root, GameHUD* hud, int strikePips) {
    Image* lesson = Plate(root, "LessonPlate", {0.010f, 0.820f, 0.430f, 0.985f}, PlateColor);
    hud->levelLabel = Label(lesson->transform(), "LevelLabel", "Level 1", 28, Gold, TextAnchor::MiddleLeft,
                            {0.04f, 0.56f, 0.96f, 0.96f}, true);
    Text* objective =
        Label(lesson->transform(), "Objective", "", 18, Ink, TextAnchor::UpperLeft, {0.04f, 0.06f, 0.96f, 0.56f});
    objective->resizeTextMinSize = 12;
    hud->objectiveText = objective;

    Image* mom = Plate(root, "MomPlate", {0.440f, 0.905f, 0.690f, 0.985f}, PlateColor);
    hud->momLabel = Label(mom->transform(), "MomLabel", "Mom Meter", 20, Ink, TextAnchor::MiddleLeft,
                          {0.06f, 0.1f, 0.52f, 0.9f}, true);
    // Zero or a negative count still gives one dot.
    int pips = std::max(1, strikePips);
    for (int i = 0; i < pips; ++i) {
        // The dots share the strip from 0.54 to 0.96 of the plate. Treating fewer than three as
        // three keeps them from growing too wide: 1 or 3 dots are 0.42 / 3 = 0.14 wide each, 5
        // dots 0.084. A tenth of that on both sides stays free as spacing.
        float w = 0.42f / float(std::max(pips, 3));
        float x0 = 0.54f + float(i) * w;
        Image* pip = Icon(mom->transform(), "Pip" + std::to_string(i + 1), Sprite::Circle(), Red,
                          {x0 + w * 0.1f, 0.18f, x0 + w * 0.9f, 0.82f});
        // Added from left to right, so index 0 in momPips is the leftmost dot.
        hud->momPips.push_back(pip);
    }

    Image* stats = Plate(root, "StatsPlate", {0.700f, 0.820f, 0.895f, 0.985f}, PlateColor);
    hud->speedText = Label(stats->transform(), "Speed", "0 km/h", 36, Ink, TextAnchor::MiddleCenter,
                           {0.05f, 0.44f, 0.95f, 0.97f}, true);
    hud->statusText =
        Label(stats->transform(), "Status", "", 16, Muted, TextAnchor::MiddleCenter, {0.04f, 0.06f, 0.96f, 0.44f});

    // The caption is empty because the pause sign is drawn from two plates instead. Their raycast
    // targets are off, so a click on a bar still reaches the button.
    Button* pause = Btn(root, "pauseButton", "", Slate, {0.905f, 0.872f, 0.990f, 0.985f});
    Plate(pause->transform(), "Bar1", {0.36f, 0.27f, 0.45f, 0.73f}, Ink, 3)->raycastTarget = false;
    Plate(pause->transform(), "Bar2", {0.55f, 0.27f, 0.64f, 0.73f}, Ink, 3)->raycastTarget = false;
    hud->pauseButton = pause;

    Button* camera = Btn(root, "cameraButton", "CAMERA: INSIDE", Purple, {0.700f, 0.752f, 0.895f, 0.810f}, 20);
    hud->cameraButton = camera;
    // The button's own caption doubles as the state display, so GameHUD gets the Text as well as
    // the Button.
    hud->cameraLabel = Caption(camera);

    Text* toast = Label(root, "Toast", "", 26, Gold, TextAnchor::MiddleCenter, {0.22f, 0.70f, 0.78f, 0.78f}, true);
    TextOutline(toast->gameObject(), 2.f, 0.9f);
    hud->toastText = toast;

    // The lesson banner: kept faded out, its texts only get the Chinese font.
    GameObject* banner = ui::CreateRect(root, "Banner", 0.30f, 0.56f, 0.70f, 0.68f);
    auto* group = banner->AddComponent<CanvasGroup>();
    // The banner lies across the middle of the view, and without this it could swallow clicks even
    // while faded out.
    group->blocksRaycasts = false;
    hud->banner = group;
    hud->bannerTop = Label(banner->transform(), "BannerTop", "LEVEL 1", 22, Ink, TextAnchor::MiddleCenter,
                           {0.f, 0.6f, 1.f, 1.f}, true);
    hud->bannerTitle = Label(banner->transform(), "BannerTitle", "FIRST DRIVE", 40, Gold, TextAnchor::MiddleCenter,
                             {0.f, 0.f, 1.f, 0.6f}, true);
}

void BuildSubtitle(Transform* root, GameHUD* hud) {
    Image* back = Plate(root, "SubtitlePlate", {0.20f, 0.215f, 0.80f, 0.300f}, Color(0.03f, 0.05f, 0.10f, 0.74f), 20);
    back->raycastTarget = false;
    Text* line =
        Label(back->transform(), "Subtitle", "", 24, Ink, TextAnchor::MiddleCenter, {0.03f, 0.06f, 0.97f, 0.94f});
    line->resizeTextMinSize = 14;
    // The plate and its line go into two separate lists at the same position. Add to both
    // together, so that one index refers to a matching pair.
    hud->subtitleBacks.push_back(back);
    hud->subtitleTexts.push_back(line);
}

void BuildSideButtons(Transform* root, GameHUD* hud) {
    hud->commandsButton = Btn(root, "commandsButton", "Commands", Purple, {0.895f, 0.455f, 0.992f, 0.535f}, 24);
    hud->prankButton = Btn(root, "prankButton", "Pranks", Pink, {0.895f, 0.365f, 0.992f, 0.445f}, 24);

    Image* bar = Plate(root, "PrankBar", {0.770f, 0.300f, 0.885f, 0.600f}, PlateColor);
    // GameHUD gets the bar's object as a whole, with the three prank buttons as its children, so
    // it can be switched separately from prankButton, which is a sibling.
    hud->prankBar = bar->gameObject();
    const char* names[3] = {"prank_shake", "prank_hair", "prank_slap"};
    const char* caps[3] = {"SHAKE", "HAIR MESS", "SLAP"};
    // y1 is the top edge of a button and steps down by 0.31: 0.95, 0.64, 0.33. At a height of 0.27
    // this leaves 0.04 between them, and the last one ends at 0.06. Names and captions share the
    // index, and so does prankButtons: 0 is shake, 1 hair, 2 slap.
    for (int i = 0; i < 3; ++i) {
        float y1 = 0.95f - float(i) * 0.31f;
        hud->prankButtons.push_back(Btn(bar->transform(), names[i], caps[i], Pink, {0.07f, y1 - 0.27f, 0.93f, y1}, 20));
    }
}

void BuildCommandsPanel(Transform* root, GameHUD* hud) {
    Image* panel = nullptr;
    hud->commandsPanel = Modal(root, "CommandsPanel", {0.04f, 0.05f, 0.96f, 0.95f}, panel);
    // Modal's default colours are replaced here: the card gets darker and the dimmer drops from
    // 0.55 to 0.3 alpha, so more of the lesson stays visible around this panel than around the
    // other modals.
    panel->color = Color(0.05f, 0.08f, 0.15f, 1.f);
    hud->commandsPanel->GetComponent<Image>()->color = Color(0.f, 0.f, 0.f, 0.3f);
    Transform* p = panel->transform();
    Title(p, "Commands", {0.02f, 0.905f, 0.40f, 0.985f}, Gold, 34)->alignment = TextAnchor::MiddleLeft;
    Label(p, "Hint", "FIX HER MISTAKES", 18, Muted, TextAnchor::MiddleLeft, {0.30f, 0.905f, 0.80f, 0.985f});
    hud->closeCommandsButton = CloseButton(p, "closeCommandsButton", {0.94f, 0.905f, 0.985f, 0.985f});

    // The cards take the height from 0.15 to 0.90 of the panel, between the title row starting at
    // 0.905 and the input row ending at 0.125. Their cells are fractions of this rectangle, so
    // resizing it scales the whole grid.
    GameObject* grid = ui::CreateRect(p, "Cards", 0.015f, 0.15f, 0.985f, 0.90f);
    BuildCards(grid->transform());

    InputField* field = ui::CreateInputField(p, "commandInput", "type here", Font::Chinese(), 24);
    Place(field, {0.02f, 0.025f, 0.80f, 0.125f});
    hud->commandInput = field;
    hud->sendButton = Btn(p, "sendButton", "Say", Green, {0.815f, 0.025f, 0.98f, 0.125f}, 28);
}

// One settings button in the right-hand column of the pause card. y is its top edge and the height
// is fixed at 0.095. The caption is returned through label, so that GameHUD can rewrite it when
// the setting changes.
Button* ToggleRow(Transform* parent, const std::string& name, const std::string& caption, float y,
                  eng::Ref<Text>& label) {
    Button* b = Btn(parent, name, caption, Color(0.16f, 0.22f, 0.34f, 1.f), {0.53f, y - 0.095f, 0.95f, y}, 22);
    label = Caption(b);
    return b;
}

void BuildPausePanel(Transform* root, GameHUD* hud) {
    Image* card = nullptr;
    GameObject* panel = Modal(root, "PausePanel", {0.20f, 0.13f, 0.80f, 0.87f}, card);
    hud->pausePanel = panel;
    Transform* c = card->transform();
    Title(c, "PAUSED", {0.05f, 0.85f, 0.95f, 0.97f});
    Label(c, "Message", "GAME IS PAUSED\nLET'S <color=#FFE14A>RESUME</color> THE GAME!", 20, Muted,
          TextAnchor::MiddleCenter, {0.05f, 0.69f, 0.47f, 0.83f});
    hud->pauseClose = CloseButton(c, "pauseClose", {0.92f, 0.89f, 0.985f, 0.985f});

    hud->resumeButton = Btn(c, "resumeButton", "RESUME", Green, {0.06f, 0.48f, 0.47f, 0.64f}, 30);
    hud->restartButton = Btn(c, "restartButton", "RESTART", Orange, {0.06f, 0.29f, 0.47f, 0.45f}, 30);
    hud->menuButton = Btn(c, "menuButton", "QUIT TO GARAGE", Red, {0.06f, 0.10f, 0.47f, 0.26f}, 28);

    Label(c, "SettingsTitle", "SETTING!", 22, Gold, TextAnchor::MiddleCenter, {0.53f, 0.71f, 0.95f, 0.81f}, true);
    // The rows go down in steps of 0.115 from 0.69, which leaves 0.02 between buttons of 0.095.
    // The sixth one starts at 0.115 and ends at 0.02, so another row would not fit on the card
    // without moving the others.
    hud->controlsButton = ToggleRow(c, "controlsButton", "Control buttons", 0.69f, hud->controlsLabel);
    hud->musicButton = ToggleRow(c, "musicButton", "MUSIC: ON", 0.575f, hud->musicLabel);
    hud->voiceButton = ToggleRow(c, "voiceButton", "SISTER VOICE: ON", 0.46f, hud->voiceLabel);
    hud->micModeButton = ToggleRow(c, "micModeButton", "MIC: AUTO", 0.345f, hud->micModeLabel);
    hud->handsFreeButton = ToggleRow(c, "handsFreeButton", "HANDS-FREE MIC: OFF", 0.23f, hud->handsFreeLabel);
    hud->voiceShopButton = ToggleRow(c, "voiceShopButton", "妹妹的声音 ›", 0.115f, hud->voiceShopLabel);
    // Her voice and her clothes share the last row.
    Place(hud->voiceShopButton.Get(), {0.53f, 0.02f, 0.735f, 0.115f});
    // Built with Btn rather than ToggleRow because it takes just the right half of a row and its
    // caption is not stored in hud. It starts at 0.745, 0.01 after the voice button beside it
    // ends.
    hud->wardrobeButton = Btn(c, "wardrobeButton", "SISTER'S WARDROBE", Color(0.16f, 0.22f, 0.34f, 1.f),
                              {0.745f, 0.02f, 0.95f, 0.115f}, 22);
}

void BuildCompletePanel(Transform* root, GameHUD* hud) {
    Image* card = nullptr;
    GameObject* panel = Modal(root, "CompletePanel", {0.26f, 0.07f, 0.74f, 0.93f}, card);
    hud->completePanel = panel;
    Transform* c = card->transform();
    Title(c, "DRIVE COMPLETE", {0.05f, 0.87f, 0.95f, 0.97f}, Gold, 44);
    hud->completeClose = CloseButton(c, "completeClose", {0.905f, 0.905f, 0.98f, 0.985f});

    for (int i = 0; i < 3; ++i) {
        // The stars start at 0.17, 0.40 and 0.63 and are 0.20 wide, so the row runs from 0.17 to
        // 0.83 and is centred on the card.
        float x0 = 0.17f + float(i) * 0.23f;
        float lift = i == 1 ? 0.03f : 0.f; // the middle star sits higher
        Box b{x0, 0.64f + lift, x0 + 0.2f, 0.84f + lift};
        Icon(c, "StarSlot" + std::to_string(i + 1), StarSprite(), Color(0.f, 0.f, 0.f, 0.35f), b);
        // The gold star uses the same box as the dark slot made just before it and covers it. Only
        // the gold ones go into completeStars, left to right, so hiding one leaves its empty slot
        // showing.
        hud->completeStars.push_back(Icon(c, "Star" + std::to_string(i + 1), StarSprite(), Gold, b));
    }
    hud->completeStats = Label(c, "Stats", "", 24, Ink, TextAnchor::MiddleCenter, {0.05f, 0.54f, 0.95f, 0.63f});

    Image* reward = Plate(c, "RewardRow", {0.20f, 0.41f, 0.80f, 0.52f}, Color(0.f, 0.f, 0.f, 0.3f), 16);
    Label(reward->transform(), "RewardCaption", "REWARD:", 24, Muted, TextAnchor::MiddleRight,
          {0.02f, 0.1f, 0.46f, 0.9f}, true);
    Icon(reward->transform(), "Coin", Sprite::Circle(), Gold, {0.50f, 0.16f, 0.62f, 0.84f});
    // The coin is two circles, and this smaller, darker one must come second or the larger one
    // would cover it.
    Icon(reward->transform(), "CoinInner", Sprite::Circle(), Color(0.95f, 0.62f, 0.08f, 1.f),
         {0.525f, 0.3f, 0.595f, 0.7f});
    hud->rewardLabel = Label(reward->transform(), "Reward", "+0", 32, Gold, TextAnchor::MiddleLeft,
                             {0.64f, 0.05f, 0.98f, 0.95f}, true);

    hud->doubleButton = Btn(c, "doubleButton", "看广告 奖励翻倍", Purple, {0.20f, 0.285f, 0.80f, 0.385f}, 24);
    Button* next = Btn(c, "nextButton", "NEXT LESSON", Green, {0.08f, 0.06f, 0.50f, 0.22f}, 32);
    hud->nextButton = next;
    // The caption is kept besides the button, so its wording can change with what follows the
    // lesson.
    hud->nextLabel = Caption(next);
    hud->replayButton = Btn(c, "replayButton", "RESTART", Orange, {0.53f, 0.06f, 0.73f, 0.22f}, 24);
    hud->completeMenuButton = Btn(c, "completeMenuButton", "HOME", Slate, {0.75f, 0.06f, 0.93f, 0.22f}, 24);
}

void BuildFailedPanel(Transform* root, GameHUD* hud) {
    Image* card = nullptr;
    GameObject* panel = Modal(root, "FailedPanel", {0.28f, 0.16f, 0.72f, 0.84f}, card);
    hud->failedPanel = panel;
    Transform* c = card->transform();
    Title(c, "TRY AGAIN", {0.05f, 0.82f, 0.95f, 0.96f}, Color(1.f, 0.45f, 0.42f, 1.f), 44);
    hud->failedClose = CloseButton(c, "failedClose", {0.89f, 0.88f, 0.975f, 0.98f});
    // The reason is left empty for GameHUD to fill. Its box stops at 0.40, exactly where the
    // revive button's top edge lies, so a long reason shrinks instead of running into the button.
    hud->failedReason = Label(c, "Reason", "", 26, Ink, TextAnchor::MiddleCenter, {0.06f, 0.40f, 0.94f, 0.78f});
    hud->retryButton = Btn(c, "retryButton", "RETRY", Green, {0.08f, 0.08f, 0.60f, 0.30f}, 34);
    hud->failedMenuButton = Btn(c, "failedMenuButton", "HOME", Slate, {0.63f, 0.08f, 0.92f, 0.30f}, 26);
    hud->reviveButton = Btn(c, "reviveButton", "复活", Purple, {0.20f, 0.32f, 0.80f, 0.40f}, 22);
}

void BuildAdvertPanels(Transform* root, GameHUD* hud) {
    Image* card = nullptr;
    // card is used for both panels, and the second Modal call overwrites it. The countdown label
    // therefore has to be added before the next panel is created, or it would land on the wrong
    // card.
    hud->adCountdownPanel = Modal(root, "AdCountdownPanel", {0.35f, 0.4f, 0.65f, 0.6f}, card);
    Label(card->transform(), "Countdown", "AD IN 3", 32, Ink, TextAnchor::MiddleCenter, {0.05f, 0.05f, 0.95f, 0.95f},
          true);
    hud->adContinuePanel = Modal(root, "AdContinuePanel", {0.3f, 0.38f, 0.7f, 0.62f}, card);
    Label(card->transform(), "Continue", "PRESS 'OK' TO CONTINUE\nTHIS GAME!", 28, Ink, TextAnchor::MiddleCenter,
          {0.05f, 0.05f, 0.95f, 0.95f}, true);
}

} // namespace

// Creates the canvas, fills it through the Build functions and returns the GameHUD component that
// lives on it. The camera is arranged first. strikePips is passed on to the mom meter.
GameHUD* BuildLessonHud(int strikePips) {
    ui::CreateEventSystem();
    EnsureLessonCamera();

    GameObject* canvas = ui::CreateCanvas("LessonHUD", {1280.f, 720.f}, 10);
    Transform* root = canvas->transform();
    // Added after the layout so that Awake sees every element in place.
    canvas->SetActive(false);
    // The component is added while the canvas is inactive, so its Awake waits. Meanwhile the Build
    // functions use the pointer to fill in its fields; on an active canvas Awake would run at this
    // line and find them all empty.
    auto* hud = canvas->AddComponent<GameHUD>();

    // The order is also the drawing order, since later children cover earlier ones. The modal
    // panels come after the bars and buttons so that their dimmers lie over them; an element built
    // after the panels would show through on top.
    BuildTopBar(root, hud, strikePips);
    BuildSubtitle(root, hud);
    hud->controlsPanel = BuildControls(root);
    BuildMic(root, hud);
    BuildSideButtons(root, hud);
    BuildCommandsPanel(root, hud);
    BuildPausePanel(root, hud);
    BuildCompletePanel(root, hud);
    BuildFailedPanel(root, hud);
    BuildAdvertPanels(root, hud);

    // Awake runs from here on, with every field set, so new elements have to be built above this
    // line.
    canvas->SetActive(true);
    return hud;
}

// Makes sure the scene has a cockpit camera and returns it. Calling it again is harmless: a
// CockpitCamera that is already there, even an inactive one, is returned at once and nothing else
// is touched.
CockpitCamera* EnsureLessonCamera() {
    if (auto* existing = FindObjectOfType<CockpitCamera>(true)) return existing;
    // Cameras register only once awake, so look through the scene's objects
    // (this runs while the scene is being built).
    Camera* camera = nullptr;
    // An object tagged MainCamera wins and ends the search. Without one, the first camera found is
    // used, because later untagged ones no longer replace it.
    for (Camera* c : FindObjectsOfType<Camera>(true)) {
        if (c->gameObject()->tag == "MainCamera") {
            camera = c;
            break;
        }
        if (!camera) camera = c;
    }
    GameObject* go = camera ? camera->gameObject() : GameObject::Create("Main Camera");
    // Tag, field of view and far plane are set on a newly made camera only; one that the scene
    // brought along keeps its own values.
    if (!camera) {
        go->tag = "MainCamera";
        camera = go->AddComponent<Camera>();
        camera->fieldOfView = 62.f;
        camera->farClipPlane = 600.f;
    }
    // The cockpit's inside is very close to the eye and would be cut away by a distant near plane.
    // The minimum only ever lowers the value: 0.3 becomes 0.05, while 0.02 stays.
    camera->nearClipPlane = std::min(camera->nearClipPlane, 0.05f);
    // A stand-in lesson camera would fight the cockpit camera over the pose.
    for (ILessonCamera* other : FindObjectsOfType<ILessonCamera>(true))
        if (auto* c = dynamic_cast<Component*>(other)) Destroy(c);
    // Added after the loop above, so the new component cannot be among those the loop destroys.
    return go->AddComponent<CockpitCamera>();
}

} // namespace Tovrin
