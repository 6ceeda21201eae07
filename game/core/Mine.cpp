/*
 * Blinks the mine's lamp until the first collider that Hazard::FindCar accepts enters the trigger,
 * then hides the mine, plays a sound and reports to the LevelManager. The exploded flag gates both
 * Update and OnTriggerEnter, and ResetState clears it and switches the collider and renderers back
 * on, so the mine can go off again.
 */
#include "game/core/Mine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"

#include "game/audio/Sfx.h"
#include "game/core/Hazard.h"
#include "game/core/LevelManager.h"

namespace Tovrin {

void Mine::Start() {
    if (auto* c = GetComponent<eng::Collider>()) {
        if (!c->isTrigger) {
            c->isTrigger = true;
            c->Refresh();
        }
    }
    phase = eng::Random::Global().Range(0.f, 10.f);
}

void Mine::ResetState() {
    exploded = false;
    if (auto* c = GetComponent<eng::Collider>()) c->SetEnabled(true);
    ShowRenderers(true);
}

void Mine::ShowRenderers(bool on) {
    for (eng::Renderer* r : GetComponentsInChildren<eng::Renderer>(true)) r->SetEnabled(on);
}

void Mine::Update() {
    if (exploded || !lightRenderer) return;
    // The brightness swings between 0.35 (sine at 0) and 1.0 (sine at 1 or -1), so the lamp dims
    // but never goes dark.
    float k = std::min(std::fabs(std::sin(4.f * eng::Time::time() + phase)) * 0.65f + 0.35f, 1.f);
    eng::Color c(blinkColor.r * k, blinkColor.g * k, blinkColor.b * k, 1.f + (blinkColor.a - 1.f) * k);
    // A property block per lamp: the shared material stays untouched.
    eng::MaterialPropertyBlock block;
    lightRenderer->GetPropertyBlock(block);
    block.SetColor("_Color", c);
    block.SetColor("_EmissionColor", c);
    lightRenderer->SetPropertyBlock(block);
}

void Mine::OnTriggerEnter(eng::Collider* other) {
    if (exploded || !Hazard::FindCar(other)) return;
    // Set first, so a second collider of the same car is ignored.
    exploded = true;
    if (auto* c = GetComponent<eng::Collider>()) c->SetEnabled(false);
    ShowRenderers(false);
    Sfx::Play("Boom", 0.9f, 1.f);
    if (LevelManager::Instance) LevelManager::Instance->MineExploded(this);
}

} // namespace Tovrin
