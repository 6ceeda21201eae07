/*
 * Drives the frame: it advances the clock, then takes systems and components through the fixed
 * steps, update, routines, late update and rendering. A component joins these phases only after
 * RunStarts has called its Start. Destroyed objects are freed and queued scene loads run at the
 * very end, when no component pass is in progress. Systems are held as plain pointers that the
 * caller owns, sorted by their order.
 */
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include <algorithm>
#include <cmath>

namespace eng {

namespace {
std::vector<ISystem*>& SystemList() {
    static std::vector<ISystem*> v;
    return v;
}
bool gHeadless = true;
bool gQuit = false;
bool gFocused = true;
// Whole fixed steps run so far; it must be reset together with the game clock, since the two are
// compared in Frame.
int64_t gFixedSteps = 0;
} // namespace

void Engine::AddSystem(ISystem* s) {
    auto& v = SystemList();
    if (std::find(v.begin(), v.end(), s) != v.end()) return;
    v.push_back(s);
    // The stable sort keeps systems of equal order in the sequence they were added.
    std::stable_sort(v.begin(), v.end(), [](ISystem* a, ISystem* b) { return a->Order() < b->Order(); });
}
void Engine::RemoveSystem(ISystem* s) {
    auto& v = SystemList();
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}
const std::vector<ISystem*>& Engine::Systems() { return SystemList(); }

bool Engine::Headless() { return gHeadless; }
void Engine::SetHeadless(bool h) { gHeadless = h; }
void Engine::Quit() { gQuit = true; }
bool Engine::QuitRequested() { return gQuit; }
void Engine::ClearQuit() { gQuit = false; }
bool Engine::Focused() { return gFocused; }

void Engine::SetFocus(bool focused) {
    if (gFocused == focused) return;
    gFocused = focused;
    // A copy, because a handler may add components and so reallocate the shared list.
    auto comps = SceneManager::AllComponents();
    for (Component* c : comps)
        if (c->isActiveAndEnabled()) c->OnApplicationFocus(focused);
}

void Engine::SetPaused(bool paused) {
    // No paused state is kept, so calling twice with the same value sends the callback twice.
    auto comps = SceneManager::AllComponents();
    for (Component* c : comps)
        if (c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

void Engine::RunStarts() {
    // Only scan when something was enabled since the last scan.
    if (!SceneManager::TakePendingStarts()) return;
    // Index loop: Start may create further components.
    const auto& comps = SceneManager::AllComponents();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i];
        if (c->started || !c->enableCalled || c->DestroyRequested()) continue;
        // Marked first so that Start runs once per component, even if it is disabled and enabled
        // again later.
        c->started = true;
        c->Start();
    }
}

namespace {
// Walks the enabled components only (inactive lessons can hold thousands).
// A flush in the middle of a pass (DestroyImmediate) frees components, so the
// pass stops there and the rest run next frame.
template <typename F> void ForEachLive(F&& f) {
    const auto& live = SceneManager::LiveComponents();
    const uint64_t gen = SceneManager::FlushGeneration();
    const size_t n = live.size();
    for (size_t i = 0; i < n; ++i) {
        if (SceneManager::FlushGeneration() != gen) break;
        Component* c = live[i];
        // Checked again because the list is not rebuilt during a pass: a component disabled or
        // destroyed by an earlier callback is still in it.
        if (c->enableCalled && !c->DestroyRequested()) f(c);
    }
}
} // namespace

void Engine::Frame(float realDt) {
    auto& st = Time::Mutable();
    realDt = std::max(0.f, realDt);
    st.frameCount++;
    st.unscaledDeltaTime = realDt;
    st.unscaledTime += realDt;
    // The cap limits how much game time one slow frame can add, and thus how many fixed steps
    // follow; unscaled time still gets the full amount.
    float dt = std::min(realDt, st.maximumDeltaTime) * st.timeScale;
    st.deltaTime = dt;
    st.time += dt;

    RunStarts();

    // Fixed steps catch game time up; counted in whole steps so they never drift.
    const double fdt = st.fixedDeltaTime;
    // The small tolerance keeps rounding from delaying a step that is just due. With a step of
    // 0.02 and time at 0.05, steps run for 0.02 and 0.04, and 0.06 waits for a later frame.
    while ((gFixedSteps + 1) * fdt <= st.time + 1e-7) {
        ++gFixedSteps;
        st.fixedTime = gFixedSteps * fdt;
        st.inFixed = true;
        // Each phase walks a copy, so a system may add or remove systems; the change shows from
        // the next phase on.
        for (ISystem* s : std::vector<ISystem*>(SystemList())) s->BeforeFixedUpdate(float(fdt));
        ForEachLive([](Component* c) {
            if (c->started && (c->framePhases & Component::PhaseFixed)) c->FixedUpdate();
        });
        for (ISystem* s : std::vector<ISystem*>(SystemList())) s->FixedStep(float(fdt));
        st.inFixed = false;
    }

    for (ISystem* s : std::vector<ISystem*>(SystemList())) s->BeforeUpdate();
    // Second scan, so components created in the fixed steps or by BeforeUpdate get Start before
    // their first Update.
    RunStarts();
    ForEachLive([](Component* c) {
        if (c->started && (c->framePhases & Component::PhaseUpdate)) c->Update();
    });
    ForEachLive([](Component* c) {
        if (!c->routines.empty()) c->StepRoutines();
    });
    ForEachLive([](Component* c) {
        if (c->started && (c->framePhases & Component::PhaseLate)) c->LateUpdate();
    });
    for (ISystem* s : std::vector<ISystem*>(SystemList())) s->AfterLateUpdate();
    if (!gHeadless)
        for (ISystem* s : std::vector<ISystem*>(SystemList())) s->Render();

    SceneManager::FlushDestroyed();
    SceneManager::ProcessPendingLoad();
}

void Engine::Advance(float seconds, float frameDt) {
    if (frameDt <= 0) frameDt = 1.f / 60.f;
    // The subtraction absorbs rounding: a quotient of 30.00001 gives 30 frames instead of 31,
    // while 30.5 still rounds up to 31.
    int frames = int(std::ceil(seconds / frameDt - 1e-4));
    for (int i = 0; i < frames && !gQuit; ++i) {
        Input::BeginFrame();
        Frame(frameDt);
    }
}

void Engine::ResetForTests() {
    // Unloading comes first because OnDisable and OnDestroy handlers run inside it and may still
    // read the time or input.
    SceneManager::UnloadAll();
    Time::Reset();
    gFixedSteps = 0;
    Input::Reset();
    gQuit = false;
    gFocused = true;
}

} // namespace eng
