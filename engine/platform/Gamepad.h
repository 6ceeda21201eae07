#pragma once
#include "engine/core/Math.h"
#include <string>

namespace eng {

enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

// The first game controller's state for the current frame, fed by SDL's
// game-controller events in a window and by scripts or tests when headless.
// Buttons follow the usual layout (A bottom, B right); the left stick is -1..1
// with up positive.
class Gamepad {
public:
    static bool Connected();
    static bool GetButton(PadButton b);
    static bool GetButtonDown(PadButton b);
    static bool GetButtonUp(PadButton b);
    static Vec2 LeftStick();
    // The stick pushed past half way this frame, as a direction (0 when none): menus step once per push.
    static Vec2 StickFlick();

    static void BeginFrame();
    static void SetButton(PadButton b, bool down);
    static void SetLeftStick(const Vec2& v);
    static void SetConnected(bool connected);
    static void Reset();
    // "a", "b", "x", "y", "back", "start", "lb", "rb", "up", "down", "left", "right".
    static PadButton ButtonFromName(const std::string& name, bool& ok);
};

} // namespace eng
