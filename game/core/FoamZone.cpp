/*
 * Puffs foam over a car that stays inside the trigger volume. Each stay event passes a time gate,
 * looks up the car, and then emits from a particle system parented to that car. The emitter is
 * found by name on the car, so zones share it.
 */
#include "game/core/FoamZone.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/Sfx.h"
#include "game/car/SisterCar.h"
#include "game/core/Hazard.h"

namespace Tovrin {

// The time gate comes first because it is cheaper than the car lookup. Colliders that are not the
// car leave next untouched, so they cannot delay a burst.
void FoamZone::OnTriggerStay(eng::Collider* other) {
    float now = eng::Time::time();
    if (now < next) return;
    SisterCar* car = Hazard::FindCar(other);
    if (!car) return;
    next = now + std::max(every, 0.05f);
    if (!foam) foam = MakeFoam(car);
    if (auto* ps = foam->GetComponent<eng::ParticleSystem>()) ps->Emit(BurstCount);
    ++bursts;
    Sfx::Play("Splash", 0.25f, 1.f);
}

eng::GameObject* FoamZone::MakeFoam(SisterCar* car) {
    // One emitter per car, shared by every zone it drives through.
    if (eng::Transform* t = car->transform()->Find(FoamName)) return t->gameObject();
    eng::GameObject* go = eng::GameObject::Create(FoamName, car->transform());
    go->transform()->SetLocalPosition({0, 1.3f, 0});
    auto* ps = go->AddComponent<eng::ParticleSystem>();
    ps->main.startLifetime = 1.1f;
    ps->main.startSpeed = 0.8f;
    ps->main.startSize = 0.18f;
    ps->main.startColor = eng::Color(1, 1, 1, 0.85f);
    ps->main.maxParticles = 400;
    ps->main.simulationSpace = eng::ParticleSystemSimulationSpace::World;
    ps->main.gravityModifier = 0.05f;
    // With continuous emission off, foam appears solely through the Emit call in OnTriggerStay.
    ps->emission.enabled = false; // bursts only
    ps->emission.rateOverTime = 0.f;
    ps->shape.shapeType = eng::ParticleSystemShapeType::Sphere;
    ps->shape.radius = 1.1f;
    ps->material = eng::Material::Create("Sprites/Default");
    ps->Play();
    return go;
}

} // namespace Tovrin
