// The menu's moving backdrop: a little town square on a sunny afternoon with a
// car on a turntable, seen by a camera that slowly circles it.
#include "content/CityKit.h"
#include "content/CityModels.h"
#include "content/MenuScene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"
#include "content/cars/Cars.h"
#include "content/sister/Sisters.h"
#include "game/car/CarRig.h"
#include "game/menu/MainMenuUI.h"
#include "game/menu/Turntable.h"
#include <cmath>

namespace Tovrin {

using namespace eng;

namespace {

// Circles the camera round the square and turns the turntable the other way
// (the preview car turns with it); the garage has both while it is open.
class MenuOrbit : public Component {
public:
    Ref<Transform> camera, turntable, preview;
    float radius = 10.5f, height = 3.4f, degreesPerSecond = 6.f, angle = 200.f;
    void Update() override {
        if (MainMenuUI::Instance && MainMenuUI::Instance->garageOpen) return;
        angle += degreesPerSecond * Time::unscaledDeltaTime();
        if (preview) preview->SetRotation(math::AngleAxis(-angle * 2.f, Vec3(0, 1, 0)));
        if (turntable) turntable->SetLocalRotation(math::AngleAxis(-angle * 2.f, Vec3(0, 1, 0)));
        if (!camera) return;
        float a = angle * Deg2Rad;
        Vec3 pos(std::sin(a) * radius, height, std::cos(a) * radius);
        // Look a little right of the car so that it sits beside the menu's column.
        Vec3 target(0.f, 0.8f, 0.f);
        Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), target - pos));
        target -= side * 2.2f;
        camera->SetPosition(pos);
        camera->LookAt(target);
    }
};

// The square's first drawn frame is the menu's costliest by far (its textures,
// shaders and shadows), so the menu's buttons go on screen first. The second
// frame builds the showroom and dresses the preview car, the third starts the
// camera behind a sky on the canvas that then fades out: between them a tap is
// taken. Opening the garage before that does it all at once (the garage moves
// the camera and the car).
class MenuBackdropReveal : public Component {
public:
    Ref<Camera> camera;
    Ref<GameObject> cover;
    // The preview car is dressed when it comes on screen, not before the buttons are.
    Ref<MainMenuUI> ui;
    Ref<CarRig> preview;
    int frames = 0;
    float fadeFrom = -1.f;
    bool prepared = false, revealed = false;

    void Prepare() {
        if (prepared) return;
        prepared = true;
        BuildGarageShowroom();
        if (ui && !ui->turntable) ui->turntable = FindObjectOfType<Turntable>(true);
        if (ui && preview && !ui->preview) {
            ui->preview = preview.Get();
            ui->UpdatePreview();
        }
        preview = nullptr;
    }
    // Once: after that the camera is the menu's and the garage's to use.
    void Reveal() {
        Prepare();
        if (!revealed && camera) camera->SetEnabled(true);
        revealed = true;
    }
    // The garage cuts to its studio as it always does: no sky to fade there.
    void RevealForGarage() {
        Reveal();
        if (cover) cover->SetActive(false);
        cover = nullptr;
    }
    void Update() override {
        if (!revealed) {
            ++frames;
            if (frames == 2) Prepare();
            else if (frames >= 3) Reveal();
            return;
        }
        if (!cover) return;
        // The fade counts from the frame after the square's first: that one takes a while.
        if (fadeFrom < 0.f) {
            fadeFrom = Time::unscaledTime();
            return;
        }
        float a = 1.f - (Time::unscaledTime() - fadeFrom) / MenuBackdropFadeSeconds;
        if (a <= 0.f) {
            cover->SetActive(false);
            cover = nullptr;
            return;
        }
        if (auto* g = cover->GetComponent<CanvasGroup>()) g->alpha = a;
    }
};

} // namespace

void RevealMenuBackdropAfterFirstFrame(MainMenuUI* ui, Transform* canvasRoot) {
    Camera* camera = FindObjectOfType<Camera>();
    if (!camera || !canvasRoot) {
        BuildGarageShowroom();
        if (ui && !ui->turntable) ui->turntable = FindObjectOfType<Turntable>(true);
        return;
    }
    camera->SetEnabled(false);
    // The same soft sky as the start-up screen's, so that nothing jumps.
    Image* sky = ui::CreatePanel(canvasRoot, Color(0.36f, 0.62f, 0.95f, 1.f), "BackdropCover");
    sky->raycastTarget = false;
    for (int i = 0; i < 8; ++i) {
        Image* band = ui::CreatePanel(sky->transform(), Color(1.f, 0.85f, 0.62f, 0.16f), "Horizon", 0);
        band->rectTransform()->SetAnchorRect(0.f, 0.f, 1.f, 0.06f * float(i + 1));
        band->raycastTarget = false;
    }
    sky->transform()->SetAsFirstSibling();
    auto* group = sky->gameObject()->AddComponent<CanvasGroup>();
    group->interactable = false;
    group->blocksRaycasts = false;

    GameObject* go = GameObject::Create("MenuBackdropReveal");
    auto* reveal = go->AddComponent<MenuBackdropReveal>();
    reveal->camera = camera;
    reveal->cover = sky->gameObject();
    if (ui) {
        reveal->ui = ui;
        reveal->preview = ui->preview.Get();
        ui->preview = nullptr;
    }
    // However the garage is opened (its buttons, the play-setup flow, a script), it finds
    // the camera running and the car on the turntable.
    if (ui)
        ui->bringSquareIn = [reveal = Ref<MenuBackdropReveal>(reveal)] {
            if (reveal) reveal->RevealForGarage();
        };
}

