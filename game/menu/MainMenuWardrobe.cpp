// The wardrobe page of the garage's sister view: four slot tabs, a scrolling
// grid of item cards with thumbnails and price tags, and a buy-or-wear button
// with an advert button below it. Tapping a card tries the item on the preview
// sister; only buying, wearing or the advert stores it. Built by code when the
// menu starts.
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiResources.h"
#include "game/car/CarRig.h"
#include "game/core/GameSettings.h"
#include "game/features/OfflineFeatures.h"
#include "game/menu/MainMenuUI.h"
#include "game/menu/WardrobeThumbnails.h"
#include "game/shell/Constant.h"
#include "game/sister/GirlCatalog.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/Wardrobe.h"
#include <cmath>
#include <memory>

namespace Tovrin {

using namespace eng;

// Builds the wardrobe page once as a fixed set of widgets, then repaints them from the stored
// purchases and the preview sister's Wardrobe. The tabs choose wearSlot, a card chooses wearTry,
// and RefreshWear turns both into cards, tags and buttons. A try exists on the preview alone, and
// TakeOffTry undoes it by dressing her from the store. BuyWear and UnlockWear record ownership and
// the worn item first, then dress the preview from that record and repaint.
const std::array<const char*, 4> MainMenuUI::WearCaptions = {"服装", "鞋子", "发型", "眼镜"};

namespace {
// A position means the same slot here, in WearCaptions, in PlateTints and in the cast to WearSlot,
// so the four orders must change together.
const char* const TabSprites[4] = {"tab_dress", "tab_shoes", "tab_hair", "tab_glasses"};
const Color PlateTints[4] = {
    {0.12f, 0.36f, 0.55f, 1}, {0.76f, 0.27f, 0.29f, 1}, {0.4f, 0.65f, 0.12f, 1}, {0.4f, 0.15f, 0.65f, 1}};
// Where the page and its tabs stand on the 1280 x 720 canvas: left of the sister,
// under the back button, the tab row just above the page.
const Vec2 TabPos(24, 258), TabSize(392, 38), PagePos(24, -14), PageSize(392, 492);

// Anchor and pivot share the parent's left middle, so pos.y places the centre of the rectangle.
// The page at -14 with height 492 reaches up to 232, and the tab row at 258 with height 38 begins
// at 239, which leaves 7 units between them.
void AtLeftMiddle(RectTransform* rt, Vec2 pos, Vec2 size) {
    rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0.f, 0.5f);
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
}
Text* CaptionOf(Button* b) { return b ? b->GetComponentInChildren<Text>(true) : nullptr; }
} // namespace

// The corners min and max are fractions of the parent. A sprite with a border is sliced so that
// its edges keep their size when stretched. Raycasts are off by default, so that decoration lying
// on a card does not take its taps; the tabs, cards and scrollbar turn them back on.
Image* MainMenuUI::WearArt(const std::string& name, Transform* parent, const std::string& sprite, Vec2 min, Vec2 max) {
    GameObject* go = ui::CreateRect(parent, name, min.x, min.y, max.x, max.y);
    auto* img = go->AddComponent<Image>();
    auto pic = sprite.empty() ? nullptr : UiResources::LoadSprite("uiart/" + sprite);
    if (pic) img->SetSprite(pic, pic->border != Vec4(0.f) ? Image::Type::Sliced : Image::Type::Simple);
    img->raycastTarget = false;
    return img;
}

// The closet is looked up at each use instead of being stored, so it follows whatever avatar the
// preview has now. Callers must handle null, which comes back without a preview, an avatar or a
// wardrobe on it.
Wardrobe* MainMenuUI::Closet() const {
    SisterAvatar* av = preview ? preview->Avatar() : nullptr;
    return av ? av->gameObject()->GetComponentInChildren<Wardrobe>(true) : nullptr;
}

// This name is the key under which GameSettings keeps what a sister owns and wears.
std::string MainMenuUI::BrowsedGirl() const {
    const GirlStyle* s = girls ? girls->Get(browseGirl) : nullptr;
    return s ? s->name : std::string();
}

