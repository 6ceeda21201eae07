// The car on real physics, in the sandbox scene: flat ground, a wall at z = 30.
#include "tests/TestSupport.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include <vector>

using namespace eng;
using namespace Tovrin;

namespace {

class CarTest : public EngineTest {
protected:
    SisterCar* car = nullptr;
    SisterPilot* pilot = nullptr;
    std::vector<float> hits;

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(SceneManager::LoadSceneNow("sandbox"));
        car = FindObjectOfType<SisterCar>();
        pilot = FindObjectOfType<SisterPilot>();
        ASSERT_TRUE(car && pilot && car->Body());
        car->OnHit.Subscribe([this](const Collision&, float impact) { hits.push_back(impact); });
        Run(0.5f); // settle on the ground
    }
    void TearDown() override {
        for (Key k : {Key::W, Key::S, Key::A, Key::D, Key::Space, Key::LeftShift}) Input::SetKey(k, false);
        EngineTest::TearDown();
    }
    Vec3 Pos() const { return car->Body()->position(); }
    float Yaw() const { return math::Yaw(car->Body()->rotation() * Vec3(0, 0, 1)); }
    // Puts the car at z, already rolling forward at v with the engine holding v.
    void Roll(float z, float v) {
        car->ResetTo(Vec3(0, 0.02f, z), Quat(1, 0, 0, 0), true, false);
        car->targetSpeed = v;
        car->Body()->SetVelocity(Vec3(0, 0, v));
    }
    static Quat Rot(float x, float y) { return math::Euler(0, y, 0) * math::Euler(x, 0, 0); }
};

// Front of the wall at z = 29.5; the car's nose is 2.15 m ahead of its centre.
constexpr float WallStop = 29.5f - 2.15f;

TEST_F(CarTest, SpeedApproachesTheTargetAtTheAccelerationAndBrakingRates) {
    car->engineOn = true;
    car->SetSpeed(SpeedKind::Normal);
    Run(0.5f);
    EXPECT_NEAR(car->forwardSpeed, 2.f, 0.15f); // 4 m/s2
    Run(1.f);
    EXPECT_NEAR(car->forwardSpeed, 4.f, 0.05f);
    EXPECT_NEAR(car->Speed(), 4.f, 0.05f);
    EXPECT_GT(Pos().z, 3.f);
    EXPECT_NEAR(Pos().x, 0.f, 0.01f);
    EXPECT_NEAR(Yaw(), 0.f, 0.1f);

    car->SetGear(Gear::Stop);
    Run(0.25f);
    EXPECT_NEAR(car->forwardSpeed, 2.f, 0.15f); // 8 m/s2
    Run(0.5f);
    EXPECT_LT(car->Speed(), 0.05f);
    EXPECT_TRUE(car->IsStopped());
}

TEST_F(CarTest, WithTheEngineOffCommandsDoNotMoveTheCar) {
    Vec3 start = Pos();
    for (const char* p : {"fast", "back", "full right", "slow down", "faster"}) {
        pilot->Hear(p);
        Run(1.f);
    }
    EXPECT_EQ(car->targetSpeed, 0.f);
    EXPECT_LT(glm::length(Pos() - start), 0.01f);
    EXPECT_LT(car->Speed(), 0.05f);

    // Only the engine and drive words start it.
    pilot->Hear("go");
    Run(1.5f);
    EXPECT_GT(car->Speed(), 3.5f);
}

TEST_F(CarTest, ReverseThenForwardStopsAndStaysStopped) {
    car->engineOn = true;
    car->SetGear(Gear::Reverse);
    Run(1.f);
    EXPECT_LT(car->forwardSpeed, -2.5f);
    EXPECT_LT(Pos().z, -1.f);
    car->SetGear(Gear::Forward);
    Run(1.f);
    float z = Pos().z;
    Run(1.f);
    EXPECT_LT(car->Speed(), 0.05f);
    EXPECT_NEAR(Pos().z, z, 0.01f);
}

