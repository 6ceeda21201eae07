// The garage page of the menu canvas: the car / sister tabs at the top, the
// info card on the right (title, name, rating bars or tagline, price and the
// not-enough-coins line), the choose, buy and advert buttons under it, the
// browse arrows with the name at the bottom and the back button. The preview
// rig and the showroom turntable come from the backdrop.
#include "content/MenuArt.h"
#include "content/MenuScene.h"
#include "content/cars/Cars.h"
#include "content/sister/Sisters.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiResources.h"
#include "game/car/CarRig.h"
#include "game/menu/MainMenuUI.h"
#include "game/menu/Turntable.h"

namespace Tovrin {

using namespace eng;

namespace {

// Builds the garage page under the menu canvas and hands its widgets to MainMenuUI as references;
// showing, filling and reacting to them is left to that controller. The small helpers wrap the UI
// factory, and each takes its place as a Vec4 of left, bottom, right and top fractions of the
// parent, so the layout follows the canvas size. BuildGaragePage also collects what already
// exists: the preview rig, the turntable and the menu widgets listed in garageHides. The menu's
// own buttons and plates must therefore be on the canvas before it runs.
const Color Plate(0.06f, 0.09f, 0.17f, 0.86f);
const Color Ink(1.f, 1.f, 1.f, 1.f);
const Color Muted(0.74f, 0.82f, 0.94f, 1.f);
const Color Gold(1.f, 0.82f, 0.18f, 1.f);
const Color Green(0.16f, 0.74f, 0.36f, 1.f);
const Color Blue(0.20f, 0.52f, 0.94f, 1.f);
const Color Slate(0.30f, 0.36f, 0.48f, 1.f);
const Color Track(0.f, 0.f, 0.f, 0.45f);

// Callers use the result without a null test, so pass only components that sit on a UI object.
RectTransform* Rt(Component* c) { return c->GetComponent<RectTransform>(); }

// A positive drop moves the dark copy down, because the distance is stored as -drop: buttons use
// 4, the card 6.
void Shade(GameObject* go, float drop) {
    auto* o = go->AddComponent<Outline>();
    o->effectColor = Color(0.f, 0.f, 0.f, 0.35f);
    o->effectDistance = Vec2(0.f, -drop);
    o->shadowOnly = true;
}

Text* Label(Transform* parent, const std::string& name, const std::string& text, int size, const Color& color,
            TextAnchor anchor, Vec4 b, bool bold = false) {
    Text* t = ui::CreateText(parent, text, size, color, anchor, Font::Chinese(), name);
    Rt(t)->SetAnchorRect(b.x, b.y, b.z, b.w);
    if (bold) t->fontStyle = FontStyle::Bold;
    t->resizeTextForBestFit = true;
    // Keeps the lower bound from passing the upper one: size 26 may shrink to 12, while size 8
    // stays at 8.
    t->resizeTextMinSize = std::min(12, size);
    t->resizeTextMaxSize = size;
    // Labels lie over buttons and cards, so they must not catch the pointer in their place.
    t->raycastTarget = false;
    auto* o = t->gameObject()->AddComponent<Outline>();
    o->effectColor = Color(0.02f, 0.03f, 0.08f, 0.8f);
    o->effectDistance = Vec2(1.5f, -1.5f);
    return t;
}

Button* Btn(Transform* parent, const std::string& name, const std::string& caption, const Color& color, Vec4 b,
            int size = 26) {
    Button* btn = ui::CreateButton(parent, name, caption, color, size, Font::Chinese());
    Rt(btn)->SetAnchorRect(b.x, b.y, b.z, b.w);
    // Slicing keeps the 18-unit corners round however far the anchors stretch the button.
    if (auto* img = btn->GetComponent<Image>()) img->SetSprite(Sprite::RoundedRect(18), Image::Type::Sliced);
    Shade(btn->gameObject(), 4.f);
    if (Text* t = btn->GetComponentInChildren<Text>(true)) t->fontStyle = FontStyle::Bold;
    return btn;
}

// Gives null for a null button and for one without a text child, so test the result before using
// it.
Text* Caption(Button* b) { return b ? b->GetComponentInChildren<Text>(true) : nullptr; }

// The picture is looked up by its resource name and fitted inside the rectangle without
// distortion. It ignores the pointer, so a tap on an icon reaches the button under it.
Image* Icon(Transform* parent, const std::string& name, const std::string& art, Vec4 b) {
    GameObject* go = ui::CreateRect(parent, name, b.x, b.y, b.z, b.w);
    auto* img = go->AddComponent<Image>();
    img->SetSprite(UiResources::LoadSprite(art), Image::Type::Simple);
    img->preserveAspect = true;
    img->raycastTarget = false;
    return img;
}

Image* PlateAt(Transform* parent, const std::string& name, Vec4 b, const Color& color, int radius) {
    Image* img = ui::CreatePanel(parent, color, name, radius);
    Rt(img)->SetAnchorRect(b.x, b.y, b.z, b.w);
    return img;
}

// A rating row: caption, a dark track and the gold fill the garage scales.
Ref<RectTransform> Rating(Transform* box, const std::string& caption, float y0, float y1) {
    // The caption ends at 0.36 and the track starts at 0.38. The track is also inset by 0.08 above
    // and below, so a row from 0.52 to 1 gets a track from 0.60 to 0.92.
    Label(box, caption + "Caption", caption, 22, Muted, TextAnchor::MiddleLeft, {0.f, y0, 0.36f, y1});
    Image* track = PlateAt(box, caption + "Track", {0.38f, y0 + 0.08f, 1.f, y1 - 0.08f}, Track, 8);
    GameObject* fill = ui::CreateRect(track->transform(), caption + "Fill", 0.f, 0.f, 1.f, 1.f);
    auto* img = fill->AddComponent<Image>();
    img->SetSprite(Sprite::RoundedRect(8), Image::Type::Sliced);
    img->color = Gold;
    img->raycastTarget = false;
    auto* rt = fill->GetComponent<RectTransform>();
    // With a centred pivot, a half-scaled bar would cover the middle from 25% to 75% instead of
    // the left half.
    rt->pivot = Vec2(0.f, 0.5f); // the bar grows from its left end
    return rt;
}

} // namespace

// Needs a valid root and ui. Run it before RevealMenuBackdropAfterFirstFrame, which takes
// ui->preview away until the car is dressed; setting the preview again after that would make its
// Prepare skip UpdatePreview.
void BuildGaragePage(Transform* root, MainMenuUI* ui) {
    ui->cars = &CarsCatalog();
    ui->girls = &SisterCatalog();
    // Either lookup may find nothing, and then the reference keeps its value. A showroom built
    // later has its turntable filled in by the backdrop's reveal.
    if (auto* rig = FindObjectOfType<CarRig>(true)) ui->preview = rig;
    if (auto* table = FindObjectOfType<Turntable>(true)) ui->turntable = table;
    if (Transform* title = root->Find("GameTitle")) ui->menuBackground = title->gameObject();
    // Names that are not on the canvas are skipped, so no null enters garageHides. The list is
    // only appended to here, so a second call would add duplicates.
    for (const char* name : {"ChoicePlate", "hostPrivacy", "hostService"})
        if (Transform* t = root->Find(name)) ui->garageHides.push_back(t->gameObject());
    for (Button* b : {ui->spinButton.Get(), ui->dailyButton.Get(), ui->rateButton.Get(), ui->privacyButton.Get()})
        if (b) ui->garageHides.push_back(b->gameObject());

    GameObject* page = ui::CreateRect(root, "garagePanel");
    ui->garagePanel = page;
    Transform* p = page->transform();

    // Tabs.
    ui->carTab = Btn(p, "carTab", "车辆", Blue, {0.355f, 0.885f, 0.495f, 0.965f}, 26);
    ui->girlTab = Btn(p, "girlTab", "姐妹", Color(0.94f, 0.34f, 0.62f, 1.f), {0.505f, 0.885f, 0.645f, 0.965f}, 26);
    ui->carTabLabel = Caption(ui->carTab);
    ui->girlTabLabel = Caption(ui->girlTab);
    Icon(ui->carTab->transform(), "Icon", "uiart/car", {0.04f, 0.1f, 0.3f, 0.9f});
    Icon(ui->girlTab->transform(), "Icon", "uiart/sister", {0.04f, 0.1f, 0.3f, 0.9f});

    // The info card.
    Image* card = PlateAt(p, "GarageCard", {0.7f, 0.3f, 0.985f, 0.84f}, Plate, 24);
    Shade(card->gameObject(), 6.f);
    Transform* c = card->transform();
    // Both titles fill the same rectangle and start active, so only one should be shown at a time.
    ui->titleCar =
        Label(c, "titleCar", "车辆商店", 26, Gold, TextAnchor::MiddleCenter, {0.05f, 0.87f, 0.95f, 0.97f}, true)
            ->gameObject();
    ui->titleSister =
        Label(c, "titleSister", "妹妹商店", 26, Gold, TextAnchor::MiddleCenter, {0.05f, 0.87f, 0.95f, 0.97f}, true)
            ->gameObject();
    PlateAt(c, "Rule", {0.08f, 0.855f, 0.92f, 0.862f}, Color(1.f, 0.82f, 0.18f, 0.5f), 0);
    ui->garageName = Label(c, "garageName", "", 40, Ink, TextAnchor::MiddleCenter, {0.05f, 0.68f, 0.95f, 0.85f}, true);
    // One parent for both rating rows, so they can be switched together. The rows leave a gap
    // between 0.48 and 0.52 of its height.
    GameObject* specs = ui::CreateRect(c, "specsBox", 0.08f, 0.44f, 0.92f, 0.66f);
    ui->specsBox = specs;
    ui->speedFill = Rating(specs->transform(), "速度", 0.52f, 1.f);
    ui->handlingFill = Rating(specs->transform(), "操控", 0.f, 0.48f);
    // Created after specsBox, so this faint white film draws over the bars when both show, and
    // under the info text that follows.
    Image* info = PlateAt(c, "infoBox", {0.06f, 0.06f, 0.94f, 0.66f}, Color(1.f, 1.f, 1.f, 0.07f), 16);
    ui->infoBox = info->gameObject();
    // Ends at 0.42, just below the rating box at 0.44, so text and bars can show together.
    Text* infoText = Label(c, "garageInfo", "", 26, Ink, TextAnchor::MiddleCenter, {0.08f, 0.08f, 0.92f, 0.42f});
    infoText->horizontalOverflow = HorizontalWrapMode::Wrap;
    infoText->lineSpacing = 1.15f;
    ui->garageInfo = infoText;

    // Choose, buy, advert.
    ui->selectButton = Btn(p, "selectButton", "选择车辆", Green, {0.7f, 0.165f, 0.985f, 0.275f}, 30);
    ui->selectLabel = Caption(ui->selectButton);
    ui->buyButton = Btn(p, "buyButton", "", Color(0.98f, 0.64f, 0.12f, 1.f), {0.7f, 0.035f, 0.835f, 0.145f}, 28);
    ui->buyLabel = Caption(ui->buyButton);
    // The caption gives up the left third to the coin, which ends at 0.34 where the text now
    // begins.
    if (ui->buyLabel) Rt(ui->buyLabel)->SetAnchorRect(0.34f, 0.05f, 0.96f, 0.95f);
    Icon(ui->buyButton->transform(), "Coin", "uiart/coin", {0.06f, 0.16f, 0.34f, 0.84f});
    GameObject* ad = ui::CreateRect(p, "unlockAdButton", 0.845f, 0.035f, 0.985f, 0.145f);
    // Assembled by hand because the picture is the button's whole face, with no plate or caption.
    // The button therefore has to be told which graphic is its own.
    auto* adImg = ad->AddComponent<Image>();
    adImg->SetSprite(UiResources::LoadSprite("uiart/btn_watch_car"), Image::Type::Simple);
    adImg->preserveAspect = true;
    auto* adBtn = ad->AddComponent<Button>();
    adBtn->targetGraphic = adImg;
    ui->unlockAdButton = adBtn;

    // Browse row and back.
    ui->prevButton = Btn(p, "prevButton", "", Slate, {0.3f, 0.035f, 0.36f, 0.135f});
    // Both arrows use one picture; the negative x scale mirrors it for the previous button.
    Icon(ui->prevButton->transform(), "Arrow", "uiart/play", {0.2f, 0.2f, 0.8f, 0.8f})
        ->transform()
        ->SetLocalScale(Vec3(-1.f, 1.f, 1.f));
    Image* namePlate = PlateAt(p, "NamePlate", {0.37f, 0.035f, 0.63f, 0.135f}, Plate, 20);
    // Parented to the plate, so these fractions are of the plate and not of the page.
    ui->carName = Label(namePlate->transform(), "carName", "", 32, Gold, TextAnchor::MiddleCenter,
                        {0.04f, 0.05f, 0.96f, 0.95f}, true);
    ui->nextButton = Btn(p, "nextButton", "", Slate, {0.64f, 0.035f, 0.69f, 0.135f});
    Icon(ui->nextButton->transform(), "Arrow", "uiart/play", {0.2f, 0.2f, 0.8f, 0.8f});
    ui->garageBack = Btn(p, "garageBack", "返回", Slate, {0.015f, 0.89f, 0.12f, 0.97f}, 26);
    // The page starts closed, so the menu opens without the garage over it.
    page->SetActive(false);
}

} // namespace Tovrin
