// Finish gates, mines, foam zones, hazards and the finish arch.
#include "tests/game/LessonFixture.h"
#include "engine/core/Time.h"
#include "game/core/FinishArch.h"
#include "game/core/FoamZone.h"
#include "game/core/Goal.h"
#include "game/core/Hazard.h"
#include "game/core/LevelManager.h"
#include "game/core/Mine.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"

using namespace Tovrin;
using namespace Tovrin::Testing;
using eng::Vec3;

namespace {

// Adds a gate and an exact stop to the lesson world. The gate's box covers z from 7 to 13, and the
// car is 4.3 m long, so a car stopped at z = 10 lies wholly inside it.
class LessonObjectsTest : public LessonWorldTest {
protected:
    // A gate 10 m ahead of the car, 6 m deep.
    Goal* MakeGate(bool requireStop, float hold, float align = 0) {
        auto* go = TriggerBox("Goal", {0, 1, 10}, {5, 2, 6});
        auto* g = go->AddComponent<Goal>();
        g->requireStop = requireStop;
        g->holdTime = hold;
        g->alignAngle = align;
        return g;
    }
    // Drives until the car's centre reaches z, then brakes to a stop there.
    void StopAt(float z, float speed = 3) {
        // The loop has no time limit, so the speed must be positive, the way clear and the car
        // behind z; a car already past z is stopped at once.
        Drive(speed);
        while (car->transform()->position().z < z) Frame();
        Drive(0);
        // Must come after Drive(0), which sets the gear to Forward because 0 is not negative.
        car->gear = Gear::Stop;
    }
};

TEST_F(LessonObjectsTest, GateWithoutStopFiresOnEntryEvenFastAndOnlyOnce) {
    MakeCar();
    Goal* g = MakeGate(false, 0);
    // Two seconds at 15 m/s carry the car about 30 m, well beyond the gate, so done and full
    // progress must outlast the visit.
    Drive(15);
    Run(2.f);
    EXPECT_TRUE(g->done);
    EXPECT_FLOAT_EQ(g->Progress(), 1.f);
    // No controller: the gate just marks itself.
    EXPECT_EQ(LevelManager::Instance, nullptr);
}

TEST_F(LessonObjectsTest, StopGateNeedsRestForTheHoldTime) {
    MakeCar({0, 0.02f, -5});
    Goal* g = MakeGate(true, 2);
    // Rolling through at 1 m/s never fires.
    Drive(1);
    // From z = -5, 25 seconds at 1 m/s end near z = 20. The tail is then near 17.9, beyond the
    // gate's far edge at 13, so the car is outside and the timer is back at 0.
    Run(25.f);
    EXPECT_FALSE(g->done);
    EXPECT_FALSE(g->CarInside);
    EXPECT_FLOAT_EQ(g->timer, 0.f);

    car->ResetTo(Vec3(0, 0.02f, -5), eng::Quat(1, 0, 0, 0), true, true);
    StopAt(10);
    Run(1.5f);
    EXPECT_FALSE(g->done);
    // 1.5 of 2 seconds is 0.75; the tolerance equals a tenth of a second of resting time.
    EXPECT_NEAR(g->Progress(), 0.75f, 0.05f);
    // Leave and come back: the count starts again from 0.
    Drive(4);
    Run(3.f);
    EXPECT_FALSE(g->CarInside);
    EXPECT_FLOAT_EQ(g->timer, 0.f);
    car->ResetTo(Vec3(0, 0.02f, -5), eng::Quat(1, 0, 0, 0), true, true);
    StopAt(10);
    Run(1.f);
    // Tells a restarted count from a resumed one: had the earlier 1.5 seconds been kept, this
    // extra second would make 2.5 and the gate would be done already. The next 1.3 seconds bring
    // the new count to 2.3, past the hold time.
    EXPECT_FALSE(g->done);
    Run(1.3f);
    EXPECT_TRUE(g->done);
}

TEST_F(LessonObjectsTest, StopGateWithAlignmentIgnoresACrookedCar) {
    MakeCar({0, 0.02f, 10});
    car->transform()->SetRotation(eng::math::Euler(0, 30, 0));
    // The limit is 20 degrees, so the car at 30 counts as inside yet its timer never starts, while
    // the 12 degrees tried last is accepted.
    Goal* g = MakeGate(true, 0.5f, 20);
    Run(2.f);
    EXPECT_TRUE(g->CarInside);
    EXPECT_FLOAT_EQ(g->timer, 0.f);
    EXPECT_FALSE(g->done);
    // Reversed in (180 degrees off) does not count either; straight does.
    car->ResetTo(Vec3(0, 0.02f, 10), eng::math::Euler(0, 180, 0), true, true);
    // Twice the hold time, so a gate that took a reversed car as straight would have fired by now.
    Run(1.f);
    EXPECT_FALSE(g->done);
    car->ResetTo(Vec3(0, 0.02f, 10), eng::math::Euler(0, 12, 0), true, true);
    Run(1.f);
    EXPECT_TRUE(g->done);
}

TEST_F(LessonObjectsTest, GateResetAndProgressWithoutHoldTime) {
    MakeCar({0, 0.02f, 10});
    Goal* g = MakeGate(true, 0);
    Frame();
    // With no hold time, progress cannot be timer divided by holdTime, so it is all or nothing
    // depending on the car being inside. Either answer is accepted, as one frame may not be enough
    // for the gate to notice the car.
    EXPECT_FLOAT_EQ(g->Progress(), g->CarInside ? 1.f : 0.f);
    Run(0.5f);
    EXPECT_TRUE(g->done); // at least 0.05 s of rest
    // The car is still parked in the gate, so the cleared state is checked at once, with no frame
    // in between that could count it in again.
    g->ResetState();
    EXPECT_FALSE(g->done);
    EXPECT_FALSE(g->CarInside);
    EXPECT_FLOAT_EQ(g->timer, 0.f);
}

TEST_F(LessonObjectsTest, GateBecomesATriggerAndGetsOneArch) {
    auto* go = eng::GameObject::Create("Goal");
    auto* box = go->AddComponent<eng::BoxCollider>();
    auto* g = go->AddComponent<Goal>();
    // The box was added as a solid collider; the gate itself has to turn it into a trigger and
    // build the arch by the end of this frame.
    Frame();
    EXPECT_TRUE(box->isTrigger);
    eng::Transform* arch = go->transform()->Find(FinishArch::ArchName);
    ASSERT_NE(arch, nullptr);
    ASSERT_EQ(arch->childCount(), 3);
    struct Want {
        Vec3 pos, scale;
    };
    // The posts are 3 m tall and centred at 1.5, so they stand on y = 0. The beam reaches from
    // -2.6 to 2.6 and just covers their outer faces at 2.575.
    const Want want[] = {
        {{-2.5f, 1.5f, 0}, {0.15f, 3, 0.15f}}, {{2.5f, 1.5f, 0}, {0.15f, 3, 0.15f}}, {{0, 3, 0}, {5.2f, 0.25f, 0.15f}}};
    for (int i = 0; i < 3; ++i) {
        eng::Transform* piece = arch->GetChild(i);
        EXPECT_EQ(piece->localPosition(), want[i].pos);
        EXPECT_EQ(piece->localScale(), want[i].scale);
        // The arch is only for show: a collider on a piece would give the car something to hit at
        // the finish.
        EXPECT_EQ(piece->gameObject()->GetComponent<eng::Collider>(), nullptr);
        auto* r = piece->gameObject()->GetComponent<eng::Renderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sharedMaterial(),
                  arch->GetChild(0)->gameObject()->GetComponent<eng::Renderer>()->sharedMaterial());
        EXPECT_EQ(r->sharedMaterial()->color(), eng::Color(0.15f, 0.85f, 0.4f, 1.f));
    }
    // Dressing a gate that already has its arch must not add a second one.
    FinishArch::Dress(g);
    int arches = 0;
    for (eng::Transform* c : go->transform()->Children()) arches += c->gameObject()->name == FinishArch::ArchName;
    EXPECT_EQ(arches, 1);
}

