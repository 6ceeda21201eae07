/*
 * Builds a green arch of two posts and a bar as a child of a goal's transform, so it moves with
 * the goal. It is only drawn and takes no part in collisions.
 */
#include "game/core/FinishArch.h"
#include "engine/scene/Component.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/core/Goal.h"

namespace Tovrin {

void FinishArch::Dress(Goal* goal) {
    if (!goal || !goal->transform()) return;
    eng::Transform* gate = goal->transform();
    // The child's name marks a goal as dressed, so a second call adds no second arch.
    if (gate->Find(ArchName)) return;
    eng::GameObject* arch = eng::GameObject::Create(ArchName, gate);
    // One material is shared by all three pieces.
    auto green = eng::Material::Create("Standard");
    green->name = "Finish Arch";
    green->SetColor(eng::Color(0.15f, 0.85f, 0.4f, 1.f));
    struct Piece {
        const char* name;
        eng::Vec3 pos, scale;
    };
    // Local to the gate: a one-unit cube scaled to height 3 and centred at 1.5 stands from 0 to 3.
    const Piece pieces[] = {
        {"left post", {-2.5f, 1.5f, 0.f}, {0.15f, 3.f, 0.15f}},
        {"right post", {2.5f, 1.5f, 0.f}, {0.15f, 3.f, 0.15f}},
        {"top bar", {0.f, 3.f, 0.f}, {5.2f, 0.25f, 0.15f}},
    };
    for (const Piece& p : pieces) {
        eng::GameObject* cube = eng::GameObject::Create(p.name, arch->transform());
        cube->transform()->SetLocalPosition(p.pos);
        cube->transform()->SetLocalScale(p.scale);
        // Drawn only: a cube without its collider, so the car drives through.
        cube->AddComponent<eng::MeshFilter>()->sharedMesh = eng::Primitives::GetMesh(eng::PrimitiveType::Cube);
        cube->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(green);
    }
}

} // namespace Tovrin
