#include "game/offline/OfflineDriveCar.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Input.h"
#include "engine/scene/Transform.h"
#include "game/offline/OfflineRebuildBootstrap.h"
#include <cmath>

namespace Tovrin {

using eng::Input;
using eng::Key;
using eng::Vec3;

OfflineDriveCar::Step OfflineDriveCar::Advance(const Vec3& v, const Vec3& forward, float steer, const Controls& in,
                                               float topSpeed, float acceleration, float dt) {
    Step s;
    float target = (in.right ? 1.f : 0.f) - (in.left ? 1.f : 0.f);
    s.steer = eng::math::MoveTowards(steer, target, SteerRate * dt);
    float f = glm::dot(v, forward);
    Vec3 accel(0);
    if (in.throttle && f < topSpeed) accel += forward * acceleration;
    if (in.brake) accel -= v * BrakeDecel;
    accel -= v * RollingResistance;
    s.velocity = v + accel * dt;
    s.velocity.y = eng::math::Clamp(s.velocity.y, -MaxVerticalSpeed, MaxVerticalSpeed);
    // Same turning sense whichever way the car rolls; nothing at a standstill.
    s.yawDegrees = std::min(std::fabs(f) / FullTurnSpeed, 1.f) * s.steer * TurnRate * dt;
    return s;
}

OfflineDriveCar::Controls OfflineDriveCar::ReadControls() {
    using B = OfflineRebuildBootstrap;
    Controls c;
    c.left = B::LeftHeld || Input::GetKey(Key::A) || Input::GetKey(Key::LeftArrow);
    c.right = B::RightHeld || Input::GetKey(Key::D) || Input::GetKey(Key::RightArrow);
    c.throttle = B::ThrottleHeld || Input::GetKey(Key::W) || Input::GetKey(Key::UpArrow);
    c.brake = B::BrakeHeld || Input::GetKey(Key::S) || Input::GetKey(Key::DownArrow) || Input::GetKey(Key::Space);
    return c;
}

float OfflineDriveCar::SpeedKmh() const {
    eng::Rigidbody* rb = body.Get();
    return rb ? glm::length(rb->velocity()) * 3.6f : 0.f;
}

void OfflineDriveCar::ResetToSpawn() {
    eng::Rigidbody* rb = body.Get();
    steer = 0.f;
    if (rb) {
        rb->SetVelocity(Vec3(0));
        rb->SetAngularVelocity(Vec3(0));
        rb->SetPosition(spawn);
        rb->SetRotation(eng::Quat(1, 0, 0, 0));
    }
    transform()->SetPositionAndRotation(spawn, eng::Quat(1, 0, 0, 0));
}

void OfflineDriveCar::Awake() {
    body = GetComponent<eng::Rigidbody>();
    spawn = transform()->position();
}

void OfflineDriveCar::FixedUpdate() {
    eng::Rigidbody* rb = body.Get();
    if (!rb || !OfflineRebuildBootstrap::Instance()) return;
    float dt = eng::Time::fixedDeltaTime();
    eng::Quat rot = rb->rotation();
    Vec3 forward = rot * Vec3(0, 0, 1);
    Step s = Advance(rb->velocity(), forward, steer, ReadControls(), topSpeed, acceleration, dt);
    steer = s.steer;
    rb->SetVelocity(s.velocity);
    if (s.yawDegrees != 0.f) rb->MoveRotation(rot * eng::math::AngleAxis(s.yawDegrees, Vec3(0, 1, 0)));
    if (rb->position().y < FallLimit) ResetToSpawn();
}

void OfflineDriveCar::OnCollisionEnter(const eng::Collision& c) {
    if (glm::length(c.relativeVelocity) <= CrashSpeed) return;
    // The ground, the road slabs and the lane marks are driven over: meeting
    // their edges or faces at driving speed is no bump. Only things that stand
    // above the car's floor (buildings, gate posts, traffic) count.
    if (c.collider && c.collider->boundsMax().y < transform()->position().y + DriveOverHeight) return;
    // Body, roof and windshield may all touch in the same step, and a contact
    // may flicker for a step or two as the car rebounds: that is one bump.
    double now = eng::Time::fixedTime();
    if (now - lastCrashTime < BumpDebounce) return;
    lastCrashTime = now;
    if (auto* game = OfflineRebuildBootstrap::Instance()) game->RegisterCrash();
}

} // namespace Tovrin
