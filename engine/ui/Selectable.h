#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include <cstdint>
#include <vector>

namespace eng {

class CanvasGroup;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
    float colorMultiplier = 1.f;
    float fadeDuration = 0.1f;
};

// Base of the controls: interactable flag and the colour-tint transition of
// its target graphic (normal, highlighted, pressed, selected, disabled).
class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None, ColorTint };
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Interactable here and in every canvas group above.
    bool IsInteractable() const;
    State CurrentState() const;
    bool IsPressed() const { return pointerDown && pointerInside; }
    bool IsHighlighted() const { return pointerInside; }

    void OnPointerEnter(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnSelect() override;
    void OnDeselect() override;

protected:
    void ApplyState(bool instant);
    bool pointerInside = false, pointerDown = false, hasSelection = false;

private:
    State shown = State::Normal;
    bool shownOnce = false;
    // The first canvas group of each ancestor, nearest first, as of the
    // scene's hierarchy generation: every control asks each frame.
    mutable std::vector<CanvasGroup*> groups;
    mutable uint64_t groupsGeneration = 0;
    mutable bool groupsKnown = false;
};

} // namespace eng
