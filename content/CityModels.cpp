/*
 * Builds the scene's cars, people, animals, obstacles, street furniture, buildings and lanes. A
 * typical builder makes a node, hangs drawn parts on it in its local space, adds a collider and,
 * where needed, a rigidbody and behaviour components, then hands back the object or the component
 * the caller needs. Anything that has to turn on its own, such as a wheel, leg, head or tail, gets
 * a child node at its pivot. Models stand on their node's y = 0 and those with a front face local
 * +z. Drawn parts obey whichever Kit::MergeInto is alive, so Tree and Building open their own
 * while lamps, benches and hydrants follow the caller's. A lane has to exist before TrafficCar is
 * called, because the car asks it for its start point.
 */
#include "content/CityModels.h"
#include "engine/render/Occlusion.h"
#include "content/cars/Cars.h"
#include "content/sister/Sisters.h"
#include "game/car/CarFX.h"
#include "game/car/CarRig.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/Goal.h"
#include "game/core/Hazard.h"
#include "game/core/Mine.h"
#include "game/world/AnimalWalk.h"
#include "game/world/CityLane.h"
#include "game/world/CityTraffic.h"
#include "game/world/Pedestrian.h"

namespace Tovrin::Models {

using eng::Vec3;
using Kit::Part;
using Kit::Shape;
namespace P = Kit::Paints;

namespace {

// Each call adds another Hazard, so a builder calls it once, at the end. CarBody, Mine, Ball,
// Gate, Tree and the street furniture do not call it and come back without a Hazard.
Hazard* Tag(eng::GameObject* go, Hazard::Kind kind) {
    auto* h = go->AddComponent<Hazard>();
    h->kind = kind;
    return h;
}

// Body, cabin, windows and lights of a car 1.9 x 4.3 m; wheels are added by the caller.
void CarShell(eng::Transform* t, const Kit::Paint& paint, bool low) {
    // The cabin fills the space from the body's top at 0.9 up to the roof. With low false that is
    // 0.9 to 1.45, a box 0.55 high centred at 1.175; with low true only 0.15 is left. A roof
    // height of 0.9 or less would turn the cabin's height to zero or negative.
    float roof = low ? 1.05f : 1.45f;
    Part("Body", t, {0, 0.6f, 0}, {1.86f, 0.6f, 4.25f}, paint);
    Part("Cabin", t, {0, (0.9f + roof) / 2, low ? -0.2f : -0.25f}, {1.7f, roof - 0.9f, low ? 2.0f : 2.3f}, P::Glass);
    Part("Roof", t, {0, roof, low ? -0.2f : -0.25f}, {1.66f, 0.06f, low ? 1.7f : 2.0f}, paint);
    // The front is +z. The body ends at 2.125 and the bumpers reach 2.21, so the drawn car is a
    // little longer than the 4.3 m colliders the callers add.
    Part("Bumper Front", t, {0, 0.42f, 2.15f}, {1.8f, 0.22f, 0.12f}, P::Dark);
    Part("Bumper Rear", t, {0, 0.42f, -2.15f}, {1.8f, 0.22f, 0.12f}, P::Dark);
    // The lamps span z 2.10 to 2.16, so they stand 3.5 cm out of the body's front face instead of
    // lying in the same plane with it.
    Part("Light L", t, {-0.65f, 0.7f, 2.13f}, {0.32f, 0.14f, 0.06f}, P::Canopy);
    Part("Light R", t, {0.65f, 0.7f, 2.13f}, {0.32f, 0.14f, 0.06f}, P::Canopy);
}

// Four wheel nodes (unscaled, so they spin about their own X axis) with tyres.
std::vector<eng::Transform*> Wheels(eng::Transform* t, float radius) {
    std::vector<eng::Transform*> out;
    // Axle height equals the radius, so the tyres just touch y = 0. The order matches the names
    // below and the returned list: front left, front right, rear left, rear right. The axles lie
    // 2.66 m apart.
    const Vec3 at[] = {
        {-0.86f, radius, 1.33f}, {0.86f, radius, 1.33f}, {-0.86f, radius, -1.33f}, {0.86f, radius, -1.33f}};
    const char* names[] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* w = eng::GameObject::Create(names[i], t);
        w->transform()->SetLocalPosition(at[i]);
        // A cylinder stands along y, so it is laid on its side by 90 degrees about z; its size is
        // given before that turn, with 0.26 as the tyre's width. The turn belongs to the part and
        // not to the wheel node, whose own X axis stays the axle.
        Part("Tyre", w->transform(), {0, 0, 0}, {radius * 2, 0.26f, radius * 2}, P::Dark, Shape::Cylinder, {0, 0, 90});
        // The tyre's side is 0.13 from the node's centre and the hub spans 0.13 to 0.15, so it
        // shows just outside. The sign puts it on the side facing away from the car.
        Part("Hub", w->transform(), {at[i].x < 0 ? -0.14f : 0.14f, 0, 0}, {radius, 0.02f, radius}, P::Metal,
             Shape::Cylinder, {0, 0, 90});
        out.push_back(w->transform());
    }
    return out;
}

} // namespace

