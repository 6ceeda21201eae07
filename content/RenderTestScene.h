/*
 * Fixes a scene's positions, sizes and colours as compile-time constants and declares the builder,
 * with two functions that give the animation from a time value alone. Code that needs to know how
 * bent or bulged a shape is at time t can ask these functions instead of stepping a simulation.
 */
#pragma once
#include "engine/core/Math.h"

namespace Tovrin::Kit {

// Where the "render-test" scene puts things; the screenshot tests read the same numbers.
struct RenderTestScene {
    static void Build();

    static constexpr eng::Vec3 CameraPosition{0, 3.5f, -9.f};
    static constexpr eng::Vec3 CameraTarget{0, 1.f, 4.f};
    static constexpr eng::Vec3 SunEuler{50.f, 40.f, 0.f};
    static constexpr eng::Vec3 RedCubePosition{2.5f, 0.5f, 0.f};
    // The height of 2 is half of TowerScale's 4, so a shape one unit high about its centre stands
    // on y = 0. Change the two together.
    static constexpr eng::Vec3 TowerPosition{-1.5f, 2.f, 7.f};
    static constexpr eng::Vec3 TowerScale{1.5f, 4.f, 1.5f};
    static constexpr eng::Vec3 QuadPosition{1.8f, 1.6f, 6.f};
    static constexpr eng::Vec3 SpotTarget{-5.5f, 0.f, 3.f};
    static constexpr eng::Vec3 PointLightPosition{5.5f, 0.5f, 1.5f};
    static constexpr eng::Vec3 BurstPosition{0.f, 2.2f, 0.5f};
    static constexpr eng::Vec3 BenderPosition{4.5f, 0.f, 6.f};
    static constexpr float BenderHeight = 3.f;
    static constexpr eng::Vec3 BlobPosition{-4.f, 1.2f, 6.f};
    static constexpr float BlobScale = 1.6f;
    static constexpr float BulgeReach = 0.6f;
    static constexpr int BurstCount = 80;
    static constexpr eng::Color FogColor{0.78f, 0.84f, 0.90f};
    static constexpr eng::Color GroundColor{0.52f, 0.68f, 0.42f};
    static constexpr eng::Color BenderColor{1.f, 0.5f, 0.05f};
    static constexpr eng::Color BlobColor{0.65f, 0.2f, 0.85f};

    // The animation, as functions of game time.
    static float BendAngle(float t);   // degrees, about Z
    static float BulgeWeight(float t); // 0..100
};

} // namespace Tovrin::Kit
