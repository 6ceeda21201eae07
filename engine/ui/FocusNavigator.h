#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"
#include <functional>

namespace eng {

// Keyboard and gamepad use of a screen: arrow keys (or the pad and stick) move
// a visible focus ring between the buttons the player can reach now, Return
// (or A) presses the focused one, Escape (or B) raises onBack. Reachable means
// active, interactable and not covered by anything in front of its middle, so
// a modal panel keeps the focus inside it without knowing about panels.
// The ring hides again when the mouse moves or clicks.
class FocusNavigator : public Component {
public:
    Event<> onBack;
    // Keys are left alone while this is true or silenceWhen answers true
    // (someone is typing, the arrows drive a car) and the ring hides.
    bool silenced = false;
    std::function<bool()> silenceWhen;

    Button* Focused() const { return focused.Get(); }
    bool RingVisible() const { return visible; }
    void Focus(Button* b);
    // Moves the focus one step in a direction (x, y: -1, 0 or 1); the first
    // step focuses the top-left reachable button.
    void Move(int dx, int dy);
    void PressFocused();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Whether the player can reach the button now (tests, automation).
    static bool Reachable(Button* b);
    static FocusNavigator* Current();

private:
    void EnsureRing();
    void PlaceRing();
    Ref<Button> focused;
    Ref<GameObject> ring;
    bool visible = false;
    Vec2 lastMouse{-1.f, -1.f};
};

} // namespace eng
