#pragma once
#include "engine/scene/Component.h"
#include "game/core/ILevelReset.h"

namespace eng {
class Collider;
}

namespace Tovrin {

class SisterCar;

// Marks an obstacle by kind (cones, walls, parked cars...).
class Hazard : public eng::Component, public ILevelReset {
public:
    enum class Kind {
        Cone = 0,
        Wall = 1,
        ParkedCar = 2,
        Lamborghini = 3,
        Traffic = 4,
        Building = 5,
        Animal = 6,
        Pedestrian = 7
    };

    Kind kind = Kind::Cone;
    bool struck = false;

    void ResetState() override { struck = false; }
    void OnCollisionEnter(const eng::Collision& c) override;

    // The player's car behind a collider: on the collider's object or its
    // parents, or on the parents of the collider's body. Null for anything else.
    static SisterCar* FindCar(const eng::Collider* collider);
};

} // namespace Tovrin
