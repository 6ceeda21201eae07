#include "game/world/CityTraffic.h"
#include "engine/core/Time.h"
#include <algorithm>
#include "engine/physics/Physics.h"
#include "game/world/CityLane.h"

namespace Tovrin {

void CityTraffic::Awake() {
    body = GetComponent<eng::Rigidbody>();
    if (body) {
        body->isKinematic = true;
        body->interpolation = eng::RigidbodyInterpolation::Interpolate;
        body->ApplySettings();
    }
}

void CityTraffic::Start() { ResetState(); }

void CityTraffic::OnEnable() {
    if (started) ResetState();
}

void CityTraffic::ResetState() {
    if (lane) lane->Measure();
    distance = startDistance;
    Place(true);
}

void CityTraffic::Place(bool atOnce) {
    if (!lane) return;
    eng::Vec3 pos, fwd;
    lane->At(distance, pos, fwd);
    // The current rotation only when the lane gives no direction (it costs a
    // world-matrix rebuild right after the body wrote its pose).
    eng::Quat rot =
        glm::dot(fwd, fwd) > 1e-8f ? eng::math::LookRotation(fwd, eng::Vec3(0, 1, 0)) : transform()->rotation();
    // Wrapping from the lane's end back to its start is a jump, not a drive:
    // teleport so the car is not swept (or drawn) across the gap.
    if (!atOnce && body &&
        glm::length(pos - body->position()) > std::max(1.f, 3.f * speed * eng::Time::fixedDeltaTime()))
        atOnce = true;
    if (atOnce || !body) {
        if (body) body->SetPositionAndRotation(pos, rot); // sets the transform too
        else transform()->SetPositionAndRotation(pos, rot);
    } else {
        body->MovePosition(pos);
        body->MoveRotation(rot);
    }
}

void CityTraffic::FixedUpdate() {
    float dt = eng::Time::fixedDeltaTime();
    if (!lane || lane->Length() <= 0.01f) return;
    distance += dt * speed;
    Place(false);
    if (wheelRadius > 0.01f) {
        float deg = dt * (speed / wheelRadius) * 57.29578f;
        for (auto& w : wheels)
            if (w) w->SetLocalRotation(w->localRotation() * eng::math::AngleAxis(deg, eng::Vec3(1, 0, 0)));
    }
}

} // namespace Tovrin
