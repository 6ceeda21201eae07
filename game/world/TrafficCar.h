#pragma once
#include "engine/scene/Component.h"
#include "game/core/ILevelReset.h"

namespace Tovrin {

// Declared second kind of traffic; it carries its settings only, so a car
// with it stays where it was placed.
class TrafficCar : public eng::Component, public ILevelReset {
public:
    float speed = 0.f;
    float loopLength = 0.f;
    float startOffset = 0.f;
    float brakeDistance = 0.f;
    float stopGap = 0.f;
    void ResetState() override {}
};

} // namespace Tovrin
