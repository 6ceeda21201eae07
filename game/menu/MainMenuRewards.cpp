// The menu's reward wheel (one spin a day) and the seven-day daily ladder.
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameSettings.h"
#include "game/menu/LocalRewards.h"
#include "game/menu/MainMenuUI.h"
#include <algorithm>
#include <cmath>

namespace Tovrin {

using namespace eng;

void MainMenuUI::WireRewards() {
    Wire(spinButton, [this] {
        Open(spinPanel);
        RefreshSpin();
    });
    Wire(spinClose, [this] { Close(spinPanel); });
    Wire(spinGo, [this] { SpinTapped(); });
    Wire(dailyButton, [this] {
        Open(dailyPanel);
        RefreshDaily();
    });
    Wire(dailyClose, [this] { Close(dailyPanel); });
    Wire(dailyClaim, [this] { ClaimDaily(); });
}

void MainMenuUI::RefreshSpin() {
    bool can = LocalRewards::CanSpin();
    if (spinNote) spinNote->text = can ? "每日一次:20 / 50 / 100 / 250 金币" : "今日已转动,明天再来.";
    if (spinGo) spinGo->interactable = can && !localSpinning;
}

void MainMenuUI::SpinTapped() {
    if (!LocalRewards::CanSpin() || localSpinning) return;
    // Looks the wheel up by name when none is assigned. Without one the tap ends here, before the
    // day's spin is used.
    if (!wheel && spinPanel) {
        if (Transform* t = spinPanel->transform()->FindDeep("Wheel"))
            wheel = t->gameObject()->GetComponent<RectTransform>();
    }
    if (!wheel) return;
    StartRoutine(SpinLocal());
}

// Draws and stores the prize before the first frame of the turn, so the animation is only for show
// and cutting it short loses no coins. localSpinning blocks another tap, and the close button is
// disabled until the wheel stops.
Routine MainMenuUI::SpinLocal() {
    localSpinning = true;
    if (spinGo) spinGo->interactable = false;
    if (spinClose) spinClose->interactable = false;
    int prize = LocalRewards::Spin();
    // Each frame turns from this resting rotation instead of adding to the last one, so no error
    // builds up.
    Quat home = wheel ? wheel->transform()->localRotation() : Quat(1, 0, 0, 0);
    float t = 0;
    while (t < SpinSeconds) {
        float p = t / SpinSeconds;
        // Starts fast and slows down: at half time e is 1 - 0.5 cubed = 0.875, so 87.5 % of the
        // turn is done.
        float e = p < 0 ? 0.f : 1.f - std::pow(1.f - std::min(p, 1.f), 3.f);
        // The wheel faces the viewer: it turns about its own forward axis, clockwise.
        if (wheel) wheel->transform()->SetLocalRotation(home * math::AngleAxis(-1080.f * e, Vec3(0, 0, 1)));
        if (spinNote) spinNote->text = "转动中...";
        co_await NextFrame{};
        // Unscaled time keeps the wheel turning while game time is slowed or paused.
        t += Time::unscaledDeltaTime();
    }
    // The loop ends without drawing the last position, so it is set exactly here.
    if (wheel) wheel->transform()->SetLocalRotation(home * math::AngleAxis(-1080.f, Vec3(0, 0, 1)));
    if (spinClose) spinClose->interactable = true;
    // Cleared before RefreshSpin, which reads it to set the spin button.
    localSpinning = false;
    RefreshCoins();
    RefreshSpin();
    // Comes after RefreshSpin, which would overwrite the prize text with its own note.
    if (spinNote) spinNote->text = "获得 " + std::to_string(prize) + " 金币!";
}

void MainMenuUI::RefreshDaily() {
    bool can = LocalRewards::CanDaily();
    if (dailyNote) {
        dailyNote->text.clear();
        dailyNote->gameObject()->SetActive(false);
    }
    if (dailyClaim) dailyClaim->interactable = can;
    int index = LocalRewards::DailyIndex();
    for (size_t i = 0; i < dailyClaimed.size(); ++i) {
        // Claiming the seventh day wraps the index to 0, which would clear all the marks at once.
        // While nothing more can be claimed that day, index 0 therefore shows the full ladder; the
        // next day it starts empty.
        bool shown = int(i) < index || (!can && GameSettings::DailyDay() == 0);
        if (dailyClaimed[i]) dailyClaimed[i]->SetActive(shown);
    }
}

void MainMenuUI::ClaimDaily() {
    // Pays nothing when the day is already claimed, so an extra tap only redraws.
    LocalRewards::ClaimDaily();
    RefreshCoins();
    RefreshDaily();
}

} // namespace Tovrin
