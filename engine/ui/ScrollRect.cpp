/*
 * Scrolls the content by changing its anchoredPosition: drags and the wheel go through
 * MoveContent, which clamps and notifies, while the scroll bar sets the position directly. Bounds
 * measures content and viewport in the same units, and the clamping, the normalized position and
 * the bar's size are derived from it. LateUpdate samples the velocity during a drag or spends it
 * as inertia afterwards, and updates the bar last so that it shows the position reached in that
 * frame.
 */
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/core/Time.h"
#include <cmath>

namespace eng {

void ScrollRect::Awake() { gameObject()->GetOrAddComponent<RectTransform>(); }

void ScrollRect::OnEnable() {}

void ScrollRect::OnDisable() {
    // The handler given to the bar captures this, so it is removed here; with hookedBar null, the
    // next SyncScrollbar subscribes again.
    if (hookedBar) hookedBar->onValueChanged.Unsubscribe(scrollbarToken);
    hookedBar = nullptr;
    scrollbarToken = 0;
    dragging = false;
    velocity = Vec2(0);
}

RectTransform* ScrollRect::View() const { return viewport ? viewport.Get() : GetComponent<RectTransform>(); }

bool ScrollRect::Bounds(Rect& view, Rect& cb) const {
    RectTransform* v = View();
    if (!v || !content) return false;
    view = v->rect();
    // The content sits under the viewport: lay it out in the viewport's own units.
    RectLayout parent;
    parent.rect = view;
    RectLayout l;
    RectTransform* c = content.Get();
    // Content that is not a direct child takes the longer way, through screen pixels and back,
    // which fails when the viewport's transform is degenerate.
    if (c->parentRect() == v) l = c->LayoutInParent(parent);
    else {
        Vec2 corners[4];
        c->GetWorldCorners(corners);
        Vec2 a, b;
        if (!v->ScreenPointToLocalPoint(corners[0], a) || !v->ScreenPointToLocalPoint(corners[2], b)) return false;
        cb = Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        return true;
    }
    Vec2 p0 = l.world.Apply(l.rect.min()), p1 = l.world.Apply(l.rect.max());
    cb = Rect::MinMax(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y));
    return true;
}

bool ScrollRect::CanScrollVertically() const {
    Rect view, cb;
    return Bounds(view, cb) && cb.height > view.height + 0.5f;
}

// How far the content must move to sit inside the clamp limits.
Vec2 ScrollRect::ClampOffset() const {
    // At most one edge per axis is corrected. With the view's top at 100 and taller content whose
    // top is at 70, d.y is 30, which closes the gap. An axis that is switched off gets 0.
    Rect view, cb;
    if (!Bounds(view, cb)) return Vec2(0);
    Vec2 d(0);
    if (vertical) {
        if (cb.height <= view.height) d.y = view.yMax() - cb.yMax(); // short content stays at the top
        else if (cb.yMax() < view.yMax()) d.y = view.yMax() - cb.yMax();
        else if (cb.yMin() > view.yMin()) d.y = view.yMin() - cb.yMin();
    }
    if (horizontal) {
        if (cb.width <= view.width) d.x = view.xMin() - cb.xMin();
        else if (cb.xMin() > view.xMin()) d.x = view.xMin() - cb.xMin();
        else if (cb.xMax() < view.xMax()) d.x = view.xMax() - cb.xMax();
    }
    return d;
}

void ScrollRect::MoveContent(const Vec2& delta) {
    if (!content) return;
    Vec2 d = delta;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    content->anchoredPosition += d;
    if (movementType != MovementType::Unrestricted) content->anchoredPosition += ClampOffset();
    onValueChanged.Invoke(Vec2(0, verticalNormalizedPosition()));
}

