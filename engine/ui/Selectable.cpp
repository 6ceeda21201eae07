/*
 * Reduces the pointer, selection and interactable flags to one State and fades the target graphic
 * to that state's colour. The event handlers set a flag and call ApplyState at once; Update calls
 * it again, which picks up changes to interactable or to a canvas group that reach no handler
 * here.
 */
#include "engine/ui/Selectable.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/scene/Scene.h"

namespace eng {

void Selectable::Awake() {
    gameObject()->GetOrAddComponent<RectTransform>();
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { ApplyState(true); }

void Selectable::OnDisable() {
    // Clears the flags so that a press or hover cut short here is not still shown after enabling
    // again.
    pointerInside = pointerDown = hasSelection = false;
    ApplyState(true);
}

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    const uint64_t gen = SceneManager::HierarchyGeneration();
    if (!groupsKnown || groupsGeneration != gen) {
        groups.clear();
        for (Transform* t = transform(); t; t = t->parent())
            if (auto* g = t->gameObject()->GetComponent<CanvasGroup>()) groups.push_back(g);
        groupsGeneration = gen;
        groupsKnown = true;
    }
    for (CanvasGroup* g : groups) {
        // The group's flags are read live; only the list is cached. A disabled group is passed
        // over entirely, and ignoreParentGroups stops the walk after the group's own flag has
        // counted.
        if (g->enabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

Selectable::State Selectable::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    // A press dragged off the control stops showing as pressed, but shows again if the pointer
    // comes back while held.
    if (pointerDown && pointerInside) return State::Pressed;
    if (hasSelection && !pointerInside) return State::Selected;
    if (pointerInside) return State::Highlighted;
    return State::Normal;
}

void Selectable::ApplyState(bool instant) {
    State s = CurrentState();
    // Without this check Update would restart the fade on each call.
    if (shownOnce && s == shown && !instant) return;
    shown = s;
    shownOnce = true;
    if (transition != Transition::ColorTint || !targetGraphic) return;
    Color c = colors.normalColor;
    switch (s) {
    case State::Highlighted: c = colors.highlightedColor; break;
    case State::Pressed: c = colors.pressedColor; break;
    case State::Selected: c = colors.selectedColor; break;
    case State::Disabled: c = colors.disabledColor; break;
    default: break;
    }
    c = c * colors.colorMultiplier;
    targetGraphic->CrossFadeColor(c, instant ? 0.f : colors.fadeDuration);
}

void Selectable::Update() { ApplyState(false); }

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside = true;
    ApplyState(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside = false;
    ApplyState(false);
}
void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != 0) return;
    pointerDown = true;
    ApplyState(false);
}
void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != 0) return;
    pointerDown = false;
    ApplyState(false);
}
void Selectable::OnSelect() {
    hasSelection = true;
    ApplyState(false);
}
void Selectable::OnDeselect() {
    hasSelection = false;
    ApplyState(false);
}

} // namespace eng
