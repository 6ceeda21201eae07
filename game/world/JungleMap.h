#pragma once
// The jungle look of the lesson scene: the buildings and parking markings go, the ground
// and roads take wild colours, and a seeded forest of trees and bushes grows around the
// lesson area with the streets kept clear.
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Material;
class Transform;
} // namespace eng

namespace Tovrin {

class LevelManager;

struct JungleMap {
    // A small seeded generator of our own, so the forest is the same on every platform.
    struct Rng {
        uint64_t state;
        explicit Rng(uint64_t seed) : state(seed) {}
        float Fraction(); // [0, 1)
    };

    static inline const eng::Color Earth{0.52f, 0.38f, 0.24f, 1};
    static inline const eng::Color Wild{0.17f, 0.36f, 0.13f, 1};
    static inline const eng::Color TrunkColor{0.36f, 0.24f, 0.14f, 1};
    static inline const eng::Color Foliage[3] = {
        {0.13f, 0.36f, 0.12f, 1}, {0.2f, 0.46f, 0.14f, 1}, {0.1f, 0.29f, 0.14f, 1}};
    static inline const eng::Color Haze{0.56f, 0.66f, 0.56f, 1};
    static constexpr uint64_t Seed = 7;
    static constexpr int TreeAttempts = 3800, TreeTarget = 380, BushAttempts = 520;

    static bool On();
    static void Apply(LevelManager* game);

    static std::shared_ptr<eng::Material> Plain(const eng::Color& c);
    static eng::MeshPtr TreeMesh();
    static eng::MeshPtr BushMesh();
    static eng::Vec3 Somewhere(Rng& rng);
    // Outside the lesson area, not on a street and clear of every collider.
    static bool InLessonArea(const eng::Vec3& p) { return p.x < 78.5f && p.z > 15.f && p.z < 138.f; }
    static bool Free(const eng::Vec3& point, float radius);
    static eng::Transform* Node(const std::string& name, eng::Transform* parent, const eng::MeshPtr& mesh,
                                std::vector<std::shared_ptr<eng::Material>> materials, const eng::Vec3& position);
    static void Blob(std::vector<eng::Vec3>& vertices, std::vector<uint32_t>& triangles, const eng::Vec3& centre,
                     const eng::Vec3& radii);
    static float Next(Rng& rng, float min, float max) { return min + (max - min) * rng.Fraction(); }

    // Grows the forest under parent (the controller's "Jungle" child); the counts planted.
    struct Grown {
        int trees = 0, bushes = 0, treeAttempts = 0;
    };
    static Grown BuildForest(eng::Transform* parent);
    // Gives the city's "Roads" and "base" materials their jungle colours.
    static void Recolour(eng::Transform* city);
};

} // namespace Tovrin
