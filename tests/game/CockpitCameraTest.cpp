#include "tests/TestSupport.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiFactory.h"
#include "engine/render/Camera.h"
#include "game/car/CockpitCamera.h"
#include "game/car/SisterCar.h"
#include "game/core/LevelManager.h"

using namespace eng;
using namespace Tovrin;

namespace {

class CockpitCameraTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* carGo = GameObject::Create("Car");
        car = carGo->AddComponent<SisterCar>();
        GameObject* camGo = GameObject::Create("Main Camera");
        cam = camGo->AddComponent<CockpitCamera>();
        cam->car = car;
        cam->seatOffset = Vec3(0.37f, 1.15f, 0.1f);
        Frame();
    }

    static void Touch(int finger, Vec2 at, TouchPhase phase) {
        Input::BeginFrame();
        eng::Touch t;
        t.fingerId = finger;
        t.position = at;
        t.phase = phase;
        Input::SetTouches({t});
        Engine::Frame(1.f / 60.f);
    }
    // A finger drag of dx pixels in 20 steps, then let the view settle.
    void Drag(float dx, Vec2 from = Vec2(640, 360)) {
        Touch(1, from, TouchPhase::Began);
        for (int i = 1; i <= 20; ++i) Touch(1, from + Vec2(dx * float(i) / 20.f, 0), TouchPhase::Moved);
        Touch(1, from + Vec2(dx, 0), TouchPhase::Ended);
        Run(1.f);
    }

    SisterCar* car = nullptr;
    CockpitCamera* cam = nullptr;
};

TEST_F(CockpitCameraTest, DragTurnsTheViewWithinTheSisterLimit) {
    struct Case {
        float sisterLookYaw;
        float dragPixels;
        float expected;
    } cases[] = {
        {-60.f, -5000.f, -60.f}, // a long drag towards the sister stops at the limit
        {-60.f, 5000.f, 0.f},    // the other way stops at straight ahead
        {-120.f, -5000.f, -85.f},
        {-60.f, -320.f, -22.5f}, // a quarter screen at 90 degrees per screen
    };
    for (const Case& c : cases) {
        cam->sisterLookYaw = c.sisterLookYaw;
        cam->yaw = 0.f;
        Run(1.f);
        Drag(c.dragPixels);
        EXPECT_NEAR(cam->viewYaw, c.expected, 0.05f) << "limit " << c.sisterLookYaw << " drag " << c.dragPixels;
        EXPECT_EQ(cam->lookFinger, -1);
    }
    // The picture turns the same way: looking towards the sister turns the camera left.
    cam->sisterLookYaw = -60.f;
    Drag(-5000.f);
    Vec3 f = cam->transform()->forward();
    EXPECT_LT(f.x, -0.8f);
}

TEST_F(CockpitCameraTest, TouchStartingOnAButtonDoesNotTurnTheView) {
    ui::CreateEventSystem();
    GameObject* canvas = ui::CreateCanvas("Canvas");
    Button* b = ui::CreateButton(canvas->transform(), "card_go", "GO", Color(0.2f, 0.7f, 0.3f, 1.f));
    ui::SetRect(b->gameObject(), 0.4f, 0.4f, 0.6f, 0.6f);
    Frame();
    Drag(-600.f, Vec2(640, 360)); // begins on the button
    EXPECT_FLOAT_EQ(cam->yaw, 0.f);
    Drag(-600.f, Vec2(100, 600)); // begins on the world
    EXPECT_LT(cam->yaw, -20.f);
}

