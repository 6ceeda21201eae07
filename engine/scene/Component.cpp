/*
 * Turns changes of the enabled flag into lifecycle callbacks and runs the timed routines a
 * component owns. SetEnabled makes its calls only while the owner is active and no scene is
 * loading; otherwise the new flag is just stored, and activation or the end of the load acts on
 * it. Routine entries share one list in which id 0 marks a dead entry, and steppingRoutines tells
 * whether that list may shrink right now.
 */
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include <algorithm>

namespace eng {

Component::~Component() = default;

Transform* Component::transform() const { return owner ? owner->transform() : nullptr; }
const std::string& Component::name() const {
    static const std::string empty;
    return owner ? owner->name : empty;
}

bool Component::isActiveAndEnabled() const {
    return enabledFlag && owner && owner->activeInHierarchy() && !DestroyRequested();
}

void Component::SetEnabled(bool e) {
    if (enabledFlag == e) return;
    enabledFlag = e;
    if (!owner || !owner->activeInHierarchy() || DestroyRequested() || SceneManager::IsLoading()) return;
    if (e) {
        if (!awoken) {
            // Set before the call, so Awake is not entered a second time if it toggles the
            // component.
            awoken = true;
            Awake();
        }
        if (!enableCalled) {
            enableCalled = true;
            SceneManager::NoteEnabledChanged();
            OnEnable();
        }
    } else if (enableCalled) {
        enableCalled = false;
        SceneManager::NoteEnabledChanged();
        StopAllRoutines();
        OnDisable();
    }
}

RoutineId Component::StartRoutine(Routine r) {
    if (!isActiveAndEnabled()) return 0;
    if (!frameCallbacks) {
        // LiveComponents leaves out components without frame callbacks, so without this flag and
        // the rebuild request the routine would stop at its first wait.
        frameCallbacks = true; // routines are stepped by the frame loop
        SceneManager::NoteEnabledChanged();
    }
    // Ids start at 1, because 0 means a refused start to the caller and a dead entry in the list.
    RoutineId id = ++nextRoutineId;
    routines.push_back({id, std::move(r)});
    // The body runs to its first wait at once, like a started coroutine.
    auto& back = routines.back();
    // Saved rather than simply cleared afterwards: when a routine starts another, the outer
    // StepRoutines pass is still walking the list, and the erase below would shift its entries.
    bool stepping = steppingRoutines;
    steppingRoutines = true;
    bool running = back.routine.Step();
    steppingRoutines = stepping;
    if (!running) {
        // Finished in its first step.
        for (auto& x : routines)
            if (x.id == id) x.id = 0;
        if (!steppingRoutines)
            routines.erase(std::remove_if(routines.begin(), routines.end(), [](auto& x) { return x.id == 0; }),
                           routines.end());
    }
    return id;
}

void Component::StopRoutine(RoutineId id) {
    for (auto& r : routines)
        if (r.id == id) {
            // During a pass only the id is zeroed, so indexes stay put; StepRoutines erases the
            // entry when it finishes.
            r.id = 0;
            if (!steppingRoutines) r.routine = Routine();
        }
    if (!steppingRoutines)
        routines.erase(std::remove_if(routines.begin(), routines.end(), [](auto& x) { return x.id == 0; }),
                       routines.end());
}

void Component::StopAllRoutines() {
    for (auto& r : routines) r.id = 0;
    if (!steppingRoutines) routines.clear();
}

bool Component::IsRoutineRunning(RoutineId id) const {
    if (id == 0) return false;
    for (auto& r : routines)
        if (r.id == id && !r.routine.Done()) return true;
    return false;
}

int Component::RunningRoutineCount() const {
    int n = 0;
    for (auto& r : routines)
        if (r.id != 0 && !r.routine.Done()) ++n;
    return n;
}

void Component::StepRoutines() {
    if (routines.empty()) return;
    steppingRoutines = true;
    // Counted up front, so routines started during this pass, which already ran to their first
    // wait, are not stepped again in the same frame.
    size_t n = routines.size();
    for (size_t i = 0; i < n && i < routines.size(); ++i) {
        if (routines[i].id == 0) continue;
        // Step by index: a step may start new routines (push_back).
        Routine r = std::move(routines[i].routine);
        bool running = r.Step();
        if (i < routines.size()) {
            // A zero id here means the routine was stopped during its own step; it is not stored
            // back and ends with the local r.
            if (running && routines[i].id != 0) routines[i].routine = std::move(r);
            else routines[i].id = 0;
        }
    }
    steppingRoutines = false;
    routines.erase(
        std::remove_if(routines.begin(), routines.end(), [](auto& x) { return x.id == 0 || x.routine.Done(); }),
        routines.end());
}

} // namespace eng
