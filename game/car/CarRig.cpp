/*
 * Builds the chosen car and sister as children of this object from their catalogue records, and
 * swaps the car body for a cut-down mesh while the eye is in the cockpit. Apply records the
 * choice, clears the old car, then makes the body, tyres, steering, sister and cockpit cut, and
 * last hands the wheels to SisterCar. The Build methods rely on `car`, `girl` and `model` as Apply
 * set them. The cut may not be ready at that point, so ShowCockpit, called later with the eye's
 * position, also picks it up when it is.
 */
#include "game/car/CarRig.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occlusion.h"
#include "engine/scene/GameObject.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelManager.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/ToonGirl.h"
#include "game/sister/Wardrobe.h"
#include <limits>

namespace Tovrin {

using eng::Vec3;

SisterAvatar* CarRig::Avatar() const { return avatar.Get(); }

float CarRig::SeatedScale() const {
    if (!car || !girl) return 1.f;
    return car->avatarScale * GirlFactory::ToonScale * girl->height;
}

// The seat offset grows with her scale, but seatDrop is a plain distance in the rig's space and is
// subtracted unscaled.
Vec3 CarRig::SeatedPosition() const {
    if (!car) return Vec3(0);
    return car->seatPoint + GirlFactory::SeatOffset * SeatedScale() - Vec3(0, 1, 0) * seatDrop;
}

void CarRig::Apply(int carIndex, int girlIndex) {
    if (!cars || cars->cars.empty()) return;
    const CarDef* def = cars->Get(carIndex);
    if (!def || !def->bodyModel) return;
    const GirlStyle* style = girls ? girls->Get(girlIndex) : nullptr;
    // The same choice is skipped only when both a model and an avatar stand. Without a sister
    // `avatar` stays empty, so the same car is built again.
    if (model && avatar && def == car && style == girl) return;

    // This points into the catalogue's own list, so that list must not be resized while the rig
    // holds it.
    car = def;
    girl = style;
    avatar.Reset();
    // The drop fitted to the last car must not shift the new sister's first placement.
    seatDrop = 0.f;
    steering.Reset();
    spinner.Reset();
    Clear();
    ++builds;

    eng::GameObject* body = def->bodyModel(transform());
    if (!body) return;
    body->name = "Model";
    body->transform()->SetLocalPosition(Vec3(0));
    body->transform()->SetLocalScale(Vec3(1));
    model = body;

    std::vector<eng::Transform*> tyres;
    BuildTyres(tyres);
    BuildSteering();
    if (def->cabinLight != 0.f) {
        eng::GameObject* lamp = eng::GameObject::Create("Cabin Light", body->transform());
        lamp->transform()->SetLocalPosition(def->seatPoint + Vec3(0, 1, 0));
        auto* light = lamp->AddComponent<eng::Light>();
        light->type = eng::LightType::Point;
        light->range = 3.6f;
        light->intensity = 2.4f;
        light->color = eng::Color(1.f, 0.93f, 0.82f);
        light->shadows = eng::LightShadows::None;
    }
    BuildSister();
    BuildCockpit(tyres);

    SisterCar* motion = GetComponent<SisterCar>();
    // The first two tyres are the steered ones, so fewer than two cannot be handed over. The
    // default axles at 1.3 and -1.3 give a wheel base of 2.6.
    if (motion && tyres.size() >= 2) {
        float radius = std::max((cars->tyreRadius) * std::max(def->wheelScale, 0.01f), 0.05f);
        motion->SetWheels({tyres[0], tyres[1]}, tyres, radius);
        motion->steeringSpinner = spinner.Get();
        motion->wheelBase = std::fabs(def->frontAxleZ - def->rearAxleZ);
    }
}

void CarRig::BuildCockpit(const std::vector<eng::Transform*>& tyres) {
    cockpitTyres.clear();
    // The tyres are remembered before the early return below, because ShowCockpit needs them to
    // call this again once the cut is ready. Their order must match the car's wheels, as
    // `tyresSeen` is read by the same index.
    for (eng::Transform* t : tyres) cockpitTyres.emplace_back(t);
    cockpit = car->cockpitBody ? car->cockpitBody(false) : nullptr;
    // A result without a mesh means this car has no cut. `cockpit` stays set, so ShowCockpit does
    // not ask again.
    if (!cockpit || !cockpit->mesh) return;
    eng::GameObject* go = eng::GameObject::Create("Cockpit Body", model->transform());
    go->AddComponent<eng::MeshFilter>()->sharedMesh = cockpit->mesh;
    auto* r = go->AddComponent<eng::MeshRenderer>();
    r->SetSharedMaterials(cockpit->materials);
    r->shadowCastingMode = eng::ShadowCastingMode::Off; // the whole body casts the shadow
    // The body's solid boxes go along: the whole body only casts its shadow while the cut is
    // shown, and from the seat the cut meets every ray where the whole body does, so its boxes
    // hide the same town.
    for (eng::OccluderBox* box : model->GetComponents<eng::OccluderBox>())
        go->AddComponent<eng::OccluderBox>()->box = box->box;
    go->SetActive(false);
    cockpitBody = go;
}

void CarRig::ShowCockpit(bool cockpitView, const Vec3& eyeWorld, float clipReach) {
    bool on = false;
    // The cut is worked out while the lesson starts: take it once it is there.
    if (cockpitView && !cockpit && model && car && car->cockpitBody) {
        // BuildCockpit clears cockpitTyres, so it has to be given a copy. A tyre that is gone
        // stays in the list as null, which keeps the indexes in step.
        std::vector<eng::Transform*> tyres;
        for (auto& t : cockpitTyres) tyres.push_back(t.Get());
        if (car->cockpitBody(false)) BuildCockpit(tyres);
    }
    if (cockpitView && cockpit && cockpitBody && model) {
        // The reach boxes are in model space. One box is enough if it holds the eye and its limit
        // covers the near plane: a limit of 0.05 accepts a clipReach of 0.03 but not 0.1.
        const Vec3 eye = model->transform()->InverseTransformPoint(eyeWorld);
        for (const EyeReach& r : cockpit->reaches) on = on || (r.eyes.Contains(eye) && clipReach <= r.clip);
    }
    // Renderers are touched only when the view changes, so this can be called every frame.
    if (on == cockpitShown) return;
    auto* whole = model ? model->GetComponent<eng::MeshRenderer>() : nullptr;
    if (!whole || !cockpitBody) {
        cockpitShown = false;
        return;
    }
    cockpitShown = on;
    // ShadowsOnly hides the whole body from view but keeps its shadow, which the cut does not
    // cast.
    const auto mode = on ? eng::ShadowCastingMode::ShadowsOnly : eng::ShadowCastingMode::On;
    whole->shadowCastingMode = mode;
    cockpitBody->SetActive(on);
    // Tyres that cannot show from the seat follow the body's mode. Those marked as seen, or beyond
    // the end of the list, stay visible.
    for (size_t i = 0; i < cockpitTyres.size(); ++i)
        if (i < cockpit->tyresSeen.size() && !cockpit->tyresSeen[i] && cockpitTyres[i])
            if (auto* r = cockpitTyres[i]->gameObject()->GetComponent<eng::MeshRenderer>()) r->shadowCastingMode = mode;
}

void CarRig::Clear() {
    // Collected first, because detaching a child changes the list being walked.
    std::vector<eng::Transform*> doomed;
    for (eng::Transform* c : transform()->Children()) {
        if (c == lookTarget.Get() || c->gameObject()->name == ShowroomLights) continue;
        doomed.push_back(c);
    }
    for (eng::Transform* c : doomed) {
        // Switched off and detached at once, so that searches below this object no longer find the
        // old car, whenever Destroy takes effect.
        c->gameObject()->SetActive(false);
        c->SetParent(nullptr, false);
        eng::Destroy(c->gameObject());
    }
    model.Reset();
    // The cut belongs to the old car's record; left set, it would stop ShowCockpit from fetching
    // the new one.
    cockpit = nullptr;
    cockpitBody.Reset();
    cockpitTyres.clear();
    cockpitShown = false;
}

void CarRig::BuildTyres(std::vector<eng::Transform*>& tyres) {
    if (car->wheels.empty() || !cars->tyreMesh) return;
    const auto& mats = car->tyreMaterials.empty() ? cars->tyreMaterials : car->tyreMaterials;
    float scale = std::max(car->wheelScale, 0.01f);
    for (size_t i = 0; i < car->wheels.size(); ++i) {
        eng::GameObject* w = eng::GameObject::Create("Wheel_" + std::to_string(i), model->transform());
        w->transform()->SetLocalPosition(car->wheels[i]);
        w->transform()->SetLocalScale(Vec3(scale));
        w->AddComponent<eng::MeshFilter>()->sharedMesh = cars->tyreMesh;
        w->AddComponent<eng::MeshRenderer>()->SetSharedMaterials(mats);
        tyres.push_back(w->transform());
    }
}

// Three nested objects share the work: the pivot holds position and tilt, the spinner is what
// SisterCar turns, and the innermost holds the mesh's own offset. Turning the spinner therefore
// goes round the pivot's centre however the mesh was modelled.
void CarRig::BuildSteering() {
    if (!car->steeringMesh) return;
    eng::GameObject* pivot = eng::GameObject::Create("SteeringPivot", model->transform());
    pivot->transform()->SetLocalPositionAndRotation(car->wheelCenter, eng::math::Euler(car->steeringPitch, 0, 0));
    eng::GameObject* spin = eng::GameObject::Create("Spinner", pivot->transform());
    eng::GameObject* wheel = eng::GameObject::Create("SteeringWheel", spin->transform());
    Vec3 e = car->steeringMeshEuler;
    wheel->transform()->SetLocalPositionAndRotation(car->steeringMeshOffset, eng::math::Euler(e.x, e.y, e.z));
    wheel->transform()->SetLocalScale(Vec3(std::max(car->steeringMeshScale, 0.01f)));
    wheel->AddComponent<eng::MeshFilter>()->sharedMesh = car->steeringMesh;
    auto* r = wheel->AddComponent<eng::MeshRenderer>();
    r->SetSharedMaterials(car->steeringMaterials.empty() ? cars->tyreMaterials : car->steeringMaterials);
    r->shadowCastingMode = eng::ShadowCastingMode::Off; // inside the cabin, under the roof's shadow

    steering = pivot->transform();
    spinner = spin->transform();
}

void CarRig::BuildSister() {
    if (!girl || !girl->bodyModel) return;
    eng::GameObject* body = girl->bodyModel(transform());
    if (!body) return;
    body->name = "Sister";
    body->transform()->SetLocalPosition(SeatedPosition());
    body->transform()->SetLocalScale(Vec3(SeatedScale()));
    ToonGirl* toon = body->GetComponentInChildren<ToonGirl>(true);
    if (!toon) return;
    if (toon->animator) toon->animator->SetEnabled(false);
    SisterAvatar* av = body->GetComponentInChildren<SisterAvatar>(true);
    if (!av) av = toon->gameObject()->AddComponent<SisterAvatar>();
    av->style = girl;
    av->rig = toon;
    av->sister = GetComponent<SisterPilot>();
    av->car = GetComponent<SisterCar>();
    av->lookAtWhileTalking = lookTarget;
    av->Bind(toon);
    avatar = av;
    if (Wardrobe* w = body->GetComponentInChildren<Wardrobe>(true)) w->WearSaved(girl->name);
    toon->ApplySitPose();
    // Seating comes after the clothes and the sitting pose, since it measures her highest visible
    // vertex and both can change it.
    SeatAvatar();
    if (LevelManager* lm = GetComponentInParent<LevelManager>()) lm->avatar = av;
}

// Places her at the seat with no drop, measures her, then lowers her until 0.02 remains under the
// roof. With cabinTop 1.3 and a highest point of 1.35 the drop is 1.35 - 1.28 = 0.07. If she
// already fits, the drop is 0.
void CarRig::SeatAvatar() {
    if (!avatar || !car || !girl) return;
    eng::Transform* t = avatar->transform();
    // The avatar may sit on a child of the model's root: place the root.
    while (t->parent() && t->parent() != transform()) t = t->parent();
    seatDrop = 0.f;
    t->SetLocalPositionAndRotation(SeatedPosition(), eng::Quat(1, 0, 0, 0));
    t->SetLocalScale(Vec3(SeatedScale()));
    if (car->cabinTop <= 0.f) return;
    float highest = HighestPoint();
    if (highest == -std::numeric_limits<float>::infinity()) return;
    seatDrop = std::max(highest - (car->cabinTop - 0.02f), 0.f);
    t->SetLocalPosition(SeatedPosition());
}

// Measures in this object's space, where the car model sits at the origin with scale 1, so the
// result compares directly with cabinTop. It visits every vertex of her enabled renderers, too
// much work for each frame, and gives minus infinity when there is no mesh.
float CarRig::HighestPoint() const {
    float best = -std::numeric_limits<float>::infinity();
    eng::Transform* root = avatar->transform();
    while (root->parent() && root->parent() != transform()) root = root->parent();
    const eng::Mat4 toRig = transform()->worldToLocalMatrix();
    for (eng::Renderer* r : root->gameObject()->GetComponentsInChildren<eng::Renderer>()) {
        if (!r->enabled()) continue;
        eng::Mat4 world(1.f);
        eng::Mesh* mesh = r->RenderMesh(world);
        if (!mesh) continue;
        eng::Mat4 m = toRig * world;
        for (const Vec3& v : mesh->vertices()) best = std::max(best, (m * eng::Vec4(v, 1.f)).y);
    }
    return best;
}

} // namespace Tovrin
