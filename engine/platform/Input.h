#pragma once
#include "engine/core/Math.h"
#include <string>
#include <vector>

namespace eng {

enum class Key {
    None = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Minus,
    Equals,
    Comma,
    Period,
    Slash,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0}; // pixels, origin bottom-left
    Vec2 deltaPosition{0};
    TouchPhase phase = TouchPhase::Began;
};

// Keyboard, mouse and touch state for the current frame. Fed by SDL events in a
// window and by the automation script or tests when headless.
class Input {
public:
    static bool GetKey(Key k);
    static bool GetKeyDown(Key k);
    static bool GetKeyUp(Key k);
    static bool anyKeyDown();

    // Mouse: button 0 left, 1 right, 2 middle. Position in pixels, origin bottom-left.
    static bool GetMouseButton(int b);
    static bool GetMouseButtonDown(int b);
    static bool GetMouseButtonUp(int b);
    static Vec2 mousePosition();
    static Vec2 mouseScrollDelta();

    static int touchCount();
    static Touch GetTouch(int i);
    static const std::vector<Touch>& touches();

    // Text typed this frame (UTF-8), for input fields.
    static const std::string& inputString();

    // Feeding.
    static void BeginFrame(); // clears per-frame edges
    static void SetKey(Key k, bool down);
    static void SetMouseButton(int b, bool down);
    static void SetMousePosition(const Vec2& p);
    static void AddScroll(const Vec2& d);
    static void SetTouches(const std::vector<Touch>& t);
    static void AddText(const std::string& utf8);
    static void Reset();

    // Names used by the automation script: "a".."z", "0".."9", "space", "return"/"enter",
    // "escape", "left", "right", "up", "down", "shift"/"leftshift", "rightshift", "ctrl",
    // "alt", "f1".."f12", "tab", "backspace", "delete".
    static Key KeyFromName(const std::string& name);
    static std::string KeyName(Key k);
};

// Screen size in pixels (the window's drawable, or 1280 x 720 headless).
class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetSize(int w, int h);
    static bool fullScreen();
    static void SetFullScreen(bool f);
};

} // namespace eng
