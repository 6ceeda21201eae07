// The ten lessons of the lesson scene, side by side in one town. Each lesson
// lives under its own root with its spawn, finish gate and active objects.
#include "content/CityModels.h"
#include "content/LessonPlans.h"
#include "content/TovrinEnv.h"
#include "engine/physics/Physics.h"
#include "game/core/FoamZone.h"
#include "game/core/Goal.h"
#include "game/core/Hazard.h"
#include "game/core/LevelManager.h"
#include "game/world/AnimalWalk.h"
#include "game/world/CityLane.h"
#include "game/world/Twist.h"

namespace Tovrin {

using eng::Vec3;
using namespace Env;
namespace P = Kit::Paints;

namespace {

// Traffic deals these out in turn with a hard-coded % 6, while the parked and reversing cars pick
// entries 0, 1, 2 and 4 by number. A new colour needs the modulus raised, and a new order repaints
// those cars.
const Kit::Paint CarPaints[] = {
    {"Car Blue", {0.2f, 0.35f, 0.8f, 1}},    {"Car White", {0.92f, 0.92f, 0.9f, 1}},
    {"Car Red", {0.8f, 0.15f, 0.12f, 1}},    {"Car Green", {0.2f, 0.55f, 0.3f, 1}},
    {"Car Silver", {0.7f, 0.72f, 0.75f, 1}}, {"Car Black", {0.12f, 0.12f, 0.14f, 1}},
};
// Walkers cycles through these with % 4, so that modulus has to follow the length of the list.
const Kit::Paint Shirts[] = {
    {"Shirt Teal", {0.1f, 0.6f, 0.6f, 1}},
    {"Shirt Purple", {0.5f, 0.3f, 0.7f, 1}},
    {"Shirt Orange", {0.95f, 0.55f, 0.15f, 1}},
    {"Shirt Navy", {0.15f, 0.2f, 0.45f, 1}},
};

// The finish gates: an arch to drive through, or a bay to stop in, held still
// for BayHold seconds and square to the bay within the lesson's angle (degrees).
const Vec3 ArchGate{5.f, 3.f, 1.5f};
// Width, height and length. GreenBay paints a slightly larger patch under it, 2.8 by 5.8 m against
// 2.6 by 5.6 m, so the paint shows 10 cm beyond the bay on each side.
const Vec3 ParkingBay{2.6f, 2.f, 5.6f};
const Vec3 PumpBay{2.8f, 2.2f, 5.6f};
constexpr float BayHold = 1.5f;
constexpr float ParkingSquareTo = 15.f, PumpSquareTo = 20.f, TestBoxSquareTo = 20.f;

// The node goes 2 cm above the given point, so callers pass the ground position. The heading is in
// degrees as in a Plan: 0 faces +Z, 90 faces +X.
eng::Transform* Spawn(eng::Transform* root, Vec3 pos, float heading) {
    return Kit::Node("Spawn", root, pos + Vec3(0, 0.02f, 0), heading)->transform();
}

// A clockwise loop round a block in the right-hand lanes, corners cut by 2 m.
std::vector<Vec3> Loop(float x0, float x1, float z0, float z1) {
    // Two points per corner with a diagonal between them, then the first point again to close the
    // loop. Both sides of the block must be longer than 2 * c = 4 m, or a side would run
    // backwards.
    const float c = 2.f;
    return {{x0, 0, z0 + c}, {x0, 0, z1 - c}, {x0 + c, 0, z1}, {x1 - c, 0, z1}, {x1, 0, z1 - c},
            {x1, 0, z0 + c}, {x1 - c, 0, z0}, {x0 + c, 0, z0}, {x0, 0, z0 + c}};
}

// The loops of traffic round the town's blocks (lane centres).
std::vector<Vec3> LoopA() { return Loop(V1 + LaneOffset, V2 - LaneOffset, H1 + LaneOffset, H2 - LaneOffset); }
std::vector<Vec3> LoopC() { return Loop(V1 + LaneOffset, V2 - LaneOffset, H2 + LaneOffset, H3 - LaneOffset); }
std::vector<Vec3> LoopD() { return Loop(V2 + LaneOffset, V3 - LaneOffset, H2 + LaneOffset, H3 - LaneOffset); }

// Shared by the lessons, so a car's colour depends on how many traffic cars were built before it.
// BuildLesson sets it back to 0 with lesson 0.
int gCarPaint = 0;
// Spreads the cars evenly along one lane, with `offset` metres added to every start. On a 120 m
// lane, 3 cars with offset 10 start at 10, 50 and 90 m. The lessons pass different offsets so that
// neighbouring loops don't run in step.
void Traffic(eng::Transform* root, const std::string& name, std::vector<Vec3> points, int cars, float speed,
             float offset = 0) {
    CityLane* lane = Models::Lane(name, root, std::move(points));
    for (int i = 0; i < cars; ++i) {
        float start = offset + lane->Length() * float(i) / float(cars);
        Models::TrafficCar(name + " Car " + std::to_string(i), root, lane, speed, start, CarPaints[gCarPaint++ % 6]);
    }
}

// Pedestrians walking a pavement there and back.
int gShirt = 0;
void Walkers(eng::Transform* root, const std::string& name, Vec3 a, Vec3 b, int people, float speed) {
    CityLane* lane = Models::Lane(name, root, {a, b, a});
    for (int i = 0; i < people; ++i)
        Models::Pedestrian(name + " Walker " + std::to_string(i), root, lane, lane->Length() * float(i) / float(people),
                           speed + 0.15f * float(i % 2), false, Shirts[gShirt++ % 4]);
}

// Cones either side of a driving line, `half` metres out, every `every` metres from `from`.
void LineCones(eng::Transform* root, const Plans::Plan& plan, float half, float every, float from, float to = 1e9f) {
    std::vector<Vec3> line = Plans::Trace(plan, 0.5f);
    // `s` is the distance covered so far and `next` the distance at which the following pair of
    // cones is due.
    float s = 0, next = from;
    for (size_t i = 1; i < line.size(); ++i) {
        s += glm::length(line[i] - line[i - 1]);
        // Cones stand on the first sample at or past `next`, so gaps round up to the 0.5 m
        // sampling. This test also skips the repeated end point Trace can add: it adds no length,
        // so with `every` above zero it is dropped before normalize would divide by zero.
        if (s < next || s > to) continue;
        next = s + every;
        Vec3 d = glm::normalize(line[i] - line[i - 1]);
        // The unit vector to the right of travel: driving towards +Z, d = (0, 0, 1), gives (1, 0,
        // 0). The first cone is therefore the right one, the second the left.
        Vec3 side{d.z, 0, -d.x};
        Models::Cone(root, line[i] + side * half);
        Models::Cone(root, line[i] - side * half);
    }
}

// Shortest distance from p to a polyline, taken segment by segment. With a = (0, 0, 0), b = (0, 0,
// 10) and p = (3, 0, 4), t is 0.4 and the distance 3. A line of fewer than two points has no
// segments and returns 1e9.
float DistanceToLine(const std::vector<Vec3>& line, Vec3 p) {
    float best = 1e9f;
    for (size_t i = 1; i < line.size(); ++i) {
        Vec3 a = line[i - 1], b = line[i], ab = b - a;
        // The clamp keeps the nearest point on the segment itself. The floor of 1e-6 covers a
        // zero-length segment, such as a repeated end point, which would otherwise divide by zero.
        float t = eng::math::Clamp01(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f));
        best = std::min(best, glm::length(a + ab * t - p));
    }
    return best;
}

// Trace adds the exact end of the plan as its last point, so the 1 m spacing doesn't shift the
// result.
Vec3 EndOf(const Plans::Plan& plan) { return Plans::Trace(plan, 1.f).back(); }

// Paint on the ground to show where to stop; the goal is the separate gate each lesson makes at
// the same place. size.y is ignored, as the slab is 1 cm thick whatever is passed, and it is
// lifted 8 mm to keep it off the ground surface.
void GreenBay(eng::Transform* root, Vec3 centre, float yaw, Vec3 size) {
    Kit::Block("Green Bay", root, centre + Vec3(0, 0.008f, 0), {size.x, 0.01f, size.z}, P::Green, Kit::Solid::None,
               yaw);
}

// Builds the dog facing +Z from boxes, with pivots for the moving parts. The caller's Twist moves
// the whole object, while AnimalWalk gets the legs, head and tail to animate.
eng::GameObject* Dog(eng::Transform* parent, Vec3 pos, float yaw) {
    const Kit::Paint fur{"Dog", {0.55f, 0.38f, 0.2f, 1}};
    eng::GameObject* go = Kit::Node("Dog", parent, pos, yaw);
    eng::Transform* t = go->transform();
    Kit::Part("Body", t, {0, 0.45f, 0}, {0.35f, 0.3f, 0.8f}, fur);
    std::vector<eng::Ref<eng::Transform>> legs;
    // Front left, front right, back left, back right. legPhase below is matched to this order by
    // index.
    for (Vec3 at : {Vec3(-0.12f, 0.32f, 0.28f), Vec3(0.12f, 0.32f, 0.28f), Vec3(-0.12f, 0.32f, -0.28f),
                    Vec3(0.12f, 0.32f, -0.28f)}) {
        eng::GameObject* leg = eng::GameObject::Create("Leg", t);
        leg->transform()->SetLocalPosition(at);
        // The pivot sits at hip height, 0.32 m, and the box hangs from it: centred 0.16 m lower
        // and 0.32 m tall, it just reaches the ground and swings from its top.
        Kit::Part("Paw", leg->transform(), {0, -0.16f, 0}, {0.08f, 0.32f, 0.08f}, fur);
        legs.push_back(leg->transform());
    }
    eng::GameObject* head = eng::GameObject::Create("Head", t);
    head->transform()->SetLocalPosition({0, 0.65f, 0.45f});
    Kit::Part("Snout", head->transform(), {0, 0, 0.08f}, {0.24f, 0.22f, 0.3f}, fur);
    eng::GameObject* tail = eng::GameObject::Create("Tail", t);
    tail->transform()->SetLocalPosition({0, 0.58f, -0.4f});
    Kit::Part("Tip", tail->transform(), {0, 0.12f, -0.05f}, {0.05f, 0.28f, 0.05f}, fur);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = {0.4f, 0.8f, 1.f};
    box->center = {0, 0.4f, 0};
    box->Refresh();
    auto* rb = go->AddComponent<eng::Rigidbody>();
    // Kinematic and without gravity, because the dog is moved by script and physics must not push
    // or drop it.
    rb->isKinematic = true;
    rb->useGravity = false;
    rb->ApplySettings();
    auto* walk = go->AddComponent<AnimalWalk>();
    walk->legs = legs;
    // Diagonal legs share a phase, front left with back right and front right with back left, half
    // a cycle apart as in a trot.
    walk->legPhase = {0.f, 0.5f, 0.5f, 0.f};
    walk->swing = 30.f;
    walk->stride = 0.5f;
    walk->head = head->transform();
    walk->tail = tail->transform();
    walk->tailSway = 35.f;
    walk->tailSpeed = 3.f;
    go->AddComponent<Hazard>()->kind = Hazard::Kind::Animal;
    return go;
}

// An invisible trigger box carrying a Twist. The caller then sets sound, speed and timing and
// fills `movers` and `moveBy`, which are parallel lists: entry i of one belongs to entry i of the
// other.
Twist* Surprise(eng::Transform* root, const std::string& name, Vec3 pos, Vec3 size, const char* line) {
    eng::GameObject* go = Kit::Node(name, root, pos);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = size;
    // Raised by half its height, so `pos` is the ground point under the box.
    box->center = {0, size.y / 2, 0};
    box->isTrigger = true;
    box->Refresh();
    auto* t = go->AddComponent<Twist>();
    t->sisterLine = line;
    return t;
}

// --- the lessons -------------------------------------------------------------------

void FirstDrive(eng::Transform* root, LevelDef& def) {
    float x = Strip(0);
    def.spawn = Spawn(root, {x, 0, 22}, 0);
    def.goal = Models::Gate("Goal", root, {x, 0, 60}, 0, ArchGate);
    // Six pairs, from z = 30 to z = 70, so the lane of cones carries on past the gate at 60.
    for (float z = 30; z <= 70; z += 8) {
        Models::Cone(root, {x - 4, 0, z});
        Models::Cone(root, {x + 4, 0, z});
    }
}

void SCourse(eng::Transform* root, LevelDef& def) {
    Plans::Plan plan = Plans::SCourse();
    def.spawn = Spawn(root, plan.start, plan.heading);
    LineCones(root, plan, 2.7f, 3.f, 6.f);
    Vec3 end = EndOf(plan);
    // The turns of this plan add up to zero, so the line ends heading +Z and the gate needs no
    // rotation. Standing 2 m before the end, it is crossed while the line is still running
    // straight.
    def.goal = Models::Gate("Goal", root, end - Vec3(0, 0, 2), 0, ArchGate);
}

void MineField(eng::Transform* root, LevelDef& def) {
    Plans::Plan plan = Plans::MineCourse();
    def.spawn = Spawn(root, plan.start, plan.heading);
    // The same 0.5 m samples serve both for the end point and for keeping mines off the line.
    std::vector<Vec3> line = Plans::Trace(plan, 0.5f);
    Vec3 end = line.back();
    // The field spans the strip less 1 m at each edge.
    float x0 = Strip(2) - StripWidth / 2 + 1, x1 = Strip(2) + StripWidth / 2 - 1;
    int row = 0;
    // A staggered grid with 2.6 m spacing, odd rows shifted by 1.3 m. Points within 2.6 m of the
    // driving line stay empty, which leaves a corridor about 5.2 m wide. Rows begin 12 m past the
    // spawn, where the first straight ends, and stop more than 4 m before the end of the line,
    // short of the gate.
    for (float z = 34; z < end.z - 4; z += 2.6f, ++row)
        for (float x = x0 + (row % 2) * 1.3f; x <= x1; x += 2.6f)
            if (DistanceToLine(line, {x, 0, z}) > 2.6f) Models::Mine(root, {x, 0, z});
    def.goal = Models::Gate("Goal", root, end - Vec3(0, 0, 2), 0, ArchGate);
}

void Parking(eng::Transform* root, LevelDef& def) {
    float x = Strip(3);
    def.spawn = Spawn(root, {x, 0, 22}, 0);
    // The gate, the paint and the neighbouring cars share z = 65 or nearly so; move them together.
    // The neighbours stand 3 m either side of the bay's centre.
    def.goal = Models::Gate("Goal", root, {x, 0, 65}, 0, ParkingBay, true, BayHold, ParkingSquareTo);
    GreenBay(root, {x, 0, 65}, 0, {2.8f, 0, 5.8f});
    Models::ParkedCar("Lamborghini", root, {x + 3, 0, 65}, 0, P::Lambo, true);
    Models::ParkedCar("Parked Car", root, {x - 3, 0, 65.3f}, 0, CarPaints[0]);
    Models::ParkedCar("Parked Car", root, {x + 6, 0, 64.8f}, 180, CarPaints[4]);
    eng::GameObject* wall = Kit::Block("Back Wall", root, {x, 0.6f, 73.25f}, {16.f, 1.2f, 0.5f}, P::Wall);
    wall->AddComponent<Hazard>()->kind = Hazard::Kind::Wall;
}

void CityRoad(eng::Transform* root, LevelDef& def) {
    Plans::Plan plan = Plans::CityRoad();
    def.spawn = Spawn(root, plan.start, plan.heading);
    // The plan starts at heading 90, turns left to 0 and right to 90 again, so the gate faces
    // along +X.
    def.goal = Models::Gate("Goal", root, EndOf(plan), 90, ArchGate);
    Traffic(root, "Loop A", LoopA(), 3, 6.f);
    Traffic(root, "Loop C", LoopC(), 3, 6.5f, 10.f);
    Traffic(root, "Loop D", LoopD(), 3, 5.5f, 20.f);
    // An open lane of two points, unlike the closed loops above.
    Traffic(root, "V3 North", {{V3 + LaneOffset, 0, 16}, {V3 + LaneOffset, 0, 137}}, 2, 7.f);
    Walkers(root, "Block A West", {V1 + 6.5f, 0.12f, 27}, {V1 + 6.5f, 0.12f, 71}, 2, 1.2f);
    Walkers(root, "Block A East", {V2 - 6.5f, 0.12f, 27}, {V2 - 6.5f, 0.12f, 71}, 2, 1.1f);
    Walkers(root, "Block D West", {V2 + 6.5f, 0.12f, 85}, {V2 + 6.5f, 0.12f, 126}, 2, 1.3f);
    // The one lesson here that sets this; the others keep the LevelDef default.
    def.wrongLaneLimit = 3.f;
}

void DuckCrossing(eng::Transform* root, LevelDef& def) {
    float lane = V2 + LaneOffset;
    def.spawn = Spawn(root, {lane, 0, 88}, 0);
    def.goal = Models::Gate("Goal", root, {lane, 0, 126}, 0, ArchGate);
    // The trigger spans the road 7 m after the spawn, and the ducks wait 13 m beyond it, which is
    // the distance left for stopping.
    Twist* ducks = Surprise(root, "Ducks Crossing", {V2, 0, 95}, {10.f, 3.f, 2.f}, "ducks");
    ducks->sound = "Quack";
    ducks->speed = 1.6f;
    ducks->delay = 0.2f;
    ducks->waddle = 0.05f;
    ducks->gait = 3.f;
    ducks->faceMove = true;
    for (int i = 0; i < 5; ++i) {
        float s = i == 0 ? 1.3f : 0.8f;
        // The mother leads at the lowest x, with the ducklings 0.75 m apart behind her and
        // staggered a little to either side. They face -X, the way moveBy sends them.
        eng::GameObject* d = Models::Duck(i == 0 ? "Mother Duck" : "Duckling", root,
                                          {45.6f + 0.75f * float(i), 0, 108.f + (i % 2 ? 0.3f : -0.2f)}, -90, s);
        ducks->movers.push_back(d->transform());
        ducks->moveBy.push_back({-13.f, 0, 0});
    }
    Walkers(root, "V2 West Pavement", {V2 - 6.5f, 0.12f, 86}, {V2 - 6.5f, 0.12f, 126}, 2, 1.2f);
    Walkers(root, "V2 East Pavement", {V2 + 6.5f, 0.12f, 124}, {V2 + 6.5f, 0.12f, 86}, 2, 1.1f);
    Traffic(root, "Loop A", LoopA(), 3, 6.f);
    Traffic(root, "V3 North", {{V3 + LaneOffset, 0, 16}, {V3 + LaneOffset, 0, 137}}, 2, 7.f);
}

void GasStation(eng::Transform* root, LevelDef& def) {
    Plans::Plan plan = Plans::GasStation();
    def.spawn = Spawn(root, plan.start, plan.heading);
    // z = 51 is also the line Plans::GasStation turns onto, so the two numbers must change
    // together.
    Vec3 bay{58, 0, 51};
    def.goal = Models::Gate("Goal", root, bay, 90, PumpBay, true, BayHold, PumpSquareTo);
    GreenBay(root, bay, 90, {3.f, 0, 6.f});
    // Placed 13 m after the start, on the player's first straight.
    Twist* backing = Surprise(root, "Car Backing Out", {33, 0, H1 - LaneOffset}, {2.f, 3.f, 5.f}, "backingCar");
    backing->sound = "ReverseBeep";
    backing->speed = 1.8f;
    backing->delay = 0.2f;
    backing->faceMove = false;
    eng::GameObject* car = Models::CarBody("Reversing Car", root, {50.5f, 0, 40.8f}, 90, CarPaints[2], true);
    car->AddComponent<Hazard>()->kind = Hazard::Kind::ParkedCar;
    backing->movers.push_back(car->transform());
    // From x = 50.5 this ends at exactly V2 - LaneOffset, the far lane, so the car crosses the
    // player's lane at V2 + LaneOffset. It moves against its heading of 90, and faceMove is off so
    // that it stays in reverse.
    backing->moveBy.push_back({V2 - LaneOffset - 50.5f, 0, 0});
    Models::ParkedCar("Parked Car", root, {50.5f, 0, 43.6f}, 90, CarPaints[1]);
    Traffic(root, "Loop C", LoopC(), 3, 6.f);
    Traffic(root, "Loop D", LoopD(), 2, 5.5f);
    Walkers(root, "Block A East", {V2 - 6.5f, 0.12f, 30}, {V2 - 6.5f, 0.12f, 70}, 2, 1.2f);
}

void CarWash(eng::Transform* root, LevelDef& def) {
    Plans::Plan plan = Plans::CarWash();
    def.spawn = Spawn(root, plan.start, plan.heading);
    // x = 22 is the line the plan turns onto, and two right turns from heading 0 make 180, so the
    // car comes out towards -Z.
    def.goal = Models::Gate("Goal", root, {22, 0, 96}, 180, ArchGate);
    // Listed in the order they are driven through. Each zone is 3 m deep, with 3 m clear between
    // them.
    for (float z : {117.f, 111.f, 105.f}) {
        eng::GameObject* zone = Kit::Node("Foam Zone", root, {22, 0, z});
        auto* box = zone->AddComponent<eng::BoxCollider>();
        box->size = {5.f, 2.5f, 3.f};
        box->center = {0, 1.25f, 0};
        box->isTrigger = true;
        box->Refresh();
        zone->AddComponent<FoamZone>()->every = 0.25f;
    }
    // No movers here: the Twist is given nothing but its line, and it stands ahead of the first
    // foam zone so that the warning comes in time.
    Twist* warn = Surprise(root, "Car Wash Warning", {22, 0, 124}, {5.f, 3.f, 1.5f}, "carwash");
    (void)warn;
    Traffic(root, "Loop A", LoopA(), 3, 6.f);
    Traffic(root, "Loop D", LoopD(), 3, 6.f, 15.f);
    Walkers(root, "Block C West", {V1 + 6.5f, 0.12f, 86}, {V1 + 6.5f, 0.12f, 126}, 2, 1.2f);
}

void CowRoad(eng::Transform* root, LevelDef& def) {
    Plans::Plan plan = Plans::CowRoad();
    def.spawn = Spawn(root, plan.start, plan.heading);
    def.goal = Models::Gate("Goal", root, {V3 + LaneOffset, 0, 122}, 0, ArchGate);
    Twist* cow = Surprise(root, "Cow On The Road", {V3, 0, 34}, {10.f, 3.f, 2.f}, "cow");
    cow->sound = "Moo";
    cow->speed = 0.7f;
    cow->faceMove = true;
    eng::GameObject* c = Models::Cow("Cow", root, {78.f, 0, 55}, -90);
    cow->movers.push_back(c->transform());
    // The walk ends at x = V3 + LaneOffset, the centre of the player's lane, which is what the
    // swerve in Plans::CowRoad goes round.
    cow->moveBy.push_back({V3 + LaneOffset - 78.f, 0, 0});
    Traffic(root, "Loop A", LoopA(), 3, 6.f);
    Traffic(root, "Loop C", LoopC(), 3, 6.f, 12.f);
    Walkers(root, "V3 West Pavement", {V3 - 6.5f, 0.12f, 86}, {V3 - 6.5f, 0.12f, 126}, 2, 1.1f);
}

void DrivingTest(eng::Transform* root, LevelDef& def) {
    Plans::Plan plan = Plans::Slalom();
    def.spawn = Spawn(root, plan.start, plan.heading);
    // Slalom: a cone on the centre line opposite every apex of the weave.
    std::vector<Plans::Mark> marks;
    // Traced for the marks alone; the sampled line isn't used.
    Plans::Trace(plan, 1.f, &marks);
    // Trace adds one mark more than there are steps, for the end of the line. Stopping one short
    // keeps steps[i] in range.
    for (size_t i = 0; i + 1 < marks.size(); ++i) {
        const Plans::Step& st = plan.steps[i];
        // Keeps the three 60 degree turns and drops the straights and the 30 degree turns at
        // either end.
        if (st.kind != Plans::Step::Kind::Turn || std::fabs(st.value) < 50) continue;
        // The apex is half-way through a 60 degree turn, where the heading is straight.
        std::vector<Plans::Mark> m2;
        // Driving half of the turn from its mark gives the apex. For the first one the car is
        // about 2.6 m left of the centre line at z = 38.9, and the cone goes on the centre line at
        // that z.
        Plans::Plan half{marks[i].at, marks[i].heading, {Plans::Turn(st.value / 2)}};
        Vec3 apex = Plans::Trace(half, 1.f).back();
        Models::Cone(root, {plan.start.x, 0, apex.z});
    }
    // Wide enough to be hard to pass beside. The ball starts 12 m beyond it and rolls 14 m across,
    // from 6.5 m right of the strip's centre to 7.5 m left of it.
    Twist* ball = Surprise(root, "Ball Surprise", {plan.start.x, 0, 68}, {14.f, 3.f, 2.f}, "ball");
    ball->sound = "Boing";
    ball->speed = 3.2f;
    ball->delay = 0.3f;
    ball->faceMove = false;
    eng::GameObject* b = Models::Ball("Ball", root, {Strip(4) + 6.5f, 0, 80});
    ball->movers.push_back(b->transform());
    ball->moveBy.push_back({-14.f, 0, 0});
    Twist* dog = Surprise(root, "Dog Surprise", {plan.start.x, 0, 84}, {14.f, 3.f, 2.f}, "dog");
    dog->sound = "Bark";
    dog->speed = 2.2f;
    dog->delay = 0.3f;
    dog->waddle = 0.03f;
    dog->gait = 2.f;
    // Heading 90 already points along +X, the way moveBy sends the dog.
    eng::GameObject* d = Dog(root, {Strip(4) - 4.5f, 0, 99}, 90);
    dog->movers.push_back(d->transform());
    dog->moveBy.push_back({13.f, 0, 0});
    Vec3 box{plan.start.x, 0, 115};
    def.goal = Models::Gate("Goal", root, box, 0, ParkingBay, true, BayHold, TestBoxSquareTo);
    GreenBay(root, box, 0, {2.8f, 0, 5.8f});
    eng::GameObject* wall = Kit::Block("Back Wall", root, {plan.start.x, 0.6f, 123.f}, {8.f, 1.2f, 0.5f}, P::Wall);
    wall->AddComponent<Hazard>()->kind = Hazard::Kind::Wall;
}

// Each lesson's texts with the numbers that set how hard it is: how long the sister
// takes to act on a command (seconds), and whether she starts with the engine off and
// no belt, so that the player has to ask for both first.
struct LessonInfo {
    const char* root;
    const char* title;
    const char* objective;
    float reactionDelay;
    bool checklist;
    void (*build)(eng::Transform*, LevelDef&);
};

// Names for the checklist column of the table, where a bare true or false would say little.
constexpr bool Checklist = true, Ready = false;

const LessonInfo Lessons[10] = {
    {"Lesson 0 First Drive", "First Drive",
     "Ask her to put her seat belt on and start the engine, then drive straight to the green gate.", 0.6f, Checklist,
     FirstDrive},
    {"Lesson 1 S Course", "S Course", "Complete the S-shaped course. Don't knock over the cones.", 0.5f, Ready,
     SCourse},
    {"Lesson 2 Mine Field", "Mine Field", "Guide her through the mine field to the gate. One touch = BOOM.", 0.5f,
     Ready, MineField},
    {"Lesson 3 Parking", "Parking", "Park in the green spot and stop. Do NOT touch the Lamborghini.", 0.5f, Ready,
     Parking},
    {"Lesson 4 City Road", "City Road",
     "Into real traffic: follow the road round the bend, turn right at the junction and drive up the street to the green arch.",
     0.4f, Ready, CityRoad},
    {"Lesson 5 Duck Crossing", "Duck Crossing",
     "Drive up the street to the green arch. STOP for anything that crosses the road!", 0.4f, Ready, DuckCrossing},
    {"Lesson 6 Gas Station", "Gas Station",
     "Follow the road round the bend, turn right into the gas station and stop in the green spot by the pump. Watch for cars backing out!",
     0.4f, Ready, GasStation},
    {"Lesson 7 Car Wash", "Car Wash",
     "Turn right at the junction, then right again into the car wash. Drive slowly through it and out the other side - keep it straight!",
     0.4f, Ready, CarWash},
    {"Lesson 8 Cow Road", "Cow Road",
     "Drive down the street, straight over the junction, to the green gate. If something blocks your lane, steer round it.",
     0.4f, Ready, CowRoad},
    {"Lesson 9 Driving Test", "Driving Test",
     "THE DRIVING TEST: belt, engine, cone slalom, watch out for surprises, then park in the green box and STOP.", 0.3f,
     Checklist, DrivingTest},
};

} // namespace

// Builds lesson `index`, which must be 0 to 9 as it isn't checked, under its own root and fills
// `def`. The texts and numbers come from the table; the lesson's build function adds the spawn and
// goal.
void BuildLesson(int index, eng::Transform* lessonsRoot, LevelDef& def) {
    // Starting the colour counters again here gives the same colours on each rebuild, provided the
    // lessons are built in the same order from 0.
    if (index == 0) {
        gCarPaint = 0;
        gShirt = 0;
    }
    const LessonInfo& info = Lessons[index];
    eng::GameObject* root = eng::GameObject::Create(info.root, lessonsRoot);
    def.root = root;
    def.title = info.title;
    def.objective = info.objective;
    def.reactionDelay = info.reactionDelay;
    def.checklist = info.checklist;
    info.build(root->transform(), def);
}

} // namespace Tovrin
