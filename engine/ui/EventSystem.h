#pragma once
#include "engine/scene/Component.h"
#include "engine/core/Math.h"
#include <map>
#include <vector>

namespace eng {

class Graphic;

// One pointer's state, handed to the handlers. Mouse is pointer -1, a touch
// its finger id.
struct PointerEventData {
    int pointerId = -1;
    int button = 0; // mouse button: 0 left, 1 right, 2 middle
    Vec2 position{0}, delta{0}, pressPosition{0};
    Vec2 scrollDelta{0};
    Ref<GameObject> pointerEnter;    // what the pointer is over
    Ref<GameObject> pointerPress;    // the object that took the press
    Ref<GameObject> rawPointerPress; // what was under the pointer at the press
    Ref<GameObject> pointerDrag;     // the object that takes drags
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    bool pressed = false;
    int clickCount = 0;
    float clickTime = 0;
    std::vector<Ref<GameObject>> hovered;
};

// Handlers: a component on the hit object (or up its parents) that derives
// from one of these receives the event.
struct IPointerEnterHandler {
    virtual void OnPointerEnter(PointerEventData&) = 0;
    virtual ~IPointerEnterHandler() = default;
};
struct IPointerExitHandler {
    virtual void OnPointerExit(PointerEventData&) = 0;
    virtual ~IPointerExitHandler() = default;
};
struct IPointerDownHandler {
    virtual void OnPointerDown(PointerEventData&) = 0;
    virtual ~IPointerDownHandler() = default;
};
struct IPointerUpHandler {
    virtual void OnPointerUp(PointerEventData&) = 0;
    virtual ~IPointerUpHandler() = default;
};
struct IPointerClickHandler {
    virtual void OnPointerClick(PointerEventData&) = 0;
    virtual ~IPointerClickHandler() = default;
};
struct IInitializePotentialDragHandler {
    virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
    virtual ~IInitializePotentialDragHandler() = default;
};
struct IBeginDragHandler {
    virtual void OnBeginDrag(PointerEventData&) = 0;
    virtual ~IBeginDragHandler() = default;
};
struct IDragHandler {
    virtual void OnDrag(PointerEventData&) = 0;
    virtual ~IDragHandler() = default;
};
struct IEndDragHandler {
    virtual void OnEndDrag(PointerEventData&) = 0;
    virtual ~IEndDragHandler() = default;
};
struct IScrollHandler {
    virtual void OnScroll(PointerEventData&) = 0;
    virtual ~IScrollHandler() = default;
};
struct ISelectHandler {
    virtual void OnSelect() = 0;
    virtual ~ISelectHandler() = default;
};
struct IDeselectHandler {
    virtual void OnDeselect() = 0;
    virtual ~IDeselectHandler() = default;
};
struct IUpdateSelectedHandler {
    virtual void OnUpdateSelected() = 0;
    virtual ~IUpdateSelectedHandler() = default;
};

// A hit of the UI raycast: the graphic, its canvas order and its draw depth.
struct UiRaycastResult {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    int sortingOrder = 0;
    uint64_t canvasSerial = 0;
    int depth = 0;
};

// Routes mouse and touch input to the UI. Needs a StandaloneInputModule on the
// same object to read the input; without an event system the UI takes no input.
class EventSystem : public Component {
public:
    static EventSystem* current();

    int pixelDragThreshold = 10;

    void OnEnable() override;
    void OnDisable() override;

    GameObject* currentSelectedGameObject() const { return selected.Get(); }
    void SetSelectedGameObject(GameObject* go);
    bool IsPointerOverGameObject(int pointerId = -1) const;

    // Everything the UI has under a screen point, front-most first.
    static std::vector<UiRaycastResult> RaycastAll(const Vec2& screen);

    // Called once a frame before Update.
    void Process();

    // Sends an event up the hierarchy from go to the first object that handles it.
    template <typename I, typename F> static GameObject* ExecuteHierarchy(GameObject* go, F&& fn);
    template <typename I> static GameObject* GetEventHandler(GameObject* go);
    template <typename I, typename F> static bool Execute(GameObject* go, F&& fn);

    PointerEventData* PointerData(int id);

private:
    void ProcessPointer(PointerEventData& p, const Vec2& pos, bool pressedNow, bool releasedNow, bool touch);
    void EnterExit(PointerEventData& p, GameObject* hit);
    std::map<int, PointerEventData> pointers;
    // Headless runs skip the hit test while the mouse sits still and idle.
    Vec2 lastMouse{-1e9f, -1e9f};
    Ref<GameObject> selected;
};

// Reads the mouse, the touches and the wheel for the event system.
class StandaloneInputModule : public Component {
public:
    bool forceModuleActive = true;
};

template <typename I> GameObject* EventSystem::GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        GameObject* g = t->gameObject();
        for (auto& c : g->Components())
            if (!c->DestroyRequested() && c->isActiveAndEnabled() && TypeCast<I>(c.get())) return g;
    }
    return nullptr;
}

template <typename I, typename F> bool EventSystem::Execute(GameObject* go, F&& fn) {
    if (!go) return false;
    std::vector<I*> hs;
    for (auto& c : go->Components())
        if (!c->DestroyRequested() && c->isActiveAndEnabled())
            if (auto* h = TypeCast<I>(c.get())) hs.push_back(h);
    Ref<GameObject> keep(go);
    for (I* h : hs) {
        if (!keep) break;
        fn(h);
    }
    return !hs.empty();
}

template <typename I, typename F> GameObject* EventSystem::ExecuteHierarchy(GameObject* go, F&& fn) {
    GameObject* target = GetEventHandler<I>(go);
    if (target) Execute<I>(target, fn);
    return target;
}

} // namespace eng
