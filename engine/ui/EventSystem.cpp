/*
 * Turns the frame's touch or mouse state into events on UI objects. Process picks the input source
 * and keeps one PointerEventData per finger, plus entry -1 for the mouse; ProcessPointer then
 * hit-tests through RaycastAll and runs press, hover, drag and release in that order. Press
 * records the targets that the later steps use, so the entry has to survive from frame to frame.
 * Handlers run in the middle of all this and may destroy objects, which is why targets are held as
 * Ref and read again after calls.
 */
#include "engine/ui/EventSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/UiSystem.h"
#include "engine/platform/Input.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include <algorithm>

namespace eng {

namespace {
// Enabled event systems in the order they came on; the first one is current.
std::vector<Ref<EventSystem>>& Enabled() {
    static std::vector<Ref<EventSystem>> v;
    return v;
}
} // namespace

// Dead or inactive systems are dropped from the front until a usable one is found, so a call may
// shorten the list. A dropped system gets back in through OnEnable, at the end.
EventSystem* EventSystem::current() {
    auto& v = Enabled();
    while (!v.empty() && !(v.front() && v.front()->isActiveAndEnabled())) v.erase(v.begin());
    return v.empty() ? nullptr : v.front().Get();
}

void EventSystem::OnEnable() {
    UiSystem::Ensure();
    Enabled().push_back(this);
}

void EventSystem::OnDisable() {
    auto& v = Enabled();
    v.erase(std::remove_if(v.begin(), v.end(), [this](const Ref<EventSystem>& r) { return !r || r.Get() == this; }),
            v.end());
    // Clearing the selection here lets the selected object receive OnDeselect.
    SetSelectedGameObject(nullptr);
}

// Points at the stored entry. Process erases a finger's entry once its touch is over, so callers
// should not keep the pointer across frames.
PointerEventData* EventSystem::PointerData(int id) {
    auto it = pointers.find(id);
    return it == pointers.end() ? nullptr : &it->second;
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    GameObject* old = selected.Get();
    if (old == go) return;
    // Set before any handler runs, so a handler that asks sees the new selection, and one that
    // selects something else is not overwritten afterwards.
    selected = go;
    if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler* h) { h->OnDeselect(); });
    // OnDeselect may have destroyed go or moved the selection on; OnSelect is sent only if go is
    // still the selected object.
    if (go && selected.Get() == go) Execute<ISelectHandler>(go, [](ISelectHandler* h) { h->OnSelect(); });
}

// Answers from the last hover update rather than a fresh hit test; an unknown pointer gives false.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers.find(pointerId);
    return it != pointers.end() && it->second.pointerEnter;
}

std::vector<UiRaycastResult> EventSystem::RaycastAll(const Vec2& screen) {
    std::vector<UiRaycastResult> out;
    for (Canvas* c : Canvas::RootCanvasesBackToFront())
        for (GraphicRaycaster* r : c->gameObject()->GetComponents<GraphicRaycaster>())
            if (r->enabled()) r->Raycast(screen, out);
    // Front to back, the reverse of the canvas order, so the first result is the topmost hit.
    // Sorting order decides first, then the later canvas, then the greater depth.
    std::stable_sort(out.begin(), out.end(), [](const UiRaycastResult& a, const UiRaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        if (a.canvasSerial != b.canvasSerial) return a.canvasSerial > b.canvasSerial;
        return a.depth > b.depth;
    });
    return out;
}

