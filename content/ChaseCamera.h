#pragma once
// Stand-in camera of the lesson scene until the cockpit camera exists: it
// sits in the passenger seat or follows behind the car (C toggles), and
// shakes on hits. It speaks the lesson controller's camera hooks.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/core/LevelHooks.h"

namespace Tovrin {

class ChaseCamera : public eng::Component, public ILessonCamera {
public:
    eng::Ref<SisterCar> car;
    eng::Vec3 seat{0.42f, 1.3f, -0.25f};
    bool cockpit = false;
    float shake = 0.f;

    void SetCar(SisterCar* c) override { car = c; }
    void SetSeatOffset(const eng::Vec3& offset) override { seat = offset; }
    void Shake(float strength) override { shake = std::max(shake, eng::math::Clamp01(strength)); }
    void TogglePerspective() override { cockpit = !cockpit; }
    void LateUpdate() override;

private:
    eng::Vec3 smoothed{0};
    bool placed = false;
    int resetFrame = -1;
};

} // namespace Tovrin
