#pragma once
#include "engine/scene/Component.h"

namespace eng {

// Fades and blocks a whole subtree: alpha multiplies every graphic below,
// interactable and blocksRaycasts switch off its controls and hit testing.
class CanvasGroup : public Component {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

} // namespace eng
