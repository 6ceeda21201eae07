/*
 * Turns the platform and arranges the sister and the lights around the car. Each step either adds
 * to a continuous spin or moves the heading a limited amount towards targetYaw, which Face sets.
 * Stand and Sit work on the same body root: one places it beside the car with a shadow patch, the
 * other hides the patch and has the rig seat her.
 */
#include "game/menu/Turntable.h"
#include "engine/core/Time.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "game/car/CarRig.h"
#include "game/sister/SisterAvatar.h"
#include <cmath>

namespace Tovrin {

using namespace eng;

namespace {
float Yaw(const Transform* t) {
    Vec3 f = t->forward();
    return std::atan2(f.x, f.z) * Rad2Deg;
}
// The avatar may sit on a child of the body's root: the root is what is placed.
Transform* BodyRoot(CarRig* rig) {
    // The avatar must exist, which both callers check. The climb stops at the rig's direct child,
    // so a local position set on it is in the rig's space.
    Transform* t = rig->Avatar()->transform();
    while (t->parent() && t->parent() != rig->transform()) t = t->parent();
    return t;
}
// The studio's floor takes no real-time shadows: a soft dark patch under her feet
// keeps her standing on the turntable rather than floating over it.
constexpr const char* FootShadow = "FootShadow";
void ShowFootShadow(Transform* body, bool on) {
    Transform* t = body->Find(FootShadow);
    if (!t && on) {
        GameObject* go = GameObject::Create(FootShadow, body);
        // Tipped flat, and lifted slightly so that it does not flicker against a floor at her
        // feet.
        go->transform()->SetLocalPositionAndRotation(Vec3(0.f, 0.006f, 0.02f), math::Euler(90.f, 0.f, 0.f));
        go->transform()->SetLocalScale(Vec3(0.5f, 0.36f, 1.f));
        go->AddComponent<MeshFilter>()->sharedMesh = Primitives::GetMesh(PrimitiveType::Quad);
        auto mat = Material::Create("Unlit/Transparent");
        mat->SetColor(Color(0.02f, 0.03f, 0.06f, 0.55f));
        mat->SetTexture("_MainTex", Texture2D::SoftDot());
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(mat);
        r->shadowCastingMode = ShadowCastingMode::Off;
        t = go->transform();
    }
    if (t) t->gameObject()->SetActive(on);
}
} // namespace

void Turntable::Face(float yaw, bool instant) {
    targetYaw = yaw;
    if (instant) transform()->SetRotation(math::AngleAxis(yaw, Vec3(0, 1, 0)));
}

void Turntable::Update() { Step(Time::deltaTime()); }

void Turntable::Step(float dt) {
    if (spinning) {
        transform()->Rotate(Vec3(0, spinSpeed * dt, 0));
        return;
    }
    // The remainder picks the shorter way round: from -170 to 170 the raw 340 becomes -20.
    float diff = std::remainder(targetYaw - Yaw(transform()), 360.f);
    if (std::fabs(diff) <= 0.1f) return;
    float step = std::fabs(spinSpeed) * dt;
    // With less than a step left it lands exactly on the target instead of swinging past; at 18
    // degrees per second and 0.02 s a step is 0.36 degrees.
    if (std::fabs(diff) < step) transform()->SetRotation(math::AngleAxis(targetYaw, Vec3(0, 1, 0)));
    else transform()->Rotate(Vec3(0, diff > 0 ? step : -step, 0), true);
}

void ShowroomPose::Stand(CarRig* rig, float side) {
    if (!rig || !rig->Avatar() || !rig->Car()) return;
    const Vec3 size = rig->Car()->size;
    Transform* t = BodyRoot(rig);
    // Measured outwards from the car's flank: with side 1, a width of 1.8 puts her 1.32 from the
    // centre. A side of -1 mirrors both offset and heading.
    t->SetLocalPositionAndRotation(Vec3((size.x * 0.5f + 0.42f) * side, 0.f, size.z * 0.26f),
                                   math::AngleAxis(side >= 0 ? 108.f : -108.f, Vec3(0, 1, 0)));
    rig->Avatar()->Showroom(true, side);
    ShowFootShadow(t, true);
}

void ShowroomPose::Sit(CarRig* rig) {
    if (!rig || !rig->Avatar() || !rig->Car()) return;
    rig->Avatar()->Showroom(false);
    ShowFootShadow(BodyRoot(rig), false);
    rig->SeatAvatar();
}

GarageLook* GarageLook::Create(GameObject* car, GameObject*) {
    if (!car) return nullptr;
    return car->GetOrAddComponent<GarageLook>();
}

void GarageLook::Set(bool show, const Vec3&) {
    // The first call builds the pair even when hiding; later calls reuse it.
    if (!lights) {
        GameObject* root = GameObject::Create(CarRig::ShowroomLights, transform());
        const Vec3 at[2] = {{-3, 4, 2}, {3, 4, 2}};
        const Color tint[2] = {{0.7f, 0.85f, 1.f}, {1.f, 0.85f, 0.7f}};
        for (int i = 0; i < 2; ++i) {
            GameObject* box = GameObject::Create("Softbox", root->transform());
            box->transform()->SetLocalPosition(at[i]);
            auto* l = box->AddComponent<Light>();
            l->type = LightType::Point;
            l->color = tint[i];
            l->range = 10.f;
            l->intensity = 2.f;
        }
        lights = root;
    }
    lights->SetActive(show);
}

} // namespace Tovrin
