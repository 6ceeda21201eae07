/*
 * Supplies the vector, quaternion and colour types and the small float helpers built on GLM.
 * Angles cross this interface in degrees and are converted to radians just before a GLM or
 * trigonometric call. The helpers hold no state, and several build on one another: DeltaAngle on
 * Repeat, Lerp and SmoothStep on Clamp01, RotateTowards on Angle.
 */
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <algorithm>
#include <cmath>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    // Takes 0xRRGGBB, with alpha given separately: 0xFF8000 becomes r = 1, g = 128/255 (about
    // 0.502), b = 0.
    static Color FromHex(unsigned rgb, float a = 1.f) {
        return Color(((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a);
    }
    static Color FromBytes(int r, int g, int b, int a = 255) {
        return Color(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
    }
    Vec4 ToVec4() const { return {r, g, b, a}; }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    static Color Lerp(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// A half-line: origin plus a unit direction (camera picking, queries).
struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

constexpr float Deg2Rad = 3.14159265358979323846f / 180.f;
constexpr float Rad2Deg = 180.f / 3.14159265358979323846f;

namespace math {

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends give 0 instead of dividing by zero. Reversed ends work too: a = 10, b = 0, v = 4
// gives -6 / -10 = 0.6.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.f : Clamp01((v - a) / (b - a)); }
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline float Sign(float v) { return v >= 0.f ? 1.f : -1.f; }
// Using floor keeps negative input in range: t = -30 with length 360 gives -30 + 360 = 330. The
// clamp catches rounding that would land just outside.
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.f, length); }
// Signed shortest turn in (-180, 180]. From 350 to 10 the difference -340 wraps to 20; from 10 to
// 350 it is 340, which becomes -20.
inline float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.f * t * t * t + 3.f * t * t;
    return to * t + from * (1.f - t);
}
inline Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    // The zero test matters when maxDelta is negative: the first test then fails, and d / len
    // would divide by zero.
    if (len <= maxDelta || len == 0.f) return target;
    return current + d / len * maxDelta;
}

// Rotation from Euler angles in degrees, composed as Ry(y) * Rx(x) * Rz(z).
inline Quat Euler(float x, float y, float z) {
    // The rightmost factor acts first, so a vector is turned about Z, then X, then Y. EulerAngles
    // depends on this order.
    Quat qy = glm::angleAxis(y * Deg2Rad, Vec3(0, 1, 0));
    Quat qx = glm::angleAxis(x * Deg2Rad, Vec3(1, 0, 0));
    Quat qz = glm::angleAxis(z * Deg2Rad, Vec3(0, 0, 1));
    return qy * qx * qz;
}
inline Quat Euler(const Vec3& e) { return Euler(e.x, e.y, e.z); }
// Inverse of Euler(): angles in degrees, each in [0, 360).
Vec3 EulerAngles(const Quat& q);
inline Quat AngleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * Deg2Rad, glm::normalize(axis));
}
// Rotation that looks along forward (+Z) with the given up.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
inline float Angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. Rounding can push
    // it past 1, where acos has no answer, hence the test below.
    float d = std::fabs(glm::dot(a, b));
    return d >= 1.f ? 0.f : 2.f * std::acos(d) * Rad2Deg;
}
inline Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    // Avoids dividing by zero below. Otherwise the step is a share of the whole turn: 30 degrees
    // out of 90 gives a slerp factor of 1/3.
    if (angle == 0.f) return to;
    return glm::slerp(from, to, std::min(1.f, maxDegrees / angle));
}
// Yaw of a direction in degrees: 0 along +Z, 90 along +X.
inline float Yaw(const Vec3& dir) { return std::atan2(dir.x, dir.z) * Rad2Deg; }

} // namespace math
} // namespace eng
