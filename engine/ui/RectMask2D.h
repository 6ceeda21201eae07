#pragma once
#include "engine/scene/Component.h"

namespace eng {

// Clips the graphics (and hit testing) below it to its own rectangle.
class RectMask2D : public Component {
public:
    void Awake() override;
};

} // namespace eng
