// "sandbox": flat ground, a wall 30 m ahead and the sister's car at the
// origin facing +Z. The place to try commands and car tuning in isolation.
#include "engine/physics/Physics.h"
#include "engine/platform/Input.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"

using namespace eng;
using namespace Tovrin;

namespace {

// Escape leaves the sandbox: there is no menu to go back to.
class SandboxExit : public Component {
public:
    void Update() override {
        if (Input::GetKeyDown(Key::Escape)) Engine::Quit();
    }
};

GameObject* StaticBox(const char* name, const Vec3& position, const Vec3& size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    return go;
}

void BuildSandbox() {
    // Top face at y = 0.
    StaticBox("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400));
    StaticBox("Wall", Vec3(0, 1.5f, 30), Vec3(20, 3, 1));

    GameObject* root = GameObject::Create("SisterCar");
    root->transform()->SetPosition(Vec3(0, 0.02f, 0));
    auto* rb = root->AddComponent<Rigidbody>();
    rb->mass = 1200.f;
    auto* body = root->AddComponent<BoxCollider>();
    body->size = Vec3(1.9f, 1.4f, 4.3f);
    body->center = Vec3(0, 0.7f, 0);
    // The car slides on its box: its speed comes from SisterCar, not from grip.
    body->friction = 0.f;
    body->bounciness = 0.f;

    GameObject* shell = GameObject::Create("Body", root->transform());
    shell->transform()->SetLocalPosition(Vec3(0, 0.7f, 0));

    const float radius = 0.34f;
    struct WheelSpot {
        const char* name;
        Vec3 at;
    };
    const WheelSpot spots[] = {{"WheelFL", {-0.82f, radius, 1.3f}},
                               {"WheelFR", {0.82f, radius, 1.3f}},
                               {"WheelRL", {-0.82f, radius, -1.3f}},
                               {"WheelRR", {0.82f, radius, -1.3f}}};
    std::vector<Transform*> all;
    for (const WheelSpot& s : spots) {
        GameObject* w = GameObject::Create(s.name, root->transform());
        w->transform()->SetLocalPosition(s.at);
        all.push_back(w->transform());
    }

    // Left-hand drive; the column leans back towards the driver.
    GameObject* column = GameObject::Create("SteeringWheel", root->transform());
    column->transform()->SetLocalPosition(Vec3(-0.37f, 1.05f, 0.45f));
    column->transform()->SetLocalEulerAngles(Vec3(-25.f, 0, 0));

    auto* car = root->AddComponent<SisterCar>();
    car->slowSpeed = 2.f;
    car->normalSpeed = 4.f;
    car->fastSpeed = 7.f;
    car->veryFastSpeed = 10.f;
    car->reverseMax = 3.f;
    car->reverseFactor = 1.f;
    car->maxSteerAngle = 32.f;
    car->steerRate = 1.6f;
    car->acceleration = 4.f;
    car->braking = 8.f;
    car->wheelBase = 2.6f;
    car->steeringSpinner = column->transform();
    car->SetWheels({all[0], all[1]}, all, radius);

    auto* pilot = root->AddComponent<SisterPilot>();
    pilot->car = car;

    GameObject::Create("SandboxExit")->AddComponent<SandboxExit>();
}

SceneRegistration reg("sandbox", &BuildSandbox);

} // namespace