TEST_F(CarTest, YawsOnlyAboveCrawlingSpeed) {
    car->engineOn = true;
    car->gear = Gear::Forward;
    car->Turn(1, 1.f, true);
    car->targetSpeed = 0.04f;
    float yaw0 = Yaw();
    Run(2.f);
    EXPECT_GT(Pos().z, 0.05f); // it does creep
    EXPECT_NEAR(Yaw(), yaw0, 0.01f);

    // Bicycle model: v / wheelBase x tan(32 deg), about 4.1 deg/s at 0.3 m/s.
    car->targetSpeed = 0.3f;
    Run(1.f);
    float yaw1 = Yaw();
    Run(2.f);
    EXPECT_NEAR(Yaw() - yaw1, 2.f * 4.13f, 0.6f);

    // Reversing with the wheel right turns the nose left.
    car->targetSpeed = -0.3f;
    Run(1.f);
    float yaw2 = Yaw();
    Run(1.f);
    EXPECT_LT(Yaw() - yaw2, -3.f);
}

TEST_F(CarTest, HardWallContactRaisesOneHitAndSoftOneNone) {
    Roll(WallStop - 1.f, 1.4f);
    Run(1.5f);
    EXPECT_GT(Pos().z, WallStop - 0.1f); // it did touch the wall
    EXPECT_TRUE(hits.empty());

    Roll(WallStop - 1.f, 3.f);
    Run(1.f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0], 3.f, 0.4f);
    EXPECT_LT(Pos().z, WallStop + 0.1f); // the wall held
}