eng::GameObject* PlayerCar(eng::Transform* parent, Vec3 pos, float yaw) {
    eng::GameObject* go = Kit::Node("Player Car", parent, pos, yaw);
    auto* rb = go->AddComponent<eng::Rigidbody>();
    rb->mass = 1200.f;
    rb->ApplySettings();
    auto* box = go->AddComponent<eng::BoxCollider>();
    // With the centre at 0.62 the box spans y 0.02 to 1.22, which keeps its underside 2 cm clear
    // of a road at y = 0.
    box->size = {1.9f, 1.2f, 4.3f};
    box->center = {0, 0.62f, 0};
    box->friction = 0.f;
    box->Refresh();

    auto* car = go->AddComponent<SisterCar>();
    car->slowSpeed = 3.f;
    car->normalSpeed = 6.f;
    car->fastSpeed = 9.f;
    car->veryFastSpeed = 12.f;
    car->reverseMax = 4.f;
    car->reverseFactor = 0.6f;
    // The same distance as between the axles that Wheels sets, 1.33 + 1.33.
    car->wheelBase = 2.66f;
    car->maxSteerAngle = 32.f;
    car->steerRate = 1.6f;
    car->acceleration = 4.f;
    car->braking = 8.f;
    auto* pilot = go->AddComponent<SisterPilot>();
    pilot->car = car;
    // What is seen of it (the garage's car with the sister at the wheel) is built by the
    // rig when the lesson controller applies the stored choice; the sound plays from here.
    auto* rig = go->AddComponent<CarRig>();
    // The rig gets pointers to the catalogues themselves, not copies, so both have to outlive it.
    rig->cars = &CarsCatalog();
    rig->girls = &SisterCatalog();
    go->AddComponent<CarFX>();
    return go;
}

// The wheel nodes are made but not passed on, so nothing here turns them. A caller that wants this
// car to count as a hazard has to add that itself.
eng::GameObject* CarBody(const std::string& name, eng::Transform* parent, Vec3 pos, float yaw, const Kit::Paint& paint,
                         bool kinematicBody) {
    eng::GameObject* go = Kit::Node(name, parent, pos, yaw);
    CarShell(go->transform(), paint, false);
    Wheels(go->transform(), 0.34f);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = {1.9f, 1.3f, 4.3f};
    box->center = {0, 0.7f, 0};
    box->Refresh();
    // A kinematic body goes where its transform or a script puts it and is not pushed by what it
    // hits; gravity is off as its height is set the same way. Without the flag there is a collider
    // and no rigidbody.
    if (kinematicBody) {
        auto* rb = go->AddComponent<eng::Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        rb->ApplySettings();
    }
    return go;
}

