/*
 * Build hangs a needle under the car model at the catalogue's dial place, and Update turns it to
 * the body's speed each frame. The needle is a pivot with an offset bar, so turning the pivot
 * sweeps the bar round the dial.
 */
#include "game/car/DashDials.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/GameObject.h"
#include "game/car/CarCatalog.h"

namespace Tovrin {

using eng::Vec3;

// Held to 0..35 m/s, so the needle stops at either end: 17.5 gives 125 - 250 * 0.5 = 0, straight
// up.
float DashDials::NeedleAngle(float speed) { return 125.f - 250.f * std::min(std::max(speed, 0.f) / 35.f, 1.f); }

DashDials* DashDials::Build(eng::Transform* model, const CarDef* car, eng::Rigidbody* body) {
    if (!model || !car) return nullptr;
    // A dial place at the origin means the car has none.
    if (glm::dot(car->dials, car->dials) < 1e-10f) return nullptr;
    if (model->Find(ObjectName)) return nullptr;
    eng::GameObject* go = eng::GameObject::Create(ObjectName, model);
    go->transform()->SetLocalPositionAndRotation(car->dials, eng::math::Euler(car->dialsTilt, 0, 0));
    auto* dials = go->AddComponent<DashDials>();
    dials->body = body;
    // The needle turns about the dial's centre: a pivot with the red bar above it.
    eng::GameObject* pivot = eng::GameObject::Create("Needle", go->transform());
    eng::GameObject* bar = eng::GameObject::Create("Needle Bar", pivot->transform());
    bar->transform()->SetLocalPosition({0, 0.03f, -0.01f});
    bar->transform()->SetLocalScale({0.009f, 0.065f, 0.009f});
    bar->AddComponent<eng::MeshFilter>()->sharedMesh = eng::Primitives::GetMesh(eng::PrimitiveType::Cube);
    // Made once and shared by the needles of all cars built later.
    static eng::MaterialPtr red = [] {
        auto m = eng::Material::Create("Unlit/Color");
        m->name = "Needle Red";
        m->SetColor(eng::Color(1, 0, 0, 1));
        return m;
    }();
    auto* r = bar->AddComponent<eng::MeshRenderer>();
    r->SetSharedMaterial(red);
    r->shadowCastingMode = eng::ShadowCastingMode::Off;
    dials->needle = pivot->transform();
    pivot->transform()->SetLocalRotation(eng::math::Euler(0, 0, NeedleAngle(0.f)));
    dials->Update();
    return dials;
}

void DashDials::Update() {
    if (!needle || !body) return;
    // The length of the velocity has no sign, so reversing moves the needle up as well.
    needle->SetLocalRotation(eng::math::Euler(0, 0, NeedleAngle(glm::length(body->velocity()))));
}

} // namespace Tovrin
