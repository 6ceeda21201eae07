// "sisters": all ten sisters standing in a row in afternoon light, to look at them
// side by side. Keys: Space the row, 1..9 and 0 a close-up of that sister's face, B her
// whole body, P her face from the passenger's side, V the row from behind,
// E steps every face through the expressions, S sits them all down, Escape quits.
#include "content/CityKit.h"
#include "content/sister/Sisters.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/sister/SisterAvatar.h"
#include <vector>

using namespace eng;
using namespace Tovrin;

namespace {

using Shape = SisterAvatar::Shape;

// The expressions the E key steps through, as channel weights.
struct Look {
    const char* name;
    std::vector<std::pair<Shape, float>> shapes;
};
const std::vector<Look>& Looks() {
    static const std::vector<Look> looks = {
        {"neutral", {}},
        {"blink", {{Shape::LidRDown, 100}, {Shape::LidLDown, 100}}},
        {"smile", {{Shape::Smile, 100}}},
        {"sad", {{Shape::Sad, 100}}},
        {"frown", {{Shape::BrowRDown, 100}, {Shape::BrowLDown, 100}}},
        {"surprise",
         {{Shape::BrowRUp, 100},
          {Shape::BrowLUp, 100},
          {Shape::WideRUp, 100},
          {Shape::WideLUp, 100},
          {Shape::WideRDown, 60},
          {Shape::WideLDown, 60},
          {Shape::U, 60}}},
        {"A", {{Shape::A, 100}}},
        {"E", {{Shape::E, 100}}},
        {"U", {{Shape::U, 100}}},
        {"M", {{Shape::M, 100}}},
        {"lips", {{Shape::LipUp, 100}, {Shape::LipDown, 100}}},
        {"squint", {{Shape::LidRUp, 100}, {Shape::LidLUp, 100}, {Shape::Smile, 60}}},
    };
    return looks;
}

class Lineup : public Component {
public:
    Ref<Camera> cam;
    // A close-up of one face in the corner while the row is shown.
    Ref<Camera> inset;
    int insetSister = 0;
    std::vector<Ref<SisterAvatar>> avatars;
    std::vector<Ref<Transform>> roots;
    int look = -1;
    bool seated = false;
    int view = -1;

    void Start() override { ShowRow(); }

