#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/core/ILevelReset.h"
#include <functional>
#include <string>

namespace eng {
class Rigidbody;
class Collider;
} // namespace eng

namespace Tovrin {

class CityLane;

// Walks along a lane; knocked flying by the player's car, gets up again on
// its path a few seconds after landing.
class Pedestrian : public eng::Component, public ILevelReset {
public:
    eng::Ref<CityLane> path;
    float startDistance = 0.f;
    float speed = 1.2f;
    bool reverse = false;
    float ground = 0.f;

    float distance = 0.f;
    bool Down = false;
    float flightTime = 0.f;
    bool landed = false;
    float getUpAt = 0.f;
    std::string state; // animation state last played: "Walk" or "Hit"
    eng::Vec3 fallPos{0};
    eng::Quat fallRot{1, 0, 0, 0};

    // Plays an animation state by name; the character model fills it in.
    std::function<void(const std::string&)> animator;

    static constexpr float DefaultGetUp = 3.2f;
    static constexpr float KnockSpeed = 1.5f;
    static constexpr float LandHeight = 0.1f; // m above its walking height that counts as the ground

    eng::Vec3 Centre() const;
    void Knock(eng::Vec3 direction, float carSpeed, float getUp = -1.f);

    void ResetState() override;
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnCollisionEnter(const eng::Collision& c) override;

private:
    void Place();
    void Play(const std::string& s);
    void StandKinematic();
    eng::Ref<eng::Rigidbody> body;
    eng::Ref<eng::Collider> collider;
};

} // namespace Tovrin
