// The offline player car on the real city: what counts as a crash, and falling off.
#include "tests/TestSupport.h"
#include "engine/physics/Physics.h"
#include "game/offline/OfflineDriveCar.h"
#include "game/offline/OfflineRebuildBootstrap.h"

using namespace eng;
using namespace Tovrin;
using Game = OfflineRebuildBootstrap;

namespace {

class OfflineCar : public EngineTest {
protected:
    // Loads the scene anew on each call and replaces the cached game. The check here is EXPECT
    // because ASSERT needs a function returning void, so callers test the returned car for null
    // themselves.
    OfflineDriveCar* FreeDrive() {
        EXPECT_TRUE(SceneManager::LoadSceneNow("offline"));
        Frame();
        game = Game::Instance();
        game->BeginDrive(true);
        Run(0.5f); // settle on the road
        return game->player.Get();
    }
    // Gives the transform and the body the same pose, and clears any spin left from settling so
    // that it does not disturb the run.
    static void Place(OfflineDriveCar* car, const Vec3& p, float yaw, const Vec3& velocity) {
        Quat q = math::Euler(0, yaw, 0);
        car->transform()->SetPositionAndRotation(p, q);
        car->body->SetPosition(p);
        car->body->SetRotation(q);
        car->body->SetVelocity(velocity);
        car->body->SetAngularVelocity(Vec3(0));
    }
    Game* game = nullptr;
};

} // namespace

TEST_F(OfflineCar, OnlyHitsAboveCrashSpeedAgainstStandingThingsCount) {
    // Nose 0.3 m from the west wall of the block at (32, -32), rolling east.
    const float wallX = 32.f - 5.5f;
    struct Case {
        float speed;
        int strikes;
    };
    // One speed on each side of the crash threshold, each in a newly loaded scene.
    for (Case c : {Case{3.f, 0}, Case{7.f, 1}}) {
        OfflineDriveCar* car = FreeDrive();
        ASSERT_NE(car, nullptr);
        // The centre goes to x = 26.5 - 2.25 - 0.3 = 23.95, where 2.25 m is centre to nose; the
        // height is the one the car settled at.
        Vec3 at(wallX - 2.25f - 0.3f, car->transform()->position().y, -32.f);
        Place(car, at, 90.f, {c.speed, 0, 0});
        Run(1.f);
        EXPECT_EQ(game->strikes, c.strikes) << c.speed << " m/s";
        EXPECT_LT(car->transform()->position().x, wallX) << "the block stops the car";
    }
}

TEST_F(OfflineCar, RoadSeamsAndLaneMarksAreDrivenOverWithoutStrikes) {
    OfflineDriveCar* car = FreeDrive();
    ASSERT_NE(car, nullptr);
    // Flat out along the centre line, over its dashes and across two crossings.
    Input::SetKey(Key::W, true);
    Run(4.f);
    Input::SetKey(Key::W, false);
    EXPECT_GT(car->transform()->position().z, 20.f);
    EXPECT_GT(car->SpeedKmh(), 50.f);
    EXPECT_EQ(game->strikes, 0);
}

TEST_F(OfflineCar, FallingOffThePlateReturnsToTheSpawnPoint) {
    OfflineDriveCar* car = FreeDrive();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->spawn, Game::CarStart);
    Place(car, {0, car->transform()->position().y, 66.f}, 0.f, {0, 0, 15});
    bool fell = false;
    // The car starts at z = 66 moving towards +z, so a negative z means it was put back. Stopping
    // at that first frame lets the checks below see it close to the reset.
    for (int f = 0; f < 180 && !fell; ++f) {
        Frame();
        fell = car->transform()->position().z < 0.f;
    }
    ASSERT_TRUE(fell) << "the car went over the edge and came back";
    EXPECT_LT(glm::distance(car->transform()->position(), Game::CarStart), 1.f);
    EXPECT_LT(car->SpeedKmh(), 15.f);
    // glm takes w first, so this is the identity rotation, facing +z.
    EXPECT_LT(math::Angle(car->transform()->rotation(), Quat(1, 0, 0, 0)), 1.f);
}
