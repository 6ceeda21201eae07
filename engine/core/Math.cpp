#include "engine/core/Math.h"

namespace eng::math {

Vec3 EulerAngles(const Quat& qIn) {
    // R = Ry * Rx * Rz. Matrix element m[col][row] in glm.
    Quat q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);
    // Row-major element R(r,c) = m[c][r].
    float r12 = m[2][1]; // R(1,2) = -sin(x)
    float sx = std::clamp(-r12, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]); // R(0,2), R(2,2)
        z = std::atan2(m[0][1], m[1][1]); // R(1,0), R(1,1)
    } else {
        // Gimbal lock: put everything in y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.f);
        if (deg < 0) deg += 360.f;
        if (deg >= 360.f) deg -= 360.f;
        return deg;
    };
    return {wrap(x * Rad2Deg), wrap(y * Rad2Deg), wrap(z * Rad2Deg)};
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    if (glm::dot(forwardIn, forwardIn) < 1e-12f) return Quat(1, 0, 0, 0);
    Vec3 f = glm::normalize(forwardIn);
    Vec3 up = upIn;
    Vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-10f) {
        up = std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        r = glm::cross(up, f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f); // columns: x = right, y = up, z = forward
    return glm::normalize(glm::quat_cast(m));
}

} // namespace eng::math