float ScrollRect::verticalNormalizedPosition() const {
    Rect view, cb;
    if (!Bounds(view, cb)) return 0.f;
    if (cb.height <= view.height) return view.yMin() > cb.yMin() ? 1.f : 0.f;
    // With the tops aligned, the content's bottom lies the full hidden height below the view's,
    // which gives 1; with the bottoms aligned it gives 0.
    return std::clamp((view.yMin() - cb.yMin()) / (cb.height - view.height), 0.f, 1.f);
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    Rect view, cb;
    if (!Bounds(view, cb) || !content) return;
    v = std::clamp(v, 0.f, 1.f);
    float hidden = cb.height - view.height;
    if (hidden <= 0) return;
    // A view from -100 to 100 and content 500 high hide 300; v = 0.5 puts the content's bottom at
    // -250 and leaves 150 hidden at each end.
    float wantMin = view.yMin() - v * hidden;
    content->anchoredPosition.y += wantMin - cb.yMin();
    velocity = Vec2(0);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity = Vec2(0); }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != 0 || !content) return;
    RectTransform* v = View();
    // From the press point, so the content stays under the finger once the drag threshold is passed.
    if (!v || !v->ScreenPointToLocalPoint(e.pressPosition, dragStartLocal)) return;
    contentStart = content->anchoredPosition;
    prevPosition = contentStart;
    dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging || !content) return;
    RectTransform* v = View();
    Vec2 local;
    if (!v || !v->ScreenPointToLocalPoint(e.position, local)) return;
    // Measured from the drag's start rather than the last event, so after overshooting a clamped
    // edge the content waits until the pointer is back where it left it.
    Vec2 target = contentStart + (local - dragStartLocal);
    MoveContent(target - content->anchoredPosition);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!content) return;
    // Wheel up shows what is above: the content moves down.
    Vec2 d(0.f);
    if (vertical) d.y = -e.scrollDelta.y * scrollSensitivity;
    if (horizontal && !vertical) d.x = e.scrollDelta.y * scrollSensitivity;
    if (horizontal) d.x += e.scrollDelta.x * scrollSensitivity;
    velocity = Vec2(0);
    MoveContent(d);
}

void ScrollRect::SyncScrollbar() {
    Scrollbar* bar = verticalScrollbar.Get();
    if (bar != hookedBar.Get()) {
        if (hookedBar) hookedBar->onValueChanged.Unsubscribe(scrollbarToken);
        hookedBar = bar;
        scrollbarToken = bar ? bar->onValueChanged.Subscribe([this](float v) { SetVerticalNormalizedPosition(v); }) : 0;
    }
    if (!bar) return;
    Rect view, cb;
    if (!Bounds(view, cb)) return;
    bool needed = cb.height > view.height + 0.5f;
    if (verticalScrollbarVisibility == ScrollbarVisibility::AutoHide && bar->gameObject()->activeSelf() != needed)
        bar->gameObject()->SetActive(needed);
    bar->size = cb.height > 0 ? std::clamp(view.height / cb.height, 0.f, 1.f) : 1.f;
    // Notifying here would run SetVerticalNormalizedPosition through the subscription and zero the
    // velocity, ending the inertia.
    bar->SetValueWithoutNotify(verticalNormalizedPosition());
}

void ScrollRect::LateUpdate() {
    if (!content) return;
    float dt = Time::unscaledDeltaTime();
    if (dragging) {
        // Averages the old velocity with this frame's, so one uneven frame does not decide the
        // speed at release: 0 followed by 600 units per second gives 300.
        if (dt > 0) velocity = Vec2(glm::mix(velocity, (content->anchoredPosition - prevPosition) / dt, 0.5f));
        prevPosition = content->anchoredPosition;
    } else if (inertia && glm::length(velocity) > 1.f && dt > 0) {
        // decelerationRate is the share of speed left after one second, whatever the frame rate:
        // at 0.135, 1000 becomes 135.
        velocity *= std::pow(decelerationRate, dt);
        Vec2 before = content->anchoredPosition;
        MoveContent(velocity * dt);
        Vec2 moved = content->anchoredPosition - before;
        // Stopped by an edge: no more drift.
        if (std::fabs(moved.y) < std::fabs(velocity.y * dt) * 0.5f) velocity.y = 0;
        if (std::fabs(moved.x) < std::fabs(velocity.x * dt) * 0.5f) velocity.x = 0;
    } else {
        velocity = Vec2(0);
        if (movementType != MovementType::Unrestricted) {
            Vec2 off = ClampOffset();
            if (off != Vec2(0)) content->anchoredPosition += off;
        }
    }
    SyncScrollbar();
}

} // namespace eng