// The lane is used at once, so it must not be null and must have its points already. The node
// starts at the world's origin and is moved onto the lane at the end.
eng::GameObject* TrafficCar(const std::string& name, eng::Transform* parent, CityLane* lane, float speed,
                            float startDistance, const Kit::Paint& paint) {
    eng::GameObject* go = Kit::Node(name, parent, {0, 0, 0});
    CarShell(go->transform(), paint, false);
    std::vector<eng::Transform*> wheels = Wheels(go->transform(), 0.34f);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = {1.9f, 1.3f, 4.3f};
    box->center = {0, 0.7f, 0};
    box->Refresh();
    go->AddComponent<eng::Rigidbody>();
    auto* traffic = go->AddComponent<CityTraffic>();
    traffic->lane = lane;
    traffic->speed = speed;
    traffic->startDistance = startDistance;
    for (auto* w : wheels) traffic->wheels.push_back(w);
    // Has to stay equal to the radius given to Wheels. One turn of a 0.34 m wheel covers about
    // 2.14 m of road.
    traffic->wheelRadius = 0.34f;
    // Stand at the start point already, also while its lesson is not shown.
    Vec3 p, f;
    // The lane fills in the point and the direction of travel at that distance. LookRotation then
    // turns local +z, the end with the lamps, along that direction.
    lane->At(startDistance, p, f);
    go->transform()->SetPositionAndRotation(p, eng::math::LookRotation(f));
    Tag(go, Hazard::Kind::Traffic);
    return go;
}

// With lamborghini set, the paint is ignored and the look comes from the garage's catalogue. The
// collider and the hazard kind follow the same flag, so all three places have to change together.
eng::GameObject* ParkedCar(const std::string& name, eng::Transform* parent, Vec3 pos, float yaw,
                           const Kit::Paint& paint, bool lamborghini) {
    eng::GameObject* go = Kit::Node(name, parent, pos, yaw);
    if (lamborghini) {
        // The garage's sports car, parked.
        CarProp(CarsCatalog().lamboIndex, go->transform());
    } else {
        CarShell(go->transform(), paint, false);
        Wheels(go->transform(), 0.34f);
    }
    auto* box = go->AddComponent<eng::BoxCollider>();
    // Both boxes start 5 cm above the ground: the sports car's spans y 0.05 to 1.15, the ordinary
    // one's 0.05 to 1.35.
    box->size = {1.9f, lamborghini ? 1.1f : 1.3f, 4.3f};
    box->center = {0, lamborghini ? 0.6f : 0.7f, 0};
    box->Refresh();
    auto* rb = go->AddComponent<eng::Rigidbody>();
    // This body is dynamic, so a hit can shove the parked car. The two drags then bring its
    // sliding and spinning to rest.
    rb->mass = 1400.f;
    rb->drag = 2.f;
    rb->angularDrag = 4.f;
    rb->ApplySettings();
    Tag(go, lamborghini ? Hazard::Kind::Lamborghini : Hazard::Kind::ParkedCar);
    return go;
}

// Unlike TrafficCar, this leaves the figure at the world's origin and only hands the path and
// start distance to its component.
eng::GameObject* Pedestrian(const std::string& name, eng::Transform* parent, CityLane* path, float startDistance,
                            float speed, bool reverse, const Kit::Paint& shirt) {
    eng::GameObject* go = Kit::Node(name, parent, {0, 0, 0});
    eng::Transform* t = go->transform();
    // The leg's node is the hip at 0.9 and the shin hangs 0.45 below it, 0.9 long, so the foot
    // reaches y = 0 and a turn of the node swings the whole leg from the hip.
    eng::GameObject* legL = eng::GameObject::Create("Leg L", t);
    legL->transform()->SetLocalPosition({-0.12f, 0.9f, 0});
    Part("Shin", legL->transform(), {0, -0.45f, 0}, {0.16f, 0.9f, 0.18f}, P::Dark);
    eng::GameObject* legR = eng::GameObject::Create("Leg R", t);
    legR->transform()->SetLocalPosition({0.12f, 0.9f, 0});
    Part("Shin", legR->transform(), {0, -0.45f, 0}, {0.16f, 0.9f, 0.18f}, P::Dark);
    Part("Torso", t, {0, 1.22f, 0}, {0.46f, 0.64f, 0.26f}, shirt);
    Part("Arm L", t, {-0.3f, 1.2f, 0}, {0.12f, 0.6f, 0.14f}, shirt);
    Part("Arm R", t, {0.3f, 1.2f, 0}, {0.12f, 0.6f, 0.14f}, shirt);
    eng::GameObject* head = eng::GameObject::Create("Head", t);
    // The torso ends at 1.54, which is also the head's lowest point (1.68 less half of 0.28). The
    // head has its own node so that it can turn without the body.
    head->transform()->SetLocalPosition({0, 1.68f, 0});
    Part("Face", head->transform(), {0, 0, 0}, {0.26f, 0.28f, 0.26f}, P::Skin, Shape::Sphere);
    auto* cap = go->AddComponent<eng::CapsuleCollider>();
    cap->radius = 0.3f;
    cap->height = 1.8f;
    cap->center = {0, 0.9f, 0};
    cap->Refresh();
    auto* rb = go->AddComponent<eng::Rigidbody>();
    rb->mass = 70.f;
    rb->ApplySettings();
    auto* walk = go->AddComponent<AnimalWalk>();
    walk->legs = {legL->transform(), legR->transform()};
    // One phase for each leg in the list above; the two differ by half, so the legs swing in
    // opposition.
    walk->legPhase = {0.f, 0.5f};
    walk->swing = 28.f;
    walk->stride = 1.1f;
    walk->head = head->transform();
    walk->nod = 2.f;
    walk->lookRange = 8.f;
    walk->maxLook = 50.f;
    // The namespace is spelled out because inside Models the plain name means this function and
    // not the component.
    auto* p = go->AddComponent<Tovrin::Pedestrian>();
    p->path = path;
    p->startDistance = startDistance;
    p->speed = speed;
    p->reverse = reverse;
    Tag(go, Hazard::Kind::Pedestrian);
    return go;
}

