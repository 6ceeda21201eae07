/*
 * Builds complete controls as small trees of game objects. CreateRect makes each node below a
 * canvas, the panel and text helpers add a graphic to it, and the larger builders then connect the
 * child parts to the controlling component. The builders return that component, or the game object
 * where no single component stands for the whole. Controls start at a default anchor rectangle,
 * which callers can replace with SetRect on the returned component's object.
 */
#include "engine/ui/UiFactory.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/scene/Scene.h"

namespace eng::ui {

Color Toward(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, t); }

GameObject* CreateCanvas(const std::string& name, Vec2 reference, int sortingOrder) {
    GameObject* go = GameObject::Create(name);
    auto* c = go->AddComponent<Canvas>();
    c->renderMode = RenderMode::ScreenSpaceOverlay;
    c->sortingOrder = sortingOrder;
    auto* s = go->AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = reference;
    s->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    go->AddComponent<GraphicRaycaster>();
    return go;
}

// When an event system is found, name goes unused and no input module is added to it.
GameObject* CreateEventSystem(const std::string& name) {
    if (auto* es = FindObjectOfType<EventSystem>(true)) return es->gameObject();
    GameObject* go = GameObject::Create(name);
    go->AddComponent<EventSystem>();
    go->AddComponent<StandaloneInputModule>();
    return go;
}

GameObject* CreateRect(Transform* parent, const std::string& name, float minX, float minY, float maxX, float maxY) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<RectTransform>()->SetAnchorRect(minX, minY, maxX, maxY);
    return go;
}

// A null object is ignored, and an object without a RectTransform gets one.
void SetRect(GameObject* go, float minX, float minY, float maxX, float maxY) {
    if (!go) return;
    go->GetOrAddComponent<RectTransform>()->SetAnchorRect(minX, minY, maxX, maxY);
}

Image* CreatePanel(Transform* parent, const Color& color, const std::string& name, int radius) {
    GameObject* go = CreateRect(parent, name);
    auto* img = go->AddComponent<Image>();
    img->color = color;
    // Sliced drawing keeps the corners at their own size while the plate stretches; a radius of
    // zero or less leaves the image without a sprite.
    if (radius > 0) img->SetSprite(Sprite::RoundedRect(radius), Image::Type::Sliced);
    return img;
}

Text* CreateText(Transform* parent, const std::string& text, int size, const Color& color, TextAnchor anchor,
                 std::shared_ptr<Font> font, const std::string& name) {
    GameObject* go = CreateRect(parent, name);
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = anchor;
    t->font = font ? font : Font::Builtin();
    t->horizontalOverflow = HorizontalWrapMode::Wrap;
    // Text taller than its rectangle runs past it instead of losing lines; CreateButton sets this
    // back to Truncate for its caption.
    t->verticalOverflow = VerticalWrapMode::Overflow;
    // Labels do not take pointer hits, so a press on a caption reaches the control behind it.
    t->raycastTarget = false;
    return t;
}

// The default rectangle spans a fifth of the parent's width and a tenth of its height, centred.
Button* CreateButton(Transform* parent, const std::string& name, const std::string& caption, const Color& color,
                     int fontSize, std::shared_ptr<Font> font) {
    GameObject* go = CreateRect(parent, name, 0.4f, 0.45f, 0.6f, 0.55f);
    auto* img = go->AddComponent<Image>();
    img->color = color;
    img->SetSprite(Sprite::RoundedRect(12), Image::Type::Sliced);
    auto* b = go->AddComponent<Button>();
    // The state colours below are applied to this plate, not to the caption, which stays white.
    b->targetGraphic = img;
    b->colors.highlightedColor = Color(1.08f, 1.08f, 1.08f, 1.f);
    b->colors.pressedColor = Color(0.8f, 0.8f, 0.8f, 1.f);
    b->colors.selectedColor = Color(1.f, 1.f, 1.f, 1.f);
    Text* t = CreateText(go->transform(), caption, fontSize, Color::White(), TextAnchor::MiddleCenter, font);
    // Replaces the full stretch given by CreateText with a 2% margin on each side.
    t->rectTransform()->SetAnchorRect(0.02f, 0.02f, 0.98f, 0.98f);
    t->resizeTextForBestFit = true;
    // Keeps the range valid for small captions: a fontSize of 8 gives 8 to 8, while 24 gives 10 to
    // 24.
    t->resizeTextMinSize = std::min(10, fontSize);
    t->resizeTextMaxSize = fontSize;
    t->verticalOverflow = VerticalWrapMode::Truncate;
    return b;
}

