#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/render/Renderer.h"
#include "game/core/ILevelReset.h"

namespace eng {
class Collider;
class Renderer;
} // namespace eng

namespace Tovrin {

// A mine: blinks out of step with its neighbours and fails the lesson the
// first time the player's car touches it.
class Mine : public eng::Component, public ILevelReset {
public:
    eng::Ref<eng::Renderer> lightRenderer;
    eng::Color blinkColor{1.f, 0.1f, 0.05f, 1.f};
    bool exploded = false;
    float phase = 0.f;

    void ResetState() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(eng::Collider* other) override;

private:
    void ShowRenderers(bool on);
};

} // namespace Tovrin