// The scale is multiplied into every size and offset, the collider's too, and the node itself
// stays unscaled. At scale 2 the body is 0.48 high with its centre at 0.36.
eng::GameObject* Duck(const std::string& name, eng::Transform* parent, Vec3 pos, float yaw, float scale) {
    eng::GameObject* go = Kit::Node(name, parent, pos, yaw);
    eng::Transform* t = go->transform();
    Part("Body", t, {0, 0.18f * scale, 0}, Vec3(0.3f, 0.24f, 0.42f) * scale, P::Duck, Shape::Sphere);
    Part("Head", t, {0, 0.38f * scale, 0.17f * scale}, Vec3(0.17f) * scale, P::Duck, Shape::Sphere);
    Part("Beak", t, {0, 0.36f * scale, 0.28f * scale}, Vec3(0.08f, 0.04f, 0.1f) * scale, P::Beak);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = Vec3(0.32f, 0.45f, 0.5f) * scale;
    box->center = {0, 0.22f * scale, 0};
    box->Refresh();
    auto* rb = go->AddComponent<eng::Rigidbody>();
    // Kinematic, so a car cannot push it. No component that moves it is added here.
    rb->isKinematic = true;
    rb->useGravity = false;
    rb->ApplySettings();
    Tag(go, Hazard::Kind::Animal);
    return go;
}

