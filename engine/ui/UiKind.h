#pragma once
#include "engine/scene/Component.h"

namespace eng {

// What a component is to the UI walk, found once per component type: the walk
// meets every component of every UI object each frame, and a dynamic_cast per
// component per frame costs more than the drawing itself.
enum UiKindBits : unsigned {
    UiRect = 1,
    UiGroup = 2,
    UiMask = 4,
    UiGraphic = 8,
    UiOutline = 16,
    UiCanvas = 32,
    UiRaycaster = 64,
};
unsigned UiKindOf(const Component* c);

} // namespace eng
