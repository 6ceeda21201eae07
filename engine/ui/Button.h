#pragma once
#include "engine/ui/Selectable.h"
#include "engine/core/Event.h"

namespace eng {

// A control that raises onClick when pressed and released over it while interactable.
class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    // Clicks it as a player would (automation, tests); false when not interactable.
    bool Press();
};

} // namespace eng