TEST_F(LessonObjectsTest, MineExplodesForThePlayerCarOnlyAndRearms) {
    // A traffic car (no SisterCar) rolls over a mine: nothing.
    auto* other = eng::GameObject::Create("Traffic");
    other->transform()->SetPosition({5, 0.6f, -6});
    // Without gravity the box, whose underside is level with the ground, glides at a steady speed
    // without pressing on it.
    other->AddComponent<eng::Rigidbody>()->useGravity = false;
    other->AddComponent<eng::BoxCollider>()->size = {1.8f, 1.2f, 4};
    auto* mineGo = eng::GameObject::Create("Mine");
    mineGo->transform()->SetPosition({5, 0, 0});
    mineGo->AddComponent<eng::SphereCollider>()->radius = 0.45f;
    auto* lamp = eng::GameObject::Create("Lamp", mineGo->transform());
    lamp->AddComponent<eng::MeshFilter>()->sharedMesh = eng::Primitives::GetMesh(eng::PrimitiveType::Sphere);
    auto* lampRenderer = lamp->AddComponent<eng::MeshRenderer>();
    // Kept to show later that blinking neither changes the renderer to another material nor makes
    // a copy of it.
    auto shared = lampRenderer->sharedMaterial();
    auto* mine = mineGo->AddComponent<Mine>();
    mine->lightRenderer = lampRenderer;
    mine->blinkColor = eng::Color(1, 0.2f, 0.1f, 0.5f);
    Frame();
    EXPECT_TRUE(mineGo->GetComponent<eng::Collider>()->isTrigger);
    other->GetComponent<eng::Rigidbody>()->SetVelocity({0, 0, 5});
    // Three seconds at 5 m/s take the traffic car from z = -6 to about 9, right across the mine at
    // 0.
    Run(3.f);
    EXPECT_FALSE(mine->exploded);
    // The lamp blinks through its own property block: k in 0.35..1 scales the colour.
    eng::Color c = lampRenderer->propertyBlock().GetColor("_Color");
    EXPECT_EQ(c, lampRenderer->propertyBlock().GetColor("_EmissionColor"));
    // The blink colour's red is 1, so the red read back is k itself and the other channels can be
    // checked against it.
    float k = c.r;
    EXPECT_GE(k, 0.35f - 1e-4f);
    EXPECT_LE(k, 1.f);
    EXPECT_NEAR(c.g, 0.2f * k, 1e-4f);
    // Alpha is not scaled like the colour but runs from 1 towards the blink colour's 0.5: k = 1
    // gives 0.5 and k = 0.35 gives 0.825.
    EXPECT_NEAR(c.a, 1.f - 0.5f * k, 1e-4f);
    EXPECT_EQ(lampRenderer->sharedMaterial(), shared);

    MakeCar({5, 0.02f, -6});
    Drive(5);
    Run(2.f);
    EXPECT_TRUE(mine->exploded);
    // An exploded mine stays in the scene with its collider and lamp off, which is what lets
    // ResetState bring it back.
    EXPECT_FALSE(mineGo->GetComponent<eng::Collider>()->enabled());
    EXPECT_FALSE(lampRenderer->enabled());
    mine->ResetState();
    EXPECT_FALSE(mine->exploded);
    EXPECT_TRUE(mineGo->GetComponent<eng::Collider>()->enabled());
    EXPECT_TRUE(lampRenderer->enabled());
}