void MainMenuUI::BuildWear(Transform* root) {
    // wearBar is set during the build, so a second call returns here instead of adding a duplicate
    // page.
    if (wearBar || !root) return;
    GameObject* row = ui::CreateRect(root, "WearTabs");
    AtLeftMiddle(row->GetComponent<RectTransform>(), TabPos, TabSize);
    wearTabRoot = row;
    for (int i = 0; i < 4; ++i) {
        // Each tab takes a quarter of the row less a gap of 0.01: tab 1 runs from 0.25 to 0.49.
        Image* tab = WearArt(WearCaptions[size_t(i)], row->transform(), TabSprites[i], Vec2(i * 0.25f, 0.f),
                             Vec2((i + 1) * 0.25f - 0.01f, 1.f));
        tab->raycastTarget = true;
        tab->preserveAspect = true;
        auto* b = tab->gameObject()->AddComponent<Button>();
        b->targetGraphic = tab;
        // Tapping the tab of the open slot closes the page; another tab switches to its slot.
        b->onClick.Subscribe([this, i] {
            if (wearOpen && wearSlot == i) CloseWear();
            else OpenWear(i);
        });
        wearTabs[size_t(i)] = b;
        Image* plate = WearArt("LabelPlate", tab->transform(), "", Vec2(0.05f, 0.2f), Vec2(0.71f, 0.82f));
        plate->color = PlateTints[i];
        plate->SetSprite(Sprite::RoundedRect(8), Image::Type::Sliced);
        OfflineFeatures::Label(tab->transform(), WearCaptions[size_t(i)], 0.06f, 0.22f, 0.7f, 0.8f, 20);
    }

    GameObject* page = ui::CreateRect(root, "Wardrobe");
    AtLeftMiddle(page->GetComponent<RectTransform>(), PagePos, PageSize);
    auto* frame = page->AddComponent<Image>();
    frame->SetSprite(UiResources::LoadSprite("uiart/popup_frame"), Image::Type::Sliced);
    wearBar = page;
    Transform* p = page->transform();
    wearTitle = OfflineFeatures::Label(p, "", 0.07f, 0.9f, 0.8f, 0.98f, 30);
    wearClose = OfflineFeatures::AddButton(p, "×", 0.82f, 0.9f, 0.96f, 0.98f, [this] { CloseWear(); });
    wearClose->gameObject()->name = "wearClose";

    GameObject* view = ui::CreateRect(p, "View", 0.07f, 0.15f, 0.93f, 0.88f);
    view->AddComponent<RectMask2D>();
    auto* catcher = view->AddComponent<Image>(); // drags between the cards scroll too
    catcher->color = Color(1, 1, 1, 0);
    GameObject* content = ui::CreateRect(view->transform(), "Content", 0, 1, 1, 1);
    auto* crt = content->GetComponent<RectTransform>();
    crt->pivot = Vec2(0.5f, 1.f);
    crt->anchoredPosition = Vec2(0.f);
    // 736 is room for all eight cards: four rows of 172 plus a gap of 12 each. LayoutWear replaces
    // it with the height the current slot needs.
    crt->sizeDelta = Vec2(0.f, 736.f);
    wearContent = crt;
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = crt;
    scroll->horizontal = false;
    scroll->vertical = true;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    wearScroll = scroll;
    Image* bar = WearArt("Scrollbar", p, "wear_strip", Vec2(0.94f, 0.15f), Vec2(0.965f, 0.88f));
    bar->raycastTarget = true;
    Image* handle = WearArt("Handle", bar->transform(), "wear_box", Vec2(0.f), Vec2(1.f));
    auto* sb = bar->gameObject()->AddComponent<Scrollbar>();
    sb->handleRect = handle->rectTransform();
    sb->direction = Scrollbar::Direction::BottomToTop;
    scroll->verticalScrollbar = sb;
    scroll->verticalScrollbarVisibility = ScrollRect::ScrollbarVisibility::AutoHide;

    // The cards are made once and reused for each slot. RefreshWear fills in their pictures and
    // tags and hides the spare ones, so the click handler needs to carry just the card's index.
    for (int i = 0; i < WearMax; ++i) {
        Image* card =
            WearArt("Item" + std::to_string(i), content->transform(), "wear_box", Vec2(0.f, 1.f), Vec2(0.f, 1.f));
        RectTransform* rt = card->rectTransform();
        rt->pivot = Vec2(0.f, 1.f);
        // Cards fill row by row from the top left, with y going down as negative. Card 5 is in
        // column 1 of row 2, at x = 162 and y = -368.
        rt->anchoredPosition =
            Vec2(float(i % WearColumns) * (WearCardW + WearGap), -float(i / WearColumns) * (WearCardH + WearGap));
        rt->sizeDelta = Vec2(WearCardW, WearCardH);
        card->raycastTarget = true;
        auto* b = card->gameObject()->AddComponent<Button>();
        b->targetGraphic = card;
        b->onClick.Subscribe([this, i] { PickWear(i); });
        wearItems[size_t(i)] = b;
        wearCards[size_t(i)] = card;
        Image* thumb = WearArt("Thumbnail", card->transform(), "", Vec2(0.06f, 0.24f), Vec2(0.94f, 0.96f));
        thumb->preserveAspect = true;
        wearThumbs[size_t(i)] = thumb;
        Image* plate = WearArt("PricePlate", card->transform(), "wear_strip", Vec2(0.02f, 0.01f), Vec2(0.98f, 0.25f));
        Text* tag = OfflineFeatures::Label(plate->transform(), "", 0, 0, 1, 1, 20);
        tag->resizeTextForBestFit = true;
        tag->resizeTextMinSize = 14;
        tag->resizeTextMaxSize = 20;
        wearTags[size_t(i)] = tag;
        wearRings[size_t(i)] =
            WearArt("Selector", card->transform(), "wear_selector", Vec2(0.f), Vec2(1.f))->gameObject();
        Image* lock = WearArt("Locked", card->transform(), "wear_strip", Vec2(0.61f, 0.78f), Vec2(0.97f, 0.95f));
        OfflineFeatures::Label(lock->transform(), "未购", 0, 0, 1, 1, 16);
        wearLocks[size_t(i)] = lock->gameObject();
    }

    // The caption starts empty because RefreshWear rewrites it for each state of the tried item.
    wearBuy = OfflineFeatures::AddButton(p, "", 0.12f, 0.02f, 0.88f, 0.12f, [this] { BuyWear(); });
    wearBuy->gameObject()->name = "wearBuy";
    if (auto* img = wearBuy->GetComponent<Image>()) {
        img->SetSprite(UiResources::LoadSprite("uiart/wear_strip"), Image::Type::Sliced);
        img->color = Color::White();
    }
    wearBuyLabel = CaptionOf(wearBuy);
    if (wearBuyLabel) wearBuyLabel->fontSize = 24;
    // Negative anchors hang this button below the page: on a height of 492 it covers roughly 10 to
    // 79 units under the bottom edge.
    wearAd = OfflineFeatures::AddButton(p, "", 0.1f, -0.16f, 0.9f, -0.02f, [this] { UnlockWear(); });
    wearAd->gameObject()->name = "wearAd";
    if (auto* img = wearAd->GetComponent<Image>()) {
        img->SetSprite(UiResources::LoadSprite("uiart/btn_watch_items"), Image::Type::Simple);
        img->preserveAspect = true;
        img->color = Color::White();
    }
    // The button's sprite is its whole face, so the text child is switched off.
    if (Text* t = CaptionOf(wearAd)) t->gameObject()->SetActive(false);
    wearTry = -1;
    page->SetActive(false);
    row->SetActive(false);
}