eng::GameObject* Cow(const std::string& name, eng::Transform* parent, Vec3 pos, float yaw) {
    eng::GameObject* go = Kit::Node(name, parent, pos, yaw);
    eng::Transform* t = go->transform();
    Part("Body", t, {0, 1.05f, 0}, {0.85f, 0.75f, 1.8f}, P::Cow);
    // The spots are boxes sunk into the body: they reach x 0.45 where the flank is at 0.425, so
    // 2.5 cm shows and no two faces share a plane.
    Part("Spot", t, {0.3f, 1.2f, 0.2f}, {0.3f, 0.4f, 0.6f}, P::CowSpot);
    Part("Spot 2", t, {-0.3f, 1.0f, -0.4f}, {0.3f, 0.35f, 0.5f}, P::CowSpot);
    std::vector<eng::Ref<eng::Transform>> legs;
    const Vec3 at[] = {{-0.3f, 0.7f, 0.7f}, {0.3f, 0.7f, 0.7f}, {-0.3f, 0.7f, -0.7f}, {0.3f, 0.7f, -0.7f}};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* leg = eng::GameObject::Create("Leg", t);
        leg->transform()->SetLocalPosition(at[i]);
        Part("Shin", leg->transform(), {0, -0.35f, 0}, {0.16f, 0.7f, 0.16f}, P::Cow);
        legs.push_back(leg->transform());
    }
    eng::GameObject* head = eng::GameObject::Create("Head", t);
    // The node is the neck and the skull sits 0.25 in front of it, so a nod swings the head about
    // the neck. The tail below hangs from its root in the same way.
    head->transform()->SetLocalPosition({0, 1.35f, 0.95f});
    Part("Skull", head->transform(), {0, 0, 0.25f}, {0.42f, 0.4f, 0.55f}, P::Cow);
    Part("Horn L", head->transform(), {-0.18f, 0.25f, 0.15f}, {0.05f, 0.16f, 0.05f}, P::Canopy);
    Part("Horn R", head->transform(), {0.18f, 0.25f, 0.15f}, {0.05f, 0.16f, 0.05f}, P::Canopy);
    eng::GameObject* tail = eng::GameObject::Create("Tail", t);
    tail->transform()->SetLocalPosition({0, 1.3f, -0.9f});
    Part("Tuft", tail->transform(), {0, -0.3f, -0.05f}, {0.06f, 0.6f, 0.06f}, P::CowSpot);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = {0.9f, 1.5f, 2.3f};
    // Moved 0.1 forward, so the box spans z -1.05 to 1.25 and takes in the tail and the nearer
    // part of the head.
    box->center = {0, 0.75f, 0.1f};
    box->Refresh();
    auto* rb = go->AddComponent<eng::Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    rb->ApplySettings();
    auto* walk = go->AddComponent<AnimalWalk>();
    walk->legs = legs;
    // In the order of the legs: front left, front right, rear left, rear right. Diagonal pairs
    // share a phase and the two pairs are half apart.
    walk->legPhase = {0.f, 0.5f, 0.5f, 0.f};
    walk->swing = 22.f;
    walk->stride = 1.2f;
    walk->head = head->transform();
    walk->nod = 8.f;
    walk->tail = tail->transform();
    walk->tailSway = 25.f;
    walk->tailSpeed = 0.8f;
    walk->lookRange = 18.f;
    walk->maxLook = 55.f;
    Tag(go, Hazard::Kind::Animal);
    return go;
}

eng::GameObject* Cone(eng::Transform* parent, Vec3 pos) {
    eng::GameObject* go = Kit::Node("Cone", parent, pos);
    eng::Transform* t = go->transform();
    Part("Foot", t, {0, 0.02f, 0}, {0.42f, 0.04f, 0.42f}, P::Cone);
    Part("Lower", t, {0, 0.2f, 0}, {0.3f, 0.16f, 0.3f}, P::Cone, Shape::Cylinder);
    Part("Stripe", t, {0, 0.36f, 0}, {0.24f, 0.08f, 0.24f}, P::ConeStripe, Shape::Cylinder);
    Part("Tip", t, {0, 0.52f, 0}, {0.16f, 0.12f, 0.16f}, P::Cone, Shape::Cylinder);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = {0.36f, 0.7f, 0.36f};
    box->center = {0, 0.35f, 0};
    box->Refresh();
    auto* rb = go->AddComponent<eng::Rigidbody>();
    // Very light beside the player car's 1200, so a touch knocks the cone away and hardly slows
    // the car.
    rb->mass = 4.f;
    rb->ApplySettings();
    Tag(go, Hazard::Kind::Cone);
    return go;
}

eng::GameObject* Mine(eng::Transform* parent, Vec3 pos) {
    eng::GameObject* go = Kit::Node("Mine", parent, pos);
    Part("Case", go->transform(), {0, 0.06f, 0}, {0.6f, 0.06f, 0.6f}, P::MineBody, Shape::Cylinder);
    // The lamp has a renderer of its own because the Mine component is given it together with a
    // blink colour; merged into the case it could not change alone.
    eng::GameObject* lamp =
        Kit::OwnPart("Lamp", go->transform(), {0, 0.14f, 0}, Vec3(0.14f), P::MineLamp, Shape::Sphere);
    auto* col = go->AddComponent<eng::SphereCollider>();
    // The sphere is widest at y 0.3, within the height of the player car's box. On level ground
    // the two therefore overlap once the box comes within 0.45 m of the mine's centre, before it
    // reaches the middle.
    col->radius = 0.45f;
    col->center = {0, 0.3f, 0};
    // A trigger reports the overlap without pushing back, so the car drives over the mine and is
    // not stopped by it.
    col->isTrigger = true;
    col->Refresh();
    auto* mine = go->AddComponent<Tovrin::Mine>();
    mine->blinkColor = P::MineLamp.color;
    mine->lightRenderer = lamp->GetComponent<eng::Renderer>();
    return go;
}

