#pragma once
#include "engine/scene/Component.h"
#include "game/core/ILevelReset.h"

namespace eng {
class Collider;
}

namespace Tovrin {

// The lesson's finish gate: a trigger box that completes the lesson when the
// player's car drives through it, or, with requireStop, rests in it long
// enough (and lined up when alignAngle is set).
class Goal : public eng::Component, public ILevelReset {
public:
    bool requireStop = false;
    float holdTime = 0.f;   // used as at least 0.05 s
    float alignAngle = 0.f; // degrees; 0 or less: any heading

    float timer = 0.f;
    bool done = false;
    bool CarInside = false;

    float Progress() const;

    void ResetState() override;
    void Start() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerStay(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

    // Speed above which a stop does not count, m/s.
    static constexpr float StopSpeed = 0.45f;

private:
    void Check(eng::Collider* other);
};

} // namespace Tovrin
