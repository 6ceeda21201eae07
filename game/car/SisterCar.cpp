/*
 * Moves the car's body towards what it was last told to do. Commands such as SetSpeed, Turn and
 * Halt mostly just set targets: a speed, a wheel position and a time when the turn ends.
 * FixedUpdate lets the keyboard change those targets, then works out the new velocity and yaw, and
 * finally turns the visible wheels to match. The wheel target runs from -1 (left) to 1 (right),
 * and speeds below zero mean reverse. Collisions hard enough to count are passed on through OnHit.
 */
#include "game/car/SisterCar.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/Gamepad.h"
#include "engine/scene/GameObject.h"
#include <algorithm>
#include <cmath>

using namespace eng;

namespace Tovrin {

const char* GearName(Gear g) {
    switch (g) {
    case Gear::None: return "None";
    case Gear::Forward: return "Forward";
    case Gear::Reverse: return "Reverse";
    case Gear::Stop: return "Stop";
    }
    return "None";
}

namespace {
// 0 counts as right.
float SideOf(int side) { return side < 0 ? -1.f : 1.f; }
} // namespace

void SisterCar::Awake() {
    TakeBody();
    CaptureRest();
    speedLevel = 2;
}

void SisterCar::Start() {
    // A body added after the car still gets the car's settings.
    if (!body) TakeBody();
}

void SisterCar::TakeBody() {
    Rigidbody* rb = GetComponent<Rigidbody>();
    body = rb;
    if (!rb) return;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    // Only yaw: the car never rolls or pitches.
    rb->constraints |= FreezeRotationX | FreezeRotationZ;
    // Drag values only ever go up here, so a heavier setting from the scene is kept.
    rb->drag = std::max(rb->drag, 0.05f);
    rb->angularDrag = std::max(rb->angularDrag, 2.f);
    rb->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
    rb->ApplySettings();
}

// Remembers how each wheel stands unturned. AnimateWheels builds on this rotation every step, so
// errors do not add up. An empty slot stays nullopt and is skipped there.
void SisterCar::CaptureRest() {
    frontRest.assign(frontWheels.size(), std::nullopt);
    allRest.assign(allWheels.size(), std::nullopt);
    for (size_t i = 0; i < frontWheels.size(); ++i)
        if (frontWheels[i]) frontRest[i] = frontWheels[i]->localRotation();
    for (size_t i = 0; i < allWheels.size(); ++i)
        if (allWheels[i]) allRest[i] = allWheels[i]->localRotation();
}

// Always zero or below, whatever the sign of reverseMax: a factor of 0.5 and a maximum of 6 give
// -3.
float SisterCar::ReverseCommandSpeed() const { return -std::max(reverseFactor, 0.2f) * std::fabs(reverseMax); }

void SisterCar::SetGear(Gear g) {
    gear = g;
    switch (g) {
    case Gear::None:
    case Gear::Stop: targetSpeed = 0.f; break;
    case Gear::Reverse:
        targetSpeed = ReverseCommandSpeed();
        speedLevel = 2;
        break;
    case Gear::Forward:
        // Leaving reverse stops the car; it does not start moving by itself.
        if (targetSpeed < 0.f) targetSpeed = 0.f;
        break;
    }
}

// Faster and Slower step from the last level, which a stop leaves as it was: stopped at level 2,
// Faster gives 3. The named speeds also take the car out of reverse, and an unlisted kind stops
// it.
void SisterCar::SetSpeed(SpeedKind kind) {
    int level;
    switch (kind) {
    case SpeedKind::Slow: level = 1; break;
    case SpeedKind::Normal: level = 2; break;
    case SpeedKind::Fast: level = 3; break;
    case SpeedKind::VeryFast: level = 4; break;
    case SpeedKind::Faster: level = math::Clamp(speedLevel + 1, 1, 4); break;
    case SpeedKind::Slower: level = math::Clamp(speedLevel - 1, 1, 4); break;
    default:
        gear = Gear::Stop;
        targetSpeed = 0.f;
        return;
    }
    speedLevel = level;
    gear = Gear::Forward;
    targetSpeed = LevelSpeed(level);
}

float SisterCar::LevelSpeed(int level) const {
    switch (level) {
    case 1: return slowSpeed;
    case 3: return fastSpeed;
    case 4: return veryFastSpeed;
    default: return normalSpeed;
    }
}

// An amount of zero or less means a full turn. Half a turn is held for 0.45 + 0.375 = 0.825 s,
// after which KeyboardStep brings the wheel back.
void SisterCar::Turn(int side, float amount, bool hold) {
    amount = amount <= 0.f ? 1.f : std::min(amount, 1.f);
    float now = Time::time();
    wheelTarget = math::Clamp(amount * SideOf(side), -1.f, 1.f);
    turnHold = hold;
    turnUntil = hold ? now + 9999.f : now + 0.45f + 0.75f * amount;
    currentManeuver = Maneuver::Turn;
}

// Adds to the present wheel position: 0.5 becomes 0.85, then 1. turnHold is left alone, so a held
// turn stays held.
void SisterCar::TurnMore(int side) {
    wheelTarget = math::Clamp(wheelTarget + 0.35f * SideOf(side), -1.f, 1.f);
    turnUntil = Time::time() + 0.6f;
    currentManeuver = Maneuver::Turn;
}

void SisterCar::Straighten() {
    wheelTarget = 0.f;
    turnHold = false;
    turnUntil = 0.f;
    currentManeuver = Maneuver::None;
}

void SisterCar::LaneChange(int side) {
    wheelTarget = 0.5f * SideOf(side);
    turnHold = false;
    turnUntil = Time::time() + 0.9f;
    currentManeuver = Maneuver::Lane;
}

void SisterCar::UTurn(int side) {
    wheelTarget = SideOf(side);
    turnHold = false;
    turnUntil = Time::time() + 2.4f;
    currentManeuver = Maneuver::UTurn;
}

// Works beside the steering and leaves wheelTarget alone. The amount is a yaw rate in degrees per
// second that fades evenly to zero, so 20 over 1 s turns the car about 10 degrees.
void SisterCar::Swerve(float amount, float seconds) {
    swerveAmount = amount;
    swerveLength = std::max(seconds, 0.05f);
    swerveUntil = Time::time() + swerveLength;
}

// Without killMomentum the car rolls to a stop at its braking rate; with it, the body stands still
// at once.
void SisterCar::Halt(bool killMomentum) {
    targetSpeed = 0.f;
    wheelTarget = 0.f;
    turnHold = false;
    turnUntil = 0.f;
    gear = Gear::Stop;
    if (killMomentum && body) {
        body->SetVelocity(Vec3(0));
        body->SetAngularVelocity(Vec3(0));
    }
}

void SisterCar::ResetTo(Transform* spawn, bool engine, bool belt) {
    Transform* t = transform();
    Vec3 p = spawn ? spawn->position() : t->position();
    Quat q = spawn ? spawn->rotation() : t->rotation();
    ResetTo(p, q, engine, belt);
}

void SisterCar::ResetTo(const Vec3& position, const Quat& rotation, bool engine, bool belt) {
    transform()->SetPositionAndRotation(position, rotation);
    // The body is moved along with the transform so that physics and the visible car agree on the
    // place, and no old momentum carries over.
    if (body) {
        body->SetPosition(position);
        body->SetRotation(rotation);
        body->SetVelocity(Vec3(0));
        body->SetAngularVelocity(Vec3(0));
    }
    engineOn = engine;
    // With the engine on the car is in gear but stands still until a speed is asked for.
    gear = engine ? Gear::Forward : Gear::None;
    seatbelt = belt;
    speedLevel = 2;
    turnHold = false;
    targetSpeed = 0.f;
    wheelTarget = 0.f;
    wheel = 0.f;
    speed = 0.f;
    spinAngle = 0.f;
    turnUntil = 0.f;
    nextHitTime = 0.f;
    ++resetFrame;
}

void SisterCar::SetFootprint(float halfWidth, float halfLength) {
    footprint = Vec2(std::max(halfWidth, 0.1f), std::max(halfLength, 0.1f));
}

void SisterCar::SetWheels(const std::vector<Transform*>& front, const std::vector<Transform*>& all, float radius) {
    frontWheels.assign(front.begin(), front.end());
    allWheels.assign(all.begin(), all.end());
    wheelRadius = std::max(radius, 0.02f);
    // Needs the new lists in place, and takes the wheels' present rotations as rest, so hand them
    // over unturned.
    CaptureRest();
    // Makes AnimateWheels take the steering wheel's rest rotation afresh.
    steeringCached.Reset();
}

void SisterCar::KeyboardStep(float dt, float now) {
    const IKeyboardOwner* owner = keyboardOwner.Get();
    // While something else has the keyboard, both keys and stick are ignored, but the wheel still
    // returns to the middle below.
    bool keys = !(owner && owner->KeyboardTaken());
    // A game controller's stick steers as the keys do.
    float stick = Gamepad::LeftStick().x;
    bool left = keys && (Input::GetKey(Key::A) || Input::GetKey(Key::LeftArrow) || stick < -0.5f);
    bool right = keys && (Input::GetKey(Key::D) || Input::GetKey(Key::RightArrow) || stick > 0.5f);
    float rate = std::max(steerRate, 0.1f);
    if (left || right) {
        // Keys turn the wheel twice as fast as it returns. With both sides pressed, right wins.
        wheelTarget = math::MoveTowards(wheelTarget, right ? 1.f : -1.f, dt * 2.f * rate);
        // The wheel stays where the keys leave it until a command moves it.
        turnHold = true;
        turnUntil = now + 0.2f;
    } else if (!turnHold && now > turnUntil) {
        // How every commanded turn, lane change and U-turn ends.
        wheelTarget = math::MoveTowards(wheelTarget, 0.f, dt * rate);
    }

    // Stands after the wheel's return on purpose: leaving earlier would keep a commanded turn
    // going while somebody types.
    if (!keys) return;
    if (Input::GetKey(Key::Space)) {
        gear = Gear::Stop;
        targetSpeed = 0.f;
    } else if (engineOn) {
        if (Input::GetKey(Key::W) || Input::GetKey(Key::UpArrow)) {
            gear = Gear::Forward;
            bool shift = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
            targetSpeed = shift ? fastSpeed : normalSpeed;
            speedLevel = shift ? 3 : 2;
        } else if (Input::GetKey(Key::S) || Input::GetKey(Key::DownArrow)) {
            gear = Gear::Reverse;
            targetSpeed = -0.5f * std::fabs(reverseMax);
            speedLevel = 2;
        }
    }
}

void SisterCar::FixedUpdate() {
    Rigidbody* rb = body.Get();
    if (!rb) return;
    float dt = std::max(Time::fixedDeltaTime(), 0.0001f);
    float now = Time::time();

    KeyboardStep(dt, now);
    // Comes after the keys and commands have had their say, so a stopped engine wins over any
    // speed they set.
    if (!engineOn) targetSpeed = 0.f;

    Quat rot = rb->rotation();
    Vec3 heading = rot * Vec3(0, 0, 1);
    // Flattened, so that a tilted body does not drive itself into the ground or the air. A body
    // pointing straight up or down falls back to world forward.
    heading.y = 0.f;
    if (glm::dot(heading, heading) < 0.001f) heading = Vec3(0, 0, 1);
    else heading = glm::normalize(heading);

    Vec3 v = rb->velocity();
    float fwd = glm::dot(v, heading);
    // Wanting more speed than now uses the acceleration, wanting less uses the brakes: from 10 to
    // 5 brakes, from 5 to 10 accelerates.
    float rate = std::fabs(targetSpeed) > std::fabs(fwd) ? std::max(acceleration, 0.1f) : std::max(braking, 0.1f);
    float newFwd = math::MoveTowards(fwd, targetSpeed, dt * rate);

    // Sliding sideways is damped away; vertical motion belongs to gravity and contacts.
    Vec3 horizontal(v.x, 0.f, v.z);
    Vec3 sideways = horizontal - heading * glm::dot(horizontal, heading);
    // At a fixed step of 0.02 s, 84% of the sideways speed is left after each step, so a skid dies
    // out over several steps.
    sideways *= 1.f - math::Clamp01(8.f * dt);
    Vec3 newV = heading * newFwd + sideways + Vec3(0.f, v.y, 0.f);
    rb->SetVelocity(newV);

    float yawDeg = 0.f;
    if (std::fabs(newFwd) > 0.05f) {
        float steerRad = wheelTarget * maxSteerAngle * Deg2Rad;
        // Turns as a car with steered front wheels does: at 10 m/s with a wheel base of 2.5 and 20
        // degrees of steer, 4 * 0.364 is about 1.46 rad/s, or 83 degrees per second. In reverse
        // newFwd is negative and the car swings the other way.
        yawDeg += dt * (newFwd / std::max(wheelBase, 0.5f)) * std::tan(steerRad) * Rad2Deg;
    }
    // Outside the speed test above, so a swerve turns even a car that is standing still.
    if (now < swerveUntil && swerveLength > 0.f) {
        float k = math::Clamp01((swerveUntil - now) / swerveLength);
        yawDeg += dt * k * swerveAmount;
    }
    if (yawDeg != 0.f) rb->SetRotation(glm::normalize(math::AngleAxis(yawDeg, Vec3(0, 1, 0)) * rot));

    wheel = wheelTarget;
    speed = glm::length(newV);
    forwardSpeed = newFwd;
    // Kept within one turn: the roll looks the same and the float stays precise.
    spinAngle = std::fmod(spinAngle + dt * newFwd / std::max(wheelRadius, 0.1f) * Rad2Deg, 360.f);

    AnimateWheels();
}

void SisterCar::AnimateWheels() {
    float steer = wheelTarget * maxSteerAngle;
    for (size_t i = 0; i < allWheels.size(); ++i) {
        Transform* w = allWheels[i].Get();
        if (!w || i >= allRest.size() || !allRest[i]) continue;
        bool front =
            std::any_of(frontWheels.begin(), frontWheels.end(), [w](const Ref<Transform>& f) { return f.Get() == w; });
        // The order matters: steering comes before the roll, so the axle turns with the wheel and
        // the roll goes about the steered axle.
        w->SetLocalRotation(*allRest[i] * math::Euler(0.f, front ? steer : 0.f, 0.f) *
                            math::Euler(spinAngle, 0.f, 0.f));
    }
    if (Transform* s = steeringSpinner.Get()) {
        // A new steering wheel is met here for the first time; its rotation now becomes the rest
        // that steering is added to.
        if (steeringCached.Get() != s) {
            steeringCached = s;
            steeringRest = s->localRotation();
        }
        // Turns twice as far as the road wheels, up to half a turn: with 30 degrees of steer, full
        // lock shows 60.
        s->SetLocalRotation(steeringRest * math::Euler(0.f, wheelTarget * std::min(2.f * maxSteerAngle, 180.f), 0.f));
    }
}

void SisterCar::OnCollisionEnter(const Collision& c) {
    float impact = 0.f;
    for (const ContactPoint& p : c.contacts) {
        // Ground and ramps push up: never a hit, however hard the landing.
        float k = glm::dot(p.normal, Vec3(0, 1, 0)) > 0.65f ? 0.f : std::fabs(glm::dot(c.relativeVelocity, p.normal));
        // The hardest contact decides. Only speed into the surface counts, so scraping along a
        // wall at 10 m/s with 1 m/s into it stays under the limit below.
        impact = std::max(impact, k);
    }
    if (impact < 1.5f) return;
    float now = Time::time();
    if (now < nextHitTime) return;
    // One crash often brings several contacts in a row; for 0.35 s they count as the same hit.
    // Weak touches return earlier and do not start this pause.
    nextHitTime = now + 0.35f;
    OnHit.Invoke(c, impact);
}

} // namespace Tovrin
