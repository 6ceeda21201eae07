#pragma once
#include "engine/detail/EngineOnly.h"
// Internal: the Bullet world behind Physics.h. One per process; it plugs into
// the engine as a system and steps once per fixed step.
#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"
#include <btBulletDynamicsCommon.h>
#include <map>
#include <memory>
#include <vector>

namespace eng {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

// Broadphase categories; masks below say which pairs the world looks at.
enum PhysicsGroup : int {
    GroupStatic = 1,        // static solid collider
    GroupStaticTrigger = 2, // trigger without a body
    GroupDynamic = 4,       // dynamic body
    GroupKinematic = 8,     // kinematic body
    GroupBodyTrigger = 16,  // trigger carried by a body
};

enum ObjectTag { TagCollider = 1, TagBody = 2 };

struct Collider::Impl {
    Collider* col = nullptr;
    Transform* tf = nullptr;
    uint32_t serial = 0;
    Rigidbody::Impl* body = nullptr;                // carrier, when attached
    btCollisionShape* shape = nullptr;              // owned
    std::unique_ptr<btCollisionObject> object;      // static solids and every trigger
    btTransform local = btTransform::getIdentity(); // pose in the body object's frame
    int childIndex = -1;
    uint64_t version = 0;
    uint64_t key = 0;
    Vec3 scale{1};
    bool registered = false; // enabled and active
    bool pending = false;    // waits for the next flush to (re)build
    bool trigger = false;    // as built
};

struct Rigidbody::Impl {
    struct Settings {
        float mass = -1, drag = -1, angularDrag = -1;
        bool isKinematic = false, useGravity = true, autoCom = true;
        int constraints = 0;
        CollisionDetectionMode mode = CollisionDetectionMode::Discrete;
        Vec3 com{0};
        float dt = 0;
        bool operator==(const Settings&) const = default;
    };
    Rigidbody* rb = nullptr;
    Transform* tf = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<Collider::Impl*> solids;
    std::vector<Collider::Impl*> triggers;
    std::vector<Collider::Impl*> childMap;  // compound child index -> collider
    std::vector<btCollisionShape*> retired; // detached shapes the compound still holds
    Vec3 com{0};
    Settings applied;
    uint64_t version = 0;
    Vec3 preVel{0};
    bool registered = false, inWorld = false, dirty = false, built = false;
    bool hasMovePos = false, hasMoveRot = false, moved = false, wasActive = false, yawOnly = false;
    btQuaternion preRot = btQuaternion::getIdentity();
    // Poses around the last step, for interpolated display between steps.
    btTransform prevFrame = btTransform::getIdentity();
    btTransform currFrame = btTransform::getIdentity();
    bool shown = false; // the transform shows an in-between pose
    Vec3 movePos{0};
    Quat moveRot{1, 0, 0, 0};
};

class PhysicsWorld : public ISystem {
public:
    static PhysicsWorld& Get();
    // True once Get() has run (lets destructors skip creating a world).
    static bool Exists();

    int Order() const override { return -100; }
    void FixedStep(float dt) override { Step(dt); }
    // Interpolated bodies show an in-between pose during the frame and their
    // true pose to FixedUpdate.
    void BeforeUpdate() override;
    void BeforeFixedUpdate(float dt) override;

    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    // silent: from a destructor, where the other side may already be gone.
    void DestroyBody(Rigidbody* rb, bool silent = false);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void DestroyCollider(Collider* c, bool silent = false);
    void RefreshCollider(Collider* c);
    Rigidbody::Impl* BodyImpl(Rigidbody* rb);
    // Applies a body's field changes now.
    void ApplySettings(Rigidbody* rb);

    // Builds pending bodies and colliders.
    void Flush();
    // Pushes transform and field changes made by code into the world.
    void SyncTransforms();
    // SyncTransforms for queries: skipped when no transform changed since.
    void SyncForQuery();
    void Step(float dt);

    Vec3 gravity() const { return gravityValue; }
    void SetGravity(const Vec3& g);

