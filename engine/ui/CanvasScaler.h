#pragma once
#include "engine/scene/Component.h"
#include "engine/core/Math.h"

namespace eng {

// Sets the canvas scale so a layout made for one resolution fits any screen.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    Vec2 referenceResolution{800.f, 600.f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.f; // 0 = width, 1 = height
    float scaleFactor = 1.f;        // for ConstantPixelSize

    // Canvas units to pixels for a screen of the given size. Expand keeps the
    // whole reference area on screen (the canvas grows along the longer side).
    float ScaleFor(const Vec2& screen) const;
};

} // namespace eng
