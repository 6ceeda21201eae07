/*
 * Computes rectangles from anchors, pivot, offset and size. Layout climbs to the root canvas, or
 * to the screen when there is none, and LayoutInParent applies each level on the way back down.
 * Each result pairs a rectangle in own units, with the pivot at the origin, with a transform to
 * the screen; nothing is stored, so a change shows in the next call.
 */
#include "engine/ui/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/platform/Input.h"

namespace eng {

namespace ui {
float ViewAngle(const Transform* t) {
    Vec3 x = t->localRotation() * Vec3(1, 0, 0);
    // The X axis points along the view here, and its angle would be rounding noise.
    if (std::fabs(x.x) < 1e-7f && std::fabs(x.y) < 1e-7f) return 0.f;
    return std::atan2(x.y, x.x);
}
Vec2 Scale2(const Transform* t) { return {t->localScale().x, t->localScale().y}; }
} // namespace ui

void RectTransform::SetOffsetMin(const Vec2& v) {
    Vec2 offset = v - offsetMin();
    sizeDelta -= offset;
    anchoredPosition += offset * (Vec2(1.f) - pivot);
}

void RectTransform::SetOffsetMax(const Vec2& v) {
    Vec2 offset = v - offsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
}

void RectTransform::SetAnchorRect(float minX, float minY, float maxX, float maxY) {
    anchorMin = {minX, minY};
    anchorMax = {maxX, maxY};
    anchoredPosition = Vec2(0.f);
    sizeDelta = Vec2(0.f);
}

// sizeDelta is what the anchors' span lacks: a size of 200 across a full parent of 500 needs -300.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    RectTransform* p = parentRect();
    Vec2 psize = p ? p->rect().size() : ScreenLayout().rect.size();
    float span = (anchorMax[axis] - anchorMin[axis]) * psize[axis];
    sizeDelta[axis] = size - span;
}

RectTransform* RectTransform::parentRect() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* r = t->gameObject()->GetComponent<RectTransform>()) return r;
    return nullptr;
}

// Keeps climbing after a match, so the outermost canvas is returned.
Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

RectLayout RectTransform::ScreenLayout() {
    RectLayout l;
    l.rect = Rect(0, 0, float(Screen::width()), float(Screen::height()));
    return l;
}

// Rotation and scale act about the pivot. In a parent from 0 to 800, anchors at 0.5, pivot 0 and
// an offset of 10 put the pivot at 410.
RectLayout RectTransform::LayoutInParent(const RectLayout& parent) const {
    Vec2 pmin = parent.rect.min(), psize = parent.rect.size();
    Vec2 amin = pmin + anchorMin * psize, amax = pmin + anchorMax * psize;
    Vec2 size = (amax - amin) + sizeDelta;
    Vec2 pos = amin + (amax - amin) * pivot + anchoredPosition;
    RectLayout l;
    l.rect = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
    l.world = parent.world * Affine2::TRS(pos, ui::ViewAngle(transform()), ui::Scale2(transform()));
    return l;
}

RectLayout RectTransform::Layout() const {
    if (auto* c = gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->RootLayout();
    RectTransform* p = parentRect();
    return LayoutInParent(p ? p->Layout() : ScreenLayout());
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
    RectLayout l = Layout();
    const Rect& r = l.rect;
    out[0] = l.world.Apply({r.xMin(), r.yMin()});
    out[1] = l.world.Apply({r.xMin(), r.yMax()});
    out[2] = l.world.Apply({r.xMax(), r.yMax()});
    out[3] = l.world.Apply({r.xMax(), r.yMin()});
}

// The upright box around the four corners, larger than the rectangle itself when it is turned.
Rect RectTransform::WorldRect() const {
    Vec2 c[4];
    GetWorldCorners(c);
    Vec2 lo = c[0], hi = c[0];
    for (int i = 1; i < 4; ++i) {
        lo = glm::min(lo, c[i]);
        hi = glm::max(hi, c[i]);
    }
    return Rect::MinMax(lo.x, lo.y, hi.x, hi.y);
}

// Fails when the scale has collapsed to zero, leaving local unwritten, so callers must check the
// result.
bool RectTransform::ScreenPointToLocalPoint(const Vec2& screen, Vec2& local) const {
    RectLayout l = Layout();
    if (std::fabs(l.world.Determinant()) < 1e-12f) return false;
    local = l.world.Inverse().Apply(screen);
    return true;
}

bool RectTransform::ContainsScreenPoint(const Vec2& screen) const {
    Vec2 p;
    return ScreenPointToLocalPoint(screen, p) && rect().Contains(p);
}

} // namespace eng