void BuildMenuBackdrop() {
    BuildMenuSquare();
    BuildGarageShowroom();
}

void BuildMenuSquare() {
    Kit::BeginScene();
    GameObject* square = GameObject::Create("MenuSquare");
    Transform* s = square->transform();
    using namespace Kit::Paints;
    static const Kit::Paint Grass{"Menu Grass", {0.45f, 0.72f, 0.33f, 1}};
    static const Kit::Paint Plaza{"Menu Plaza", {0.86f, 0.82f, 0.74f, 1}};
    static const Kit::Paint Stage{"Menu Stage", {0.96f, 0.96f, 0.98f, 1}};
    static const Kit::Paint StageRim{"Menu Stage Rim", {1.f, 0.74f, 0.2f, 1}};
    Kit::Block("Ground", s, {0, -0.05f, 0}, {140, 0.1f, 140}, Grass, Kit::Solid::None);
    Kit::Block("Plaza", s, {0, 0.0f, 0}, {22, 0.04f, 22}, Plaza, Kit::Solid::None);
    Kit::Block("Road", s, {0, 0.01f, -16}, {140, 0.04f, 8}, Roads, Kit::Solid::None);
    for (int i = -8; i <= 8; ++i)
        Kit::Block("Dash", s, {i * 8.f, 0.04f, -16}, {3.f, 0.02f, 0.25f}, Marking, Kit::Solid::None);
    Kit::Block("StageRim", s, {0, 0.06f, 0}, {6.4f, 0.12f, 6.4f}, StageRim, Kit::Solid::None, 0, Kit::Shape::Cylinder);

    // The buildings around the square, in soft pastel blocks.
    const Kit::Paint pastel[6] = {
        {"Menu House A", {0.98f, 0.78f, 0.6f, 1}},  {"Menu House B", {0.65f, 0.8f, 0.98f, 1}},
        {"Menu House C", {0.98f, 0.66f, 0.74f, 1}}, {"Menu House D", {0.76f, 0.9f, 0.7f, 1}},
        {"Menu House E", {1.f, 0.9f, 0.56f, 1}},    {"Menu House F", {0.8f, 0.72f, 0.98f, 1}}};
    for (int i = 0; i < 14; ++i) {
        float a = float(i) / 14.f * 6.2831853f;
        float r = 21.f + float(i % 3) * 3.f;
        float h = 5.f + float((i * 7) % 5) * 2.2f;
        Vec3 pos(std::sin(a) * r, h * 0.5f, std::cos(a) * r);
        if (std::fabs(pos.z + 16.f) < 6.f) pos.z -= 10.f; // keep the road clear
        Models::Building("House" + std::to_string(i), s, pos, {6.f, h, 6.f}, pastel[i % 6]);
    }
    for (int i = 0; i < 12; ++i) {
        float a = (float(i) + 0.5f) / 12.f * 6.2831853f;
        Models::Tree(s, {std::sin(a) * 13.5f, 0, std::cos(a) * 13.5f}, 3.2f + float(i % 3) * 0.6f);
    }
    for (int i = 0; i < 4; ++i) {
        float a = (float(i) + 0.25f) / 4.f * 6.2831853f;
        Models::Lamp(s, {std::sin(a) * 17.f, 0, std::cos(a) * 17.f}, -float(i) * 90.f);
    }

    GameObject* table = GameObject::Create("Turntable", s);
    table->transform()->SetLocalPosition({0, 0.12f, 0});
    Kit::Block("Stage", table->transform(), {0, 0.14f, 0}, {5.8f, 0.06f, 5.8f}, Stage, Kit::Solid::None, 0,
               Kit::Shape::Cylinder);
    Kit::FinishScene();

    // The player's car with the sister in it, on the stage; the garage borrows it.
    GameObject* car = GameObject::Create("PreviewCar");
    car->transform()->SetPosition({0, 0.32f, 0});
    auto* rig = car->AddComponent<CarRig>();
    rig->cars = &CarsCatalog();
    rig->girls = &SisterCatalog();

    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetRotation(math::Euler(48, -30, 0));
    auto* light = sun->AddComponent<Light>();
    light->type = LightType::Directional;
    light->color = Color(1.f, 0.95f, 0.86f);
    light->intensity = 1.15f;
    light->shadows = LightShadows::Soft;
    RenderSettings::sun = light;
    RenderSettings::fog = true;
    RenderSettings::fogDensity = 0.006f;

    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 50.f;
    camera->farClipPlane = 300.f;

    auto* orbit = square->AddComponent<MenuOrbit>();
    orbit->camera = cam->transform();
    orbit->turntable = table->transform();
    orbit->preview = car->transform();
    rig->lookTarget = cam->transform();
    orbit->Update(); // the first frame already looks at the car
}

} // namespace Tovrin
