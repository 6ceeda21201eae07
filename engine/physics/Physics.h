#pragma once
// Rigid-body physics on Bullet: bodies, colliders, triggers, contacts and queries.
// The world steps once per engine fixed step, after FixedUpdate; trigger and
// collision callbacks reach the components of both objects after each step.
#include "engine/scene/Component.h"
#include "engine/core/Math.h"
#include <cstdint>
#include <vector>

namespace eng {

class Rigidbody;
class Collider;

enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
// How two colliders' friction or bounciness combine; when the two sides ask
// for different modes the later one in this list wins.
enum class PhysicsCombine { Average, Minimum, Multiply, Maximum };

// Per-axis freezing, combinable as flags.
enum RigidbodyConstraints : int {
    FreezeNone = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

struct ContactPoint {
    Vec3 point{0};
    // Points from the other body towards this one (as seen by the receiver).
    Vec3 normal{0, 1, 0};
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collision callback receives, seen from the receiving object: the
// fields name the other side. Both the collider's object and, for a collider
// on a child of a body, the body's object receive it.
struct Collision {
    Collider* collider = nullptr;     // the other collider
    Rigidbody* rigidbody = nullptr;   // the other body (may be null: static)
    GameObject* gameObject = nullptr; // the other collider's object
    Transform* transform = nullptr;   // the other body's transform, else the collider's
    Vec3 relativeVelocity{0};         // our velocity minus the other's at first contact
    Vec3 impulse{0};                  // total impulse of the step, pushing us away from the other
    std::vector<ContactPoint> contacts;
    int contactCount() const { return int(contacts.size()); }
    ContactPoint GetContact(int i) const { return contacts.at(i); }
};
// relativeVelocity is taken before the solver resolves the new contact, so
// hitting a wall at 3 m/s gives a vector of length 3 pointing into the wall.

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;
};

// One body per Rigidbody: the enabled colliders on its object and on children
// without a nearer body make one compound shape (triggers among them move with
// it). Colliders with no body above them are static. Transform changes made by
// code teleport the body before the next step; after each step dynamic bodies
// write their pose back to the transform.
class Rigidbody : public Component {
public:
    Rigidbody() { frameCallbacks = false; }
    float mass = 1.f;
    float drag = 0.f; // linear damping per second
    float angularDrag = 0.05f;
    bool isKinematic = false;
    bool useGravity = true;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    int constraints = FreezeNone;
    Vec3 centerOfMass{0}; // local to the body's object; used when automaticCenterOfMass is off
    bool automaticCenterOfMass = true;
    // Field changes above are picked up before the next step; ApplySettings
    // applies them at once.

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const; // radians per second
    void SetAngularVelocity(const Vec3& w);
    Vec3 position() const;
    Quat rotation() const;
    // Teleport the body (no sweep).
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    // Both in one teleport (one broadphase update instead of two).
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    // Move in the next step (kinematic bodies sweep and push; dynamic ones teleport).
    // position() and rotation() answer the pending target until then. A kinematic
    // body moves at the speed the step implies and is drawn through the in-between
    // poses when interpolated: jumps (a lane wrapping round) belong to SetPosition.
    void MovePosition(const Vec3& p);
    void MoveRotation(const Quat& q);
    void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& f, const Vec3& pos, ForceMode mode = ForceMode::Force);
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    // Apply field changes made after creation (mass, kinematic, constraints...).
    void ApplySettings();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Rigidbody() override;

    struct Impl;
    Impl* impl = nullptr;
};

class Collider : public Component {
public:
    Collider() { frameCallbacks = false; }
    bool isTrigger = false;
    Vec3 center{0};
    float friction = 0.6f;
    float bounciness = 0.f;
    // Multiply (Bullet's own rule, which the cars are tuned on): two default
    // colliders grip at 0.36, a frictionless one stays frictionless.
    PhysicsCombine frictionCombine = PhysicsCombine::Multiply;
    PhysicsCombine bounceCombine = PhysicsCombine::Average;

    Rigidbody* attachedRigidbody() const;
    // World-space bounds (axis aligned).
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;
    // Closest point on the collider to p (p itself when inside). Mesh colliders
    // answer with their bounds.
    virtual Vec3 ClosestPoint(const Vec3& p) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Collider() override;
    // Re-create the shape now. Field changes are also picked up before the next
    // step; in-place edits of a mesh's vertex list need this call.
    void Refresh();

    struct Impl;
    Impl* impl = nullptr;

protected:
    friend class PhysicsWorld;
    // Returns a new btCollisionShape* centred on the collider's origin, with the
    // world scale baked in, or null when there is nothing to collide with.
    virtual void* CreateShape(const Vec3& scale, bool needConvex) = 0;
    // Changes whenever a field that shapes the collider changes.
    virtual uint64_t ShapeKey() const;
};

class BoxCollider : public Collider {
public:
    Vec3 ClosestPoint(const Vec3& p) const override;
    Vec3 size{1};

protected:
    void* CreateShape(const Vec3& scale, bool needConvex) override;
    uint64_t ShapeKey() const override;
};

class SphereCollider : public Collider {
public:
    Vec3 ClosestPoint(const Vec3& p) const override;
    float radius = 0.5f;

protected:
    void* CreateShape(const Vec3& scale, bool needConvex) override;
    uint64_t ShapeKey() const override;
};

class CapsuleCollider : public Collider {
public:
    Vec3 ClosestPoint(const Vec3& p) const override;
    float radius = 0.5f;
    float height = 2.f;
    int direction = 1; // 0 X, 1 Y, 2 Z
protected:
    void* CreateShape(const Vec3& scale, bool needConvex) override;
    uint64_t ShapeKey() const override;
};

// Triangle mesh (static, triggers, kinematic bodies) or convex hull (when
// convex, or on a dynamic body).
class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<unsigned> indices;
    bool convex = false;

protected:
    void* CreateShape(const Vec3& scale, bool needConvex) override;
    uint64_t ShapeKey() const override;
};

class Physics {
public:
    static Vec3 gravity();
    static void SetGravity(const Vec3& g);
    // Layer masks: bit i selects layer i; queries ignore triggers unless asked.
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = 1e6f,
                        int layerMask = -1, bool hitTriggers = false);
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f, int layerMask = -1);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e6f, int layerMask = -1,
                        bool hitTriggers = false) {
        return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, hitTriggers);
    }
    static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f,
                                              int layerMask = -1);
    static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, int layerMask = -1,
                                                bool hitTriggers = true);
    // Pushes transform changes made by code into the physics world now.
    static void SyncTransforms();
    // Steps the world by dt now (the engine calls this each fixed step).
    static void Simulate(float dt);
};

} // namespace eng
