#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/core/ILevelReset.h"
#include <string>
#include <vector>

namespace eng {
class Collider;
}

namespace Tovrin {

// A surprise: when the player's car first reaches the trigger, the sister
// shouts a warning and the movers (ducks, a dog, a ball, a cow, a car backing
// out) travel along their offsets, once per run.
class Twist : public eng::Component, public ILevelReset {
public:
    std::vector<eng::Ref<eng::Transform>> movers;
    std::vector<eng::Vec3> moveBy; // world offset per mover
    float speed = 1.f;
    float delay = 0.f;
    float waddle = 0.f; // hop height and tilt factor; 0 glides
    bool faceMove = true;
    float gait = 1.f;       // step cycles per metre
    std::string sisterLine; // key of SisterLines
    std::string sound;

    bool fired = false;
    float firedAt = 0.f;

    void ResetState() override;
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(eng::Collider* other) override;

private:
    struct Start {
        eng::Vec3 pos{0};
        eng::Quat rot{1, 0, 0, 0};
        eng::Quat facing{1, 0, 0, 0};
    };
    std::vector<Start> starts;
    void Capture();
};

} // namespace Tovrin
