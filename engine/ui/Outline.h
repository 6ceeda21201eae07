#pragma once
#include "engine/scene/Component.h"
#include "engine/core/Math.h"

namespace eng {

// Draws the graphic on the same object four more times, offset by
// effectDistance each way in effectColor, behind it.
class Outline : public Component {
public:
    Color effectColor{0.f, 0.f, 0.f, 0.5f};
    Vec2 effectDistance{1.f, -1.f};
    bool useGraphicAlpha = true;
    bool shadowOnly = false; // one copy at +effectDistance: a drop shadow
};

} // namespace eng