    bool Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, int layerMask, bool hitTriggers,
                 RaycastHit* hit, std::vector<RaycastHit>* all);
    std::vector<Collider*> OverlapSphere(const Vec3& c, float r, int layerMask, bool hitTriggers);
    bool Bounds(const Collider* c, Vec3& mn, Vec3& mx);

    // Pose of the body's object (its frame, without the centre-of-mass shift).
    btTransform BodyFrame(const Rigidbody::Impl* b) const;
    void SetBodyFrame(Rigidbody::Impl* b, const btTransform& frame, bool keepInterpolation);
    void WriteBack(Rigidbody::Impl* b);
    void RecordVersions(Rigidbody::Impl* b);
    Collider::Impl* Resolve(const btCollisionObject* o, int index) const;

    btDiscreteDynamicsWorld* dynamics() { return world.get(); }
    int64_t steps() const { return stepCount; }

private:
    PhysicsWorld();
    // Raw pointers plus liveness: an exit still reaches a side that is being destroyed.
    struct Side {
        Collider* col = nullptr;
        std::shared_ptr<ObjectLife> colLife;
        Rigidbody* rb = nullptr;
        std::shared_ptr<ObjectLife> rbLife;
    };
    enum class Kind { Enter, Stay, Exit };
    struct Note {
        Kind kind;
        bool trigger;
        Side a, b;
        Vec3 relVel{0};              // a's velocity minus b's
        Vec3 impulse{0};             // on a
        size_t first = 0, count = 0; // contacts (seen from a) in noteContacts
    };
    struct Pair {
        Collider::Impl* a;
        Collider::Impl* b;
        bool trigger = false, touching = false, hasApproach = false;
        int64_t seen = -1, touched = -1;
        Vec3 approach{0};
        Vec3 impulse{0};
        std::vector<ContactPoint> contacts; // this step, seen from a
    };
    static uint64_t PairKey(const Collider::Impl* x, const Collider::Impl* y);

    Collider::Impl* ColliderImpl(Collider* c);
    void RebuildBody(Rigidbody::Impl* b);
    void BuildObject(Collider::Impl* c);
    void DropObject(Collider::Impl* c);
    void MarkDirty(Rigidbody::Impl* b);
    void WakeAround(const btCollisionObject* o);
    // Takes the collider out of its body or the world; exits null means silently.
    void Detach(Collider::Impl* c, std::vector<Note>* exits);
    // Finds the collider's body (or none) and joins it.
    void Attach(Collider::Impl* c, std::vector<Note>& exits);
    void PushBody(Rigidbody::Impl* b, float dt, bool moves, std::vector<Note>& exits);
    void PushStatic(Collider::Impl* c, std::vector<Note>& exits);
    btTransform ColliderWorld(const Collider::Impl* c) const;
    btTransform LocalInBody(const Rigidbody::Impl* b, const Collider::Impl* c) const;
    Side MakeSide(Collider::Impl* c) const;
    void Collect();
    void Deliver(const std::vector<Note>& notes, const std::vector<ContactPoint>* contacts, Collision& buf);
    void DeliverSide(const Note& n, bool asA, const std::vector<ContactPoint>* contacts, Collision& buf);
    void ApplyDamping(Rigidbody::Impl* b, float dt);
    void KeepUpright(Rigidbody::Impl* b);

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<Rigidbody::Impl*> bodies; // registered
    std::vector<Collider::Impl*> statics; // built, without a body
    std::vector<Collider::Impl*> pending;
    std::vector<Rigidbody::Impl*> dirty;
    std::map<uint64_t, Pair> pairs;
    std::vector<Note> notes;
    std::vector<ContactPoint> noteContacts;
    Collision scratch;
    Vec3 gravityValue{0, -9.81f, 0};
    uint32_t nextSerial = 1;
    int64_t stepCount = 0;
    uint64_t syncedVersion = 0;
    bool stepping = false, delivering = false;
    float lastDt = 0.02f;
};

} // namespace eng