// The root holds the hit area and the Slider; track, fill and handle are children that ignore
// pointer hits, so presses land on the root.
Slider* CreateSlider(Transform* parent, const std::string& name, float minValue, float maxValue, float value) {
    GameObject* go = CreateRect(parent, name, 0.3f, 0.45f, 0.7f, 0.55f);
    // Invisible hit area over the whole control, so presses beside the thin track count.
    auto* hit = go->AddComponent<Image>();
    hit->color = Color(1, 1, 1, 0);
    auto* s = go->AddComponent<Slider>();

    Image* track = CreatePanel(go->transform(), Color(0.16f, 0.2f, 0.27f, 1.f), "Background", 8);
    track->rectTransform()->SetAnchorRect(0, 0.35f, 1, 0.65f);
    track->raycastTarget = false;
    // Uses the same vertical band as the track, so the fill lies exactly over it.
    GameObject* fillArea = CreateRect(go->transform(), "Fill Area", 0, 0.35f, 1, 0.65f);
    Image* fill = CreatePanel(fillArea->transform(), Color(0.26f, 0.68f, 0.98f, 1.f), "Fill", 8);
    fill->raycastTarget = false;
    GameObject* handleArea = CreateRect(go->transform(), "Handle Slide Area", 0, 0, 1, 1);
    GameObject* handle = CreateRect(handleArea->transform(), "Handle", 0, 0, 0, 1);
    auto* hrt = handle->GetComponent<RectTransform>();
    hrt->sizeDelta = Vec2(0, 0);
    auto* himg = handle->AddComponent<Image>();
    himg->SetSprite(Sprite::Circle(), Image::Type::Simple);
    // The handle's rectangle is 36 wide but as tall as the control, so the circle needs this to
    // stay round.
    himg->preserveAspect = true;
    himg->color = Color::White();
    himg->raycastTarget = false;
    hrt->SetAnchorRect(0, 0, 0, 1);
    // Must come after SetAnchorRect, which sets zero offsets. The anchors have no width of their
    // own, so this supplies all 36 units.
    hrt->sizeDelta = Vec2(36, 0);

    s->fillRect = fill->rectTransform();
    s->handleRect = hrt;
    s->targetGraphic = himg;
    // The limits are set before the value, so that the value is taken against the new range;
    // setting it without notice keeps construction from firing change callbacks.
    s->minValue = minValue;
    s->maxValue = maxValue;
    s->SetValueWithoutNotify(value);
    return s;
}

