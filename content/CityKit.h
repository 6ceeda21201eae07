#pragma once
// Small building blocks for the lesson scene: boxes, cylinders and balls with
// a named paint and an optional collider. Every paint name is one shared
// material for the scene ("Roads", "base" and the rest).
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/Component.h"
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Material;
}

namespace Tovrin::Kit {

struct Paint {
    const char* name;
    eng::Color color;
};

// The scene's paints.
namespace Paints {
inline const Paint Roads{"Roads", {0.23f, 0.24f, 0.26f, 1}};
inline const Paint Base{"base", {0.36f, 0.55f, 0.27f, 1}};
inline const Paint Yard{"Roads", {0.23f, 0.24f, 0.26f, 1}};
inline const Paint Pavement{"Pavement", {0.66f, 0.64f, 0.6f, 1}};
inline const Paint Kerb{"Kerb", {0.8f, 0.79f, 0.76f, 1}};
inline const Paint Marking{"Marking", {0.95f, 0.95f, 0.92f, 1}};
inline const Paint Yellow{"Marking Yellow", {0.98f, 0.8f, 0.15f, 1}};
inline const Paint Green{"Bay Green", {0.2f, 0.8f, 0.35f, 1}};
inline const Paint Cone{"Cone", {1.f, 0.45f, 0.05f, 1}};
inline const Paint ConeStripe{"Cone Stripe", {0.97f, 0.97f, 0.97f, 1}};
inline const Paint Wall{"Wall", {0.7f, 0.62f, 0.55f, 1}};
inline const Paint MineBody{"Mine", {0.2f, 0.22f, 0.2f, 1}};
inline const Paint MineLamp{"Mine Lamp", {1.f, 0.15f, 0.1f, 1}};
inline const Paint Trunk{"Trunk", {0.4f, 0.27f, 0.15f, 1}};
inline const Paint Leaves{"Leaves", {0.2f, 0.5f, 0.2f, 1}};
inline const Paint Metal{"Metal", {0.45f, 0.47f, 0.5f, 1}};
inline const Paint Dark{"Dark", {0.08f, 0.08f, 0.09f, 1}};
inline const Paint Glass{"Glass", {0.45f, 0.6f, 0.72f, 1}};
inline const Paint Lambo{"Lamborghini", {0.98f, 0.78f, 0.05f, 1}};
inline const Paint Skin{"Skin", {0.93f, 0.76f, 0.62f, 1}};
inline const Paint Duck{"Duck", {0.98f, 0.9f, 0.3f, 1}};
inline const Paint Beak{"Beak", {1.f, 0.55f, 0.1f, 1}};
inline const Paint Cow{"Cow", {0.95f, 0.95f, 0.92f, 1}};
inline const Paint CowSpot{"Cow Spot", {0.12f, 0.1f, 0.1f, 1}};
inline const Paint Foam{"Foam", {0.85f, 0.9f, 1.f, 1}};
inline const Paint Brush{"Brush", {0.2f, 0.4f, 0.9f, 1}};
inline const Paint PumpRed{"Pump", {0.85f, 0.12f, 0.1f, 1}};
inline const Paint Canopy{"Canopy", {0.95f, 0.95f, 0.95f, 1}};
} // namespace Paints

// Sheet: a flat square turned up (sized by x and z), for surfaces only seen from above.
enum class Shape { Cube, Cylinder, Sphere, Capsule, Sheet };
enum class Solid { None, Static, Kinematic, Dynamic, Trigger };

// The scene's "Main Camera" (tagged so that look-ups find it).
eng::Camera* MainCamera(float nearClip, float farClip);
// The scene's "Sun": a directional light at the given angles (degrees), which the
// render settings light the world with.
eng::Light* Sun(eng::Vec3 euler, eng::Color color, float intensity, eng::LightShadows shadows = eng::LightShadows::None,
                float shadowStrength = 1.f);

// An empty object at a world position and yaw (degrees) under parent.
eng::GameObject* Node(const std::string& name, eng::Transform* parent, eng::Vec3 pos, float yaw = 0.f);

// A shape of the given world size at pos with a collider as asked (dynamic
// bodies get the mass given). Its look is merged into the parent's mesh, so
// an object with no collider is not created at all (null is returned).
eng::GameObject* Block(const std::string& name, eng::Transform* parent, eng::Vec3 pos, eng::Vec3 size,
                       const Paint& paint, Solid solid = Solid::Static, float yaw = 0.f, Shape shape = Shape::Cube,
                       float mass = 1.f);

// A drawn piece of a model in the parent's local space, merged into the
// parent's mesh: a model is one renderer per moving node.
void Part(const std::string& name, eng::Transform* parent, eng::Vec3 localPos, eng::Vec3 size, const Paint& paint,
          Shape shape = Shape::Cube, eng::Vec3 localEuler = eng::Vec3(0));

// While one of these lives, pieces whose parent is under `into` merge into
// `into`'s mesh instead (static furniture joins the town's one mesh).
struct MergeInto {
    explicit MergeInto(eng::Transform* into);
    ~MergeInto();
    eng::Transform* previous;
};

// A piece with a renderer of its own (when something changes it alone).
eng::GameObject* OwnPart(const std::string& name, eng::Transform* parent, eng::Vec3 localPos, eng::Vec3 size,
                         const Paint& paint, Shape shape = Shape::Cube);

// A rectangle of the ground (x and z, metres).
struct Area {
    float x0, x1, z0, z1;
};
// What of `all` no cover hides, as rectangles that do not overlap, few and large. A cover
// counts only from `margin` inside its edges: the pieces reach that far in under it.
std::vector<Area> Uncovered(const Area& all, const std::vector<Area>& covers, float margin);

// The scene's shared material for a paint (one per name).
std::shared_ptr<eng::Material> MaterialOf(const Paint& paint);

// Scene building: BeginScene forgets the previous scene's materials and
// pieces; FinishScene gives every parent its merged mesh (one sub-mesh and
// material per paint).
void BeginScene();
void FinishScene();

} // namespace Tovrin::Kit
