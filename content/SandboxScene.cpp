// "sandbox": flat ground, a wall 30 m ahead and the sister's car at the
// origin facing +Z. The place to try commands and car tuning in isolation.
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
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

// Follows the car from behind and above, smoothly.
class SandboxCamera : public Component {
public:
    Ref<Transform> target;
    void LateUpdate() override {
        // With no target the camera keeps its last pose.
        if (!target) return;
        Vec3 fwd = target->forward();
        // The heading is flattened so that pitch of the car does not swing the camera up or down.
        // If the car points almost straight up or down, the flat part is shorter than 0.01 and too
        // small to normalise, so world +Z stands in.
        fwd.y = 0;
        fwd = glm::dot(fwd, fwd) > 1e-4f ? glm::normalize(fwd) : Vec3(0, 0, 1);
        Vec3 want = target->position() - fwd * 8.f + Vec3(0, 3.2f, 0);
        // The camera covers a share of the remaining distance per frame: at 60 frames a second k
        // is about 0.067. The clamp matters for frames longer than 0.25 s, where k would pass 1
        // and the camera would overshoot.
        float k = math::Clamp01(Time::deltaTime() * 4.f);
        Transform* t = transform();
        t->SetPosition(t->position() + (want - t->position()) * k);
        t->LookAt(target->position() + Vec3(0, 1.f, 0));
    }
};

// Makes a new material on each call. Parts that should share one must reuse the returned pointer,
// as the stripes and the wheels do.
MaterialPtr Paint(const Color& c, float gloss = 0.2f) {
    auto m = Material::Create("Standard");
    m->SetColor(c);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

// Mesh only: the colliders are placed separately.
GameObject* Visual(const char* name, Transform* parent, PrimitiveType type, const Vec3& at, const Vec3& scale,
                   const MaterialPtr& paint, const Vec3& euler = Vec3(0)) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(at);
    go->transform()->SetLocalEulerAngles(euler);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetMesh(Primitives::GetMesh(type));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(paint);
    return go;
}

// The collider sits on an unscaled parent and the scale goes on the child mesh. Scaling the parent
// as well would apply the size twice, once through box->size and once through the transform.
GameObject* StaticBox(const char* name, const Vec3& position, const Vec3& size, const MaterialPtr& paint) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    Visual("Mesh", go->transform(), PrimitiveType::Cube, Vec3(0), size, paint);
    return go;
}

