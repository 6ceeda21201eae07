#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"
#include <vector>

namespace eng {

// Lets the event system hit-test the graphics of the canvas it sits on.
class GraphicRaycaster : public Component {
public:
    bool ignoreReversedGraphics = true;
    // Graphics under the screen point that take hits, front-most first.
    void Raycast(const Vec2& screen, std::vector<UiRaycastResult>& out) const;
};

} // namespace eng
