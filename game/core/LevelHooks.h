#pragma once
// Hook interfaces for the lesson scene's HUD and cockpit camera. Those
// components are written separately; each implements one of these next to
// eng::Component, e.g.
//
//   class GameHUD : public eng::Component, public Tovrin::ILevelHud { ... };
//   class CockpitCamera : public eng::Component, public Tovrin::ILessonCamera { ... };
//
// LevelManager looks them up in the scene at start (FindObjectOfType<ILevelHud>())
// unless they were assigned, and holds them as weak references (eng::Ref<ILevelHud>):
// every call is skipped when there is none or once its component is destroyed.
// In a built scene the controller starts its first lesson when the scene's
// objects wake, so OnLevelStarted may arrive before the HUD's own Start.
#include "engine/core/Math.h"

namespace Tovrin {

class LevelManager;
class SisterCar;

class ILevelHud {
public:
    virtual ~ILevelHud() = default;
    // The HUD's `game` field: the controller it reads and calls.
    virtual void SetGame(LevelManager* /*game*/) {}
    virtual void OnLevelStarted() {}
    virtual void OnLevelComplete() {}
    virtual void OnLevelFailed() {}
    // True while the player types in the command field: lesson keys are silent then.
    virtual bool Typing() const { return false; }
};

class ILessonCamera {
public:
    virtual ~ILessonCamera() = default;
    virtual void SetCar(SisterCar* /*car*/) {}
    // Passenger eye point in the car's local space.
    virtual void SetSeatOffset(const eng::Vec3& /*offset*/) {}
    // strength 0..1
    virtual void Shake(float /*strength*/) {}
    virtual void TogglePerspective() {}
};

} // namespace Tovrin
