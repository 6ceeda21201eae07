/*
 * Times the physics world on a made-up lesson scene: bare fixed steps, whole game seconds through
 * the engine's loop, and a single downward ray. Each benchmark calls BuildLesson first, which
 * resets the engine and lays everything out by formula, so runs with the same count start from the
 * same scene. The benchmark argument, where there is one, sets how many static boxes stand around
 * the car.
 */
#include <benchmark/benchmark.h>
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

// Drives like the car: sets the forward velocity and yaws a little every step.
struct BenchDriver : Component {
    // Flattening and renormalising the forward vector keeps the ground speed at 8 whatever the
    // pitch; the body's current vertical velocity is passed through so falling and landing still
    // work. A forward pointing straight up would have no length left to normalise, which the car's
    // frozen X and Z rotation prevents.
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        Vec3 f = transform()->forward();
        f.y = 0;
        f = glm::normalize(f);
        rb->SetVelocity(f * 8.f + Vec3(0, rb->velocity().y, 0));
        rb->MoveRotation(math::AngleAxis(10.f * Time::fixedDeltaTime(), Vec3(0, 1, 0)) * rb->rotation());
    }
};

GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size, Transform* parent = nullptr) {
    auto* go = GameObject::Create(name, parent);
    go->transform()->SetPosition(pos);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}

// A busy lesson: ground, kerbs, cones, buildings, gates, a few loose props and the car.
void BuildLesson(int statics) {
    Engine::ResetForTests();
    Engine::SetHeadless(true);
    SceneManager::LoadEmpty("bench");
    Box("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400));
    for (int i = 0; i < statics; ++i) {
        // The angle is in radians and the radius cycles through 17 rings from 20 to 84, well
        // inside the ground's half width of 200. Box 20 gets angle 7.4 and radius 20 + 3 * 4 = 32.
        float a = i * 0.37f, r = 20.f + (i % 17) * 4.f;
        Box("Static" + std::to_string(i), Vec3(std::cos(a) * r, 0.5f, std::sin(a) * r), Vec3(1, 1, 1));
    }
    for (int i = 0; i < 10; ++i) {
        auto* gate = Box("Gate" + std::to_string(i), Vec3(i * 6.f - 30, 1, 12), Vec3(3, 2, 0.5f));
        gate->GetComponent<Collider>()->isTrigger = true;
    }
    for (int i = 0; i < 8; ++i) {
        auto* prop = GameObject::Create("Prop" + std::to_string(i));
        // Centre 0.5 with radius 0.4 starts each ball 0.1 above the ground, so it has to fall and
        // land.
        prop->transform()->SetPosition(Vec3(i * 3.f - 12, 0.5f, -10));
        prop->AddComponent<SphereCollider>()->radius = 0.4f;
        prop->AddComponent<Rigidbody>()->mass = 5;
    }
    auto* car = GameObject::Create("Car");
    car->transform()->SetPosition(Vec3(0, 0.02f, 0));
    Box("Body", Vec3(0, 0.72f, 0), Vec3(1.8f, 1.4f, 4.f), car->transform());
    for (int i = 0; i < 30; ++i) GameObject::Create("Part" + std::to_string(i), car->transform());
    auto* rb = car->AddComponent<Rigidbody>();
    rb->mass = 1200;
    rb->constraints = FreezeRotationX | FreezeRotationZ;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    rb->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
    rb->drag = 0.05f;
    rb->angularDrag = 2;
    car->AddComponent<BenchDriver>();
    // Lets the props drop and the car get moving before any timing starts.
    Engine::Advance(1.f);
}

// One fixed step of the world with the lesson above.
void BM_PhysicsStep(benchmark::State& state) {
    BuildLesson(int(state.range(0)));
    for (auto _ : state) Physics::Simulate(0.02f);
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsStep)->Arg(50)->Arg(300)->Unit(benchmark::kMicrosecond);

// One second of headless game time (60 frames, 50 fixed steps) with that scene.
void BM_PhysicsGameSecond(benchmark::State& state) {
    BuildLesson(int(state.range(0)));
    for (auto _ : state) Engine::Advance(1.f);
    // Real-time factor: game seconds simulated per wall-clock second.
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsGameSecond)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_Raycast(benchmark::State& state) {
    BuildLesson(300);
    RaycastHit hit;
    // The world is not stepped inside the loop, so each pass repeats the same query.
    for (auto _ : state) benchmark::DoNotOptimize(Physics::Raycast(Vec3(0, 5, 3), Vec3(0, -1, 0), hit, 20.f));
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

} // namespace
