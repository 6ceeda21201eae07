/*
 * Checks the offline game's tables and rules by calling static functions with fixed inputs,
 * without loading a scene or running a frame. The tests share no state and can run in any order.
 * The drive tests hand a velocity, heading, steer value and controls to a single step and read the
 * new velocity, steer and yaw from its result. The traffic tests check single wraps first, then
 * feed each wrapped position back in as the next start to show that nothing drifts over a long
 * run.
 */
#include <gtest/gtest.h>
#include "game/offline/OfflineDriveCar.h"
#include "game/offline/OfflineRebuildBootstrap.h"
#include "game/offline/OfflineTrafficCar.h"
#include <cmath>

using namespace Tovrin;
using eng::Vec3;
using B = OfflineRebuildBootstrap;

TEST(OfflineTables, CarRowsShowTheirTopSpeedAndPaintName) {
    struct Row {
        const char* name;
        const char* specs;
    };
    const Row rows[] = {
        {"CITY HATCH", "Top speed  192 km/h\nAcceleration  19\nPaint  mint green"},
        {"SUNSET COUPE", "Top speed  224 km/h\nAcceleration  21\nPaint  coral red"},
        {"MINT WAGON", "Top speed  176 km/h\nAcceleration  17\nPaint  mint green"},
        {"NIGHT SEDAN", "Top speed  248 km/h\nAcceleration  22\nPaint  ocean blue"},
        {"GOLD TAXI", "Top speed  208 km/h\nAcceleration  20\nPaint  sun gold"},
    };
    // ASSERT, so that a shorter table ends the test here instead of being indexed past its end in
    // the loop.
    ASSERT_EQ(B::Cars.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(B::Cars[i].name, rows[i].name);
        EXPECT_EQ(B::CarSpecsText(B::Cars[i]), rows[i].specs) << rows[i].name;
    }
    EXPECT_EQ(B::Sisters.size(), 10u);
    EXPECT_EQ(B::Sisters[9].name, "Zara");
    ASSERT_EQ(B::Levels.size(), 10u);
    EXPECT_EQ(B::Levels[0].checkpoints, 4);
    EXPECT_EQ(B::Levels[0].reward, 35);
    EXPECT_EQ(B::Levels[9].checkpoints, 10);
    EXPECT_FLOAT_EQ(B::Levels[9].time, 165.f);
}

TEST(OfflineTables, ColourNameRulesApplyInOrder) {
    EXPECT_EQ(B::ColorName({0.5f, 0.44f, 0.3f, 1}), "coral red"); // red wins over gold
    EXPECT_EQ(B::ColorName({0.2f, 0.9f, 0.1f, 1}), "mint green");
    // Red is the largest channel here too, yet the name is gold, so the red rule must ask for more
    // than the largest channel.
    EXPECT_EQ(B::ColorName({0.8f, 0.6f, 0.1f, 1}), "sun gold");
    EXPECT_EQ(B::ColorName({0.4f, 0.45f, 0.5f, 1}), "ocean blue");
}

TEST(OfflineTables, RoundingLabelsAndLines) {
    // Ties go to the even neighbour: 2.5 gives 2 where std::round would give 3, while 3.5 gives 4
    // either way.
    EXPECT_EQ(B::RoundHalfEven(2.5f), 2);
    EXPECT_EQ(B::RoundHalfEven(3.5f), 4);
    EXPECT_EQ(B::RoundHalfEven(-0.4f), 0);
    EXPECT_EQ(B::LessonLabel(0), "LESSON 01");
    EXPECT_EQ(B::LessonLabel(9), "LESSON 10");
    EXPECT_EQ(B::RouteLine(0), "That gate is next.");
    EXPECT_EQ(B::RouteLine(6), "Nice work, driver.");
    EXPECT_EQ(B::RouteLine(8), "Good turn. Keep moving.");
    EXPECT_EQ(B::TimerText(false, 110.f), "110 s");
    // Part seconds round up, so 0 s is not shown while time remains; negative time is held at 0.
    EXPECT_EQ(B::TimerText(false, 0.2f), "1 s");
    EXPECT_EQ(B::TimerText(false, -3.f), "0 s");
    EXPECT_EQ(B::TimerText(true, 5.f), "∞");
}

TEST(OfflineWorldRules, RouteTakesTheLoopInOrderAndWraps) {
    auto four = B::RouteFor(4);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0], Vec3(0, 0.8f, 23));
    EXPECT_EQ(four[3], Vec3(-23, 0.8f, -23));
    auto ten = B::RouteFor(10);
    EXPECT_EQ(ten[9], Vec3(-46, 0.8f, 0));
    auto twelve = B::RouteFor(12);
    // The loop has ten places, so gate 10 falls on place 0 again and gate 11 on place 1.
    EXPECT_EQ(twelve[10], ten[0]);
    EXPECT_EQ(twelve[11], ten[1]);
    EXPECT_TRUE(B::RouteFor(0).empty());
}

