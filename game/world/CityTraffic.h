#pragma once
#include "engine/scene/Component.h"
#include "game/core/ILevelReset.h"
#include <limits>
#include <vector>

namespace eng {
class Rigidbody;
}

namespace Tovrin {

class CityLane;

// A traffic car that loops its lane at a constant speed, paying no attention
// to anyone (it is kinematic: crashes do not push it off its path).
class CityTraffic : public eng::Component, public ILevelReset {
public:
    static constexpr int PerLane = 2;
    static constexpr float LeftBehind = 80.f;
    static constexpr float ComeNear = 40.f;
    static constexpr float ComeFar = 65.f;

    eng::Ref<CityLane> lane;
    float speed = 6.f;
    float startDistance = 0.f;
    std::vector<eng::Ref<eng::Transform>> wheels;
    float wheelRadius = 0.33f;

    float distance = 0.f;

    float GapAhead() const { return std::numeric_limits<float>::max(); }

    void ResetState() override;
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;

private:
    void Place(bool atOnce);
    eng::Ref<eng::Rigidbody> body;
};

} // namespace Tovrin
