/*
 * Holds one shared pad state that the setters write and the getters read. A button change shows in
 * GetButton at once, but GetButtonDown and GetButtonUp report it only after the next BeginFrame.
 * BeginFrame must therefore run once per frame, as a second call would drop the edges before the
 * game reads them. The `pad` script command uses the same setters and then runs frames, so the
 * game sees each step.
 */
#include "engine/platform/Gamepad.h"
#include "engine/platform/Automation.h"
#include <array>
#include <cmath>
#include <cstdio>

namespace eng {
namespace {
// Presses and releases are latched when they arrive and handed to the next
// frame at its start, so that a press fed between frames (events, scripts) is
// seen by exactly one frame.
struct State {
    std::array<bool, size_t(PadButton::Count)> now{}, downLatch{}, upLatch{}, down{}, up{};
    Vec2 stick{0}, lastStick{0}, flick{0};
    bool connected = false;
};
State& S() {
    static State s;
    return s;
}
int Index(PadButton b) { return int(b); }

// `pad press NAME`, `pad down NAME`, `pad up NAME`, `pad stick X Y`.
AutomationCommand padCmd("pad", [](const std::string& args, std::string& error) {
    std::string verb, name;
    size_t sp = args.find(' ');
    verb = args.substr(0, sp);
    name = sp == std::string::npos ? "" : args.substr(sp + 1);
    Gamepad::SetConnected(true);
    if (verb == "stick") {
        float x = 0, y = 0;
        if (std::sscanf(name.c_str(), "%f %f", &x, &y) != 2) return error = "pad stick needs X Y", false;
        Gamepad::SetLeftStick({x, y});
        Automation::RunFrame();
        return true;
    }
    bool ok = false;
    PadButton b = Gamepad::ButtonFromName(name, ok);
    if (!ok || (verb != "press" && verb != "down" && verb != "up"))
        return error = "pad needs 'press|down|up BUTTON' or 'stick X Y', got '" + args + "'", false;
    // `press` passes through both blocks and takes two frames, one held and one released, while
    // `down` leaves the button held for later lines.
    if (verb != "up") {
        Gamepad::SetButton(b, true);
        Automation::RunFrame();
    }
    if (verb != "down") {
        Gamepad::SetButton(b, false);
        Automation::RunFrame();
    }
    return true;
});
} // namespace

bool Gamepad::Connected() { return S().connected; }
bool Gamepad::GetButton(PadButton b) { return S().now[Index(b)]; }
bool Gamepad::GetButtonDown(PadButton b) { return S().down[Index(b)]; }
bool Gamepad::GetButtonUp(PadButton b) { return S().up[Index(b)]; }
Vec2 Gamepad::LeftStick() { return S().stick; }

Vec2 Gamepad::StickFlick() { return S().flick; }

void Gamepad::BeginFrame() {
    State& s = S();
    s.down = s.downLatch;
    s.up = s.upLatch;
    s.downLatch.fill(false);
    s.upLatch.fill(false);
    // Fires only on crossing half way: 0.4 to 0.7 gives 1, and 0.7 to 0.9 gives 0. The stick has
    // to come back to 0.5 or less before it can fire that way again.
    auto dir = [](float now, float before) {
        if (now > 0.5f && before <= 0.5f) return 1.f;
        if (now < -0.5f && before >= -0.5f) return -1.f;
        return 0.f;
    };
    s.flick = Vec2(dir(s.stick.x, s.lastStick.x), dir(s.stick.y, s.lastStick.y));
    // Compared from one BeginFrame to the next, so a push that goes out and back between two
    // frames gives no flick.
    s.lastStick = s.stick;
}
void Gamepad::SetButton(PadButton b, bool down) {
    State& s = S();
    // Only a change is latched, so repeated downs count as one press. A press and release between
    // two frames set both latches, and the next frame then reports down and up together although
    // GetButton is false.
    if (down && !s.now[Index(b)]) s.downLatch[Index(b)] = true;
    if (!down && s.now[Index(b)]) s.upLatch[Index(b)] = true;
    s.now[Index(b)] = down;
}
void Gamepad::SetLeftStick(const Vec2& v) { S().stick = v; }
void Gamepad::SetConnected(bool c) { S().connected = c; }
// Drops latched edges and the connected flag as well as the buttons and stick.
void Gamepad::Reset() { S() = State{}; }

PadButton Gamepad::ButtonFromName(const std::string& n, bool& ok) {
    static const std::pair<const char*, PadButton> names[] = {{"a", PadButton::A},
                                                              {"b", PadButton::B},
                                                              {"x", PadButton::X},
                                                              {"y", PadButton::Y},
                                                              {"back", PadButton::Back},
                                                              {"start", PadButton::Start},
                                                              {"lb", PadButton::LeftShoulder},
                                                              {"rb", PadButton::RightShoulder},
                                                              {"up", PadButton::DpadUp},
                                                              {"down", PadButton::DpadDown},
                                                              {"left", PadButton::DpadLeft},
                                                              {"right", PadButton::DpadRight}};
    for (auto& [name, b] : names)
        if (n == name) {
            ok = true;
            return b;
        }
    ok = false;
    // Only a filler value, the same as a real match for "a", so callers must check ok.
    return PadButton::A;
}

} // namespace eng
