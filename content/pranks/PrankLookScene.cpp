// "prank-look": the first sister seated on her own in afternoon light, seen from
// the front and to her right, with the player's eye where the passenger sits, so
// that the arms, her reactions and the traces can be looked at from outside the
// car. Keys: 1 shake, 2 hair mess, 3 slap; V the view from the passenger's eye
// (as in the car). `makeup N` works here as in the lesson.
#include "content/CityKit.h"
#include "content/sister/Sisters.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Scene.h"
#include "game/core/LevelManager.h"
#include "game/sister/Pranks.h"
#include "game/sister/SisterAvatar.h"

using namespace eng;

namespace Tovrin {
namespace {

class PrankLook : public Component {
public:
    Ref<Pranks> pranks;
    Ref<Transform> cam, eye, face;
    bool fromEye = false;
    void Update() override {
        if (!pranks) return;
        if (Input::GetKeyDown(Key::Alpha1)) pranks->Do(Pranks::Kind::Shake);
        if (Input::GetKeyDown(Key::Alpha2)) pranks->Do(Pranks::Kind::HairMess);
        if (Input::GetKeyDown(Key::Alpha3)) pranks->Do(Pranks::Kind::Slap);
        if (Input::GetKeyDown(Key::V)) fromEye = !fromEye;
    }
    void LateUpdate() override {
        if (!cam || !eye || !face) return;
        if (fromEye) {
            cam->SetPositionAndRotation(eye->position(), eye->rotation() * math::Euler(0, -60, 0));
        } else {
            Vec3 at = face->position();
            cam->SetPosition(at + Vec3(0.55f, 0.12f, 0.75f));
            cam->LookAt(at + Vec3(0.18f, -0.12f, 0.f));
        }
    }
};

void BuildPrankLook() {
    Kit::Sun({50.f, -35.f, 0.f}, Color(1.f, 0.96f, 0.88f), 1.1f);

    GameObject* ground = Primitives::Create(PrimitiveType::Plane, "Ground");
    ground->GetComponent<MeshRenderer>()->material()->SetColor(Color(0.55f, 0.75f, 0.45f));

    const GirlCatalog& cat = SisterCatalog();
    const GirlStyle& s = cat.girls.front();
    GameObject* holder = GameObject::Create("Sister seat");
    holder->transform()->SetPosition({0, 0.45f, 0});
    holder->transform()->SetLocalScale(Vec3(GirlFactory::ToonScale * s.height));
    GameObject* model = s.bodyModel(holder->transform());
    auto* rig = model->GetComponent<ToonGirl>();
    auto* av = model->AddComponent<SisterAvatar>();
    av->style = &s;
    av->Bind(rig);
    av->Showroom(false);

    // The pranks need a lesson that plays: one with no lessons stays idle and playing.
    auto* lm = GameObject::Create("LevelManager")->AddComponent<LevelManager>();
    lm->avatar = av;

    // The player's eye beside her, as the passenger seat has it; the arms hang from it.
    Transform* face = rig->headAnchor ? rig->headAnchor.Get() : av->head.Get();
    GameObject* eyeGo = GameObject::Create("Player eye");
    eyeGo->transform()->SetPosition(face->position() + Vec3(0.78f, 0.05f, 0.1f));
    auto* pranks = eyeGo->AddComponent<Pranks>();
    pranks->game = lm;

    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    auto* camera = camGo->AddComponent<Camera>();
    camera->fieldOfView = 50.f;
    camera->nearClipPlane = 0.05f;

    auto* look = GameObject::Create("Prank look")->AddComponent<PrankLook>();
    look->pranks = pranks;
    look->cam = camGo->transform();
    look->eye = eyeGo->transform();
    look->face = face;
}

SceneRegistration reg("prank-look", &BuildPrankLook);

} // namespace
} // namespace Tovrin