void MainMenuUI::OpenWear(int slot) {
    Wardrobe* closet = Closet();
    // The wardrobe opens only in the sister view, for a sister who is owned and has a closet on
    // the preview. Otherwise the tap changes nothing.
    if (carMode || !GameSettings::OwnsGirl(browseGirl) || !closet) return;
    // This must come before wearTry is set below, because it resets wearTry to -1. The worn item
    // then becomes the starting try, so its card is the one marked when the page opens.
    TakeOffTry();
    wearSlot = slot;
    wearOpen = true;
    wearTry = GameSettings::Worn(BrowsedGirl(), WearSlot(slot));
    RefreshWear();
    if (wearScroll) {
        // A fling left over from the previous slot would carry the new list away from the top, so
        // the speed is cleared before the position is set to 1, the top.
        wearScroll->velocity = Vec2(0.f);
        wearScroll->SetVerticalNormalizedPosition(1.f);
    }
}

// The tab row stays visible, so the page can be opened again; only RefreshWear hides the tabs.
void MainMenuUI::CloseWear() {
    TakeOffTry();
    wearOpen = false;
    if (wearBar) wearBar->SetActive(false);
}

void MainMenuUI::TakeOffTry() {
    if (Wardrobe* closet = Closet()) closet->WearSaved(BrowsedGirl());
    wearTry = -1;
}

