#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <vector>

namespace Tovrin {

// A path for traffic and pedestrians: a polyline in the lane's local space,
// driven from the first point to the last and then again from the first.
class CityLane : public eng::Component {
public:
    std::vector<eng::Vec3> points;
    std::vector<float> lengths;

    float Length() const { return length; }
    void Measure();
    // World position and direction at a distance along the lane.
    void At(float distance, eng::Vec3& position, eng::Vec3& forward);

    void Awake() override { Measure(); }

private:
    float length = 0;
};

} // namespace Tovrin