TEST(OfflineWorldRules, ThirtySixBuildingsBetweenFiveAndTwelveMetres) {
    int count = 0;
    float lo = 1e9f, hi = -1e9f;
    for (int a = -4; a <= 4; ++a)
        for (int b = -4; b <= 4; ++b) {
            // Leaves out the three middle rows and columns. Six values remain on each axis (-4 to
            // -2 and 2 to 4), giving 6 × 6 = 36 buildings.
            if (std::abs(a) <= 1 || std::abs(b) <= 1) continue;
            ++count;
            lo = std::min(lo, B::BuildingHeight(a, b));
            hi = std::max(hi, B::BuildingHeight(a, b));
        }
    EXPECT_EQ(count, 36);
    EXPECT_FLOAT_EQ(lo, 5.f);
    EXPECT_FLOAT_EQ(hi, 12.2f);
    // Hue 0 at saturation 0.25, value 0.65: a pale red.
    eng::Color c = B::HsvToRgb(0.f, 0.25f, 0.65f);
    EXPECT_NEAR(c.r, 0.65f, 1e-5f);
    // The weaker channels are value × (1 - saturation) = 0.65 × 0.75 = 0.4875.
    EXPECT_NEAR(c.g, 0.4875f, 1e-5f);
    EXPECT_NEAR(c.b, 0.4875f, 1e-5f);
    eng::Color g = B::HsvToRgb(1.f / 3.f, 1.f, 1.f);
    EXPECT_NEAR(g.g, 1.f, 1e-5f);
    EXPECT_NEAR(g.r, 0.f, 1e-5f);
}

TEST(OfflineDriveModel, ThrottleAndBrakeTogetherStillAccelerateBelowTopSpeed) {
    OfflineDriveCar::Controls in;
    in.throttle = in.brake = true;
    const float dt = 0.02f;
    Vec3 v(0, 0, 10);
    auto s = OfflineDriveCar::Advance(v, {0, 0, 1}, 0, in, 24, 19, dt);
    // 19 m/s² forward against 3.25 × 10 m/s² of braking and rolling resistance.
    EXPECT_NEAR(s.velocity.z, 10.f + (19.f - 3.25f * 10.f) * dt, 1e-4f);
    // Below the balance: 19 - 13 = 6 m/s² forward, so 4 becomes 4.12.
    s = OfflineDriveCar::Advance({0, 0, 4}, {0, 0, 1}, 0, in, 24, 19, dt);
    EXPECT_GT(s.velocity.z, 4.f);

    // At top speed the throttle adds nothing.
    in.brake = false;
    s = OfflineDriveCar::Advance({0, 0, 24}, {0, 0, 1}, 0, in, 24, 19, dt);
    // Only rolling resistance is left: 24 - 0.45 × 24 × 0.02 = 23.784.
    EXPECT_NEAR(s.velocity.z, 24.f - 0.45f * 24.f * dt, 1e-4f);
}

TEST(OfflineDriveModel, SteeringTurnsOnlyWhenRolling) {
    OfflineDriveCar::Controls right;
    right.right = true;
    const float dt = 0.02f;
    auto s = OfflineDriveCar::Advance({0, 0, 0}, {0, 0, 1}, 0, right, 24, 19, dt);
    EXPECT_NEAR(s.steer, 6.f * dt, 1e-6f) << "the wheel moves at most 6 per second";
    EXPECT_EQ(s.yawDegrees, 0.f) << "standing still turns nothing";

    for (float speed : {3.f, 12.f}) {
        // Steer starts at its full 1, so the step limit on the wheel plays no part. The yaw is 65
        // × 0.02 = 1.3 degrees at both speeds: from 3 m/s up, going faster does not turn the car
        // faster.
        s = OfflineDriveCar::Advance({0, 0, speed}, {0, 0, 1}, 1.f, right, 24, 19, dt);
        EXPECT_NEAR(s.yawDegrees, 65.f * dt, 1e-5f) << speed;
    }
    s = OfflineDriveCar::Advance({0, 0, 1.5f}, {0, 0, 1}, 1.f, right, 24, 19, dt);
    // Half of 3 m/s gives half the turn, 0.65 degrees.
    EXPECT_NEAR(s.yawDegrees, 0.5f * 65.f * dt, 1e-5f);
    // Reversing turns the same way.
    s = OfflineDriveCar::Advance({0, 0, -6}, {0, 0, 1}, 1.f, right, 24, 19, dt);
    // The yaw stays positive at -6 m/s, so it follows the size of the speed and not its sign.
    EXPECT_NEAR(s.yawDegrees, 65.f * dt, 1e-5f);
    OfflineDriveCar::Controls both;
    both.left = both.right = true;
    s = OfflineDriveCar::Advance({0, 0, 6}, {0, 0, 1}, 0.5f, both, 24, 19, dt);
    // Left and right cancel to a target of 0, and the wheel moves there by one step of 0.12, from
    // 0.5 to 0.38.
    EXPECT_NEAR(s.steer, 0.5f - 6.f * dt, 1e-6f) << "both held recentres";
}