TEST_F(CockpitCameraTest, LookingIsIgnoredWhilePausedOrInChaseView) {
    Time::SetTimeScale(0.f);
    EXPECT_FALSE(cam->CanLook());
    cam->AddLook(-30.f, 0.f);
    EXPECT_FLOAT_EQ(cam->yaw, 0.f);
    Time::SetTimeScale(1.f);
    cam->TogglePerspective();
    EXPECT_FALSE(cam->CanLook());
    Drag(-600.f, Vec2(100, 600));
    EXPECT_FLOAT_EQ(cam->yaw, 0.f);
    cam->TogglePerspective();
    cam->AddLook(-30.f, 0.f);
    EXPECT_FLOAT_EQ(cam->yaw, -30.f);

    // After the lesson has ended the view stays put.
    GameObject* go = GameObject::Create("LevelManager");
    LevelManager::AutoStart = false;
    auto* lm = go->AddComponent<LevelManager>();
    lm->State = LevelManager::GameState::Complete;
    EXPECT_FALSE(cam->CanLook());
    LevelManager::AutoStart = true;
}

TEST_F(CockpitCameraTest, StrongestShakeIsKeptAndAFullShakeFadesInHalfASecond) {
    cam->Shake(0.3f);
    cam->Shake(1.f);
    cam->Shake(0.5f);
    EXPECT_FLOAT_EQ(cam->shake, 1.f);
    Vec3 rest = car->transform()->TransformPoint(cam->seatOffset);
    Run(0.1f);
    EXPECT_GT(glm::length(cam->transform()->position() - rest), 0.f); // it does move the view
    EXPECT_LT(glm::length(cam->transform()->position() - rest), 0.08f + 1e-4f);
    Run(0.15f);
    EXPECT_NEAR(cam->shake, 0.5f, 0.02f);
    Run(0.26f);
    EXPECT_LE(cam->shake, 0.001f);
    Frame();
    EXPECT_LT(glm::length(cam->transform()->position() - rest), 1e-4f);
}

TEST_F(CockpitCameraTest, CockpitPositionNeverLagsWhileTheRotationDoes) {
    float maxLag = 0.f;
    for (int i = 0; i < 90; ++i) {
        // A fast turn and a rocking body, moving forward.
        Transform* t = car->transform();
        t->SetPositionAndRotation(t->position() + t->forward() * 0.3f,
                                  math::Euler(4.f * std::sin(i * 0.5f), float(i) * 3.f, 3.f * std::cos(i * 0.7f)));
        Frame();
        Vec3 eye = t->TransformPoint(cam->seatOffset);
        ASSERT_LT(glm::length(cam->transform()->position() - eye), 1e-4f) << "frame " << i;
        maxLag = std::max(
            maxLag, math::Angle(cam->transform()->rotation(), t->rotation() * math::Euler(cam->basePitch, 0.f, 0.f)));
    }
    EXPECT_GT(maxLag, 1.f);  // the rocking is smoothed out...
    EXPECT_LT(maxLag, 30.f); // ...but the view keeps up
}

TEST_F(CockpitCameraTest, ChaseViewFollowsBehindAndAbove) {
    car->transform()->SetPositionAndRotation(Vec3(10, 0, 5), math::Euler(0, 90, 0));
    cam->TogglePerspective();
    EXPECT_TRUE(cam->chase);
    Run(3.f);
    Vec3 want = Vec3(10, 0, 5) - Vec3(1, 0, 0) * cam->chaseDistance + Vec3(0, cam->chaseHeight, 0);
    EXPECT_LT(glm::length(cam->transform()->position() - want), 0.05f);
    Vec3 f = cam->transform()->forward();
    EXPECT_GT(f.x, 0.9f); // looking past the car
    cam->TogglePerspective();
    Frame();
    EXPECT_LT(glm::length(cam->transform()->position() - car->transform()->TransformPoint(cam->seatOffset)), 1e-4f);
}

TEST_F(CockpitCameraTest, DisablingResetsTheLook) {
    cam->AddLookDegrees(-40.f, 0.f);
    Run(1.f);
    EXPECT_NEAR(cam->viewYaw, -40.f, 0.1f);
    cam->baseYaw = -10.f;
    cam->SetEnabled(false);
    EXPECT_FLOAT_EQ(cam->yaw, 0.f);
    EXPECT_FLOAT_EQ(cam->viewYaw, -10.f);
    EXPECT_FLOAT_EQ(cam->viewYawVelocity, 0.f);
}

