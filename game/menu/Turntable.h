#pragma once
// The garage's showroom pieces: the turning platform, the sister standing
// beside the car or seated in it, and the two soft lights around the preview.
#include "engine/scene/Component.h"

namespace Tovrin {

class CarRig;

// The showroom platform: turns continuously, or eases back to a resting heading.
class Turntable : public eng::Component {
public:
    float spinSpeed = 18.f; // degrees per second
    bool spinning = false;
    float targetYaw = 0.f; // degrees

    void Spin() { spinning = true; }
    void Face(float yaw, bool instant);
    void Update() override;
    // One step of the above over dt seconds (the frame calls it with the frame time).
    void Step(float dt);
};

// The sister's place in the garage: standing beside the car, or on her seat.
struct ShowroomPose {
    static void Stand(CarRig* rig, float side);
    static void Sit(CarRig* rig);
};

// The two soft lights the garage switches on around the preview car.
class GarageLook : public eng::Component {
public:
    GarageLook() { frameCallbacks = false; }
    eng::Ref<eng::GameObject> lights;

    // The car's own look, added on first use (the backdrop is not used).
    static GarageLook* Create(eng::GameObject* car, eng::GameObject* backdrop = nullptr);
    // Makes the lights on first use and shows or hides them (the size is not used).
    void Set(bool show, const eng::Vec3& carSize);
};

} // namespace Tovrin
