#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/UiTypes.h"

namespace eng {

class Canvas;

// Where a rectangle sits in screen pixels, and its rectangle in its own units.
struct RectLayout {
    Affine2 world; // own units (origin at the pivot) to screen pixels
    Rect rect;     // relative to the pivot
};

// A UI element's rectangle: anchors are fractions of the parent's rectangle,
// the pivot a fraction of its own; anchoredPosition places the pivot relative
// to the anchor point and sizeDelta adds to the anchors' span. Rotation about
// the view axis and scale come from the object's Transform.
class RectTransform : public Component {
public:
    RectTransform() { frameCallbacks = false; }
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.f, 0.f};
    Vec2 sizeDelta{100.f, 100.f};

    Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1.f) - pivot); }
    // Moves one edge pair and keeps the other where it is.
    void SetOffsetMin(const Vec2& v);
    void SetOffsetMax(const Vec2& v);
    // Anchor rectangle in fractions of the parent with zero offsets.
    void SetAnchorRect(float minX, float minY, float maxX, float maxY);
    void SetAnchorRect(const Vec2& min, const Vec2& max) { SetAnchorRect(min.x, min.y, max.x, max.y); }
    void Stretch() { SetAnchorRect(0, 0, 1, 1); }
    // Size along one axis (0 = x, 1 = y) whatever the anchors are.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // Own rectangle relative to the pivot, in own units.
    Rect rect() const { return Layout().rect; }
    RectLayout Layout() const;
    // Layout from the parent's, for walks that go top-down.
    RectLayout LayoutInParent(const RectLayout& parent) const;
    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec2 out[4]) const;
    Rect WorldRect() const;
    bool ContainsScreenPoint(const Vec2& screen) const;
    // Screen pixels to own units (relative to the pivot); false when degenerate.
    bool ScreenPointToLocalPoint(const Vec2& screen, Vec2& local) const;

    RectTransform* parentRect() const;
    // The outermost canvas above (or on) this object.
    Canvas* rootCanvas() const;
    // Root canvas layout, screen when there is no canvas.
    static RectLayout ScreenLayout();
};

namespace ui {
// Rotation about the view axis (radians) and 2D scale of a transform.
float ViewAngle(const Transform* t);
Vec2 Scale2(const Transform* t);
} // namespace ui

} // namespace eng
