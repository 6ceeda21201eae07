#include "game/offline/OfflineHoldButton.h"
#include "game/offline/OfflineRebuildBootstrap.h"

namespace Tovrin {

const char* OfflineHoldButton::FlagName(Flag f) {
    switch (f) {
    case Flag::Left: return "Left";
    case Flag::Right: return "Right";
    case Flag::Throttle: return "Throttle";
    case Flag::Brake: return "Brake";
    }
    return "Left";
}

void OfflineHoldButton::Set(Flag f, bool held) {
    using B = OfflineRebuildBootstrap;
    switch (f) {
    case Flag::Left: B::LeftHeld = held; break;
    case Flag::Right: B::RightHeld = held; break;
    case Flag::Throttle: B::ThrottleHeld = held; break;
    case Flag::Brake: B::BrakeHeld = held; break;
    }
}

void OfflineHoldButton::OnPointerDown(eng::PointerEventData&) { Set(flag, true); }
void OfflineHoldButton::OnPointerUp(eng::PointerEventData&) { Set(flag, false); }
void OfflineHoldButton::OnPointerExit(eng::PointerEventData&) { Set(flag, false); }
// A button that goes away while held must not leave the car driving.
void OfflineHoldButton::OnDisable() { Set(flag, false); }

} // namespace Tovrin