// Only the look is made, with no collider or body. The node lies at the ball's foot, 0.22 below
// its centre, so turning the node does not spin the ball about its middle.
eng::GameObject* Ball(const std::string& name, eng::Transform* parent, Vec3 pos) {
    eng::GameObject* go = Kit::Node(name, parent, pos);
    Part("Ball", go->transform(), {0, 0.22f, 0}, Vec3(0.44f), {"Ball", {0.9f, 0.15f, 0.2f, 1}}, Shape::Sphere);
    // A flattened sphere 1 cm wider than the ball. It comes out only close to the equator, as a
    // ring about 2 cm high.
    Part("Band", go->transform(), {0, 0.22f, 0}, {0.45f, 0.1f, 0.45f}, P::Canopy, Shape::Sphere);
    return go;
}

// Returns the Goal and not its object, so the caller can go on setting it up.
Goal* Gate(const std::string& name, eng::Transform* parent, Vec3 pos, float yaw, Vec3 size, bool requireStop,
           float holdTime, float alignAngle) {
    eng::GameObject* go = Kit::Node(name, parent, pos, yaw);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = size;
    // Half the height up, so pos is the middle of the gate's floor: a gate 3 high has its centre
    // at 1.5.
    box->center = {0, size.y / 2, 0};
    box->isTrigger = true;
    box->Refresh();
    auto* g = go->AddComponent<Goal>();
    g->requireStop = requireStop;
    g->holdTime = holdTime;
    g->alignAngle = alignAngle;
    return g;
}

eng::GameObject* Tree(eng::Transform* parent, Vec3 pos, float height) {
    // A mesh of its own rather than a share of the town's: a crown far off is then drawn from
    // a coarser sphere, and one behind a house is not drawn at all.
    Kit::MergeInto own(nullptr);
    eng::GameObject* go = Kit::Node("tree", parent, pos);
    // All proportions follow the height. At 5 the trunk runs from 0 to 3 and the crown, 2.5 across
    // and centred at 3.6, from 2.35 to 4.85, so it hides the trunk's end.
    Part("Trunk", go->transform(), {0, height * 0.3f, 0}, {0.28f, height * 0.6f, 0.28f}, P::Trunk, Shape::Cylinder);
    Part("Crown", go->transform(), {0, height * 0.72f, 0}, Vec3(height * 0.5f), P::Leaves, Shape::Sphere);
    auto* box = go->AddComponent<eng::BoxCollider>();
    // Only the trunk is solid; the crown can be passed through.
    box->size = {0.35f, height * 0.6f, 0.35f};
    box->center = {0, height * 0.3f, 0};
    box->Refresh();
    return go;
}

eng::GameObject* Lamp(eng::Transform* parent, Vec3 pos, float yaw) {
    eng::GameObject* go = Kit::Node("Street Lamp", parent, pos, yaw);
    Part("Pole", go->transform(), {0, 2.5f, 0}, {0.14f, 5.f, 0.14f}, P::Metal, Shape::Cylinder);
    // The arm and its light reach out along local +z, so the yaw decides which side the lamp hangs
    // over. The collider covers the pole alone.
    Part("Arm", go->transform(), {0, 4.9f, 0.5f}, {0.08f, 0.08f, 1.f}, P::Metal);
    Part("Light", go->transform(), {0, 4.82f, 0.95f}, {0.3f, 0.1f, 0.45f}, P::Canopy);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = {0.2f, 5.f, 0.2f};
    box->center = {0, 2.5f, 0};
    box->Refresh();
    return go;
}

