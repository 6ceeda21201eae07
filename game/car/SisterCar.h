#pragma once
// The player's car: a rigid body steered every physics step towards three
// intentions (gear, target speed, steering-wheel target) that the sister's
// interpreter, the lesson controller and the keyboard write.
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "game/car/CarHooks.h"
#include <functional>
#include <optional>
#include <vector>

namespace Tovrin {

enum class Gear { None = 0, Forward = 1, Reverse = 2, Stop = 3 };
enum class SpeedKind { None = 0, Slow = 1, Normal = 2, Fast = 3, VeryFast = 4, Faster = 5, Slower = 6 };
enum class SteerKind { None = 0, Straight = 1, Turn = 2, Lane = 3, UTurn = 4 };

// "None", "Forward", "Reverse", "Stop".
const char* GearName(Gear g);

class SisterPilot;

class SisterCar : public eng::Component {
public:
    enum class Maneuver { None = 0, Turn = 1, Lane = 2, UTurn = 3 };
    enum class DriverAction { Shift = 0, Signal = 1, Lane = 2 };

    // Tuning (set per car in the scene).
    float slowSpeed = 2.f;
    float normalSpeed = 4.f;
    float fastSpeed = 7.f;
    float veryFastSpeed = 10.f;
    float reverseMax = 3.f;
    float reverseFactor = 1.f;
    float wheelBase = 2.6f;
    float maxSteerAngle = 32.f;
    float steerRate = 1.6f;
    float acceleration = 4.f;
    float braking = 8.f;
    eng::Ref<eng::Transform> steeringSpinner;
    std::vector<eng::Ref<eng::Transform>> frontWheels;
    std::vector<eng::Ref<eng::Transform>> allWheels;
    float wheelRadius = 0.35f;

    // State.
    bool engineOn = false;
    bool seatbelt = false;
    Gear gear = Gear::None;
    float targetSpeed = 0.f;
    int speedLevel = 2;
    float wheelTarget = 0.f;
    bool turnHold = false;
    float turnUntil = 0.f;
    float swerveAmount = 0.f;
    float swerveUntil = 0.f;
    float swerveLength = 0.f;
    float forwardSpeed = 0.f;
    float spinAngle = 0.f;
    std::vector<std::optional<eng::Quat>> frontRest;
    std::vector<std::optional<eng::Quat>> allRest;
    eng::Ref<eng::Transform> steeringCached;
    eng::Quat steeringRest{1, 0, 0, 0};
    eng::Vec2 footprint{0.97f, 2.19f}; // half width, half length
    float nextHitTime = 0.f;

    // Read-only state published by the physics step.
    float Wheel() const { return wheel; }
    float Speed() const { return speed; }
    Maneuver CurrentManeuver() const { return currentManeuver; }
    int ResetFrame() const { return resetFrame; }
    bool IsStopped() const { return speed < 0.15f; }
    int SpeedLevel() const { return speedLevel; }
    float TurnLeft() const { return wheelTarget < -0.02f ? -wheelTarget : 0.f; }
    eng::Rigidbody* Body() const { return body.Get(); }

    // A hard contact: the collision and its impact speed in m/s.
    eng::Event<const eng::Collision&, float> OnHit;
    // For listeners of the driver's hand actions; nothing here raises it.
    eng::Event<DriverAction, int> OnDriverAction;

    // While it has the keyboard the car keys are ignored (the HUD, while the
    // player types a command); found in the scene when not set.
    eng::SceneLookup<IKeyboardOwner> keyboardOwner;

    void SetGear(Gear g);
    void SetSpeed(SpeedKind kind);
    float LevelSpeed(int level) const;
    void Turn(int side, float amount, bool hold);
    void TurnMore(int side);
    void Straighten();
    void LaneChange(int side);
    void UTurn(int side);
    void Swerve(float amount, float seconds);
    void Halt(bool killMomentum);
    void ResetTo(eng::Transform* spawn, bool engine, bool belt);
    void ResetTo(const eng::Vec3& position, const eng::Quat& rotation, bool engine, bool belt);
    void SetFootprint(float halfWidth, float halfLength);
    void SetWheels(const std::vector<eng::Transform*>& front, const std::vector<eng::Transform*>& all, float radius);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const eng::Collision& c) override;

private:
    friend class SisterPilot; // writes the manoeuvre along with the steering fields
    void TakeBody();
    void CaptureRest();
    void KeyboardStep(float dt, float now);
    void AnimateWheels();
    float ReverseCommandSpeed() const;

    eng::Ref<eng::Rigidbody> body;
    float wheel = 0.f;
    float speed = 0.f;
    Maneuver currentManeuver = Maneuver::None;
    int resetFrame = 0;
};

} // namespace Tovrin
