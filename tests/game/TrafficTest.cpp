// Lanes, traffic, pedestrians, animals and surprise triggers.
#include "tests/game/LessonFixture.h"
#include "engine/core/Time.h"
#include "game/core/Hazard.h"
#include "game/core/LevelManager.h"
#include "game/world/AnimalWalk.h"
#include "game/world/CityLane.h"
#include "game/world/CityTraffic.h"
#include "game/world/Pedestrian.h"
#include "game/world/TrafficCar.h"
#include "game/world/Twist.h"

using namespace Tovrin;
using namespace Tovrin::Testing;
using eng::Vec3;

namespace {

// Compares axis by axis, so a point may be off by tol on x, y and z at once. The default suits
// exact placement; tests that step the simulation pass a wider tolerance.
void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class TrafficTest : public LessonWorldTest {
protected:
    // The points are in the lane object's own space; at and yaw then place the whole lane in the
    // world. Measure is called by hand because AddComponent has already returned by the time the
    // points are set.
    CityLane* MakeLane(std::vector<Vec3> pts, Vec3 at = Vec3(0), float yaw = 0) {
        auto* go = eng::GameObject::Create("Lane");
        go->transform()->SetPositionAndRotation(at, eng::math::Euler(0, yaw, 0));
        auto* lane = go->AddComponent<CityLane>();
        lane->points = std::move(pts);
        lane->Measure();
        return lane;
    }
};

TEST_F(TrafficTest, LaneMeasuresAndWrapsDistances) {
    CityLane* lane = MakeLane({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    EXPECT_FLOAT_EQ(lane->Length(), 20.f);
    // One entry per leg, so three points give two. The way from the last point back to the first
    // is not a leg: the length is 10 + 10 = 20, without the diagonal.
    ASSERT_EQ(lane->lengths.size(), 2u);
    struct Case {
        float d;
        Vec3 pos, fwd;
    };
    // Distances wrap in both directions over the 20 m length. 25 becomes 5, on the first leg; -5
    // becomes 15, halfway up the second. Exactly 20 counts as 0, so the very end of the lane reads
    // as its first point with the first leg's direction.
    for (const Case& c :
         {Case{15, {10, 0, 5}, {0, 0, 1}}, Case{25, {5, 0, 0}, {1, 0, 0}}, Case{-5, {10, 0, 5}, {0, 0, 1}},
          Case{0, {0, 0, 0}, {1, 0, 0}}, Case{20, {0, 0, 0}, {1, 0, 0}}}) {
        Vec3 p, f;
        lane->At(c.d, p, f);
        ExpectVec(p, c.pos);
        ExpectVec(f, c.fwd);
    }
}

TEST_F(TrafficTest, LaneIsInItsObjectsSpaceAndSurvivesFewPoints) {
    // A yaw of 90 degrees turns local +z into world +x. Distance 4 is local (0, 0, 4), which
    // becomes (4, 0, 0), and the lane's own position (5, 0, 5) makes it (9, 0, 5).
    CityLane* lane = MakeLane({{0, 0, 0}, {0, 0, 10}}, {5, 0, 5}, 90);
    Vec3 p, f;
    lane->At(4, p, f);
    ExpectVec(p, {9, 0, 5});
    ExpectVec(f, {1, 0, 0});
    // Points changed without measuring: measured again on use.
    lane->points.push_back({0, 0, 20});
    // The distance tells old and new lengths apart: with the stale length of 10 it would wrap to 5
    // and give x = 10, while the measured 20 m lane gives 5 + 15 = 20.
    lane->At(15, p, f);
    ExpectVec(p, {20, 0, 5});
    // A lane with one point has no leg to measure or wrap over, so whatever distance is asked for
    // gives that point, still moved into the world: (1, 0, 2) + (10, 0, 0).
    CityLane* one = MakeLane({{1, 0, 2}}, {10, 0, 0});
    one->At(7, p, f);
    ExpectVec(p, {11, 0, 2});
    EXPECT_FLOAT_EQ(one->Length(), 0.f);
    // With no points at all the lane falls back to its object's position and forward direction, so
    // callers get a usable pose and a direction that is not zero.
    CityLane* none = MakeLane({}, {3, 0, 4});
    none->At(7, p, f);
    ExpectVec(p, {3, 0, 4});
    ExpectVec(f, {0, 0, 1});
}

TEST_F(TrafficTest, TrafficLoopsItsLaneAndIsNotPushedAround) {
    CityLane* lane = MakeLane({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, {0, 0, 20});
    auto* go = eng::GameObject::Create("Traffic");
    auto* wheel = eng::GameObject::Create("Wheel", go->transform());
    go->AddComponent<eng::BoxCollider>()->size = {1.8f, 1.2f, 4};
    auto* rb = go->AddComponent<eng::Rigidbody>();
    auto* t = go->AddComponent<CityTraffic>();
    t->lane = lane;
    t->speed = 5;
    t->wheels = {wheel->transform()};
    t->wheelRadius = 0.5f;
    // Checked before a frame has run: the body must be kinematic from the moment the component is
    // on it, or physics could push the car before its first update.
    EXPECT_TRUE(rb->isKinematic);
    // A clear road reads as the largest float, so having nobody ahead needs no special value such
    // as zero or a negative number.
    EXPECT_EQ(t->GapAhead(), std::numeric_limits<float>::max());
    Frame();
    // One frame at 5 m/s is about 0.08 m; the tolerance leaves room for a step more or less.
    ExpectVec(go->transform()->position(), {0.1f, 0, 20}, 0.15f);
    Run(2.f); // 10 m: the corner
    ExpectVec(go->transform()->position(), {10, 0, 20}, 0.2f);
    Run(1.f);
    ExpectVec(go->transform()->position(), {10, 0, 25}, 0.2f);
    EXPECT_NEAR(eng::math::Yaw(go->transform()->forward()), 0.f, 1.f);
    // Four seconds at 5 m/s use up the whole 20 m, so the car jumps from the last point to the
    // first instead of driving back.
    Run(1.f); // 20 m: back at the first point
    ExpectVec(go->transform()->position(), {0, 0, 20}, 0.3f);
    // 10 rad/s on the wheel: after 4 s it has turned; exact angle by steps.
    EXPECT_GT(eng::math::Angle(wheel->transform()->localRotation(), eng::Quat(1, 0, 0, 0)), 1.f);

    // A car crashing into it does not move it off its path.
    MakeCar({5, 0.02f, 14});
    Drive(10);
    Run(1.f);
    Vec3 p, f;
    // The expected place is taken from the car's own distance and not from the clock. The rule is
    // that the position follows from the distance alone, whether or not the crash or the car ahead
    // changed its speed.
    lane->At(t->distance, p, f);
    ExpectVec(go->transform()->position(), p, 0.15f);

    // A lesson start puts it back at its start distance.
    t->startDistance = 12;
    t->ResetState();
    ExpectVec(go->transform()->position(), {10, 0, 22}, 1e-3f);
}

// A null lane is a valid setup that leaves the object where the scene put it. The parked car gets
// a speed of 8 on purpose: had it used that, it would be 8 m away after this second.
TEST_F(TrafficTest, TrafficWithoutALaneStandsStillAndTrafficCarStaysPut) {
    auto* go = eng::GameObject::Create("Traffic");
    go->transform()->SetPosition({3, 0, 3});
    go->AddComponent<CityTraffic>();
    auto* parked = eng::GameObject::Create("Parked");
    parked->transform()->SetPosition({6, 0, 6});
    auto* tc = parked->AddComponent<TrafficCar>();
    tc->speed = 8;
    Run(1.f);
    ExpectVec(go->transform()->position(), {3, 0, 3});
    ExpectVec(parked->transform()->position(), {6, 0, 6});
}

class PedestrianTest : public TrafficTest {
protected:
    Pedestrian* ped = nullptr;
    CityLane* path = nullptr;
    void MakePedestrian() {
        // The path runs along x, across the way of a car that starts near the origin and drives
        // towards +z. It is 40 m long from x = -20, so distance 20 is the middle.
        path = MakeLane({{-20, 0, 10}, {20, 0, 10}});
        auto* go = eng::GameObject::Create("Walker");
        auto* cap = go->AddComponent<eng::CapsuleCollider>();
        cap->radius = 0.3f;
        cap->height = 1.8f;
        // Half of the 1.8 height, which puts the bottom of the capsule at the object's origin; the
        // position of a pedestrian is therefore where the feet are.
        cap->center = {0, 0.9f, 0};
        go->AddComponent<eng::Rigidbody>();
        ped = go->AddComponent<Pedestrian>();
        ped->path = path;
        ped->startDistance = 20; // (0, 0, 10)
        ped->speed = 0;
        // Called after the fields are filled, since this is what moves the walker to startDistance
        // on the path. With speed 0 it stays there, and the crash tests know where the hit
        // happens.
        ped->ResetState();
    }
};

TEST_F(PedestrianTest, WalksItsPathForwardOrBackward) {
    MakePedestrian();
    ped->speed = 1.5f;
    Run(2.f);
    ExpectVec(ped->transform()->position(), {3, 0, 10}, 0.05f);
    EXPECT_NEAR(eng::math::Yaw(ped->transform()->forward()), 90.f, 0.5f);
    EXPECT_EQ(ped->state, "Walk");
    // Reverse makes the distance shrink and turns the walker round as well. Two seconds at 1.5 m/s
    // take it from x = 3 back to 0, facing -90 degrees, so it does not walk backwards.
    ped->reverse = true;
    Run(2.f);
    ExpectVec(ped->transform()->position(), {0, 0, 10}, 0.05f);
    EXPECT_NEAR(eng::math::Yaw(ped->transform()->forward()), -90.f, 0.5f);
    ExpectVec(ped->Centre(), {0, 1, 10}, 0.05f);
}

TEST_F(PedestrianTest, ASlowCarDoesNotKnockAPedestrianDown) {
    MakePedestrian();
    MakeCar({0, 0.02f, 3});
    // In 4 s the car covers up to 5.6 m, from z = 3 to about 8.6, against a walker standing at z =
    // 10. A push at this speed must stay below what counts as a knock.
    Drive(1.4f);
    Run(4.f);
    EXPECT_FALSE(ped->Down);
}

TEST_F(PedestrianTest, AFastCarThrowsThePedestrianWhoGetsUpOnThePath) {
    MakePedestrian();
    MakeCar({0, 0.02f, 0});
    Drive(10);
    auto* rb = ped->GetComponent<eng::Rigidbody>();
    ASSERT_TRUE(Until(3.f, [&] { return ped->Down; }));
    EXPECT_EQ(ped->state, "Hit");
    Vec3 v = rb->velocity();
    // The upward speed is fixed and does not depend on the car. The tolerance is wide because
    // gravity may already have acted by the time the fall is seen.
    EXPECT_NEAR(v.y, 3.4f, 0.4f);
    EXPECT_NEAR(glm::length(Vec3(v.x, 0, v.z)), 4.f, 0.5f); // 0.4 x 10 m/s, away from the car
    EXPECT_GT(v.z, 0.f);
    // The collider is off while the pedestrian is down, so landing has to be found without a
    // contact and the car is not stopped by the body.
    EXPECT_FALSE(ped->GetComponent<eng::Collider>()->enabled());
    // Stops the car, so that it does not keep driving at the spot where the pedestrian stands up
    // with the collider on again.
    Drive(0);
    float downAt = eng::Time::time();
    ASSERT_TRUE(Until(10.f, [&] { return !ped->Down; }));
    EXPECT_TRUE(ped->landed);
    EXPECT_NEAR(eng::Time::time() - downAt, 3.2f, 0.1f);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_TRUE(ped->GetComponent<eng::Collider>()->enabled());
    // It gets up at its place on the path and not where it landed, which is further along z. With
    // speed 0 that is the starting point.
    ExpectVec(ped->transform()->position(), {0, 0, 10}, 0.05f);
    EXPECT_EQ(ped->state, "Walk");
}

// The top of the flight is slow too: landing there left it falling through
// the road with its collider off until it got up.
TEST_F(PedestrianTest, AThrownPedestrianLandsOnTheGroundAndNeverSinksBelowIt) {
    MakePedestrian();
    ped->Knock({0, 0, 1}, 10);
    float lowest = 1e9f, highest = -1e9f, landedAt = -1.f;
    // The condition doubles as a probe: whenever Until asks, it also records the height, so the
    // extremes cover the whole flight and the time on the ground.
    ASSERT_TRUE(Until(10.f, [&] {
        float y = ped->transform()->position().y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
        if (ped->landed && landedAt < 0) landedAt = y;
        return !ped->Down;
    }));
    // A launch at 3.4 m/s under a gravity of 9.81 rises about 0.59 m, so 0.4 is a clear sign of a
    // real flight with room for coarse steps.
    EXPECT_GT(highest, 0.4f); // it did fly
    EXPECT_GT(lowest, -0.05f);
    EXPECT_NEAR(landedAt, 0.f, 0.05f);
}

TEST_F(PedestrianTest, KnockSpeedIsCappedAndResetStandsItUp) {
    MakePedestrian();
    ped->Knock({0, 0, 1}, 30);
    auto* rb = ped->GetComponent<eng::Rigidbody>();
    // 0.4 x 30 would be 12 m/s; the cap holds it at 9. The upward part is the same as for a slower
    // hit.
    EXPECT_NEAR(rb->velocity().z, 9.f, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, 3.4f, 1e-3f);
    ped->Knock({1, 0, 0}, 30); // already down: nothing
    EXPECT_NEAR(rb->velocity().x, 0.f, 1e-3f);
    // Long enough to be in the air. The reset must then work from the middle of a flight, without
    // waiting for the landing.
    Run(0.3f);
    ped->ResetState();
    EXPECT_FALSE(ped->Down);
    EXPECT_TRUE(rb->isKinematic);
    ExpectVec(ped->transform()->position(), {0, 0, 10}, 1e-3f);
}

class AnimalTest : public TrafficTest {
protected:
    AnimalWalk* animal = nullptr;
    eng::Transform *leg = nullptr, *head = nullptr;
    void MakeAnimal() {
        auto* go = eng::GameObject::Create("Cow");
        leg = eng::GameObject::Create("Leg", go->transform())->transform();
        head = eng::GameObject::Create("Head", go->transform())->transform();
        animal = go->AddComponent<AnimalWalk>();
        animal->legs = {leg};
        animal->head = head;
        animal->lookRange = 10;
        animal->maxLook = 60;
        // Comes after the fields are set, so the first update already has the leg and the head.
        Frame();
    }
};

TEST_F(AnimalTest, WalkingSwingsLegsAndStandingSettlesThemWithinHalfASecond) {
    MakeAnimal();
    for (int i = 0; i < 60; ++i) {
        // The test moves the body itself, at 1.5 m/s. The walk is worked out from how far the
        // object really moved; no speed is handed to the component.
        animal->transform()->Translate({0, 0, 1.5f / 60.f});
        Frame();
    }
    EXPECT_GT(animal->amp, 0.9f);
    EXPECT_GT(animal->phase, 1.f);
    Run(0.5f);
    // Exactly zero, so the swing must run out completely and not just fade towards it; otherwise
    // the legs would keep a slight tilt.
    EXPECT_FLOAT_EQ(animal->amp, 0.f);
    EXPECT_LT(eng::math::Angle(leg->localRotation(), eng::Quat(1, 0, 0, 0)), 0.01f);
}

TEST_F(AnimalTest, HeadTurnsToANearbyCarAndBackWhenItLeaves) {
    MakeCar({5, 0.02f, 5}); // 45 degrees to the right, 7 m away
    MakeAnimal();
    Run(1.f);
    EXPECT_FLOAT_EQ(animal->look, 1.f);
    EXPECT_NEAR(eng::math::DeltaAngle(0, eng::math::Yaw(head->forward())), 45.f, 3.f);
    // About 70 m away, far beyond the lookRange of 10. The head then has to blend back to straight
    // ahead by itself.
    car->ResetTo(Vec3(50, 0.02f, 50), eng::Quat(1, 0, 0, 0), false, false);
    Run(0.5f);
    EXPECT_FLOAT_EQ(animal->look, 0.f);
    // A yaw just left of zero may read as nearly 360. DeltaAngle folds it to a small signed angle
    // before the size is taken.
    EXPECT_LT(std::fabs(eng::math::DeltaAngle(0, eng::math::Yaw(head->forward()))), 2.f);
}

TEST_F(TrafficTest, SurpriseFiresOnceAfterItsDelayAndResets) {
    MakeCar({0, 0.02f, 0});
    auto* duck = eng::GameObject::Create("Duck");
    duck->transform()->SetPosition({5, 0, 12});
    auto* t = TriggerBox("Ducks", {0, 1, 6}, {6, 2, 1})->AddComponent<Twist>();
    t->movers = {duck->transform()};
    t->moveBy = {{-10, 0, 0}};
    t->speed = 2;
    t->delay = 1.5f;
    t->sisterLine = "ducks";
    Drive(3);
    ASSERT_TRUE(Until(5.f, [&] { return t->fired; }));
    float firedAt = eng::Time::time();
    // firedAt is the moment the movers set off, entry plus delay, and not the moment of entry;
    // fired is already true during the wait.
    EXPECT_NEAR(t->firedAt, firedAt + 1.5f, 0.05f);
    Drive(0);
    Run(1.4f);
    ExpectVec(duck->transform()->position(), {5, 0, 12});
    // Brings the time since entry to 2.5 s, of which 1 s is movement: 2 m at 2 m/s, from x = 5 to
    // about 3. The limit of 3.5 leaves room for the entry being seen a step late.
    Run(1.1f);
    EXPECT_LT(duck->transform()->position().x, 5.f - 1.5f);
    EXPECT_NEAR(eng::math::Yaw(duck->transform()->forward()), -90.f, 1.f);
    Run(10.f); // stops at the end of its offset
    ExpectVec(duck->transform()->position(), {-5, 0, 12});
    // Driving out and back in does not fire it again.
    float at = t->firedAt;
    // Back to the start and through the box at z = 6 once more: 3 s at 3 m/s is 9 m. An unchanged
    // firedAt proves that the second entry was ignored.
    car->ResetTo(Vec3(0, 0.02f, 0), eng::Quat(1, 0, 0, 0), true, true);
    Drive(3);
    Run(3.f);
    EXPECT_FLOAT_EQ(t->firedAt, at);
    t->ResetState();
    EXPECT_FALSE(t->fired);
    ExpectVec(duck->transform()->position(), {5, 0, 12});
}

TEST_F(TrafficTest, SurpriseWaddlesAndMakesTheSisterShout) {
    MakeCar({0, 0.02f, 0});
    // The sister speaks through the lesson controller.
    auto* lm = eng::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
    lm->sister = pilot;
    auto* cow = eng::GameObject::Create("Cow");
    cow->transform()->SetPosition({4, 0, 12});
    auto* t = TriggerBox("Cow", {0, 1, 6}, {6, 2, 1})->AddComponent<Twist>();
    t->movers = {cow->transform()};
    t->moveBy = {{-4, 0, 0}};
    t->speed = 1;
    t->waddle = 0.1f;
    t->gait = 2;
    t->sisterLine = "cow";
    Drive(3);
    ASSERT_TRUE(Until(5.f, [&] { return t->fired; }));
    EXPECT_EQ(pilot->LastLine(), "牛!牛有优先通行权吧.");
    float maxY = 0, maxTilt = 0;
    // Two seconds at 1 m/s is half of the 4 m walk, so the samples are taken while the cow is
    // moving and not after it has stopped.
    for (int i = 0; i < 120; ++i) {
        Frame();
        maxY = std::max(maxY, cow->transform()->position().y);
        maxTilt = std::max(maxTilt, std::fabs(eng::math::DeltaAngle(0, cow->transform()->eulerAngles().z)));
    }
    EXPECT_GT(maxY, 0.05f);
    // waddle is the greatest height of a step, so the body may rise by 0.1 and no more; the small
    // extra is for float rounding.
    EXPECT_LE(maxY, 0.1f + 1e-4f);
    EXPECT_GT(maxTilt, 2.f);
}

} // namespace
