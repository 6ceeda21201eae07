#pragma once
// A tiny hand-built lesson world for unit tests: ground, the player's car and
// helpers to drive it at an exact speed.
#include "tests/TestSupport.h"
#include "engine/physics/Physics.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include <functional>

namespace Tovrin::Testing {

class LessonWorldTest : public EngineTest {
protected:
    SisterCar* car = nullptr;
    SisterPilot* pilot = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        eng::GameObject* ground = eng::GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<eng::BoxCollider>()->size = {400, 1, 400};
    }

    // A car at pos facing +Z that reaches any commanded speed at once.
    SisterCar* MakeCar(eng::Vec3 pos = {0, 0.02f, 0}) {
        eng::GameObject* go = eng::GameObject::Create("Player Car");
        go->transform()->SetPosition(pos);
        auto* rb = go->AddComponent<eng::Rigidbody>();
        rb->mass = 1200;
        auto* box = go->AddComponent<eng::BoxCollider>();
        box->size = {1.9f, 1.2f, 4.3f};
        box->center = {0, 0.62f, 0};
        box->friction = 0;
        box->Refresh();
        car = go->AddComponent<SisterCar>();
        car->acceleration = 1000;
        car->braking = 1000;
        pilot = go->AddComponent<SisterPilot>();
        pilot->car = car;
        return car;
    }

    void Drive(float speed) {
        car->engineOn = true;
        car->gear = speed < 0 ? Gear::Reverse : Gear::Forward;
        car->targetSpeed = speed;
    }

    // Frames until pred holds, at most timeout seconds.
    static bool Until(float timeout, const std::function<bool()>& pred) {
        for (float t = 0; t < timeout; t += 1.f / 60.f) {
            if (pred()) return true;
            Frame();
        }
        return pred();
    }

    static eng::GameObject* TriggerBox(const std::string& name, eng::Vec3 pos, eng::Vec3 size) {
        eng::GameObject* go = eng::GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* box = go->AddComponent<eng::BoxCollider>();
        box->size = size;
        box->isTrigger = true;
        box->Refresh();
        return go;
    }

    static void Press(eng::Key k) {
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, true);
        eng::Engine::Frame(1.f / 60.f);
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, false);
    }
};

} // namespace Tovrin::Testing
