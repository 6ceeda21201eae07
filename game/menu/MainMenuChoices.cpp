// The menu's lesson list and the conditions a lesson is driven in: time of
// day, weather, mode and map. Night, rain, free driving and the jungle map are
// extras that one watched advert each unlocks for good.
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiResources.h"
#include "game/core/GameSettings.h"
#include "game/menu/MainMenuUI.h"
#include "game/shell/Constant.h"
#include <algorithm>
#include <cstdio>
#include <memory>

namespace Tovrin {

using namespace eng;

// Connects each button to a stored setting, a pending pick or a step of the menu flow. Time and
// weather are stored at the tap, while mode and map wait in modeChoice and mapChoice until their
// select button confirms them.
void MainMenuUI::WireChoices() {
    Wire(closeLevels, [this] { FlowBack(); });
    Wire(levelNext, [this] {
        // The same lock test that greys the button in RefreshLevels is repeated at the tap, so a
        // locked lesson cannot move the flow on.
        if (GameSettings::IsLevelUnlocked(pickedLevel)) FlowOpen(0);
    });
    for (size_t i = 0; i < levelButtons.size(); ++i)
        Wire(levelButtons[i], [this, i] {
            pickedLevel = std::clamp(int(i), 0, 9);
            RefreshLevels();
        });
    Wire(timeNext, [this] { FlowAdvance(); });
    Wire(weatherNext, [this] { FlowAdvance(); });
    Wire(closeTime, [this] { FlowBack(); });
    Wire(closeWeather, [this] { FlowBack(); });
    Wire(modeBack, [this] { FlowBack(); });
    Wire(mapBack, [this] { FlowBack(); });
    Wire(dayButton, [this] {
        GameSettings::SetNightMode(false);
        RefreshTimeSelectors();
    });
    Wire(nightButton, [this] {
        // The setting is changed inside the callback, so night is stored only once the extra is
        // unlocked, whether that was long ago or by the advert just watched.
        WatchForExtra(nullptr, GameSettings::ExtraNight, [this] {
            GameSettings::SetNightMode(true);
            RefreshTimeSelectors();
        });
    });
    Wire(sunnyButton, [this] {
        GameSettings::SetRainMode(false);
        RefreshWeatherSelectors();
    });
    Wire(rainyButton, [this] {
        WatchForExtra(nullptr, GameSettings::ExtraRain, [this] {
            GameSettings::SetRainMode(true);
            RefreshWeatherSelectors();
        });
    });
    // The badges exist before the cards are wired, so that a card's first tap already sees them.
    RefreshExtraBadges();
    Wire(modeCard, [this] { PickMode(0); });
    Wire(modeLockedCard, [this] { WatchForExtra(nullptr, GameSettings::ExtraDriving, [this] { PickMode(1); }); });
    Wire(modeSelect, [this] {
        // A negative choice means no card is picked yet, so there is nothing to store.
        if (modeChoice < 0) return;
        GameSettings::SetMode(modeChoice);
        FlowAdvance();
    });
    Wire(mapCard, [this] { PickMap(0); });
    // Unlocking only picks the card; the map itself is stored when mapSelect is tapped.
    Wire(mapLockedCard, [this] { WatchForExtra(nullptr, GameSettings::ExtraJungle, [this] { PickMap(1); }); });
    Wire(mapSelect, [this] {
        if (mapChoice < 0) return;
        GameSettings::SetMap(mapChoice);
        FlowAdvance();
    });
}

// Redraws the lesson list from pickedLevel and the stored unlocks. A locked lesson can still be
// the picked one, in which case it keeps its marker but the next button is disabled.
void MainMenuUI::RefreshLevels() {
    pickedLevel = std::clamp(pickedLevel, 0, 9);
    for (size_t i = 0; i < levelButtons.size(); ++i) {
        bool open = GameSettings::IsLevelUnlocked(int(i));
        if (levelButtons[i]) levelButtons[i]->interactable = open;
        // The marker and lock lists may be shorter than the button list or hold empty entries, so
        // each is checked by itself.
        if (i < levelSelectors.size() && levelSelectors[i]) levelSelectors[i]->SetActive(int(i) == pickedLevel);
        if (i < levelLocks.size() && levelLocks[i]) levelLocks[i]->SetActive(!open);
    }
    // Lessons count from 0 here and from 1 on screen: pickedLevel 2 fills 3 / 10 = 0.3 of the bar
    // and is captioned with 03.
    if (levelFill) levelFill->fillAmount = float(pickedLevel + 1) / 10.f;
    bool open = GameSettings::IsLevelUnlocked(pickedLevel);
    if (unlockStamp) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "第 %02d 课", pickedLevel + 1);
        unlockStamp->text = open ? buf : "未解锁";
    }
    if (levelNext) levelNext->interactable = open;
}

