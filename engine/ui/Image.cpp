/*
 * Builds the quads of a plain colour or sprite: one quad, up to nine for a bordered sprite, or a
 * cut one for a partial fill. PopulateMesh fits the rectangle through DrawnRect first, and
 * MainTexture must name the texture its coordinates refer to.
 */
#include "engine/ui/Image.h"

namespace eng {

void Image::SetSprite(std::shared_ptr<Sprite> s, Type t) {
    sprite = std::move(s);
    type = t;
}

// With no sprite, PopulateMesh takes its coordinates from the white sprite, so that sprite's
// texture is returned here.
UiTexture* Image::MainTexture() const {
    if (sprite && sprite->texture) return sprite->texture.get();
    static UiTexture* atlas = Sprite::White()->texture.get();
    return atlas;
}

// Fits the sprite inside the rectangle and centres it: a 200x100 sprite in a 100x100 rectangle is
// drawn 100x50, moved up by 25. Sliced images keep the full rectangle.
Rect Image::DrawnRect(const Rect& r) const {
    if (!preserveAspect || !sprite || type == Type::Sliced || sprite->rect.height <= 0 || r.height <= 0) return r;
    float spriteAspect = sprite->rect.width / sprite->rect.height;
    float rectAspect = r.width / r.height;
    if (spriteAspect > rectAspect) {
        float h = r.width / spriteAspect;
        return Rect(r.x, r.y + (r.height - h) * 0.5f, r.width, h);
    }
    float w = r.height * spriteAspect;
    return Rect(r.x + (r.width - w) * 0.5f, r.y, w, r.height);
}

namespace {
// A whole sprite of opaque white texels (no border) is drawn without sampling it.
UiPage Plain(const Sprite* sp) { return sp->flatCenter && sp->border == Vec4(0.f) ? UiPage::Flat : UiPage::Sprite; }
} // namespace

void Image::PopulateMesh(MeshBuilder& mb, const Rect& rect, float) {
    static const Sprite* white = Sprite::White().get();
    const Sprite* sp = sprite ? sprite.get() : white;
    Rect r = DrawnRect(rect);
    if (r.width <= 0 || r.height <= 0) return;

    // Without a sprite or border there is nothing to slice, and the image falls through to the
    // single quad at the end.
    if (type == Type::Sliced && sprite && sp->border != Vec4(0.f)) {
        // Borders in canvas units, shrunk together when the rectangle is smaller than they are.
        float ppu = std::max(1e-3f, sp->pixelsPerUnit * pixelsPerUnitMultiplier);
        Vec4 b = sp->border / ppu;
        float sx = (b.x + b.z) > r.width ? r.width / (b.x + b.z) : 1.f;
        float sy = (b.y + b.w) > r.height ? r.height / (b.y + b.w) : 1.f;
        // One factor for both axes keeps the corners in proportion. Borders of 20 + 20 in a width
        // of 30 give 0.75, so 15 each and an empty middle column, skipped below.
        float s = std::min(sx, sy);
        b *= s;
        const float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
        const float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
        const Vec4 sb = sp->border;
        // Fractions come from the unshrunk border, so a shrunk corner still shows its whole image.
        const float fx[4] = {0, sb.x / sp->rect.width, 1 - sb.z / sp->rect.width, 1};
        const float fy[4] = {0, sb.y / sp->rect.height, 1 - sb.w / sp->rect.height, 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (i == 1 && j == 1 && !fillCenter) continue;
                if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
                bool flat = i == 1 && j == 1 && sp->flatCenter;
                mb.AddQuad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, sp->Uv(fx[i], fy[j]), sp->Uv(fx[i + 1], fy[j + 1]),
                           color, flat ? UiPage::Flat : UiPage::Sprite);
            }
        return;
    }

    if (type == Type::Filled) {
        float f = std::clamp(fillAmount, 0.f, 1.f);
        if (f <= 0) return;
        // The same fractions cut the rectangle and the texture, so the sprite is uncovered, not
        // squeezed. A horizontal fill of 0.25 from origin 1 covers x from 0.75 to 1.
        float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 0) x1 = f;
            else x0 = 1 - f;
        } else {
            if (fillOrigin == 0) y1 = f;
            else y0 = 1 - f;
        }
        mb.AddQuad({r.x + x0 * r.width, r.y + y0 * r.height}, {r.x + x1 * r.width, r.y + y1 * r.height}, sp->Uv(x0, y0),
                   sp->Uv(x1, y1), color, Plain(sp));
        return;
    }

    mb.AddQuad(r.min(), r.max(), sp->Uv(0, 0), sp->Uv(1, 1), color, Plain(sp));
}

} // namespace eng