void MainMenuUI::RefreshWear() {
    if (!wearBar) return;
    Wardrobe* closet = Closet();
    bool available = garageOpen && !carMode && GameSettings::OwnsGirl(browseGirl) && closet;
    if (wearTabRoot) wearTabRoot->SetActive(available);
    // Leaving the sister view, closing the garage or browsing to a sister not owned ends the page
    // here, so a repaint after such a change is enough to drop the try.
    if (!available) {
        TakeOffTry();
        wearOpen = false;
    }
    wearBar->SetActive(available && wearOpen);
    if (!available || !wearOpen) return;
    const std::string girl = BrowsedGirl();
    const WearSlot slot = WearSlot(wearSlot);
    const auto& items = closet->Items(slot);
    int n = int(items.size());
    LayoutWear(n);
    if (wearTitle) wearTitle->text = WearCaptions[size_t(wearSlot)];
    WardrobeThumbnails::Ensure(*closet, girl, slot, preview ? preview->Avatar() : nullptr);
    // Making the pictures changed her clothes; the try goes back on.
    closet->WearSaved(girl);
    // With no valid try, she keeps the saved outfit put on just above.
    if (wearTry >= 0 && wearTry < n) closet->Wear(slot, wearTry);
    const int worn = GameSettings::Worn(girl, slot);
    // With five items in the slot, cards 0 to 4 are filled and cards 5 to 7 are switched off.
    for (int i = 0; i < WearMax; ++i) {
        Button* card = wearItems[size_t(i)].Get();
        if (!card) continue;
        bool shown = i < n;
        card->gameObject()->SetActive(shown);
        if (!shown) continue;
        bool hers = GameSettings::OwnsWear(girl, slot, i);
        StyleWearCard(i, hers, i == wearTry);
        // The worn item is tested first, then ownership, and the price is left for items not yet
        // bought.
        if (Text* tag = wearTags[size_t(i)].Get())
            tag->text = i == worn ? "已穿戴" : hers ? "已拥有" : std::to_string(GameSettings::WearPrice) + "金币";
        if (Image* thumb = wearThumbs[size_t(i)].Get()) {
            // The name is built from sister, slot and index, so the pictures must have been made
            // by Ensure before this lookup. A card whose picture is missing has its thumbnail
            // disabled.
            auto pic = UiResources::LoadSprite(WardrobeThumbnails::Name(girl, slot, i));
            thumb->SetSprite(pic, Image::Type::Simple);
            thumb->SetEnabled(pic != nullptr);
        }
    }
    // The three button states follow from these two flags: without a valid try nothing can be
    // pressed, an owned item can be worn without paying, and the advert is offered only for a
    // valid item she does not own.
    bool valid = wearTry >= 0 && wearTry < n;
    bool tryHers = valid && GameSettings::OwnsWear(girl, slot, wearTry);
    if (wearBuy) wearBuy->interactable = valid;
    if (wearAd) wearAd->gameObject()->SetActive(valid && !tryHers);
    if (wearBuyLabel)
        wearBuyLabel->text = !valid            ? "选择单品"
                             : wearTry == worn ? "已穿戴"
                             : tryHers         ? "穿戴"
                                               : "购买 " + std::to_string(GameSettings::WearPrice);
}

