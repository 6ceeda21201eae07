// The five beauty tools as small models: a lipstick in its gold case, a blush
// brush, a mascara wand, a hairbrush and a powder puff. Each dresses the plain
// shape SisterMakeup makes (whose renderer it hides), sized in the head's own
// units whatever the shape's scale, upright along the head's up axis.
#include "content/pranks/BeautyTools.h"
#include "content/sister/GirlParts.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/sister/SisterMakeup.h"
#include <algorithm>

namespace Tovrin {

using eng::Color;
using eng::PrimitiveType;
using eng::Vec3;

namespace {

// A shape of the given size (metres) at a point (metres) of the model.
void Part(eng::Transform* model, PrimitiveType type, const Vec3& at, const Vec3& size, const eng::MaterialPtr& m) {
    eng::GameObject* go = eng::GameObject::Create("Part", model);
    go->transform()->SetLocalPosition(at);
    // Cylinders and capsules are 2 high.
    Vec3 s = size;
    if (type == PrimitiveType::Cylinder || type == PrimitiveType::Capsule) s.y *= 0.5f;
    go->transform()->SetLocalScale(s);
    go->AddComponent<eng::MeshFilter>()->sharedMesh = eng::Primitives::GetMesh(type);
    auto* r = go->AddComponent<eng::MeshRenderer>();
    r->SetSharedMaterial(m);
    r->shadowCastingMode = eng::ShadowCastingMode::Off;
}

void Dress(int kind, eng::GameObject* tool) {
    auto* base = tool->GetComponent<eng::MeshRenderer>();
    if (!base) return;
    const Color main = base->sharedMaterial() ? base->sharedMaterial()->color() : Color(0.9f, 0.45f, 0.65f);
    base->SetEnabled(false);
    eng::GameObject* go = eng::GameObject::Create("Model", tool->transform());
    // Sized in the head's units, as the plain shape is: she is a cartoon with a big head.
    const Vec3 ls = tool->transform()->localScale();
    go->transform()->SetLocalScale(
        {1.f / std::max(ls.x, 1e-4f), 1.f / std::max(ls.y, 1e-4f), 1.f / std::max(ls.z, 1e-4f)});
    eng::Transform* m = go->transform();
    // Each tool where it is used, turned so that its shape shows from the passenger seat (on
    // her right, the head's +x): in the head's units, from the point in front of her face.
    struct Use {
        Vec3 at;
        Vec3 turn; // degrees
    };
    static const Use uses[5] = {
        {{0.0f, -0.075f, -0.01f}, {-35.f, 0.f, 0.f}},  // lipstick at her lips, tip toward them
        {{0.05f, -0.045f, -0.05f}, {0.f, 0.f, 30.f}},  // blush brush on the near cheek
        {{-0.01f, 0.0f, -0.03f}, {-35.f, 0.f, 0.f}},   // mascara at the near eye
        {{0.07f, 0.05f, -0.08f}, {0.f, 90.f, 15.f}},   // hairbrush along her hair, bristles in
        {{0.05f, -0.045f, -0.05f}, {0.f, 0.f, -80.f}}, // powder puff pressed to the cheek, ribbon out
    };
    const Use& use = uses[std::clamp(kind, 0, 4)];
    m->SetLocalPosition(
        {use.at.x / std::max(ls.x, 1e-4f), use.at.y / std::max(ls.y, 1e-4f), use.at.z / std::max(ls.z, 1e-4f)});
    // Turned one level down, where the scale is even again (turning under the tool's
    // uneven scale would shear the parts).
    m = eng::GameObject::Create("Turn", m)->transform();
    m->SetLocalRotation(eng::math::Euler(use.turn.x, use.turn.y, use.turn.z));
    auto body = Kit::Toon(main, 0.5f);
    auto gold = Kit::Toon(Color(0.95f, 0.78f, 0.35f), 0.5f);
    auto white = Kit::Toon(Color(0.98f, 0.97f, 0.95f), 0.5f);
    auto dark = Kit::Toon(Color(0.12f, 0.1f, 0.12f), 0.5f);
    auto silver = Kit::Toon(Color(0.82f, 0.84f, 0.88f), 0.5f);
    switch (kind) {
    case 0: // lipstick: a gold case, a red bullet with a rounded slanted tip
        Part(m, PrimitiveType::Cylinder, {0, -0.012f, 0}, {0.017f, 0.03f, 0.017f}, gold);
        Part(m, PrimitiveType::Cylinder, {0, 0.008f, 0}, {0.019f, 0.006f, 0.019f}, gold);
        Part(m, PrimitiveType::Cylinder, {0, 0.018f, 0}, {0.012f, 0.016f, 0.012f}, body);
        Part(m, PrimitiveType::Sphere, {0, 0.026f, 0.001f}, {0.012f, 0.014f, 0.012f}, body);
        break;
    case 1: // blush brush: a slim handle, a silver ferrule, a fluffy head
        Part(m, PrimitiveType::Cylinder, {0, -0.02f, 0}, {0.008f, 0.07f, 0.008f}, body);
        Part(m, PrimitiveType::Cylinder, {0, 0.02f, 0}, {0.011f, 0.014f, 0.011f}, silver);
        Part(m, PrimitiveType::Sphere, {0, 0.036f, 0}, {0.024f, 0.032f, 0.024f},
             Kit::Toon(Color(0.93f, 0.7f, 0.62f), 0.5f));
        break;
    case 2: // mascara: the tube, a black cap and the bristled wand
        Part(m, PrimitiveType::Cylinder, {0, -0.02f, 0}, {0.012f, 0.05f, 0.012f}, body);
        Part(m, PrimitiveType::Cylinder, {0, 0.008f, 0}, {0.012f, 0.008f, 0.012f}, dark);
        Part(m, PrimitiveType::Cylinder, {0, 0.02f, 0}, {0.003f, 0.02f, 0.003f}, dark);
        Part(m, PrimitiveType::Capsule, {0, 0.036f, 0}, {0.007f, 0.018f, 0.007f}, dark);
        break;
    case 3: // hairbrush: a handle and an oval head with a white bristle pad facing her
        Part(m, PrimitiveType::Capsule, {0, -0.025f, 0}, {0.011f, 0.06f, 0.008f}, body);
        Part(m, PrimitiveType::Sphere, {0, 0.025f, 0}, {0.042f, 0.056f, 0.014f}, body);
        Part(m, PrimitiveType::Sphere, {0, 0.025f, -0.005f}, {0.034f, 0.046f, 0.01f}, white);
        break;
    default: // powder puff: a soft cushion with a white ribbon across the top
        Part(m, PrimitiveType::Sphere, {0, 0, 0}, {0.05f, 0.02f, 0.05f}, body);
        Part(m, PrimitiveType::Cylinder, {0, 0.009f, 0}, {0.052f, 0.004f, 0.012f}, white);
        break;
    }
}

} // namespace

void BeautyTools::Dress(int kind, eng::GameObject* tool) {
    if (tool) Tovrin::Dress(kind, tool);
}

} // namespace Tovrin
