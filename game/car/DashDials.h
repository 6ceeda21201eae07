#pragma once
// The speedometer needle on the dashboard's dial face: red, pivoting at the
// dial's centre, from +125 degrees at rest to -125 degrees at 35 m/s (126 km/h).
#include "engine/scene/Component.h"

namespace eng {
class Rigidbody;
}

namespace Tovrin {

struct CarDef;

class DashDials : public eng::Component {
public:
    eng::Ref<eng::Transform> needle;
    eng::Ref<eng::Rigidbody> body;

    static constexpr const char* ObjectName = "Offline Dials";

    // Adds the dials under model at the car's dial place; nothing when the car
    // has no dial place or the dials are already there. Returns them (or null).
    static DashDials* Build(eng::Transform* model, const CarDef* car, eng::Rigidbody* body);
    // The needle's angle about Z for a speed in m/s.
    static float NeedleAngle(float speed);

    void Update() override;
};

} // namespace Tovrin
