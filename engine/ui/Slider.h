#pragma once
#include "engine/ui/Selectable.h"
#include "engine/core/Event.h"

namespace eng {

// A value between minValue and maxValue set by pressing or dragging along the
// handle's area; the fill and the handle follow the value.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    float minValue = 0.f, maxValue = 1.f;
    bool wholeNumbers = false;
    Event<float> onValueChanged;

    float value() const { return val; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n);

    void OnEnable() override;
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void UpdateVisuals();

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void DragTo(const Vec2& screen);
    float val = 0.f;
};

} // namespace eng
