#pragma once
#include "engine/ui/Selectable.h"
#include "engine/core/Event.h"

namespace eng {

// A bar whose handle shows the visible part (size) and position (value, 0 at
// the bottom for BottomToTop) of a scrolled area; dragging it scrolls.
class Scrollbar : public Selectable,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> handleRect;
    Direction direction = Direction::BottomToTop;
    float size = 0.2f;
    Event<float> onValueChanged;

    float value() const { return val; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    void OnEnable() override;
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void UpdateVisuals();

private:
    bool Vertical() const { return direction == Direction::BottomToTop || direction == Direction::TopToBottom; }
    bool Reverse() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    void DragTo(const Vec2& screen);
    float val = 0.f;
    float grabOffset = 0.f;
};

} // namespace eng
