/*
 * Computes the factor from canvas units to pixels, using a fixed value or the screen-to-reference
 * ratios.
 */
#include "engine/ui/CanvasScaler.h"
#include <cmath>

namespace eng {

float CanvasScaler::ScaleFor(const Vec2& screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize || referenceResolution.x <= 0 || referenceResolution.y <= 0)
        return scaleFactor > 0 ? scaleFactor : 1.f;
    float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
    float s = 1.f;
    switch (screenMatchMode) {
    case ScreenMatchMode::Expand: s = std::min(sx, sy); break;
    case ScreenMatchMode::Shrink: s = std::max(sx, sy); break;
    case ScreenMatchMode::MatchWidthOrHeight: {
        float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
        // Blends in log space, so doubling and halving cancel: ratios 2 and 0.5 at m = 0.5 give 1.
        // The floor keeps log2 finite.
        s = std::pow(2.f, std::log2(std::max(sx, 1e-6f)) * (1 - m) + std::log2(std::max(sy, 1e-6f)) * m);
        break;
    }
    }
    return s > 0 ? s : 1.f;
}

} // namespace eng