TEST_F(LessonObjectsTest, MinesBlinkOutOfStep) {
    std::vector<float> phases;
    for (int i = 0; i < 3; ++i) {
        auto* go = eng::GameObject::Create("Mine");
        go->AddComponent<eng::SphereCollider>();
        phases.push_back(0);
        Frame();
        phases.back() = go->AddComponent<Mine>()->phase;
    }
    Frame();
    auto mines = eng::FindObjectsOfType<Mine>();
    ASSERT_EQ(mines.size(), 3u);
    for (Mine* m : mines) {
        // Both ends of the range from 0 to 10 are allowed.
        EXPECT_GE(m->phase, 0.f);
        EXPECT_LE(m->phase, 10.f);
    }
    EXPECT_NE(mines[0]->phase, mines[1]->phase);
}

TEST_F(LessonObjectsTest, FoamZoneBurstsAtMostEveryFiftiethOfASecondEvenWhenEveryIsZero) {
    MakeCar({0, 0.02f, 0});
    auto* zone = TriggerBox("Foam", {0, 1, 0}, {6, 2, 8})->AddComponent<FoamZone>();
    // Zero would mean a burst on every physics step, about 50 a second, if the zone did not hold
    // to its own minimum gap.
    zone->every = 0;
    Run(1.f);
    // Physics steps are 0.02 s apart, so "at least 0.05 s" means every third step.
    EXPECT_GE(zone->bursts, 15);
    // One burst every 0.06 seconds makes about 17 in a second. The upper limit of 20 is what an
    // exact 0.05 would give.
    EXPECT_LE(zone->bursts, 20);
    eng::Transform* foam = car->transform()->Find(FoamZone::FoamName);
    ASSERT_NE(foam, nullptr);
    EXPECT_EQ(foam->localPosition(), Vec3(0, 1.3f, 0));
    auto* ps = foam->gameObject()->GetComponent<eng::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    // The emitter gives off nothing by itself; the foam comes from the zones' bursts.
    EXPECT_FALSE(ps->emission.enabled);
    // At the fastest rate, up to 19 bursts fall within one particle's 1.1 seconds, making 380
    // particles, so the cap leaves room for a single zone.
    EXPECT_EQ(ps->main.maxParticles, 400);
    EXPECT_GE(ps->particleCount(), 20); // 20 a burst, each living 1.1 s
    // A second zone shares the car's emitter.
    auto* zone2 = TriggerBox("Foam 2", {0, 1, 0}, {6, 2, 8})->AddComponent<FoamZone>();
    zone2->every = 0.5f;
    Run(1.f);
    EXPECT_EQ(zone2->foam.Get(), zone->foam.Get());
    // At half-second gaps, one second holds bursts at about 0, 0.5 and 1 at the most, so sharing
    // the emitter does not make this zone follow the first one's pace.
    EXPECT_LE(zone2->bursts, 3);
}

TEST_F(LessonObjectsTest, HazardRemembersBeingStruckUntilReset) {
    MakeCar({0, 0.02f, 0});
    auto* wall = eng::GameObject::Create("Wall");
    wall->transform()->SetPosition({0, 1, 8});
    wall->AddComponent<eng::BoxCollider>()->size = {6, 2, 0.5f};
    auto* h = wall->AddComponent<Hazard>();
    h->kind = Hazard::Kind::Wall;
    auto* cone = eng::GameObject::Create("Cone");
    cone->transform()->SetPosition({10, 0.4f, 0});
    cone->AddComponent<eng::BoxCollider>()->size = {0.4f, 0.8f, 0.4f};
    auto* untouched = cone->AddComponent<Hazard>();
    Drive(5);
    // The car's nose starts at z = 2.15 and the wall's face is at 7.75, so at 5 m/s they meet
    // after about 1.1 seconds. The cone, 10 m to the side, is never touched.
    Run(2.f);
    EXPECT_TRUE(h->struck);
    EXPECT_FALSE(untouched->struck);
    h->ResetState();
    EXPECT_FALSE(h->struck);
}

} // namespace
