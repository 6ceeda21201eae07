/*
 * Pins the camera to the car's seat or eases it towards a point behind the car, then adds a fading
 * shake.
 */
#include "content/ChaseCamera.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/car/SisterCar.h"

namespace Tovrin {

void ChaseCamera::LateUpdate() {
    if (!car) return;
    eng::Transform* c = car->transform();
    float dt = eng::Time::deltaTime();
    eng::Vec3 pos;
    eng::Quat rot;
    if (cockpit) {
        pos = c->TransformPoint(seat);
        rot = c->rotation() * eng::math::Euler(8, 0, 0);
        // Leaving the cockpit then snaps to the chase spot instead of gliding from a stale one.
        placed = false;
    } else {
        eng::Vec3 want = c->TransformPoint({0, 3.2f, -7.5f});
        // A lesson start or restart moves the car: jump with it instead of flying over.
        if (car->ResetFrame() != resetFrame) placed = false;
        resetFrame = car->ResetFrame();
        // At 60 fps this closes a tenth of the gap per frame.
        smoothed = placed ? glm::mix(smoothed, want, eng::math::Clamp01(6.f * dt)) : want;
        placed = true;
        pos = smoothed;
        rot = eng::math::LookRotation(c->TransformPoint({0, 1.f, 4.f}) - pos);
    }
    if (shake > 0.f) {
        auto& rng = eng::Random::Global();
        // Offsets pos, not smoothed, so jitter stays out of the easing; a shake of 1 fades in 0.4
        // s.
        pos += eng::Vec3(rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f)) * (0.08f * shake);
        shake = std::max(0.f, shake - 2.5f * dt);
    }
    transform()->SetPositionAndRotation(pos, rot);
}

} // namespace Tovrin