// The root carries the background and ScrollRect, the viewport clips, and the content is the part
// that moves. Items belong under Content.
ScrollRect* CreateScrollView(Transform* parent, const std::string& name) {
    GameObject* go = CreateRect(parent, name, 0.3f, 0.2f, 0.7f, 0.8f);
    auto* bg = go->AddComponent<Image>();
    bg->color = Color(0.07f, 0.1f, 0.15f, 0.92f);
    bg->SetSprite(Sprite::RoundedRect(12), Image::Type::Sliced);
    auto* sr = go->AddComponent<ScrollRect>();

    GameObject* viewport = CreateRect(go->transform(), "Viewport");
    auto* vrt = viewport->GetComponent<RectTransform>();
    vrt->SetOffsetMin(Vec2(8, 8));
    // The 28 on the right makes room for the bar: 6 from the edge, 14 of width and a gap of 8.
    vrt->SetOffsetMax(Vec2(-28, -8));
    viewport->AddComponent<RectMask2D>();
    // The viewport catches drags between the items.
    auto* vimg = viewport->AddComponent<Image>();
    // Fully transparent, but left as a pointer target.
    vimg->color = Color(1, 1, 1, 0);

    GameObject* content = CreateRect(viewport->transform(), "Content", 0, 1, 1, 1);
    auto* crt = content->GetComponent<RectTransform>();
    // With anchors and pivot at the top edge, a change of height extends the content downward and
    // leaves its top in place. The 300 below is a starting height, to be replaced when items are
    // added.
    crt->pivot = Vec2(0.5f, 1.f);
    crt->sizeDelta = Vec2(0, 300);

    GameObject* barGo = CreateRect(go->transform(), "Scrollbar Vertical", 1, 0, 1, 1);
    auto* brt = barGo->GetComponent<RectTransform>();
    brt->pivot = Vec2(1, 0.5f);
    // The anchors span the full height, so -16 shortens the bar by 8 at each end.
    brt->sizeDelta = Vec2(14, -16);
    brt->anchoredPosition = Vec2(-6, 0);
    auto* barImg = barGo->AddComponent<Image>();
    barImg->color = Color(1, 1, 1, 0.08f);
    barImg->SetSprite(Sprite::RoundedRect(6), Image::Type::Sliced);
    auto* bar = barGo->AddComponent<Scrollbar>();
    bar->direction = Scrollbar::Direction::BottomToTop;
    GameObject* slide = CreateRect(barGo->transform(), "Sliding Area");
    GameObject* handle = CreateRect(slide->transform(), "Handle");
    auto* himg = handle->AddComponent<Image>();
    himg->color = Color(0.62f, 0.72f, 0.86f, 0.85f);
    himg->SetSprite(Sprite::RoundedRect(6), Image::Type::Sliced);
    bar->handleRect = handle->GetComponent<RectTransform>();
    bar->targetGraphic = himg;

    // ScrollRect is connected last, once the viewport, content and bar exist.
    sr->content = crt;
    sr->viewport = vrt;
    sr->vertical = true;
    sr->horizontal = false;
    sr->verticalScrollbar = bar;
    return sr;
}

// The text and its placeholder share one masked area and the same font, size and alignment, so
// typed text appears where the hint stood.
InputField* CreateInputField(Transform* parent, const std::string& name, const std::string& placeholder,
                             std::shared_ptr<Font> font, int fontSize) {
    GameObject* go = CreateRect(parent, name, 0.3f, 0.45f, 0.7f, 0.55f);
    auto* bg = go->AddComponent<Image>();
    bg->color = Color(0.97f, 0.98f, 1.f, 1.f);
    bg->SetSprite(Sprite::RoundedRect(10), Image::Type::Sliced);
    auto* field = go->AddComponent<InputField>();
    field->targetGraphic = bg;
    field->colors.highlightedColor = Color(0.95f, 0.97f, 1.f, 1.f);
    field->colors.selectedColor = Color(1.f, 1.f, 1.f, 1.f);

    GameObject* area = CreateRect(go->transform(), "Text Area");
    auto* art = area->GetComponent<RectTransform>();
    art->SetOffsetMin(Vec2(14, 6));
    art->SetOffsetMax(Vec2(-14, -6));
    area->AddComponent<RectMask2D>();

    // The fallback is chosen once here, so both labels hold the same font.
    std::shared_ptr<Font> f = font ? font : Font::Builtin();
    Text* ph = CreateText(area->transform(), placeholder, fontSize, Color(0.55f, 0.58f, 0.64f, 1.f),
                          TextAnchor::MiddleLeft, f, "Placeholder");
    ph->horizontalOverflow = HorizontalWrapMode::Overflow;
    Text* t =
        CreateText(area->transform(), "", fontSize, Color(0.12f, 0.14f, 0.18f, 1.f), TextAnchor::MiddleLeft, f, "Text");
    // Long input stays on one line and runs on past the area, where the mask clips it.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    // Typed tags must appear as typed. Parsed as markup, their characters would vanish and have no
    // caret stops in the layout.
    t->supportRichText = false;
    field->textComponent = t;
    field->placeholder = ph;
    field->caretColor = Color(0.15f, 0.45f, 0.95f, 1.f);
    return field;
}

} // namespace eng::ui
