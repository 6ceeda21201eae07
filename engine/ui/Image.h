#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"
#include <memory>

namespace eng {

// A plain colour or a sprite: stretched, nine-sliced or partly filled.
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical };

    std::shared_ptr<Sprite> sprite; // none: plain colour
    Type type = Type::Simple;
    bool preserveAspect = false;
    bool fillCenter = true;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0; // 0 = left / bottom, 1 = right / top
    float fillAmount = 1.f;
    float pixelsPerUnitMultiplier = 1.f;

    void SetSprite(std::shared_ptr<Sprite> s, Type t);

    void PopulateMesh(MeshBuilder& mb, const Rect& rect, float pixelScale) override;
    UiTexture* MainTexture() const override;
    // The rectangle actually drawn (after preserving the aspect).
    Rect DrawnRect(const Rect& rect) const;
};

} // namespace eng
