#include "game/core/FinishArch.h"
#include "engine/scene/Component.h"
#include "game/core/Goal.h"

namespace Tovrin {

void FinishArch::Dress(Goal* goal) {
    if (!goal || !goal->transform()) return;
    eng::Transform* gate = goal->transform();
    if (gate->Find(ArchName)) return;
    eng::GameObject* arch = eng::GameObject::Create(ArchName, gate);
    struct Piece {
        const char* name;
        eng::Vec3 pos, scale;
    };
    const Piece pieces[] = {
        {"left post", {-2.5f, 1.5f, 0.f}, {0.15f, 3.f, 0.15f}},
        {"right post", {2.5f, 1.5f, 0.f}, {0.15f, 3.f, 0.15f}},
        {"top bar", {0.f, 3.f, 0.f}, {5.2f, 0.25f, 0.15f}},
    };
    for (const Piece& p : pieces) {
        eng::GameObject* cube = eng::GameObject::Create(p.name, arch->transform());
        cube->transform()->SetLocalPosition(p.pos);
        cube->transform()->SetLocalScale(p.scale);
    }
}

} // namespace Tovrin
