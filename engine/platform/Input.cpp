/*
 * Keeps one shared snapshot of keyboard, mouse and touch state, plus the screen size, and answers
 * the game's queries from it. The feeding methods write into the snapshot and the getters only
 * read it, so a query costs no platform call. BeginFrame has to run before a frame's events are
 * fed, because it wipes the presses, releases, scroll and text gathered so far. Held keys, held
 * buttons and the mouse position carry over between frames.
 */
#include "engine/platform/Input.h"
#include "engine/platform/Gamepad.h"
#include <array>
#include <cctype>
#include <map>

namespace eng {
namespace {
// The held arrays last until a release or Reset; the down and up arrays mark changes since the
// last BeginFrame.
struct InputState {
    std::array<bool, size_t(Key::Count)> held{}, down{}, up{};
    std::array<bool, 3> mHeld{}, mDown{}, mUp{};
    Vec2 mouse{0};
    Vec2 scroll{0};
    std::vector<Touch> touches;
    std::string text;
};
InputState gIn;
int gW = 1280, gH = 720;
bool gFull = false;
} // namespace

bool Input::GetKey(Key k) { return gIn.held[size_t(k)]; }
bool Input::GetKeyDown(Key k) { return gIn.down[size_t(k)]; }
bool Input::GetKeyUp(Key k) { return gIn.up[size_t(k)]; }
// Mouse presses count as well, but touches do not.
bool Input::anyKeyDown() {
    for (bool b : gIn.down)
        if (b) return true;
    for (bool b : gIn.mDown)
        if (b) return true;
    return false;
}
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && gIn.mHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && gIn.mDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && gIn.mUp[b]; }
Vec2 Input::mousePosition() { return gIn.mouse; }
Vec2 Input::mouseScrollDelta() { return gIn.scroll; }
int Input::touchCount() { return int(gIn.touches.size()); }
// An index out of range yields a default Touch, whose phase is Began, so check touchCount() before
// trusting the result.
Touch Input::GetTouch(int i) { return (i >= 0 && i < touchCount()) ? gIn.touches[i] : Touch{}; }
const std::vector<Touch>& Input::touches() { return gIn.touches; }
const std::string& Input::inputString() { return gIn.text; }

void Input::BeginFrame() {
    Gamepad::BeginFrame();
    gIn.down.fill(false);
    gIn.up.fill(false);
    gIn.mDown.fill(false);
    gIn.mUp.fill(false);
    gIn.scroll = Vec2(0);
    gIn.text.clear();
    // Ended touches disappear; the rest become stationary until moved.
    std::vector<Touch> keep;
    // Each touch is copied so it can be edited. One fed as Ended therefore stays readable until
    // the next BeginFrame drops it.
    for (auto t : gIn.touches) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0);
        keep.push_back(t);
    }
    gIn.touches = keep;
}

void Input::SetKey(Key k, bool d) {
    size_t i = size_t(k);
    if (k == Key::None || i >= gIn.held.size()) return;
    // Comparing with the held state means a repeated press event sets no second edge. A press and
    // release within one frame leave both down and up set while held is false, so a quick tap
    // shows in GetKeyDown but not in GetKey.
    if (d && !gIn.held[i]) gIn.down[i] = true;
    if (!d && gIn.held[i]) gIn.up[i] = true;
    gIn.held[i] = d;
}
void Input::SetMouseButton(int b, bool d) {
    if (b < 0 || b >= 3) return;
    if (d && !gIn.mHeld[b]) gIn.mDown[b] = true;
    if (!d && gIn.mHeld[b]) gIn.mUp[b] = true;
    gIn.mHeld[b] = d;
}
void Input::SetMousePosition(const Vec2& p) { gIn.mouse = p; }
void Input::AddScroll(const Vec2& d) { gIn.scroll += d; }
// Replaces the whole list; phases and deltas are kept as the caller gives them.
void Input::SetTouches(const std::vector<Touch>& t) { gIn.touches = t; }
void Input::AddText(const std::string& s) { gIn.text += s; }
void Input::Reset() {
    // Held keys are dropped without an up edge, so GetKeyUp does not report them.
    gIn = InputState{};
    Gamepad::Reset();
}

