/*
 * Polls the pad on each Update and turns button presses into pause, menu or spoken phrases. The
 * level state, read once near the top, decides which buttons count, and typing in the HUD mutes
 * them all.
 */
#include "game/hud/GamepadCommands.h"
#include "engine/platform/Gamepad.h"
#include "engine/scene/Scene.h"
#include "engine/ui/FocusNavigator.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelManager.h"
#include "game/hud/GameHUD.h"

namespace Tovrin {

using eng::Gamepad;
using eng::PadButton;

std::string GamepadCommands::PhraseFor(int b) {
    switch (PadButton(b)) {
    case PadButton::A: return "go";
    case PadButton::B: return "stop";
    case PadButton::X: return "back";
    case PadButton::LeftShoulder:
    case PadButton::DpadLeft: return "left";
    case PadButton::RightShoulder:
    case PadButton::DpadRight: return "right";
    default: return "";
    }
}

void GamepadCommands::Update() {
    LevelManager* lm = LevelManager::Instance;
    if (!lm) return;
    bool playing = lm->State == LevelManager::GameState::Playing;
    // The arrows and the pad steer and talk while the lesson runs; the panels take them otherwise.
    if (auto* nav = GetComponent<eng::FocusNavigator>(); nav && !nav->silenceWhen)
        nav->silenceWhen = [] {
            // Looked up at each call, not captured, so the stored lambda never holds a pointer to
            // an old manager.
            LevelManager* l = LevelManager::Instance;
            return GameHUD::Typing || (l && l->State == LevelManager::GameState::Playing);
        };
    if (GameHUD::Typing) return;
    if (Gamepad::GetButtonDown(PadButton::Start)) {
        lm->TogglePause();
        // The playing flag was read before the toggle and is stale now, so the frame ends here.
        return;
    }
    if (!playing) {
        if (Gamepad::GetButtonDown(PadButton::B)) {
            if (lm->State == LevelManager::GameState::Paused) lm->TogglePause();
            else lm->GoToMenu();
        }
        return;
    }
    SisterPilot* pilot = lm->sister ? lm->sister.Get() : eng::FindObjectOfType<SisterPilot>();
    if (!pilot) return;
    // Two buttons pressed in one frame send two phrases, in enum order.
    for (int b = 0; b < int(PadButton::Count); ++b) {
        std::string phrase = PhraseFor(b);
        if (!phrase.empty() && Gamepad::GetButtonDown(PadButton(b))) pilot->Hear(phrase);
    }
}

} // namespace Tovrin
