#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <string>

namespace eng {
class Rigidbody;
}

namespace Tovrin {

// The player's car in the offline game: arcade driving on a rigid body with
// keyboard keys or the on-screen hold buttons, and hard bumps reported as crashes.
class OfflineDriveCar : public eng::Component {
public:
    static constexpr float SteerRate = 6.f;     // steering travel per second
    static constexpr float TurnRate = 65.f;     // degrees per second at full lock
    static constexpr float FullTurnSpeed = 3.f; // m/s from which the full turn rate applies
    static constexpr float BrakeDecel = 2.8f;   // per second, times velocity
    static constexpr float RollingResistance = 0.45f;
    static constexpr float MaxVerticalSpeed = 5.f;
    static constexpr float CrashSpeed = 3.5f;
    static constexpr float FallLimit = -3.f;
    // Height above the car's origin below which an obstacle is driven over, not hit.
    static constexpr float DriveOverHeight = 0.3f;
    // Contacts closer together than this belong to the same bump.
    static constexpr float BumpDebounce = 0.1f;

    float topSpeed = 24.f;
    float acceleration = 18.f;
    std::string sister;
    eng::Ref<eng::Rigidbody> body;
    eng::Vec3 spawn{0};
    float steer = 0.f;

    struct Controls {
        bool left = false, right = false, throttle = false, brake = false;
    };
    struct Step {
        eng::Vec3 velocity{0};
        float steer = 0.f;
        float yawDegrees = 0.f; // turn about the car's up axis this step, right positive
    };
    // One physics step of the driving model, free of the engine so it can be checked by itself.
    static Step Advance(const eng::Vec3& velocity, const eng::Vec3& forward, float steer, const Controls& in,
                        float topSpeed, float acceleration, float dt);
    // Held on-screen buttons or the keys people know (WASD, arrows, space to brake).
    static Controls ReadControls();

    float SpeedKmh() const;
    void ResetToSpawn();

    void Awake() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const eng::Collision& c) override;

private:
    double lastCrashTime = -1e9;
};

} // namespace Tovrin
