/*
 * Turns graphics into screen vertices and keeps the colour fades of controls. Quads gathered in a
 * MeshBuilder's local list wait in the graphic's own units until Commit transforms, tints, clips
 * and appends them to verts, four vertices each, then empties the list for the next graphic.
 * Batches index verts by quad, so commits must come in drawing order, back to front. Fades store
 * only their ends, start time and clock; CurrentTint works out the colour when asked.
 */
#include "engine/ui/Graphic.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Outline.h"
#include "engine/ui/UiSystem.h"
#include "engine/core/Time.h"

namespace eng {

void Graphic::Awake() { gameObject()->GetOrAddComponent<RectTransform>(); }
void Graphic::OnEnable() { UiSystem::Ensure(); }

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }
// The nearest canvas wins, starting with this object itself; null when no ancestor has one.
Canvas* Graphic::canvas() const {
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) return c;
    return nullptr;
}

// Starts from the tint showing now, so a fade that interrupts another doesn't jump. CurrentTint
// must be read before the fields it depends on are overwritten.
void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale) {
    tintFrom = CurrentTint();
    tintTo = target;
    tintUnscaled = ignoreTimeScale;
    tintStart = ignoreTimeScale ? Time::unscaledTime() : Time::time();
    tintDuration = std::max(0.f, duration);
}

// Reads the same clock the fade started on. A 0.1 s fade asked 0.025 s after its start gives t =
// 0.25; a zero duration gives the target at once.
Color Graphic::CurrentTint() const {
    if (tintDuration <= 0) return tintTo;
    double now = tintUnscaled ? Time::unscaledTime() : Time::time();
    float t = float((now - tintStart) / tintDuration);
    return t >= 1.f ? tintTo : Color::Lerp(tintFrom, tintTo, std::max(0.f, t));
}

// ---- mesh builder ----

void MeshBuilder::Clear() {
    local.clear();
    verts.clear();
    batches.clear();
}

namespace {
// Clamping keeps the cast in range and 0.5 rounds to nearest: 0.5 becomes 128, 1 becomes 255.
inline uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

struct Rgba {
    uint8_t r, g, b, a;
};

// Adds room for one quad and returns its first vertex. The pointer holds only until the next call,
// which may reallocate.
inline UiVertex* Grow(std::vector<UiVertex>& out) {
    size_t n = out.size();
    if (out.capacity() < n + 4) out.reserve(std::max<size_t>(1024, (n + 4) * 2));
    out.resize(n + 4);
    return out.data() + n;
}

inline void Set(UiVertex& v, const Vec2& p, const Vec2& uv, Rgba c, float page) {
    v = {p.x, p.y, uv.x, uv.y, c.r, c.g, c.b, c.a, page};
}
} // namespace