// Hover covers the hit object and all its ancestors, and only the difference between the old and
// new chains gets events. Moving from one button to another on the same panel sends exit to the
// first and enter to the second, while the panel hears nothing. A null hit exits everything.
void EventSystem::EnterExit(PointerEventData& p, GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent()) chain.push_back(t->gameObject());
    auto contains = [](const std::vector<Ref<GameObject>>& v, GameObject* g) {
        return std::any_of(v.begin(), v.end(), [&](const Ref<GameObject>& r) { return r.Get() == g; });
    };
    std::vector<Ref<GameObject>> old = p.hovered;
    // The new state is stored before the handlers run, and the loops use local copies, so a
    // handler that changes p.hovered cannot disturb them.
    p.hovered = chain;
    p.pointerEnter = hit;
    for (auto& o : old)
        if (o && !contains(chain, o.Get()))
            Execute<IPointerExitHandler>(o.Get(), [&](IPointerExitHandler* h) { h->OnPointerExit(p); });
    for (auto& n : chain)
        if (n && !contains(old, n.Get()))
            Execute<IPointerEnterHandler>(n.Get(), [&](IPointerEnterHandler* h) { h->OnPointerEnter(p); });
}

void EventSystem::ProcessPointer(PointerEventData& p, const Vec2& pos, bool pressedNow, bool releasedNow, bool touch) {
    std::vector<UiRaycastResult> hits = RaycastAll(pos);
    // Handlers may destroy what was hit: look it up through a handle after each of them.
    Ref<GameObject> hitRef(hits.empty() ? nullptr : hits.front().gameObject);
    auto hitNow = [&] { return hitRef.Get(); };
    // Needs the previous position, so it comes before the overwrite below.
    p.delta = pos - p.position;
    p.position = pos;

    if (pressedNow) {
        p.pressed = true;
        p.eligibleForClick = true;
        p.delta = Vec2(0);
        p.dragging = false;
        p.useDragThreshold = true;
        p.pressPosition = pos;
        // A finger has no hover before it lands, so enter is sent here to precede pointer down.
        if (touch) EnterExit(p, hitNow());
        // Pressing somewhere else takes the selection away (and ends typing).
        GameObject* selectable = GetEventHandler<ISelectHandler>(hitNow());
        if (selectable != selected.Get()) SetSelectedGameObject(selectable);
        Ref<GameObject> pressTarget =
            ExecuteHierarchy<IPointerDownHandler>(hitNow(), [&](IPointerDownHandler* h) { h->OnPointerDown(p); });
        // An object that handles clicks but not pointer down still becomes the press target;
        // without this the release could not match it.
        if (!pressTarget) pressTarget = GetEventHandler<IPointerClickHandler>(hitNow());
        float now = float(Time::unscaledTime());
        if (pressTarget && pressTarget.Get() == p.pointerPress.Get() && now - p.clickTime < 0.3f) ++p.clickCount;
        else p.clickCount = 1;
        p.clickTime = now;
        p.pointerPress = pressTarget.Get();
        p.rawPointerPress = hitNow();
        // Often a different object from the press target, such as a scrolling list around a
        // button.
        p.pointerDrag = GetEventHandler<IDragHandler>(hitNow());
        if (p.pointerDrag)
            Execute<IInitializePotentialDragHandler>(
                p.pointerDrag.Get(), [&](IInitializePotentialDragHandler* h) { h->OnInitializePotentialDrag(p); });
    }

    // Skipped for a lifting finger, whose hover is ended after the release events instead.
    if (!releasedNow || !touch) EnterExit(p, hitNow());

    if (p.pressed && !releasedNow && p.pointerDrag) {
        // Measured from the press position, so slow movement adds up: from (100,100) to (106,108)
        // is 10 pixels, enough for a threshold of 10. A handler can clear useDragThreshold to
        // start at once.
        if (!p.dragging && (!p.useDragThreshold || glm::length(pos - p.pressPosition) >= float(pixelDragThreshold))) {
            Execute<IBeginDragHandler>(p.pointerDrag.Get(), [&](IBeginDragHandler* h) { h->OnBeginDrag(p); });
            p.dragging = true;
        }
        if (p.dragging) {
            // A drag that leaves the pressed control cancels its click.
            if (p.pointerPress && p.pointerPress.Get() != p.pointerDrag.Get()) {
                // The pressed control gets its pointer up now, and clearing pointerPress keeps the
                // release from sending a second one.
                Execute<IPointerUpHandler>(p.pointerPress.Get(), [&](IPointerUpHandler* h) { h->OnPointerUp(p); });
                p.eligibleForClick = false;
                p.pointerPress = nullptr;
                p.rawPointerPress = nullptr;
            }
            // OnBeginDrag or OnPointerUp may have destroyed the drag target, so it is checked
            // again.
            if (p.delta != Vec2(0) && p.pointerDrag)
                Execute<IDragHandler>(p.pointerDrag.Get(), [&](IDragHandler* h) { h->OnDrag(p); });
        }
    }

    if (releasedNow && p.pressed) {
        if (p.pointerPress)
            Execute<IPointerUpHandler>(p.pointerPress.Get(), [&](IPointerUpHandler* h) { h->OnPointerUp(p); });
        // Looked up after OnPointerUp, which may have destroyed the hit object.
        GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(hitNow());
        // A click needs the release to resolve to the same object as the press: pressing one
        // button and letting go over another clicks neither.
        if (p.pointerPress && p.pointerPress.Get() == clickHandler && p.eligibleForClick)
            Execute<IPointerClickHandler>(clickHandler, [&](IPointerClickHandler* h) { h->OnPointerClick(p); });
        if (p.pointerDrag && p.dragging)
            Execute<IEndDragHandler>(p.pointerDrag.Get(), [&](IEndDragHandler* h) { h->OnEndDrag(p); });
        // Cleared only after up, click and end drag, whose handlers receive p and can still read
        // the press state.
        p.eligibleForClick = false;
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
        p.pointerDrag = nullptr;
        p.dragging = false;
        p.pressed = false;
        if (touch) EnterExit(p, nullptr);
    }
}