// The order follows the references: SisterCar needs the wheel and column transforms, the pilot
// needs the car, and the camera needs the car's root.
void BuildSandbox() {
    GameObject* sunGo = GameObject::Create("Sun");
    auto* sun = sunGo->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->color = Color(1.f, 0.96f, 0.9f);
    sun->intensity = 1.2f;
    sun->shadows = LightShadows::Soft;
    sunGo->transform()->SetRotation(math::Euler(50, -30, 0));
    RenderSettings::sun = sun;

    // Top face at y = 0.
    StaticBox("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400), Paint(Color(0.36f, 0.52f, 0.30f), 0.05f));
    // Spans y = 0 to 3, with its near face at z = 29.5.
    StaticBox("Wall", Vec3(0, 1.5f, 30), Vec3(20, 3, 1), Paint(Color(0.80f, 0.25f, 0.20f)));
    // Stripes every 5 m so that speed shows.
    auto stripe = Paint(Color(0.95f, 0.95f, 0.9f), 0.05f);
    GameObject* marks = GameObject::Create("Marks");
    // Fourteen stripes, centred from z = -40 to z = 25; the last ends at 26, short of the wall.
    // They are 0.01 thick and centred at 0.005, so their top lies just above the ground's and does
    // not flicker against it. They have no collider for the car to catch on.
    for (int i = -8; i < 6; ++i)
        Visual("Stripe", marks->transform(), PrimitiveType::Cube, Vec3(0, 0.005f, i * 5.f), Vec3(0.15f, 0.01f, 2.f),
               stripe);

    GameObject* root = GameObject::Create("SisterCar");
    // The collider's underside is level with this origin, so the car starts 2 cm clear of the
    // ground rather than touching it.
    root->transform()->SetPosition(Vec3(0, 0.02f, 0));
    auto* rb = root->AddComponent<Rigidbody>();
    rb->mass = 1200.f;
    auto* body = root->AddComponent<BoxCollider>();
    body->size = Vec3(1.9f, 1.4f, 4.3f);
    // Half the height of 1.4, which puts the bottom of the box at the root's origin.
    body->center = Vec3(0, 0.7f, 0);
    // The car slides on its box: its speed comes from SisterCar, not from grip.
    body->friction = 0.f;
    body->bounciness = 0.f;

    GameObject* shell = GameObject::Create("Body", root->transform());
    // Raised to the collider's centre, so the parts below are placed from there. Measured from the
    // root, Lower spans y = 0.25 to 0.95 and Cabin 0.9 to 1.4, overlapping slightly and ending at
    // the collider's top.
    shell->transform()->SetLocalPosition(Vec3(0, 0.7f, 0));
    auto paint = Paint(Color(0.95f, 0.55f, 0.70f), 0.6f);
    auto glass = Paint(Color(0.25f, 0.35f, 0.45f), 0.9f);
    Visual("Lower", shell->transform(), PrimitiveType::Cube, Vec3(0, -0.1f, 0), Vec3(1.9f, 0.7f, 4.3f), paint);
    Visual("Cabin", shell->transform(), PrimitiveType::Cube, Vec3(0, 0.45f, -0.3f), Vec3(1.7f, 0.5f, 2.3f), glass);

    // Used for the hub height, the tyre size and SetWheels(), so the wheels touch the root's y = 0
    // and roll with the radius they are drawn with.
    const float radius = 0.34f;
    struct WheelSpot {
        const char* name;
        Vec3 at;
    };
    // The front pair must stay first, because SetWheels() below picks it out as all[0] and all[1].
    // The axles at z = 1.3 and -1.3 give the 2.6 set as wheelBase; move them together.
    const WheelSpot spots[] = {{"WheelFL", {-0.86f, radius, 1.3f}},
                               {"WheelFR", {0.86f, radius, 1.3f}},
                               {"WheelRL", {-0.86f, radius, -1.3f}},
                               {"WheelRR", {0.86f, radius, -1.3f}}};
    auto rubber = Paint(Color(0.08f, 0.08f, 0.08f), 0.1f);
    auto rim = Paint(Color(0.8f, 0.8f, 0.82f), 0.7f);
    std::vector<Transform*> all;
    for (const WheelSpot& s : spots) {
        GameObject* w = GameObject::Create(s.name, root->transform());
        w->transform()->SetLocalPosition(s.at);
        // The cylinder's axis lies along the wheel's X, the axle it rolls about.
        Visual("Tyre", w->transform(), PrimitiveType::Cylinder, Vec3(0), Vec3(2 * radius, 0.12f, 2 * radius), rubber,
               Vec3(0, 0, 90));
        // An off-centre hub mark shows the roll.
        Visual("Hub", w->transform(), PrimitiveType::Cube, Vec3(0, 0.12f, 0), Vec3(0.26f, 0.1f, 0.06f), rim);
        all.push_back(w->transform());
    }

    // Left-hand drive. The wheel turns about its local Y, tilted back towards the driver.
    GameObject* column = GameObject::Create("SteeringWheel", root->transform());
    column->transform()->SetLocalPosition(Vec3(-0.37f, 1.05f, 0.45f));
    column->transform()->SetLocalEulerAngles(Vec3(-65.f, 0, 0));
    Visual("Rim", column->transform(), PrimitiveType::Cylinder, Vec3(0), Vec3(0.38f, 0.015f, 0.38f), rubber);
    Visual("Spoke", column->transform(), PrimitiveType::Cube, Vec3(0, 0.02f, 0), Vec3(0.36f, 0.02f, 0.05f), rim);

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
    // The front pair, then all four wheels, in the order of spots.
    car->SetWheels({all[0], all[1]}, all, radius);

    auto* pilot = root->AddComponent<SisterPilot>();
    pilot->car = car;

    GameObject::Create("SandboxExit")->AddComponent<SandboxExit>();

    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    auto* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.55f, 0.72f, 0.92f);
    // The ground's diagonal is about 566, so the far plane does not cut it off while the camera is
    // above it.
    cam->farClipPlane = 600.f;
    // Almost the place SandboxCamera wants for a car at the origin facing +Z, so the view does not
    // swoop in at the start.
    camGo->transform()->SetPosition(Vec3(0, 3.2f, -8.f));
    camGo->transform()->LookAt(Vec3(0, 1.f, 0));
    camGo->AddComponent<SandboxCamera>()->target = root->transform();
}

// Constructed during static initialisation. It is handed the builder's address, so nothing is
// built at this point.
SceneRegistration reg("sandbox", &BuildSandbox);

} // namespace