void MeshBuilder::Commit(const Affine2& world, UiTexture* texture, const Color& multiply, const Rect* clip,
                         const Outline* outline) {
    // An empty graphic must not open a batch or change the texture of the open one.
    if (local.empty()) return;
    // Batch: glyph-only graphics join whatever batch is open.
    if (batches.empty() || (texture && batches.back().texture && batches.back().texture != texture))
        batches.push_back({texture, quadCount(), 0});
    else if (texture && !batches.back().texture) batches.back().texture = texture;
    // Stays valid below because emit adds to verts, never to batches. Sprite A, glyphs, sprite A,
    // then sprite B make two batches: the first three share one.
    UiBatch& batch = batches.back();
    int before = quadCount();

    const bool aligned = world.AxisAligned();
    auto emit = [&](const LocalQuad& q, const Vec2& offset, const Color* colorOverride) {
        Color c = (colorOverride ? *colorOverride : q.color) * multiply;
        // Invisible quads cost no vertices, so a commit may add fewer quads than local holds.
        if (c.a <= 0.f) return;
        float page = float(int(q.page));
        const Rgba rgba{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
        if (aligned) {
            Vec2 a = world.Apply(q.p0 + offset), b = world.Apply(q.p1 + offset);
            Vec2 uva = q.uv0, uvb = q.uv1;
            // A negative scale swaps the corners. Clipping needs a to be the minimum, and swapping
            // the texture coordinates along with them keeps the image mirrored.
            if (a.x > b.x) std::swap(a.x, b.x), std::swap(uva.x, uvb.x);
            if (a.y > b.y) std::swap(a.y, b.y), std::swap(uva.y, uvb.y);
            // Moves the quad as a whole instead of rounding each corner, so its size is kept: 10.4
            // to 18.4 becomes 10 to 18.
            if (q.snap) {
                Vec2 size = b - a;
                a = glm::floor(a + 0.5f);
                b = a + size;
            }
            // Cuts the quad and its texture coordinates by the same fraction: if the clip removes
            // the left 4 of 10 pixels, u starts 40% of the way across.
            if (clip) {
                float x0 = std::max(a.x, clip->xMin()), y0 = std::max(a.y, clip->yMin());
                float x1 = std::min(b.x, clip->xMax()), y1 = std::min(b.y, clip->yMax());
                if (x0 >= x1 || y0 >= y1) return;
                Vec2 span = b - a;
                auto uvAt = [&](float x, float y) {
                    float fx = span.x > 0 ? (x - a.x) / span.x : 0.f, fy = span.y > 0 ? (y - a.y) / span.y : 0.f;
                    return Vec2(uva.x + (uvb.x - uva.x) * fx, uva.y + (uvb.y - uva.y) * fy);
                };
                Vec2 nuva = uvAt(x0, y0), nuvb = uvAt(x1, y1);
                a = {x0, y0};
                b = {x1, y1};
                uva = nuva;
                uvb = nuvb;
            }
            UiVertex* v = Grow(verts);
            Set(v[0], a, uva, rgba, page);
            Set(v[1], {a.x, b.y}, {uva.x, uvb.y}, rgba, page);
            Set(v[2], b, uvb, rgba, page);
            Set(v[3], {b.x, a.y}, {uvb.x, uva.y}, rgba, page);
        } else {
            Vec2 p[4] = {world.Apply(q.p0 + offset), world.Apply(Vec2(q.p0.x, q.p1.y) + offset),
                         world.Apply(q.p1 + offset), world.Apply(Vec2(q.p1.x, q.p0.y) + offset)};
            // A turned quad is not cut: it is dropped when its bounding box misses the clip and
            // otherwise kept whole.
            if (clip) {
                Rect bb = Rect::MinMax(
                    std::min({p[0].x, p[1].x, p[2].x, p[3].x}), std::min({p[0].y, p[1].y, p[2].y, p[3].y}),
                    std::max({p[0].x, p[1].x, p[2].x, p[3].x}), std::max({p[0].y, p[1].y, p[2].y, p[3].y}));
                if (!bb.Overlaps(*clip)) return;
            }
            UiVertex* v = Grow(verts);
            Set(v[0], p[0], q.uv0, rgba, page);
            Set(v[1], p[1], {q.uv0.x, q.uv1.y}, rgba, page);
            Set(v[2], p[2], q.uv1, rgba, page);
            Set(v[3], p[3], {q.uv1.x, q.uv0.y}, rgba, page);
        }
    };

    // The copies go in first so that the graphic covers them. Offsets are in local units and scale
    // with the canvas; a shadow uses only the first.
    if (outline && outline->enabled()) {
        Color oc = outline->effectColor;
        Vec2 d = outline->effectDistance;
        const Vec2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
        int copies = outline->shadowOnly ? 1 : 4;
        for (int k = 0; k < copies; ++k)
            for (const LocalQuad& q : local) {
                Color c = oc;
                if (outline->useGraphicAlpha) c.a *= q.color.a;
                emit(q, offsets[k], &c);
            }
    }
    for (const LocalQuad& q : local) emit(q, Vec2(0), nullptr);
    // Counts what emit really added, after transparent and clipped quads were dropped.
    batch.quadCount += quadCount() - before;
    local.clear();
}

} // namespace eng