Key Input::KeyFromName(const std::string& nameIn) {
    std::string n;
    // The cast matters because tolower is undefined for negative char values, which UTF-8 bytes
    // can be.
    for (char c : nameIn) n += char(std::tolower((unsigned char)c));
    // Relies on the letters being consecutive in Key: "c" gives A + 2. The digits below work
    // alike.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return Key(int(Key::A) + (n[0] - 'a'));
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return Key(int(Key::Alpha0) + (n[0] - '0'));
    // At most two digits get through, so atoi cannot overflow. "f12" gives F1 + 11, while "f13"
    // fails the range check and ends as None.
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f' && n.find_first_not_of("0123456789", 1) == std::string::npos) {
        int f = std::atoi(n.c_str() + 1);
        if (f >= 1 && f <= 12) return Key(int(Key::F1) + f - 1);
    }
    static const std::map<std::string, Key> names = {
        {"space", Key::Space},
        {"return", Key::Return},
        {"enter", Key::Return},
        {"escape", Key::Escape},
        {"esc", Key::Escape},
        {"backspace", Key::Backspace},
        {"tab", Key::Tab},
        {"delete", Key::Delete},
        {"home", Key::Home},
        {"end", Key::End},
        {"pageup", Key::PageUp},
        {"pagedown", Key::PageDown},
        {"left", Key::LeftArrow},
        {"right", Key::RightArrow},
        {"up", Key::UpArrow},
        {"down", Key::DownArrow},
        {"leftarrow", Key::LeftArrow},
        {"rightarrow", Key::RightArrow},
        {"uparrow", Key::UpArrow},
        {"downarrow", Key::DownArrow},
        {"shift", Key::LeftShift},
        {"leftshift", Key::LeftShift},
        {"rightshift", Key::RightShift},
        {"ctrl", Key::LeftControl},
        {"leftcontrol", Key::LeftControl},
        {"rightcontrol", Key::RightControl},
        {"alt", Key::LeftAlt},
        {"leftalt", Key::LeftAlt},
        {"rightalt", Key::RightAlt},
        {"minus", Key::Minus},
        {"equals", Key::Equals},
        {"comma", Key::Comma},
        {"period", Key::Period},
        {"slash", Key::Slash},
    };
    auto it = names.find(n);
    return it == names.end() ? Key::None : it->second;
}

// Keys without a case here get their enum number, such as "key40" for Backspace, which KeyFromName
// does not read back.
std::string Input::KeyName(Key k) {
    int i = int(k);
    if (k >= Key::A && k <= Key::Z) return std::string(1, char('a' + (i - int(Key::A))));
    if (k >= Key::Alpha0 && k <= Key::Alpha9) return std::string(1, char('0' + (i - int(Key::Alpha0))));
    if (k >= Key::F1 && k <= Key::F12) return "f" + std::to_string(i - int(Key::F1) + 1);
    switch (k) {
    case Key::Space: return "space";
    case Key::Return: return "return";
    case Key::Escape: return "escape";
    case Key::LeftArrow: return "left";
    case Key::RightArrow: return "right";
    case Key::UpArrow: return "up";
    case Key::DownArrow: return "down";
    case Key::LeftShift: return "shift";
    default: return "key" + std::to_string(i);
    }
}

int Screen::width() { return gW; }
int Screen::height() { return gH; }
float Screen::dpi() { return 96.f; }
void Screen::SetSize(int w, int h) {
    // Sizes of zero or less become 1, so dividing by the width or height stays defined.
    gW = w > 0 ? w : 1;
    gH = h > 0 ? h : 1;
}
bool Screen::fullScreen() { return gFull; }
// Only records the flag that fullScreen() returns.
void Screen::SetFullScreen(bool f) { gFull = f; }

} // namespace eng
