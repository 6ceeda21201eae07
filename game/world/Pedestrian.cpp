/*
 * Moves a walker along a lane as a kinematic body and turns it into a free-flying one when a car
 * hits it. While it is up, Update advances distance and Place derives the pose from it. Knock sets
 * Down and launches the body; Update then waits for the landing and for getUpAt before putting it
 * back on the lane. Distance stands still meanwhile, so it resumes where it was hit.
 */
#include "game/world/Pedestrian.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/car/SisterCar.h"
#include "game/core/Hazard.h"
#include "game/world/CityLane.h"

namespace Tovrin {

void Pedestrian::Awake() {
    body = GetComponent<eng::Rigidbody>();
    collider = GetComponent<eng::Collider>();
    StandKinematic();
    distance = startDistance;
    Place();
}

void Pedestrian::OnEnable() {
    Down = false;
    distance = startDistance;
    StandKinematic();
    if (collider) collider->SetEnabled(true);
    Place();
    Play("Walk");
}

void Pedestrian::ResetState() {
    Down = false;
    flightTime = 0;
    landed = false;
    distance = startDistance;
    if (collider) collider->SetEnabled(true);
    StandKinematic();
    Place();
    Play("Walk");
}

void Pedestrian::StandKinematic() {
    if (!body) return;
    body->isKinematic = true;
    body->useGravity = false;
    body->ApplySettings();
    body->SetVelocity(eng::Vec3(0));
    body->SetAngularVelocity(eng::Vec3(0));
}

eng::Vec3 Pedestrian::Centre() const { return transform()->position() + eng::Vec3(0, 1, 0); }

void Pedestrian::Play(const std::string& s) {
    state = s;
    if (animator) animator(s);
}

// Reverse turns the walker round to match distance counting down in Update. A lane direction of
// zero length can't give a rotation, so the current one is kept.
void Pedestrian::Place() {
    if (!path) return;
    eng::Vec3 pos, fwd;
    path->At(distance, pos, fwd);
    pos += eng::Vec3(0, 1, 0) * ground;
    eng::Quat rot = glm::dot(fwd, fwd) > 1e-8f ? eng::math::LookRotation(reverse ? -fwd : fwd, eng::Vec3(0, 1, 0))
                                               : transform()->rotation();
    if (body && body->isKinematic) body->SetPositionAndRotation(pos, rot); // sets the transform too
    else transform()->SetPositionAndRotation(pos, rot);
}

void Pedestrian::Update() {
    float dt = eng::Time::deltaTime();
    if (!Down) {
        distance += (reverse ? -speed : speed) * dt;
        Place();
        return;
    }
    flightTime += dt;
    if (!landed) {
        // Landed means back near the height it walks at and not rising. A
        // slow vertical speed alone also holds at the top of the flight, and
        // with its collider off nothing would stop the fall after that.
        if (!body || body->isKinematic) landed = true;
        else if (flightTime > 0.35f && body->velocity().y < 0.2f &&
                 transform()->position().y <= fallPos.y + LandHeight) {
            // Snaps to the height it was hit at but keeps x and z, so it lies where it fell until
            // it gets up. Kinematic again first, so gravity no longer pulls it down.
            eng::Vec3 p = transform()->position();
            p.y = fallPos.y;
            StandKinematic();
            transform()->SetPosition(p);
            body->SetPosition(p);
            landed = true;
        }
    }
    // getUpAt counts from the hit, not the landing, so both conditions are needed: a long flight
    // delays getting up.
    if (landed && eng::Time::time() >= getUpAt) {
        Down = false;
        if (collider) collider->SetEnabled(true);
        StandKinematic();
        Place();
        Play("Walk");
    }
}

void Pedestrian::OnCollisionEnter(const eng::Collision& c) {
    if (Down) return;
    SisterCar* car = Hazard::FindCar(c.collider);
    if (!car || car->Speed() <= KnockSpeed) return;
    Knock(transform()->position() - car->transform()->position(), car->Speed(), -1.f);
}

// A negative getUp picks DefaultGetUp. The collider goes off for the whole fall, so no ground
// contact stops the body and Update has to catch it.
void Pedestrian::Knock(eng::Vec3 direction, float carSpeed, float getUp) {
    if (Down) return;
    Down = true;
    Play("Hit");
    if (collider) collider->SetEnabled(false);
    fallPos = transform()->position();
    fallRot = transform()->rotation();
    flightTime = 0;
    landed = false;
    getUpAt = eng::Time::time() + (getUp < 0 ? DefaultGetUp : getUp);
    // Without a body there is no flight; Update marks it landed on its next call and it waits in
    // place.
    if (!body) return;
    body->isKinematic = false;
    body->useGravity = true;
    body->ApplySettings();
    eng::Vec3 dir = glm::dot(direction, direction) > 1e-8f ? glm::normalize(direction) : eng::Vec3(0);
    // Push grows with car speed within limits: 10 gives 4, 3 gives 1.2 raised to 2, and 30 gives
    // 12 cut to 9. The upward 3.4 is the same for each hit.
    body->SetVelocity(dir * eng::math::Clamp(0.4f * carSpeed, 2.f, 9.f) + eng::Vec3(0, 3.4f, 0));
    auto& rng = eng::Random::Global();
    body->SetAngularVelocity({rng.Range(-8.f, 8.f), rng.Range(-8.f, 8.f), rng.Range(-8.f, 8.f)});
}

} // namespace Tovrin