eng::GameObject* Bench(eng::Transform* parent, Vec3 pos, float yaw) {
    eng::GameObject* go = Kit::Node("Bench", parent, pos, yaw);
    Part("Seat", go->transform(), {0, 0.45f, 0}, {1.6f, 0.08f, 0.45f}, P::Trunk);
    // The back stands on the -z side, so whoever sits here looks along local +z.
    Part("Back", go->transform(), {0, 0.75f, -0.2f}, {1.6f, 0.4f, 0.06f}, P::Trunk);
    Part("Leg L", go->transform(), {-0.7f, 0.22f, 0}, {0.08f, 0.44f, 0.4f}, P::Metal);
    Part("Leg R", go->transform(), {0.7f, 0.22f, 0}, {0.08f, 0.44f, 0.4f}, P::Metal);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = {1.6f, 0.9f, 0.5f};
    box->center = {0, 0.45f, 0};
    box->Refresh();
    return go;
}

eng::GameObject* Hydrant(eng::Transform* parent, Vec3 pos) {
    eng::GameObject* go = Kit::Node("Hydrant", parent, pos);
    Part("Body", go->transform(), {0, 0.35f, 0}, {0.25f, 0.35f, 0.25f}, P::PumpRed, Shape::Cylinder);
    Part("Cap", go->transform(), {0, 0.72f, 0}, Vec3(0.22f), P::PumpRed, Shape::Sphere);
    auto* box = go->AddComponent<eng::BoxCollider>();
    // With no rigidbody the hydrant is fixed in place, unlike a cone.
    box->size = {0.3f, 0.8f, 0.3f};
    box->center = {0, 0.4f, 0};
    box->Refresh();
    return go;
}

eng::GameObject* Building(const std::string& name, eng::Transform* parent, Vec3 pos, Vec3 size,
                          const Kit::Paint& paint) {
    eng::GameObject* go = Kit::Node(name, parent, pos);
    eng::Transform* t = go->transform();
    Kit::MergeInto own(nullptr); // a building keeps its own look, to be hidden on its own
    // The parts have to be made while own lives. Under BuildCity's merge they would otherwise join
    // the town's mesh and stay in view when this building is switched off.
    Part("Walls", t, {0, size.y / 2, 0}, size, paint);
    // The slab is 0.3 thick and rests on the walls, 0.15 over their edge on each side, so it adds
    // 0.3 to the height in size.
    Part("Roof", t, {0, size.y + 0.15f, 0}, {size.x + 0.3f, 0.3f, size.z + 0.3f}, P::Dark);
    // Window bands on every floor, slightly proud of the walls.
    int floors = std::max(1, int(size.y / 3.f));
    // One band for each full 3 m, and at least one: a height of 10.4 gives 3 floors with bands at
    // 1.6, 4.6 and 7.6.
    for (int f = 0; f < floors; ++f) {
        float y = 1.6f + f * 3.f;
        // Keeps the glass, which reaches 0.55 above y, under the roof. From 3 m up the floor count
        // already sees to that, so this matters for low buildings: below 2.4 m there are no
        // windows.
        if (y > size.y - 0.8f) break;
        // One box right through the building; only the 2 cm that stand out of each wall are seen.
        Part("Windows", t, {0, y, 0}, {size.x + 0.04f, 1.1f, size.z + 0.04f}, P::Glass);
    }
    // Its walls hide what stands behind them (the windows and roof only add to them).
    go->AddComponent<eng::OccluderBox>()->box = eng::Bounds({0, size.y / 2, 0}, size);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = size;
    box->center = {0, size.y / 2, 0};
    box->Refresh();
    Tag(go, Hazard::Kind::Building);
    return go;
}

CityLane* Lane(const std::string& name, eng::Transform* parent, std::vector<Vec3> points) {
    eng::GameObject* go = Kit::Node(name, parent, {0, 0, 0});
    auto* lane = go->AddComponent<CityLane>();
    lane->points = std::move(points);
    // Comes after the points are in place and before the lane is returned, since TrafficCar calls
    // At on it straight away.
    lane->Measure();
    return lane;
}

} // namespace Tovrin::Models
