#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <vector>

namespace Tovrin {

class SisterCar;

// Procedural walk for a simple animal model: legs swing with the distance it
// moves, the head nods and turns towards the player's car, the tail sways.
class AnimalWalk : public eng::Component {
public:
    std::vector<eng::Ref<eng::Transform>> legs;
    std::vector<float> legPhase; // cycles per leg
    float swing = 25.f;          // degrees
    float stride = 0.8f;         // metres per step cycle
    eng::Ref<eng::Transform> head;
    float nod = 6.f;
    eng::Ref<eng::Transform> tail;
    float tailSway = 20.f;
    float tailSpeed = 1.2f;
    float lookRange = 14.f;
    float maxLook = 60.f;

    float phase = 0.f;
    float amp = 0.f;
    float look = 0.f;

    void Start() override;
    void LateUpdate() override;

private:
    std::vector<eng::Quat> legRest;
    eng::Quat headRest{1, 0, 0, 0}, tailRest{1, 0, 0, 0};
    eng::Vec3 last{0};
    static eng::Ref<SisterCar> sharedCar;
    static bool carSearched;
};

} // namespace Tovrin