TEST(OfflineDriveModel, VerticalSpeedIsClamped) {
    OfflineDriveCar::Controls none;
    auto s = OfflineDriveCar::Advance({0, -20, 0}, {0, 0, 1}, 0, none, 24, 19, 0.02f);
    EXPECT_FLOAT_EQ(s.velocity.y, -5.f);
    s = OfflineDriveCar::Advance({0, 9, 0}, {0, 0, 1}, 0, none, 24, 19, 0.02f);
    EXPECT_FLOAT_EQ(s.velocity.y, 5.f);
}

TEST(OfflineTrafficRule, ReentersFromTheEdgeBehindOnItsOwnRoad) {
    const Vec3 originX(-60, 0.45f, -44), originZ(28, 0.45f, -60);
    // Inside the square nothing changes.
    EXPECT_EQ(OfflineTrafficCar::Wrap({69, 0.45f, -44}, originX, {1, 0, 0}), Vec3(69, 0.45f, -44));
    // Past the far edge: back at the near edge with the overshoot, lateral kept.
    Vec3 p = OfflineTrafficCar::Wrap({70.5f, 0.7f, -43.f}, originX, {1, 0, 0});
    // The road is 140 m long, from -70 to 70, so 70.5 - 140 = -69.5.
    EXPECT_NEAR(p.x, -69.5f, 1e-4f);
    // Across the road the car returns to its origin's line, -44 and not the drifted -43; the
    // height is reset to 0.45 in the same way.
    EXPECT_FLOAT_EQ(p.z, -44.f);
    EXPECT_FLOAT_EQ(p.y, 0.45f);
    p = OfflineTrafficCar::Wrap({28, 0.45f, 71.f}, originZ, {0, 0, 1});
    EXPECT_NEAR(p.z, -69.f, 1e-4f);
    EXPECT_FLOAT_EQ(p.x, 28.f);
    // A car heading -x re-enters at +70.
    p = OfflineTrafficCar::Wrap({-72, 0.45f, 4}, {0, 0.45f, 4}, {-1, 0, 0});
    EXPECT_NEAR(p.x, 68.f, 1e-4f);
    // Even an absurd step lands inside.
    p = OfflineTrafficCar::Wrap({70 + 1000.f, 0.45f, -44}, originX, {1, 0, 0});
    // Taking off one road length would leave 930, so the rule has to cope with a step of many
    // lengths.
    EXPECT_LE(std::fabs(p.x), 70.f);
}

TEST(OfflineTrafficRule, EveryTrafficCarDrivesItsRoadForEver) {
    // Twelve cars of the city, stepped for an hour of game time.
    for (int k = 0; k < OfflineRebuildBootstrap::TrafficCount; ++k) {
        const auto lane = OfflineRebuildBootstrap::Lane(k);
        Vec3 pos = lane.position;
        const Vec3 dir = lane.direction, origin = pos;
        const float speed = lane.speed;
        int wraps = 0;
        for (int f = 0; f < 60 * 3600; ++f) {
            Vec3 next = OfflineTrafficCar::Wrap(pos + dir * speed / 60.f, origin, dir);
            // A car moves forward along its direction each frame, so a step backwards can only be
            // a wrap. At 4 m/s an hour covers 14400 m, about 102 lengths; the check below allows
            // one more or less because the start point shifts the first wrap.
            if (glm::dot(next - pos, dir) < 0) ++wraps;
            pos = next;
            // ASSERT stops at the first bad frame instead of reporting up to 216000 of them.
            ASSERT_LE(std::fabs(pos.x), 70.f) << k;
            ASSERT_LE(std::fabs(pos.z), 70.f) << k;
            // Compares the coordinate across the road: z for a car driving along x, x for one
            // driving along z. It must still match the origin after every step.
            ASSERT_FLOAT_EQ(dir.x != 0 ? pos.z : pos.x, dir.x != 0 ? origin.z : origin.x) << k;
        }
        // 3600 s at 3..5 m/s over a 140 m road.
        EXPECT_NEAR(wraps, int(speed * 3600 / 140), 1) << k;
    }
}