TEST_F(CarTest, SecondContactWithinTheSpacingRaisesNone) {
    Roll(WallStop - 0.3f, 3.f);
    float first = -1;
    int frames = 0;
    while (hits.empty() && frames++ < 60) Frame();
    ASSERT_EQ(hits.size(), 1u);
    first = Time::time();

    // Back off and hit again at once: inside 0.35 s.
    car->Body()->SetPosition(Pos() - Vec3(0, 0, 0.3f));
    car->Body()->SetVelocity(Vec3(0, 0, 3.f));
    Run(0.15f);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_LT(Time::time() - first, 0.35f);

    // After the spacing the next contact counts again.
    Run(0.3f);
    car->Body()->SetPosition(Pos() - Vec3(0, 0, 0.3f));
    car->Body()->SetVelocity(Vec3(0, 0, 3.f));
    Run(0.3f);
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(CarTest, LandingFromADropIsNoHit) {
    car->ResetTo(Vec3(0, 3.f, 0), Quat(1, 0, 0, 0), true, false);
    Run(0.3f);
    EXPECT_LT(car->Body()->velocity().y, -2.f); // falling
    Run(1.5f);
    EXPECT_LT(Pos().y, 0.1f); // landed
    EXPECT_TRUE(hits.empty());
}

TEST_F(CarTest, KeyboardDrivesSteersAndBrakes) {
    // Engine off: the drive keys do nothing.
    Input::SetKey(Key::W, true);
    Run(0.5f);
    EXPECT_EQ(car->gear, Gear::None);
    EXPECT_LT(car->Speed(), 0.05f);

    car->engineOn = true;
    Run(1.5f);
    EXPECT_EQ(car->gear, Gear::Forward);
    EXPECT_EQ(car->targetSpeed, 4.f);
    EXPECT_NEAR(car->Speed(), 4.f, 0.1f);
    Input::SetKey(Key::LeftShift, true);
    Run(1.f);
    EXPECT_EQ(car->targetSpeed, 7.f);
    EXPECT_EQ(car->SpeedLevel(), 3);
    Input::SetKey(Key::LeftShift, false);
    Input::SetKey(Key::W, false);

    // Steering moves at twice the return rate and stays where the key leaves it.
    Input::SetKey(Key::D, true);
    Run(0.2f);
    EXPECT_NEAR(car->wheelTarget, 0.2f * 2.f * 1.6f, 0.03f);
    EXPECT_TRUE(car->turnHold);
    Input::SetKey(Key::A, true); // right wins
    Run(0.1f);
    EXPECT_GT(car->wheelTarget, 0.65f);
    Input::SetKey(Key::A, false);
    Input::SetKey(Key::D, false);
    float w = car->wheelTarget;
    Run(2.f);
    EXPECT_EQ(car->wheelTarget, w);
    EXPECT_EQ(car->Wheel(), w);

    Input::SetKey(Key::Space, true);
    Run(0.1f);
    EXPECT_EQ(car->gear, Gear::Stop);
    EXPECT_EQ(car->targetSpeed, 0.f);
    Input::SetKey(Key::Space, false);

    Input::SetKey(Key::S, true);
    Run(0.1f);
    EXPECT_EQ(car->gear, Gear::Reverse);
    EXPECT_EQ(car->targetSpeed, -1.5f); // half of reverseMax
    Input::SetKey(Key::S, false);

    // While the player types, the keys are not the car's.
    struct Typist : Component, IKeyboardOwner {
        bool KeyboardTaken() const override { return true; }
    };
    auto* typist = GameObject::Create("Typist")->AddComponent<Typist>();
    Input::SetKey(Key::W, true);
    Run(0.1f);
    EXPECT_EQ(car->gear, Gear::Reverse);
    // The typist goes: the keys are the car's again.
    Destroy(typist->gameObject());
    Run(0.1f);
    EXPECT_EQ(car->gear, Gear::Forward);
    Input::SetKey(Key::W, false);
}

TEST_F(CarTest, SpeedLevelsStopAtTheirLimits) {
    struct Case {
        SpeedKind first, then;
        int level;
        float target;
    } cases[] = {
        {SpeedKind::VeryFast, SpeedKind::Faster, 4, 10.f}, {SpeedKind::Slow, SpeedKind::Slower, 1, 2.f},
        {SpeedKind::Normal, SpeedKind::Faster, 3, 7.f},    {SpeedKind::Fast, SpeedKind::Slower, 2, 4.f},
        {SpeedKind::Fast, SpeedKind::None, 3, 0.f},
    };
    for (auto& c : cases) {
        car->SetSpeed(c.first);
        car->SetSpeed(c.then);
        EXPECT_EQ(car->SpeedLevel(), c.level);
        EXPECT_EQ(car->targetSpeed, c.target);
        EXPECT_EQ(car->gear, c.then == SpeedKind::None ? Gear::Stop : Gear::Forward);
    }
    EXPECT_EQ(car->LevelSpeed(7), 4.f);
}

TEST_F(CarTest, WheelsSteerAndRollAboutTheirRestPose) {
    Transform* root = car->transform();
    Transform* fl = root->Find("WheelFL");
    Transform* rr = root->Find("WheelRR");
    Transform* sw = root->Find("SteeringWheel");
    ASSERT_TRUE(fl && rr && sw);
    // Rest poses that are not the identity show the order of composition.
    fl->SetLocalRotation(math::Euler(0, 0, 90));
    car->SetWheels({fl, root->Find("WheelFR")}, {fl, root->Find("WheelFR"), root->Find("WheelRL"), rr}, 0.34f);
    Quat flRest = fl->localRotation(), rrRest = rr->localRotation(), swRest = sw->localRotation();

    pilot->Hear("go");
    pilot->Hear("full right");
    Run(1.f);
    float spin = car->spinAngle;
    EXPECT_GT(std::fabs(spin), 1.f);
    EXPECT_LT(math::Angle(fl->localRotation(), flRest * Rot(spin, 32.f)), 0.05f);
    EXPECT_LT(math::Angle(rr->localRotation(), rrRest * Rot(spin, 0.f)), 0.05f);
    EXPECT_LT(math::Angle(sw->localRotation(), swRest * math::Euler(0, 64.f, 0)), 0.05f);

    // Full lock holds; a commanded turn returns to centre after its hold time.
    Run(2.f);
    EXPECT_EQ(car->Wheel(), 1.f);
    pilot->Hear("turn left");
    Run(0.9f);
    EXPECT_NEAR(car->Wheel(), -0.7f, 1e-4f);
    Run(0.6f);
    EXPECT_EQ(car->Wheel(), 0.f);
    EXPECT_LT(math::Angle(sw->localRotation(), swRest), 0.05f);
}

TEST_F(CarTest, ResetPlacesTheCarAndClearsTheIntentions) {
    pilot->Hear("go");
    pilot->Hear("u-turn");
    Run(1.f);
    int frame = car->ResetFrame();
    car->nextHitTime = 99.f;
    GameObject* spawn = GameObject::Create("Spawn");
    spawn->transform()->SetPositionAndRotation(Vec3(5, 0.02f, 5), math::Euler(0, 90, 0));
    car->ResetTo(spawn->transform(), false, true);
    EXPECT_EQ(car->ResetFrame(), frame + 1);
    EXPECT_EQ(car->gear, Gear::None);
    EXPECT_TRUE(car->seatbelt);
    EXPECT_FALSE(car->engineOn);
    EXPECT_EQ(car->wheelTarget, 0.f);
    EXPECT_EQ(car->Speed(), 0.f);
    EXPECT_EQ(car->nextHitTime, 0.f);
    EXPECT_EQ(car->CurrentManeuver(), SisterCar::Maneuver::UTurn);
    EXPECT_EQ(glm::length(car->Body()->velocity()), 0.f);
    Run(0.5f);
    EXPECT_NEAR(Pos().x, 5.f, 0.02f);
    EXPECT_NEAR(Yaw(), 90.f, 0.5f);

    car->engineOn = true;
    car->SetSpeed(SpeedKind::Fast);
    Run(1.f);
    car->Halt(true);
    EXPECT_EQ(car->gear, Gear::Stop);
    EXPECT_LT(glm::length(car->Body()->velocity()), 0.01f);
}

TEST_F(CarTest, TheBodyOnlyYawsAndSpinDiesAway) {
    Rigidbody* rb = car->Body();
    EXPECT_EQ(rb->interpolation, RigidbodyInterpolation::Interpolate);
    EXPECT_EQ(rb->collisionDetectionMode, CollisionDetectionMode::ContinuousDynamic);
    rb->AddTorque(Vec3(6000, 0, 6000), ForceMode::Impulse);
    Run(0.5f);
    EXPECT_GT(car->transform()->up().y, 0.9999f);

    rb->AddTorque(Vec3(0, 3000, 0), ForceMode::Impulse);
    Frame();
    float spin = std::fabs(rb->angularVelocity().y);
    EXPECT_GT(spin, 0.1f);
    Run(1.f);
    EXPECT_LT(std::fabs(rb->angularVelocity().y), spin * 0.3f); // angular drag of 2 or more
}

// The stop-then-reverse routine waits for the car to stop.
TEST_F(CarTest, StopThenReverseWaitsForTheCarToStop) {
    car->engineOn = true;
    car->gear = Gear::Forward;
    car->targetSpeed = 5.f;
    Run(1.5f);
    ASSERT_NEAR(car->Speed(), 5.f, 0.1f);

    pilot->Hear("stop. back");
    EXPECT_EQ(car->gear, Gear::Stop);
    float start = Time::time();
    while (car->gear == Gear::Stop && Time::time() - start < 3.f) {
        Frame();
        // The routine looks after the frame's physics steps: it reverses on the
        // first frame that ends at 0.2 m/s or less, and not before.
        if (car->gear == Gear::Reverse) {
            EXPECT_LE(car->Speed(), 0.2f);
        } else if (Time::time() - start > 0.36f) {
            EXPECT_GT(car->Speed(), 0.2f);
        }
    }
    EXPECT_EQ(car->gear, Gear::Reverse);
    EXPECT_NEAR(car->targetSpeed, -3.f, 1e-4f);
    EXPECT_GT(Time::time() - start, 0.5f); // 5 m/s at 8 m/s2
    EXPECT_FALSE(pilot->GuideSequenceRunning());
    Run(1.f);
    EXPECT_LT(car->forwardSpeed, -1.f);
}

TEST_F(CarTest, StopThenReverseWaitsAtLeastAMomentAndAGoCancelsIt) {
    car->engineOn = true;
    pilot->Hear("stop. back");
    Run(0.3f);
    EXPECT_EQ(car->gear, Gear::Stop); // standing still, but 0.35 s have not passed
    Run(0.1f);
    EXPECT_EQ(car->gear, Gear::Reverse);

    car->gear = Gear::Forward;
    car->targetSpeed = 5.f;
    Run(1.5f);
    pilot->Hear("stop. back");
    Run(0.3f);
    EXPECT_TRUE(pilot->GuideSequenceRunning());
    pilot->Hear("go");
    EXPECT_FALSE(pilot->GuideSequenceRunning());
    Run(2.f);
    EXPECT_EQ(car->gear, Gear::Forward);
    EXPECT_NEAR(car->Speed(), 4.f, 0.1f);
}

} // namespace
