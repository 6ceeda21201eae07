#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/core/Event.h"

namespace eng {

class Scrollbar;

// Scrolls its content inside the viewport by dragging, the mouse wheel or the
// scroll bar. Clamped movement keeps the content's edges at the viewport's.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };
    enum class ScrollbarVisibility { Permanent, AutoHide };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport; // none: this object's own rectangle
    bool horizontal = false, vertical = true;
    MovementType movementType = MovementType::Clamped;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 30.f; // canvas units per wheel step
    Ref<Scrollbar> verticalScrollbar;
    ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::AutoHide;
    Vec2 velocity{0.f};
    Event<Vec2> onValueChanged;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // 1 at the top, 0 at the bottom.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);
    // Content taller than the viewport (otherwise there is nothing to scroll).
    bool CanScrollVertically() const;

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

private:
    RectTransform* View() const;
    // Content's and viewport's rectangles in the viewport's own units.
    bool Bounds(Rect& view, Rect& contentBounds) const;
    void MoveContent(const Vec2& delta);
    Vec2 ClampOffset() const;
    void SyncScrollbar();
    bool dragging = false;
    Vec2 dragStartLocal{0}, contentStart{0}, prevPosition{0};
    int scrollbarToken = 0;
    Ref<Scrollbar> hookedBar;
};

} // namespace eng
