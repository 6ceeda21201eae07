#pragma once
#include "engine/scene/Component.h"

namespace eng {
class Collider;
}

namespace Tovrin {

class SisterCar;

// A car-wash foam volume: while the player's car stays in it, foam bursts
// over the car every `every` seconds with a splash.
class FoamZone : public eng::Component {
public:
    float every = 0.3f; // seconds between bursts, used as at least 0.05
    float next = 0.f;
    eng::Ref<eng::GameObject> foam; // "Restoration Foam" on the car, made on first use
    int bursts = 0;

    static constexpr const char* FoamName = "Restoration Foam";
    static constexpr int BurstCount = 20;

    void OnTriggerStay(eng::Collider* other) override;

private:
    eng::GameObject* MakeFoam(SisterCar* car);
};

} // namespace Tovrin