// Reads the stored setting rather than the button tapped, so the markers match what the lesson
// will use even when an advert brought no unlock.
void MainMenuUI::RefreshTimeSelectors() {
    bool night = GameSettings::NightMode();
    if (daySelector) daySelector->SetActive(!night);
    if (nightSelector) nightSelector->SetActive(night);
}

void MainMenuUI::RefreshWeatherSelectors() {
    bool rain = GameSettings::RainMode();
    if (sunnySelector) sunnySelector->SetActive(!rain);
    if (rainySelector) rainySelector->SetActive(rain);
}

namespace {
// Marks the chosen card alone and enables the select button. A choice of -1 matches no index, so
// it clears the marks and disables the button.
void PickCard(int choice, Button* select, const std::vector<Ref<GameObject>>& marks) {
    if (select) select->interactable = choice >= 0;
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) marks[i]->SetActive(int(i) == choice);
}
} // namespace

void MainMenuUI::PickMode(int choice) {
    modeChoice = choice;
    PickCard(choice, modeSelect, modeSelectors);
}

void MainMenuUI::PickMap(int choice) {
    mapChoice = choice;
    PickCard(choice, mapSelect, mapSelectors);
}

// Runs pick at once when the extra is already unlocked. Otherwise it opens the advert and runs
// pick from the answer, after the unlock is stored, so pick may run long after this call returns
// or not at all.
void MainMenuUI::WatchForExtra(GameObject*, const std::string& extra, std::function<void()> pick) {
    if (GameSettings::ExtraUnlocked(extra)) {
        if (pick) pick();
        return;
    }
    // The answer can come after the menu is gone. The picks passed in this file hold a bare this,
    // so self must be tested before pick is run.
    Ref<MainMenuUI> self(this);
    // Shared by pointer so that copies of the callback see one flag; a repeated answer does
    // nothing.
    auto done = std::make_shared<bool>(false);
    Constant::Ensure()->openVideo([self, extra, pick, done] {
        if (*done) return;
        *done = true;
        GameSettings::UnlockExtra(extra);
        // Badges belong to this menu; a late answer still unlocks the extra.
        if (!self) return;
        self->RefreshExtraBadges();
        if (pick) pick();
    });
}

// Must run again after each unlock, since badges do not watch the settings themselves.
void MainMenuUI::RefreshExtraBadges() {
    ExtraBadge(nightButton, GameSettings::ExtraNight);
    ExtraBadge(rainyButton, GameSettings::ExtraRain);
    ExtraBadge(modeLockedCard, GameSettings::ExtraDriving);
    ExtraBadge(mapLockedCard, GameSettings::ExtraJungle);
}

void MainMenuUI::ExtraBadge(Button* card, const std::string& extra) {
    if (!card) return;
    // The badge is found by its name, so repeated refreshes reuse one object; renaming it in only
    // one of the two places would add another badge at each refresh.
    Transform* badge = card->transform()->Find("ExtraVideoBadge");
    if (!badge) {
        GameObject* go = ui::CreateRect(card->transform(), "ExtraVideoBadge", 1, 1, 1, 1);
        auto* rt = go->GetComponent<RectTransform>();
        rt->pivot = Vec2(1.f, 1.f);
        rt->anchoredPosition = Vec2(12.f, 18.f);
        rt->sizeDelta = Vec2(140.f, 94.f);
        auto* img = go->AddComponent<Image>();
        img->SetSprite(UiResources::LoadSprite("ExtraUnlockVideo"), Image::Type::Simple);
        img->preserveAspect = true;
        // Lets taps on the badge reach the card beneath it.
        img->raycastTarget = false;
        badge = go->transform();
    }
    badge->gameObject()->SetActive(!GameSettings::ExtraUnlocked(extra));
    // Moved behind the other children in order, including those added to the card since the last
    // refresh.
    badge->SetAsLastSibling();
}

} // namespace Tovrin
