/*
 * Keeps a value inside a range and shows it through the anchors of the fill and the handle.
 * Presses and drags become a fraction of the area in DragTo, then a value in SetNormalizedValue,
 * and reach Set, which clamps, compares, updates the visuals and notifies in that order.
 */
#include "engine/ui/Slider.h"
#include <cmath>

namespace eng {

float Slider::Clamp(float v) const {
    // The limits may be given in reverse, and std::clamp needs the lower one first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    v = Clamp(v);
    // Compared after clamping, so pushing further past a limit already reached raises no event.
    if (v == val) {
        UpdateVisuals();
        return;
    }
    val = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(val);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.f;
    // A reversed range works too: from 10 to 0, value 2 gives -8 / -10 = 0.8.
    return std::clamp((val - minValue) / (maxValue - minValue), 0.f, 1.f);
}
void Slider::SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * std::clamp(n, 0.f, 1.f)); }

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::Update() {
    Selectable::Update();
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = vertical ? 1 : 0;
    if (fillRect) {
        Vec2 mn(0.f), mx(1.f);
        if (reverse) mn[axis] = 1.f - n;
        else mx[axis] = n;
        fillRect->anchorMin = mn;
        fillRect->anchorMax = mx;
    }
    if (handleRect) {
        Vec2 mn(0.f), mx(1.f);
        // Both anchors meet on this axis, so the handle's length there comes from its sizeDelta
        // alone.
        mn[axis] = mx[axis] = reverse ? 1.f - n : n;
        handleRect->anchorMin = mn;
        handleRect->anchorMax = mx;
    }
}

void Slider::DragTo(const Vec2& screen) {
    RectTransform* area = nullptr;
    if (handleRect) area = handleRect->parentRect();
    if (!area && fillRect) area = fillRect->parentRect();
    if (!area) area = GetComponent<RectTransform>();
    Vec2 local;
    if (!area || !area->ScreenPointToLocalPoint(screen, local)) return;
    Rect r = area->rect();
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    float span = vertical ? r.height : r.width;
    if (span <= 0) return;
    float n = vertical ? (local.y - r.yMin()) / span : (local.x - r.xMin()) / span;
    n = std::clamp(n, 0.f, 1.f);
    // A pointer 50 along a span of 200 gives 0.25, or 0.75 when reversed.
    SetNormalizedValue(reverse ? 1.f - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != 0 || !IsInteractable()) return;
    DragTo(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button != 0 || !IsInteractable()) return;
    DragTo(e.position);
}

} // namespace eng