// A prank frames a point past the look limit: the view eases onto it (leaning in and
// with the near plane pulled in for the arms), follows it, and eases back to the look the
// player had, which the framing never touched.
TEST_F(CockpitCameraTest, FramingTurnsPastTheLimitAndReturnsToThePlayersLook) {
    auto* lens = cam->gameObject()->AddComponent<eng::Camera>();
    const float near = lens->nearClipPlane;
    cam->AddLookDegrees(-30.f, 0.f);
    Run(1.f);
    const Quat before = cam->transform()->rotation();
    const Vec3 seat = cam->transform()->position();
    // Beside the driver's seat, a little behind the eye: about 97 degrees to the left.
    GameObject* target = GameObject::Create("Her head");
    target->transform()->SetParent(car->transform(), false);
    target->transform()->SetLocalPosition(cam->seatOffset + Vec3(-0.82f, 0.f, -0.1f));
    cam->Frame(this, target->transform(), Vec3(0.f));
    Frame();
    EXPECT_GT(cam->FrameWeight(), 0.f);
    EXPECT_LT(cam->FrameWeight(), 0.2f); // eased, not cut
    Run(0.5f);
    auto offAim = [&] {
        Vec3 to = glm::normalize(target->transform()->position() - cam->transform()->position());
        return eng::Rad2Deg * std::acos(math::Clamp(glm::dot(to, cam->transform()->forward()), -1.f, 1.f));
    };
    EXPECT_FLOAT_EQ(cam->FrameWeight(), 1.f);
    EXPECT_LT(offAim(), 0.5f);
    EXPECT_GT(glm::length(cam->transform()->position() - seat), 0.2f); // leaning in
    EXPECT_LT(lens->nearClipPlane, near);
    EXPECT_NEAR(cam->viewYaw, -30.f, 0.1f);
    // It follows her when the car moves on.
    car->transform()->SetPosition(car->transform()->position() + Vec3(0.f, 0.f, 2.f));
    Frame();
    EXPECT_LT(offAim(), 0.5f);
    cam->Unframe(this);
    Run(0.6f);
    EXPECT_FLOAT_EQ(cam->FrameWeight(), 0.f);
    EXPECT_LT(math::Angle(cam->transform()->rotation(), before), 0.1f);
    EXPECT_LT(glm::length(cam->transform()->position() - car->transform()->TransformPoint(cam->seatOffset)), 1e-4f);
    EXPECT_FLOAT_EQ(lens->nearClipPlane, near);

    // A target that goes away mid-frame is let go of; the chase view never frames.
    cam->Frame(this, target->transform(), Vec3(0.f));
    Run(0.2f);
    eng::Destroy(target);
    Run(0.6f);
    EXPECT_FALSE(cam->Framed());
    EXPECT_FLOAT_EQ(cam->FrameWeight(), 0.f);
    GameObject* other = GameObject::Create("Other");
    cam->TogglePerspective();
    cam->Frame(this, other->transform(), Vec3(0.f));
    Run(0.5f);
    EXPECT_FLOAT_EQ(cam->FrameWeight(), 0.f);
}

