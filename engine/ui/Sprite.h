#pragma once
#include "engine/ui/UiTexture.h"
#include "engine/ui/UiTypes.h"
#include <memory>
#include <string>

namespace eng {

// A rectangle of a texture, with nine-slice borders (left, bottom, right, top)
// in texture pixels. One sprite pixel is one canvas unit at pixelsPerUnit 1.
class Sprite {
public:
    std::shared_ptr<UiTexture> texture;
    Rect rect;        // in texture pixels, y measured from the top row
    Vec4 border{0.f}; // left, bottom, right, top
    float pixelsPerUnit = 1.f;
    // Every texel of the nine-slice middle (of the whole sprite when it has no border) is
    // opaque white, so quads there need not sample it.
    bool flatCenter = false;
    std::string name;

    Vec2 size() const { return rect.size(); }
    // Texture coordinates of a point given as fractions of the sprite (0,0 = bottom-left).
    Vec2 Uv(float fx, float fy) const;

    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<UiTexture> tex, const std::string& name = "");

    // Procedural sprites shared through one atlas texture, so most UI draws in one batch.
    static std::shared_ptr<Sprite> White();
    static std::shared_ptr<Sprite> RoundedRect(int radius);
    static std::shared_ptr<Sprite> Circle();
    static std::shared_ptr<Sprite> Ring();
    static std::shared_ptr<UiTexture> SharedAtlas();
};

} // namespace eng