void MainMenuUI::LayoutWear(int count) {
    // Rounding up gives an odd last card its own row: five items make 3 rows, and 3 times 184 is
    // 552.
    if (wearContent) wearContent->sizeDelta.y = std::ceil(float(count) / float(WearColumns)) * (WearCardH + WearGap);
    for (int i = 0; i < 4; ++i)
        if (Button* tab = wearTabs[size_t(i)].Get())
            if (auto* img = tab->GetComponent<Image>())
                img->color = wearOpen && wearSlot == i ? Color(1.f, 0.88f, 0.55f, 1.f) : Color::White();
}

// The index is used unchecked and must be from 0 to WearMax - 1, as the loop in RefreshWear
// ensures.
void MainMenuUI::StyleWearCard(int i, bool hers, bool picked) {
    if (GameObject* ring = wearRings[size_t(i)].Get()) ring->SetActive(picked);
    if (GameObject* lock = wearLocks[size_t(i)].Get()) lock->SetActive(!hers);
    if (Image* card = wearCards[size_t(i)].Get()) card->color = picked ? Color(1.f, 0.94f, 0.65f, 1.f) : Color::White();
}

void MainMenuUI::PickWear(int item) {
    Wardrobe* closet = Closet();
    if (item < 0 || !closet) return;
    // The count belongs to the current slot, so a card index beyond its items is ignored and the
    // earlier try stays on.
    if (item < closet->Count(WearSlot(wearSlot))) {
        wearTry = item;
        closet->Wear(WearSlot(wearSlot), item);
        RefreshWear();
    }
}

void MainMenuUI::BuyWear() {
    Wardrobe* closet = Closet();
    const WearSlot slot = WearSlot(wearSlot);
    if (!closet || carMode || !GameSettings::OwnsGirl(browseGirl) || wearTry < 0 || wearTry >= closet->Count(slot))
        return;
    const std::string girl = BrowsedGirl();
    // An owned item skips payment and is simply worn. For a new one the coins must be spent before
    // it is given; if that fails, nothing is stored and the title shows the shortage until the
    // next repaint.
    if (!GameSettings::OwnsWear(girl, slot, wearTry)) {
        if (!GameSettings::Spend(GameSettings::WearPrice)) {
            if (wearTitle) wearTitle->text = "金币不足";
            return;
        }
        GameSettings::GiveWear(girl, slot, wearTry);
    }
    // The choice is stored before WearSaved, which dresses her from the store and would otherwise
    // bring the old item back.
    GameSettings::SetWorn(girl, slot, wearTry);
    closet->WearSaved(girl);
    RefreshCoins();
    RefreshWear();
}

void MainMenuUI::UnlockWear() {
    Wardrobe* closet = Closet();
    const WearSlot slot = WearSlot(wearSlot);
    if (!closet || wearTry < 0 || wearTry >= closet->Count(slot)) return;
    // Sister, slot and item are fixed now, because the player may browse elsewhere before the
    // video's answer comes. The gift then still goes to what was on screen when the advert was
    // asked for.
    const std::string girl = BrowsedGirl();
    const int item = wearTry;
    if (GameSettings::OwnsWear(girl, slot, item)) return;
    Ref<MainMenuUI> self(this);
    auto done = std::make_shared<bool>(false);
    Constant::Ensure()->openVideo([self, done, girl, slot, item] {
        if (*done) return; // a repeated host answer gives once
        *done = true;
        GameSettings::GiveWear(girl, slot, item);
        GameSettings::SetWorn(girl, slot, item);
        GameSettings::Flush();
        // The gift is already stored and flushed at this point, so a closed menu loses only the
        // repaint.
        if (!self) return;
        // The outfit goes on the preview only if the same sister is still being browsed; otherwise
        // one sister's saved clothes would be put on another.
        if (Wardrobe* c = self->Closet(); c && self->BrowsedGirl() == girl) c->WearSaved(girl);
        self->RefreshWear();
    });
}

} // namespace Tovrin
