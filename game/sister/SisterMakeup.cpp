/*
 * Runs one short prop action at a time as a coroutine. Begin claims the component by setting
 * working and starts Act, which builds the prop under the avatar's head, moves it each frame and
 * cleans up when its time is over. Interrupt and OnDisable end it early; the three endings share
 * DropProp, so prop and material are cleared the same way whichever comes first.
 */
#include "game/sister/SisterMakeup.h"
#include "engine/core/Time.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/car/SisterPilot.h"
#include "game/sister/SisterAvatar.h"
#include <cmath>

namespace Tovrin {

using eng::Vec3;

// The order is part of the interface: the index passed to Begin picks the entry and also reaches
// Dress as kind.
const std::array<SisterMakeup::Tool, 5> SisterMakeup::Tools = {{
    {"Lipstick", eng::PrimitiveType::Cylinder, {1.f, 0.f, 0.f, 1.f}},
    {"Blush brush", eng::PrimitiveType::Cylinder, {0.9f, 0.45f, 0.65f, 1.f}},
    {"Mascara", eng::PrimitiveType::Cylinder, {0.9f, 0.45f, 0.65f, 1.f}},
    {"Hairbrush", eng::PrimitiveType::Cylinder, {0.9f, 0.45f, 0.65f, 1.f}},
    {"Powder", eng::PrimitiveType::Sphere, {0.9f, 0.45f, 0.65f, 1.f}},
}};

// Act reads av->head before its loop checks it, so a missing head has to be refused here. An index
// out of range is clamped: 7 becomes 4, -3 becomes 0.
bool SisterMakeup::Begin(int which) {
    if (working || !isActiveAndEnabled()) return false;
    SisterAvatar* av = GetComponent<SisterAvatar>();
    if (!av || !av->head) return false;
    current = eng::math::Clamp(which, 0, int(Tools.size()) - 1);
    working = true;
    routine = StartRoutine(Act(current));
    return true;
}

bool SisterMakeup::Interrupt() {
    bool was = working;
    if (routine >= 0) StopRoutine(routine);
    routine = -1;
    working = false;
    DropProp();
    return was;
}

void SisterMakeup::OnDisable() {
    routine = -1; // the routines end with the component
    working = false;
    DropProp();
}

void SisterMakeup::DropProp() {
    if (prop) eng::Destroy(prop.Get());
    prop = nullptr;
    material = nullptr;
}

eng::Routine SisterMakeup::Act(int kind) {
    eng::Ref<SisterAvatar> av = GetComponent<SisterAvatar>();
    const Tool& tool = Tools[size_t(kind)];
    // The tool: its shape without a collider (it sits inside the car), in its colour.
    eng::GameObject* go = eng::GameObject::Create(tool.name, av->head.Get());
    go->transform()->SetLocalScale({0.025f, 0.08f, 0.025f});
    go->AddComponent<eng::MeshFilter>()->sharedMesh = eng::Primitives::GetMesh(tool.shape);
    material = eng::Material::Create("Standard");
    material->SetColor(tool.color);
    go->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(material);
    if (!tools) tools = GetComponent<IMakeupTools>();
    if (IMakeupTools* t = tools.Get()) t->Dress(kind, go);
    prop = go;
    if (av->sister) av->sister->Say(Line, 1.5f);
    const float start = eng::Time::time();
    while (true) {
        const float t = eng::Time::time() - start;
        // Other code runs between frames and may destroy the avatar, its head or the prop, so they
        // are tested again before use.
        if (t >= Seconds || !av || !av->head || !prop) break;
        eng::Transform* head = av->head.Get();
        // Our character kit has its head bone at the neck and a big cartoon head: the tool
        // goes in front of the face's centre, the offsets in the head's own size.
        Vec3 base = av->MiddlePoint();
        float k = 1.f;
        if (av->rig && av->rig->headAnchor) {
            base += av->rig->headAnchor->position() - head->position();
            k = std::fabs(head->lossyScale().y);
        }
        // The sine runs at 9 radians per second, about 1.4 dabs a second, and k scales the offsets
        // with the head.
        prop->transform()->SetPosition(base + head->right() * (0.04f * k) + head->forward() * (0.12f * k) +
                                       Vec3(0, 1, 0) * (0.025f * k * std::sin(9.f * t)));
        co_await eng::NextFrame{};
    }
    DropProp();
    working = false;
    routine = -1;
}

} // namespace Tovrin