// Two owners frame in turn (a prank and her makeup): the latest held wins, each lets go of its
// own framing only, and the view comes back to the player's look once neither holds it.
TEST_F(CockpitCameraTest, FramingRequestsBelongToTheirOwners) {
    cam->AddLookDegrees(-20.f, 0.f);
    Run(1.f);
    const Quat before = cam->transform()->rotation();
    auto place = [&](const char* name, const Vec3& at) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(car->transform(), false);
        go->transform()->SetLocalPosition(cam->seatOffset + at);
        return go->transform();
    };
    Transform* head = place("Her head", Vec3(-0.8f, 0.f, -0.1f));
    Transform* hands = place("Her hands", Vec3(-0.6f, -0.4f, 0.3f));
    auto offAim = [&](Transform* t) {
        Vec3 to = glm::normalize(t->position() - cam->transform()->position());
        return eng::Rad2Deg * std::acos(math::Clamp(glm::dot(to, cam->transform()->forward()), -1.f, 1.f));
    };
    int prank = 0, makeup = 1; // two owners
    for (bool prankLetsGoFirst : {true, false}) {
        SCOPED_TRACE(prankLetsGoFirst ? "prank lets go first" : "makeup lets go first");
        cam->Frame(&prank, head, Vec3(0.f));
        Run(0.5f);
        cam->Frame(&makeup, hands, Vec3(0.f));
        EXPECT_EQ(cam->FrameOwner(), &makeup);
        Frame();
        EXPECT_GT(offAim(hands), 2.f); // eased over, not cut
        Run(0.5f);
        EXPECT_LT(offAim(hands), 0.5f);
        const void* first = prankLetsGoFirst ? &prank : &makeup;
        const void* second = prankLetsGoFirst ? &makeup : &prank;
        Transform* stays = prankLetsGoFirst ? hands : head;
        cam->Unframe(first);
        cam->Unframe(first); // twice is harmless
        EXPECT_EQ(cam->FrameOwner(), second);
        Run(0.5f);
        EXPECT_FLOAT_EQ(cam->FrameWeight(), 1.f);
        EXPECT_LT(offAim(stays), 0.5f);
        cam->Unframe(second);
        EXPECT_FALSE(cam->Framed());
        Run(0.6f);
        EXPECT_FLOAT_EQ(cam->FrameWeight(), 0.f);
        EXPECT_LT(math::Angle(cam->transform()->rotation(), before), 0.1f);
    }
    // An owner framing again is the latest; one that never framed lets go of nothing.
    cam->Frame(&prank, head, Vec3(0.f));
    cam->Frame(&makeup, hands, Vec3(0.f));
    cam->Frame(&prank, head, Vec3(0.f));
    EXPECT_EQ(cam->FrameOwner(), &prank);
    cam->Unframe(this);
    EXPECT_EQ(cam->FrameOwner(), &prank);
    // The front target going away hands the view to the one behind it.
    eng::Destroy(head->gameObject());
    Run(0.5f);
    EXPECT_EQ(cam->FrameOwner(), &makeup);
    EXPECT_LT(offAim(hands), 0.5f);
}

// The swerve's lean: thrown over quickly, settling back, gone when it ends.
TEST_F(CockpitCameraTest, LeanRollsTheViewAndSettlesBack) {
    Run(0.5f);
    const Quat rest = cam->transform()->rotation();
    cam->Lean(-3.f, 1.f);
    Run(0.2f);
    EXPECT_NEAR(cam->LeanDegrees(), -3.f, 0.3f);
    // The roll is about the view's own forward axis, the way the lean says.
    const Vec3 up = cam->transform()->up(), restUp = rest * Vec3(0, 1, 0), restRight = rest * Vec3(1, 0, 0);
    EXPECT_NEAR(eng::Rad2Deg * std::asin(glm::dot(up, restRight)), 3.f, 0.4f);
    EXPECT_NEAR(glm::dot(cam->transform()->forward(), rest * Vec3(0, 0, 1)), 1.f, 1e-3f);
    EXPECT_GT(glm::dot(up, restUp), 0.99f);
    Run(0.5f);
    EXPECT_LT(std::fabs(cam->LeanDegrees()), 2.f);
    Run(0.4f);
    EXPECT_FLOAT_EQ(cam->LeanDegrees(), 0.f);
    EXPECT_LT(math::Angle(cam->transform()->rotation(), rest), 0.05f);
}

} // namespace