    void PlaceInset() {
        if (!inset || insetSister >= int(avatars.size()) || !avatars[size_t(insetSister)]) return;
        SisterAvatar* av = avatars[size_t(insetSister)];
        Transform* anchor = av->rig && av->rig->headAnchor ? av->rig->headAnchor.Get() : av->head.Get();
        if (!anchor) return;
        Vec3 c = anchor->position();
        inset->transform()->SetPosition(c + Vec3(0.25f, 0.05f, 1.35f));
        inset->transform()->LookAt(c + Vec3(0, -0.02f, 0));
    }
    void ShowRow() {
        view = -1;
        if (inset) inset->SetEnabled(true);
        cam->fieldOfView = 33.f;
        cam->transform()->SetPosition(Vec3(0, 1.3f, 9.4f));
        cam->transform()->LookAt(Vec3(0, 1.15f, 0));
    }
    void ShowFace(int i) {
        if (i < 0 || i >= int(avatars.size()) || !avatars[size_t(i)]) return;
        view = i;
        insetSister = i;
        if (inset) inset->SetEnabled(false);
        SisterAvatar* av = avatars[size_t(i)];
        Transform* anchor = av->rig && av->rig->headAnchor ? av->rig->headAnchor.Get() : av->head.Get();
        if (!anchor) return;
        Vec3 c = anchor->position();
        cam->fieldOfView = 24.f;
        cam->transform()->SetPosition(c + Vec3(0.3f, 0.06f, 1.55f));
        cam->transform()->LookAt(c + Vec3(0, -0.01f, 0));
    }
    // Keys are read as held and their edges found here, so that scripts holding a key
    // down for a frame work the same as a player's tap.
    bool held[int(Key::Count)] = {};
    bool Pressed(Key k) {
        bool now = Input::GetKey(k), was = held[int(k)];
        held[int(k)] = now;
        return now && !was;
    }
    // Three-quarter view of one sister's whole body (B key, of the last face chosen).
    void ShowBody(int i) {
        if (i < 0 || i >= int(roots.size()) || !roots[size_t(i)]) return;
        if (inset) inset->SetEnabled(false);
        Vec3 c = roots[size_t(i)]->position() + Vec3(0, 0.8f, 0);
        cam->fieldOfView = 30.f;
        cam->transform()->SetPosition(c + Vec3(2.2f, 0.35f, 3.2f));
        cam->transform()->LookAt(c);
    }
    void Update() override {
        if (Pressed(Key::B)) ShowBody(view < 0 ? 0 : view);
        if (Pressed(Key::P) && view >= 0) {
            // Her face as the passenger sees it: from her right, a little in front.
            SisterAvatar* av = avatars[size_t(view)];
            Transform* anchor = av && av->rig && av->rig->headAnchor ? av->rig->headAnchor.Get() : nullptr;
            if (anchor) {
                Vec3 c = anchor->position();
                cam->transform()->SetPosition(c + Vec3(1.25f, 0.1f, 0.9f));
                cam->transform()->LookAt(c);
            }
        }
        if (Pressed(Key::V)) {
            // The row from behind and to the side: the hair as a passenger sees it.
            cam->fieldOfView = 33.f;
            cam->transform()->SetPosition(Vec3(-4.f, 1.6f, -8.5f));
            cam->transform()->LookAt(Vec3(0.f, 0.9f, 0.f));
        }
        if (Pressed(Key::Escape)) Engine::Quit();
        if (Pressed(Key::Space)) ShowRow();
        for (int k = 0; k < 10; ++k)
            if (Pressed(Key(int(Key::Alpha0) + k))) ShowFace(k == 0 ? 9 : k - 1);
        if (Pressed(Key::E)) look = (look + 1) % int(Looks().size());
        if (Pressed(Key::S)) {
            seated = !seated;
            for (auto& a : avatars)
                if (a) a->Showroom(!seated);
        }
    }
    void LateUpdate() override {
        PlaceInset();
        // A held look stands in for the avatars' own blinking and mouth: they rest meanwhile.
        if (look < 0) return;
        for (auto& a : avatars) {
            if (!a) continue;
            a->SetEnabled(false);
            for (int s = 0; s < SisterAvatar::ShapeCount; ++s) a->SetShape(Shape(s), 0.f);
            for (auto& [shape, w] : Looks()[size_t(look)].shapes) a->SetShape(shape, w);
        }
    }
};

void BuildLineup() {
    RenderSettings::ambientSkyColor = Color(0.62f, 0.70f, 0.82f);
    RenderSettings::ambientEquatorColor = Color(0.60f, 0.60f, 0.58f);
    RenderSettings::ambientGroundColor = Color(0.46f, 0.42f, 0.36f);

    Camera* cam = Kit::MainCamera(0.05f, 300.f);

    Kit::Sun({38.f, 200.f, 0.f}, Color(1.f, 0.95f, 0.86f), 1.15f, LightShadows::Soft, 0.6f);

    auto grass = Material::Create("Standard");
    grass->SetColor(Color(0.52f, 0.74f, 0.38f));
    grass->SetFloat("_Glossiness", 0.f);
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetLocalScale(Vec3(8, 1, 8));
    ground->AddComponent<MeshFilter>()->SetMesh(Primitives::GetMesh(PrimitiveType::Plane));
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(grass);
    auto stage = Material::Create("Standard");
    stage->SetColor(Color(0.93f, 0.9f, 0.84f));
    stage->SetFloat("_Glossiness", 0.1f);
    GameObject* plate = GameObject::Create("Stage");
    plate->transform()->SetLocalPosition(Vec3(0, 0.01f, 0));
    plate->transform()->SetLocalScale(Vec3(12.f, 0.02f, 2.4f));
    plate->AddComponent<MeshFilter>()->SetMesh(Primitives::GetMesh(PrimitiveType::Cube));
    plate->AddComponent<MeshRenderer>()->SetSharedMaterial(stage);

    GameObject* insetGo = GameObject::Create("Face Camera");
    auto* inset = insetGo->AddComponent<Camera>();
    inset->depth = 1.f;
    inset->rect = Vec4(0.755f, 0.665f, 0.225f, 0.315f);
    inset->fieldOfView = 22.f;
    inset->nearClipPlane = 0.05f;
    inset->farClipPlane = 60.f;

    auto* lineup = GameObject::Create("Lineup")->AddComponent<Lineup>();
    lineup->cam = cam;
    lineup->inset = inset;
    const GirlCatalog& cat = SisterCatalog();
    int n = int(cat.girls.size());
    for (int i = 0; i < n; ++i) {
        const GirlStyle& s = cat.girls[size_t(i)];
        GameObject* holder = GameObject::Create(s.ShownName());
        // The first sister on the left as the camera sees the row.
        holder->transform()->SetLocalPosition(Vec3((float(n - 1) * 0.5f - float(i)) * 1.0f, 0.02f, 0));
        holder->transform()->SetLocalScale(Vec3(GirlFactory::ToonScale * s.height));
        GameObject* model = s.bodyModel(holder->transform());
        auto* rig = model->GetComponent<ToonGirl>();
        auto* av = model->AddComponent<SisterAvatar>();
        av->style = &s;
        av->showroom = true;
        av->Bind(rig);
        av->Showroom(true);
        lineup->avatars.push_back(av);
        lineup->roots.push_back(holder->transform());
    }
}

SceneRegistration reg("sisters", &BuildLineup);

} // namespace
