/*
 * Turns a value from 0 to 1 and a size into the handle's anchors, and pointer positions back into
 * a value. OnPointerDown stores where the handle was grabbed, and DragTo subtracts that on later
 * drags before calling SetValue, which notifies only on a change.
 */
#include "engine/ui/Scrollbar.h"

namespace eng {

void Scrollbar::SetValue(float v) {
    v = std::clamp(v, 0.f, 1.f);
    if (v == val) return UpdateVisuals();
    val = v;
    UpdateVisuals();
    onValueChanged.Invoke(val);
}

void Scrollbar::SetValueWithoutNotify(float v) {
    val = std::clamp(v, 0.f, 1.f);
    UpdateVisuals();
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::Update() {
    Selectable::Update();
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    if (!handleRect) return;
    int axis = Vertical() ? 1 : 0;
    float s = std::clamp(size, 0.f, 1.f);
    // The handle travels only the part it does not cover: value 0.5 with size 0.2 spans 0.4 to
    // 0.6, and value 1 ends at 1.
    float start = val * (1.f - s);
    if (Reverse()) start = 1.f - start - s;
    Vec2 mn(0.f), mx(1.f);
    mn[axis] = start;
    mx[axis] = start + s;
    handleRect->anchorMin = mn;
    handleRect->anchorMax = mx;
}

void Scrollbar::DragTo(const Vec2& screen) {
    RectTransform* area = handleRect ? handleRect->parentRect() : nullptr;
    Vec2 local;
    if (!area || !area->ScreenPointToLocalPoint(screen, local)) return;
    Rect r = area->rect();
    int axis = Vertical() ? 1 : 0;
    float span = r.size()[axis];
    float s = std::clamp(size, 0.f, 1.f);
    float travel = span * (1.f - s);
    if (travel <= 0) return;
    // Start edge of the handle when its centre follows the pointer. With span 200 and size 0.25, a
    // pointer 100 from the start and no grab offset give 75 of 150 travel, so 0.5.
    float handleStart = local[axis] - grabOffset - r.min()[axis] - span * s * 0.5f;
    float v = std::clamp(handleStart / travel, 0.f, 1.f);
    SetValue(Reverse() ? 1.f - v : v);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != 0 || !IsInteractable() || !handleRect) return;
    // Pressing the track beside the handle jumps there; pressing the handle keeps it under the pointer.
    if (handleRect->ContainsScreenPoint(e.position)) {
        Vec2 local;
        if (handleRect->ScreenPointToLocalPoint(e.position, local)) {
            int axis = Vertical() ? 1 : 0;
            grabOffset = local[axis] - handleRect->rect().center()[axis];
        }
    } else {
        grabOffset = 0.f;
        DragTo(e.position);
    }
}

void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (e.button != 0 || !IsInteractable()) return;
    DragTo(e.position);
}

} // namespace eng
