#pragma once
#include "engine/render/Mesh.h"
#include <string>

namespace eng {

class GameObject;
class Transform;

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

// The built-in shapes in the engine's usual sizes: cube 1 x 1 x 1, sphere of diameter 1,
// cylinder and capsule of diameter 1 and height 2 (along Y), plane 10 x 10 (in XZ, facing
// +Y), quad 1 x 1 (in XY, facing -Z, seen by a camera looking along +Z).
class Primitives {
public:
    // A new object with MeshFilter, MeshRenderer (default material) and the matching collider.
    static GameObject* Create(PrimitiveType type, const std::string& name = "", Transform* parent = nullptr);
    // The shared mesh of a shape (do not edit it; copy it first).
    static MeshPtr GetMesh(PrimitiveType type);
    static const char* Name(PrimitiveType type);
    // The collider a primitive gets: box 1, sphere r 0.5, capsule r 0.5 h 2 (also for the
    // cylinder), mesh colliders for plane and quad.
    static void AddCollider(GameObject* go, PrimitiveType type);
};

} // namespace eng
