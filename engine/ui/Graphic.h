#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTexture.h"
#include <vector>

namespace eng {

class Canvas;
class Outline;

// Texture pages a vertex samples: the quad's own texture (sprites), the shared
// glyph coverage atlas, or the shared distance atlas; Flat samples nothing (the
// quad's texels are all opaque white, as in the middle of a rounded panel), which
// a software rasteriser draws cheaper.
enum class UiPage : uint8_t { Sprite = 0, Glyph = 1, Distance = 2, Flat = 3 };

struct UiVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
    float page;
};

// A run of quads drawn with one sprite texture (null: glyphs only).
struct UiBatch {
    UiTexture* texture = nullptr;
    int firstQuad = 0, quadCount = 0;
};

// Quads of one graphic in its own units, before they go to the screen.
struct LocalQuad {
    Vec2 p0, p1;   // bottom-left, top-right
    Vec2 uv0, uv1; // texture coordinates at p0 and p1
    Color color;
    UiPage page = UiPage::Sprite;
    bool snap = false; // align to whole screen pixels (text)
};

class MeshBuilder {
public:
    std::vector<LocalQuad> local; // filled by Graphic::PopulateMesh
    std::vector<UiVertex> verts;  // 4 per quad: bl, tl, tr, br
    std::vector<UiBatch> batches;

    void Clear();
    void AddQuad(const Vec2& p0, const Vec2& p1, const Vec2& uv0, const Vec2& uv1, const Color& c,
                 UiPage page = UiPage::Sprite, bool snap = false) {
        local.push_back({p0, p1, uv0, uv1, c, page, snap});
    }
    // Sends the local quads to the screen: transformed, tinted, clipped, with
    // outline copies (drawn first) when given.
    void Commit(const Affine2& world, UiTexture* texture, const Color& multiply, const Rect* clip,
                const Outline* outline);
    int quadCount() const { return int(verts.size() / 4); }
};

// Base of everything drawn on a canvas.
class Graphic : public Component {
public:
    Graphic() { frameCallbacks = false; }
    Color color = Color::White();
    bool raycastTarget = true;

    void Awake() override;
    void OnEnable() override;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // Colour transitions of buttons and other controls, multiplied over color.
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale = true);
    Color CurrentTint() const;

    // Adds this graphic's quads for its rectangle; pixelScale is screen pixels per unit.
    virtual void PopulateMesh(MeshBuilder& mb, const Rect& rect, float pixelScale) = 0;
    // The sprite texture of its quads, or null when it draws only glyphs.
    virtual UiTexture* MainTexture() const { return nullptr; }
    // Point in own units: does this graphic take the hit?
    virtual bool HitTest(const Vec2& local, const Rect& rect) const { return rect.Contains(local); }

private:
    Color tintFrom = Color::White(), tintTo = Color::White();
    double tintStart = 0;
    float tintDuration = 0;
    bool tintUnscaled = true;
};

} // namespace eng