void EventSystem::Process() {
    if (!GetComponent<StandaloneInputModule>()) return;
    // Touches take precedence: the mouse is not processed in a frame that has any.
    if (Input::touchCount() > 0) {
        for (const Touch& t : Input::touches()) {
            PointerEventData& p = pointers[t.fingerId];
            p.pointerId = t.fingerId;
            p.button = 0;
            bool began = t.phase == TouchPhase::Began;
            bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            if (began) p.position = t.position;
            ProcessPointer(p, t.position, began, ended, true);
        }
        for (auto it = pointers.begin(); it != pointers.end();) {
            // The mouse entry always survives; a finger's entry stays only while its touch is
            // still in progress.
            bool live = it->first == -1;
            for (const Touch& t : Input::touches())
                if (t.fingerId == it->first && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
                    live = true;
            it = live ? std::next(it) : pointers.erase(it);
        }
    } else {
        for (auto it = pointers.begin(); it != pointers.end();)
            it = it->first == -1 ? std::next(it) : pointers.erase(it);
        PointerEventData& p = pointers[-1];
        p.pointerId = -1;
        p.button = 0;
        // Headless simulation (scripts, tests, benchmarks) with an idle mouse that has not
        // moved: nothing can be entered, pressed or dragged, so skip the UI hit test.
        const Vec2 mouse = Input::mousePosition();
        const bool idle = Engine::Headless() && mouse == lastMouse && !p.pressed && !Input::GetMouseButton(0) &&
                          !Input::GetMouseButtonDown(0) && !Input::GetMouseButtonUp(0);
        lastMouse = mouse;
        if (!idle) ProcessPointer(p, mouse, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), false);
        Vec2 scroll = Input::mouseScrollDelta();
        // Scrolling goes to the object under the pointer at the last hit test, then up its parents
        // to find a handler.
        if (scroll != Vec2(0) && p.pointerEnter) {
            p.scrollDelta = scroll;
            ExecuteHierarchy<IScrollHandler>(p.pointerEnter.Get(), [&](IScrollHandler* h) { h->OnScroll(p); });
        }
    }
    // Runs last, so a selection changed by this frame's pointer events is the one updated.
    if (GameObject* sel = selected.Get())
        Execute<IUpdateSelectedHandler>(sel, [](IUpdateSelectedHandler* h) { h->OnUpdateSelected(); });
}

} // namespace eng
