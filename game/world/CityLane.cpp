/*
 * Turns a distance into a world position and direction on a closed run of a polyline. Measure
 * stores one length per segment and their total; At wraps the distance by that total, then walks
 * the segments.
 */
#include "game/world/CityLane.h"
#include "engine/scene/Transform.h"

namespace Tovrin {

void CityLane::Measure() {
    lengths.clear();
    length = 0;
    if (points.size() < 2) return;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        float d = glm::length(points[i + 1] - points[i]);
        lengths.push_back(d);
        length += d;
    }
}

void CityLane::At(float distance, eng::Vec3& position, eng::Vec3& forward) {
    eng::Transform* t = transform();
    position = t->position();
    forward = t->forward();
    if (points.empty()) return;
    // Only a change in the number of points is noticed here; after moving a point, call Measure
    // again.
    if (lengths.size() + 1 != points.size()) Measure();
    if (points.size() == 1 || length <= 0.0001f) {
        position = t->TransformPoint(points[0]);
        return;
    }
    // Using floor wraps negative distances too: with length 10, 23 becomes 3 and -3 becomes 7.
    float d = distance - length * std::floor(distance / length);
    d = eng::math::Clamp(d, 0.f, length);
    size_t seg = 0;
    while (seg + 1 < lengths.size() && d > lengths[seg]) {
        d -= lengths[seg];
        ++seg;
    }
    float segLen = lengths[seg];
    float k = segLen < 0.0001f ? 0.f : eng::math::Clamp01(d / segLen);
    eng::Vec3 a = points[seg], b = points[seg + 1];
    position = t->TransformPoint(a + (b - a) * k);
    eng::Vec3 dir = b - a;
    if (glm::dot(dir, dir) > 0.0001f) forward = glm::normalize(t->TransformDirection(glm::normalize(dir)));
}

} // namespace Tovrin
