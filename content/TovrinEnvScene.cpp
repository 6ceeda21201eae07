// The lesson scene "tovrin env": one town with the ten lessons side by side,
// the player's car and the lesson controller.
#include "content/CityKit.h"
#include "content/CityModels.h"
#include "content/LessonHud.h"
#include "content/VoiceShopScene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "content/TovrinEnv.h"
#include "engine/platform/Window.h"
#include "engine/scene/Scene.h"
#include "game/car/CarRig.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/world/BakedEnv.h"
#include "game/sister/Pranks.h"

namespace Tovrin {

namespace {

// Strikes a lesson allows; the HUD shows one pip for each.
constexpr int MaxStrikes = 3;

void BuildTovrinEnv() {
    // Escape pauses the lesson here; it does not close the window.
    eng::Window::escapeQuits = false;
    Kit::BeginScene();
    eng::GameObject* city = eng::GameObject::Create("City");
    auto* map = city->AddComponent<CityMap>();
    map->city = city->transform();
    BuildCity(city->transform(), map);

    eng::GameObject* car = Models::PlayerCar(nullptr, {Env::Strip(0), 0.02f, 22}, 0);

    // Daylight: a sun, sky ambient and a light haze over the open land.
    eng::GameObject* sun = eng::GameObject::Create("Sun");
    sun->transform()->SetRotation(eng::math::Euler(50, -35, 0));
    auto* light = sun->AddComponent<eng::Light>();
    light->type = eng::LightType::Directional;
    light->color = eng::Color(1.f, 0.96f, 0.88f);
    light->intensity = 1.1f;
    light->shadows = eng::LightShadows::Soft;
    eng::RenderSettings::sun = light;
    eng::RenderSettings::fog = true;
    eng::RenderSettings::fogDensity = 0.004f;

    // The lighting looks (day, night, rain) and the town's light map.
    eng::GameObject* envGo = eng::GameObject::Create("BakedEnv");
    auto* env = envGo->AddComponent<BakedEnv>();
    env->dynamicSun = light;
    env->city = city->transform();
    env->buildings = map->buildings;

    eng::GameObject* cam = eng::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<eng::Camera>();
    camera->fieldOfView = 62.f;
    camera->farClipPlane = 600.f;
    // The sister turns to the player (the camera at the passenger's eye) while she talks.
    if (auto* rig = car->GetComponent<CarRig>()) rig->lookTarget = cam->transform();

    eng::GameObject* lessons = eng::GameObject::Create("Lessons");
    std::vector<LevelDef> defs(GameSettings::LevelCount);
    for (int i = 0; i < GameSettings::LevelCount; ++i) BuildLesson(i, lessons->transform(), defs[size_t(i)]);

    Kit::FinishScene();

    // The pranks, before the HUD so that it wires its prank buttons to them.
    eng::GameObject::Create("Pranks")->AddComponent<Pranks>();

    // The HUD canvas, and the cockpit camera on the main camera. Built before the controller:
    // the HUD must be listening when the sister says her first line at the lesson's start.
    GameHUD* hud = BuildLessonHud(MaxStrikes);
    AddLessonVoice(car, hud);

    // The controller comes last so that everything it looks up already exists.
    eng::GameObject* game = eng::GameObject::Create("LevelManager");
    auto* lm = game->AddComponent<LevelManager>();
    lm->levels = std::move(defs);
    lm->maxStrikes = MaxStrikes;
    lm->car = car->GetComponent<SisterCar>();
    lm->sister = car->GetComponent<SisterPilot>();
}

eng::SceneRegistration reg("tovrin env", &BuildTovrinEnv);

} // namespace

} // namespace Tovrin
