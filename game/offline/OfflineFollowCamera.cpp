/*
 * Eases the camera towards a point behind and above the target, then turns it from that new
 * position towards a point ahead.
 */
#include "game/offline/OfflineFollowCamera.h"
#include "engine/core/Time.h"
#include "engine/scene/Transform.h"

namespace Tovrin {

using eng::Vec3;

void OfflineFollowCamera::LateUpdate() {
    eng::Transform* t = target.Get();
    if (!t) return;
    float dt = eng::Time::deltaTime();
    const Vec3 up(0, 1, 0);
    Vec3 tp = t->position();
    Vec3 fwd = t->forward();
    Vec3 desired = tp - 10.f * fwd + 6.2f * up;
    Vec3 pos = transform()->position();
    // The clamp prevents overshoot: a frame of 0.2 s or longer lands exactly on the desired point.
    pos += (desired - pos) * eng::math::Clamp01(5.f * dt);
    transform()->SetPosition(pos);

    Vec3 look = tp + 3.f * fwd + 0.6f * up - pos;
    if (glm::length(look) < 1e-4f) return;
    eng::Quat want = eng::math::LookRotation(glm::normalize(look), up);
    transform()->SetRotation(glm::slerp(transform()->rotation(), want, eng::math::Clamp01(6.f * dt)));
}

} // namespace Tovrin
