#pragma once
#include <string>
#include <vector>

namespace eng {

// Engine subsystems (physics, rendering, UI, audio) plug into the frame here.
class ISystem {
public:
    virtual ~ISystem() = default;
    // Lower runs first within each phase.
    virtual int Order() const { return 0; }
    // Before the FixedUpdate calls of one fixed step.
    virtual void BeforeFixedUpdate(float /*dt*/) {}
    // After all FixedUpdate calls of one fixed step.
    virtual void FixedStep(float /*dt*/) {}
    // After input is gathered, before Update (UI event handling).
    virtual void BeforeUpdate() {}
    // After LateUpdate (audio, transform sync).
    virtual void AfterLateUpdate() {}
    // Draw the frame (skipped when headless).
    virtual void Render() {}
    // Around scene changes.
    virtual void SceneUnloading() {}
    virtual void SceneLoaded() {}
};

class Engine {
public:
    static void AddSystem(ISystem* s);
    static void RemoveSystem(ISystem* s);
    static const std::vector<ISystem*>& Systems();

    // Runs one frame of realDt seconds: fixed steps, Update, routines,
    // LateUpdate, render, end-of-frame destruction and scene loads.
    static void Frame(float realDt);
    // Headless convenience: advances game time by running frames of frameDt.
    static void Advance(float seconds, float frameDt = 1.f / 60.f);

    static bool Headless();
    static void SetHeadless(bool headless);
    static void Quit();
    static bool QuitRequested();
    static void ClearQuit();

    // Focus and pause reach every component.
    static void SetFocus(bool focused);
    static void SetPaused(bool paused);
    static bool Focused();

    // Resets time, input and scenes (tests).
    static void ResetForTests();

private:
    static void RunStarts();
};

} // namespace eng
