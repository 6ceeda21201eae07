#include "game/offline/OfflineTrafficCar.h"
#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include <cmath>

namespace Tovrin {

using eng::Vec3;

void OfflineTrafficCar::Update() {
    if (glm::length(direction) < 1e-6f) return;
    Vec3 p = transform()->position() + glm::normalize(direction) * speed * eng::Time::deltaTime();
    transform()->SetPosition(Wrap(p, origin, direction));
}

Vec3 OfflineTrafficCar::Wrap(const Vec3& position, const Vec3& origin, const Vec3& direction, float bound) {
    if (std::fabs(position.x) <= bound && std::fabs(position.z) <= bound) return position;
    // The road runs along the direction's dominant horizontal axis; the other
    // horizontal coordinate and the height are the road's own and never drift.
    bool alongX = std::fabs(direction.x) >= std::fabs(direction.z);
    float along = alongX ? position.x : position.z;
    float sign = (alongX ? direction.x : direction.z) >= 0.f ? 1.f : -1.f;
    float span = 2.f * bound;
    // Progress along the road; past the far edge it re-enters from the near
    // edge carrying the overshoot (folded so even a huge step lands inside).
    float progress = along * sign;
    if (progress > bound) progress = -bound + std::fmod(progress - bound, span);
    else if (progress < -bound) progress = -bound;
    float entered = sign * progress;
    float lateral = eng::math::Clamp(alongX ? origin.z : origin.x, -bound, bound);
    Vec3 out = position;
    out.y = origin.y;
    if (alongX) {
        out.x = entered;
        out.z = lateral;
    } else {
        out.z = entered;
        out.x = lateral;
    }
    return out;
}

} // namespace Tovrin
