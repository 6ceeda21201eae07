#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace Tovrin {

// A traffic car of the offline city: slides along its road at a steady speed
// and, once it has left the city square, comes back in from the edge behind it
// on the same road, so it drives that road for ever.
class OfflineTrafficCar : public eng::Component {
public:
    static constexpr float Bound = 70.f;

    eng::Vec3 direction{0, 0, 1};
    eng::Vec3 origin{0};
    float speed = 4.f;

    void Update() override;

    // Where a car at position belongs: position itself while inside the square
    // |x|, |z| <= bound; otherwise back on its road (origin's lateral offset and
    // height), re-entered from the edge it drove away from, carrying the overshoot.
    static eng::Vec3 Wrap(const eng::Vec3& position, const eng::Vec3& origin, const eng::Vec3& direction,
                          float bound = Bound);
};

} // namespace Tovrin
