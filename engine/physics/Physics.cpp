// Components and statics of Physics.h; the world itself is in PhysicsWorld.cpp.
#include "engine/physics/detail/PhysicsWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <cstring>

namespace eng {

namespace {

// FNV-1a over words: polled for every collider each step, so kept cheap.
uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ULL; }
// Hashes the float's bit pattern, so 0 and -0 give different keys although they compare equal.
uint64_t Mix(uint64_t h, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return Mix(h, uint64_t(u));
}
uint64_t Mix(uint64_t h, const Vec3& v) { return Mix(Mix(Mix(h, v.x), v.y), v.z); }

// Mirrored objects have negative scale, but shape extents must not be negative.
Vec3 AbsScale(const Vec3& s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// A triangle mesh shape that owns its triangles.
struct OwnedMeshShape : btBvhTriangleMeshShape {
    // Bullet's mesh shape only points at its triangle data and does not free it, so the data must
    // live as long as the shape.
    explicit OwnedMeshShape(btTriangleMesh* m) : btBvhTriangleMeshShape(m, true), mesh(m) {}
    ~OwnedMeshShape() override { delete mesh; }
    btTriangleMesh* mesh;
};

// Gives the implementation only while the body is in the world, else null. Forces, sleep and
// direct pose writes go through this test.
Rigidbody::Impl* LiveBody(const Rigidbody* rb) {
    auto* b = rb->impl;
    return (b && b->inWorld) ? b : nullptr;
}

} // namespace

// ---- Rigidbody -------------------------------------------------------------

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddBody(this); }
void Rigidbody::OnDisable() {
    // Without a world there is nothing to remove the body from, so shutdown order does not matter
    // here.
    if (PhysicsWorld::Exists()) PhysicsWorld::Get().RemoveBody(this);
}
void Rigidbody::OnDestroy() {
    if (PhysicsWorld::Exists()) PhysicsWorld::Get().DestroyBody(this);
}
Rigidbody::~Rigidbody() {
    if (impl && PhysicsWorld::Exists()) PhysicsWorld::Get().DestroyBody(this, true);
}

// Reads as zero until the body has an implementation.
Vec3 Rigidbody::velocity() const { return impl ? FromBt(impl->body->getLinearVelocity()) : Vec3(0); }

void Rigidbody::SetVelocity(const Vec3& v) {
    auto* b = PhysicsWorld::Get().BodyImpl(this);
    if (isKinematic) return;
    // The linear factor scales each axis, so an axis with factor 0 keeps zero velocity whatever v
    // asks for.
    btVector3 nv = ToBt(v) * b->body->getLinearFactor();
    // Wakes the body only on a real change. Activating also restarts Bullet's sleep timer, so code
    // that writes the same velocity every frame would otherwise keep a resting body awake.
    if (nv != b->body->getLinearVelocity()) b->body->activate(true);
    b->body->setLinearVelocity(nv);
}

Vec3 Rigidbody::angularVelocity() const { return impl ? FromBt(impl->body->getAngularVelocity()) : Vec3(0); }

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    auto* b = PhysicsWorld::Get().BodyImpl(this);
    if (isKinematic) return;
    // As in SetVelocity: axes with factor 0 are dropped, and an unchanged value does not wake the
    // body.
    btVector3 nw = ToBt(w) * b->body->getAngularFactor();
    if (nw != b->body->getAngularVelocity()) b->body->activate(true);
    b->body->setAngularVelocity(nw);
}

Vec3 Rigidbody::position() const {
    // A pending MovePosition target wins, so a caller reads back what it has just asked for.
    if (impl && impl->hasMovePos) return impl->movePos;
    // The body's frame is used only while the transform still has the version recorded for it. If
    // the transform has changed since, it is the newer source and answers below.
    if (auto* b = LiveBody(this); b && b->built && b->version == b->tf->version())
        return FromBt(PhysicsWorld::Get().BodyFrame(b).getOrigin());
    return transform() ? transform()->position() : Vec3(0);
}

Quat Rigidbody::rotation() const {
    // Same order as position(): pending target, then body frame, then transform.
    if (impl && impl->hasMoveRot) return impl->moveRot;
    if (auto* b = LiveBody(this); b && b->built && b->version == b->tf->version())
        return glm::normalize(FromBt(PhysicsWorld::Get().BodyFrame(b).getRotation()));
    return transform() ? transform()->rotation() : Quat(1, 0, 0, 0);
}

void Rigidbody::SetPosition(const Vec3& p) {
    // Drops a pending MovePosition; otherwise position() would go on answering the old target.
    if (impl) impl->hasMovePos = false;
    if (transform()) transform()->SetPosition(p);
    // The next sync teleports the body; do it now so reads agree at once.
    if (auto* b = LiveBody(this); b && b->built) {
        auto& w = PhysicsWorld::Get();
        btTransform f = w.BodyFrame(b);
        f.setOrigin(ToBt(p));
        w.SetBodyFrame(b, f, false);
        b->prevFrame = b->currFrame = f; // a teleport: nothing to interpolate from
        if (!isKinematic) b->body->activate(true);
        // Comes after the transform write, since position() and rotation() compare the recorded
        // version with the transform's current one.
        w.RecordVersions(b);
    }
}

void Rigidbody::SetRotation(const Quat& q) {
    // Only the rotation target is dropped; a pending MovePosition stays in force.
    if (impl) impl->hasMoveRot = false;
    if (transform()) transform()->SetRotation(q);
    if (auto* b = LiveBody(this); b && b->built) {
        auto& w = PhysicsWorld::Get();
        // Starts from the current frame so that the origin is kept and only the rotation is
        // replaced.
        btTransform f = w.BodyFrame(b);
        f.setRotation(ToBt(glm::normalize(q)));
        w.SetBodyFrame(b, f, false);
        b->prevFrame = b->currFrame = f;
        if (!isKinematic) b->body->activate(true);
        w.RecordVersions(b);
    }
}

// Sets both parts through one transform write and one body frame, so no state with only one of
// them applied reaches the body. Both pending move targets are dropped.
void Rigidbody::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    if (impl) impl->hasMovePos = impl->hasMoveRot = false;
    if (transform()) transform()->SetPositionAndRotation(p, q);
    if (auto* b = LiveBody(this); b && b->built) {
        auto& w = PhysicsWorld::Get();
        btTransform f = w.BodyFrame(b);
        f.setOrigin(ToBt(p));
        f.setRotation(ToBt(glm::normalize(q)));
        w.SetBodyFrame(b, f, false);
        b->prevFrame = b->currFrame = f;
        if (!isKinematic) b->body->activate(true);
        w.RecordVersions(b);
    }
}

void Rigidbody::MovePosition(const Vec3& p) {
    auto* b = PhysicsWorld::Get().BodyImpl(this);
    // An unregistered body gets the new position on its transform at once. A registered one only
    // stores the target here, and position() reports it from then on.
    if (!b->registered) {
        if (transform()) transform()->SetPosition(p);
        return;
    }
    b->hasMovePos = true;
    b->movePos = p;
}

void Rigidbody::MoveRotation(const Quat& q) {
    auto* b = PhysicsWorld::Get().BodyImpl(this);
    if (!b->registered) {
        if (transform()) transform()->SetRotation(q);
        return;
    }
    b->hasMoveRot = true;
    // Normalised on storing because rotation() returns this value as it stands.
    b->moveRot = glm::normalize(q);
}

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    auto* b = LiveBody(this);
    // Bullet gives bodies that forces cannot move an inverse mass of 0, which would make the
    // division below fail.
    if (!b || isKinematic || b->body->getInvMass() <= 0) return;
    btRigidBody* body = b->body.get();
    const btScalar m = 1 / body->getInvMass();
    // Bullet gathers forces until the next step, while impulses change velocity at once. The two
    // modes that ignore mass multiply by it first, to cancel Bullet's division: for mass 4, a
    // VelocityChange of 2 applies impulse 8 and adds 8 / 4 = 2, whereas an Impulse of 2 adds only
    // 0.5.
    switch (mode) {
    case ForceMode::Force: body->applyCentralForce(ToBt(f)); break;
    case ForceMode::Acceleration: body->applyCentralForce(ToBt(f) * m); break;
    case ForceMode::Impulse: body->applyCentralImpulse(ToBt(f)); break;
    case ForceMode::VelocityChange: body->applyCentralImpulse(ToBt(f) * m); break;
    }
    body->activate(true);
}

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    auto* b = LiveBody(this);
    if (!b || isKinematic) return;
    btRigidBody* body = b->body.get();
    btVector3 bt = ToBt(t);
    switch (mode) {
    case ForceMode::Force: body->applyTorque(bt); break;
    case ForceMode::Impulse: body->applyTorqueImpulse(bt); break;
    case ForceMode::Acceleration: {
        // Angular acceleration whatever the inertia: torque = I * alpha.
        btMatrix3x3 inv = body->getInvInertiaTensorWorld();
        // Bullet stores the inverse inertia, so it is inverted back to get I. With a zero
        // determinant there is no inverse, and no torque is applied.
        if (inv.determinant() != 0) body->applyTorque(inv.inverse() * bt);
        break;
    }
    case ForceMode::VelocityChange:
        // Adds to the spin directly, so inertia plays no part; the angular factor still blocks
        // locked axes.
        body->setAngularVelocity(body->getAngularVelocity() + bt * body->getAngularFactor());
        break;
    }
    body->activate(true);
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& pos, ForceMode mode) {
    auto* b = LiveBody(this);
    if (!b || isKinematic || b->body->getInvMass() <= 0) return;
    btRigidBody* body = b->body.get();
    const btScalar m = 1 / body->getInvMass();
    // Bullet expects the offset from the centre of mass, not a world point. A force whose line
    // misses that centre also turns the body.
    btVector3 rel = ToBt(pos) - body->getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force: body->applyForce(ToBt(f), rel); break;
    case ForceMode::Acceleration: body->applyForce(ToBt(f) * m, rel); break;
    case ForceMode::Impulse: body->applyImpulse(ToBt(f), rel); break;
    case ForceMode::VelocityChange: body->applyImpulse(ToBt(f) * m, rel); break;
    }
    body->activate(true);
}

void Rigidbody::Sleep() {
    auto* b = LiveBody(this);
    if (!b || isKinematic) return;
    // Velocities are cleared first, so a later wake-up does not carry on with the old motion.
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (auto* b = LiveBody(this); b && !isKinematic) b->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    auto* b = LiveBody(this);
    // Kinematic bodies and bodies outside the world report false.
    return b && !isKinematic && b->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::ApplySettings() {
    if (impl) PhysicsWorld::Get().ApplySettings(this);
}

// ---- Collider --------------------------------------------------------------

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }
void Collider::OnDisable() {
    if (PhysicsWorld::Exists()) PhysicsWorld::Get().RemoveCollider(this);
}
void Collider::OnDestroy() {
    if (PhysicsWorld::Exists()) PhysicsWorld::Get().DestroyCollider(this);
}
Collider::~Collider() {
    if (impl && PhysicsWorld::Exists()) PhysicsWorld::Get().DestroyCollider(this, true);
}

void Collider::Refresh() {
    if (impl) PhysicsWorld::Get().RefreshCollider(this);
}

// Prefers the body that the physics world has attached and falls back to searching the hierarchy
// when the collider is not registered.
Rigidbody* Collider::attachedRigidbody() const {
    if (impl && impl->registered) {
        PhysicsWorld::Get().Flush();
        // impl is tested again after Flush, so the answer rests on the state Flush leaves behind.
        if (impl && impl->body) return impl->body->rb;
        // Still registered but without a body: the collider stands alone, and the parents are not
        // searched.
        if (impl && impl->registered) return nullptr;
    }
    // Starts at the collider's own object, so the nearest enabled Rigidbody wins and disabled ones
    // are passed over.
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->enabled()) return rb;
    return nullptr;
}

Vec3 Collider::boundsMin() const {
    Vec3 mn, mx;
    // Without bounds, both corners fall back to the transform's position, which makes a box of
    // zero size.
    if (!PhysicsWorld::Get().Bounds(this, mn, mx)) return transform() ? transform()->position() : Vec3(0);
    return mn;
}

Vec3 Collider::boundsMax() const {
    Vec3 mn, mx;
    if (!PhysicsWorld::Get().Bounds(this, mn, mx)) return transform() ? transform()->position() : Vec3(0);
    return mx;
}

// Clamps to the world-space bounding box, not the shape itself: a point inside the box but outside
// the shape comes back unchanged.
Vec3 Collider::ClosestPoint(const Vec3& p) const { return glm::clamp(p, boundsMin(), boundsMax()); }

// Hash of the settings shared by all colliders; the shape classes mix their own dimensions into
// it. A new setting has to be mixed in as well, or changing it leaves the key the same. The two
// start values make switching isTrigger change the key.
uint64_t Collider::ShapeKey() const {
    uint64_t h = isTrigger ? 0xcbf29ce484222325ULL : 0x84222325cbf29ce4ULL;
    h = Mix(h, center);
    h = Mix(h, friction);
    return Mix(h, bounciness);
}

// ---- shapes ----------------------------------------------------------------

void* BoxCollider::CreateShape(const Vec3& scale, bool) {
    // Bullet takes half extents: size 2 at scale -3 gives 3 * 2 * 0.5 = 3. The minimum keeps a
    // flat or zero-sized box from degenerating.
    Vec3 half = glm::max(AbsScale(scale) * glm::abs(size) * 0.5f, Vec3(1e-4f));
    auto* s = new btBoxShape(ToBt(half));
    // Bullet keeps the margin inside the box; small boxes need a smaller one.
    s->setMargin(std::min(0.04f, 0.5f * std::min(half.x, std::min(half.y, half.z))));
    return s;
}

uint64_t BoxCollider::ShapeKey() const { return Mix(Collider::ShapeKey(), size); }

Vec3 BoxCollider::ClosestPoint(const Vec3& p) const {
    Transform* tf = transform();
    if (!tf) return p;
    // Clamping in local space handles rotation. Scale is left out of half because the inverse
    // transform has already removed it, and TransformPoint puts it back.
    Vec3 local = tf->InverseTransformPoint(p);
    Vec3 half = glm::abs(size) * 0.5f;
    Vec3 q = glm::clamp(local, center - half, center + half);
    return tf->TransformPoint(q);
}

void* SphereCollider::CreateShape(const Vec3& scale, bool) {
    Vec3 s = AbsScale(scale);
    // A sphere cannot stretch, so the largest axis scale applies: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    return new btSphereShape(std::max(1e-4f, std::fabs(radius) * std::max(s.x, std::max(s.y, s.z))));
}

uint64_t SphereCollider::ShapeKey() const { return Mix(Collider::ShapeKey(), radius); }

Vec3 SphereCollider::ClosestPoint(const Vec3& p) const {
    Transform* tf = transform();
    if (!tf) return p;
    Vec3 s = AbsScale(tf->lossyScale());
    // Uses the same largest-axis rule as CreateShape, so that queries agree with the simulated
    // sphere.
    float r = std::fabs(radius) * std::max(s.x, std::max(s.y, s.z));
    Vec3 c = tf->TransformPoint(center);
    Vec3 d = p - c;
    float len = glm::length(d);
    // Points inside are returned as they are. This also covers the exact centre, where dividing by
    // len would fail.
    if (len <= r) return p;
    return c + d / len * r;
}

namespace {
// Radius and cylinder half length of a scaled capsule.
void CapsuleDims(const CapsuleCollider& c, const Vec3& scale, float& r, float& half) {
    Vec3 s = AbsScale(scale);
    int axis = std::clamp(c.direction, 0, 2);
    // The radius follows the larger scale of the two axes across the capsule; the scale along it
    // affects only the height.
    float rs = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    r = std::max(1e-4f, std::fabs(c.radius) * rs);
    // The height includes both round caps: height 2 and radius 0.5 at scale 1 leave a half length
    // of 1 - 0.5 = 0.5. A height below the diameter gives 0, which is a sphere.
    half = std::max(0.f, std::fabs(c.height) * s[axis] * 0.5f - r);
}
} // namespace

void* CapsuleCollider::CreateShape(const Vec3& scale, bool) {
    float r, half;
    CapsuleDims(*this, scale, r, half);
    // Bullet has one class per axis and wants the length between the cap centres, hence 2 * half.
    // An out-of-range direction is clamped just as in CapsuleDims, so the dimensions and the axis
    // agree.
    switch (std::clamp(direction, 0, 2)) {
    case 0: return new btCapsuleShapeX(r, 2 * half);
    case 2: return new btCapsuleShapeZ(r, 2 * half);
    default: return new btCapsuleShape(r, 2 * half);
    }
}

uint64_t CapsuleCollider::ShapeKey() const {
    return Mix(Mix(Mix(Collider::ShapeKey(), radius), height), uint64_t(direction));
}

Vec3 CapsuleCollider::ClosestPoint(const Vec3& p) const {
    Transform* tf = transform();
    if (!tf) return p;
    float r, half;
    CapsuleDims(*this, tf->lossyScale(), r, half);
    Vec3 axisDir(0);
    axisDir[std::clamp(direction, 0, 2)] = 1;
    Vec3 axis = tf->rotation() * axisDir;
    Vec3 c = tf->TransformPoint(center);
    // Finds the nearest point on the segment between the cap centres; from there on the capsule
    // acts like a sphere around q. With half = 0.5, a point 3 along the axis uses t = 0.5.
    float t = std::clamp(glm::dot(p - c, axis), -half, half);
    Vec3 q = c + axis * t;
    Vec3 d = p - q;
    float len = glm::length(d);
    if (len <= r) return p;
    return q + d / len * r;
}

void* MeshCollider::CreateShape(const Vec3& scale, bool needConvex) {
    if (vertices.empty()) {
        Log::Warning("[Physics] mesh collider on '" + name() + "' has no vertices");
        return nullptr;
    }
    // Bullet's BVH triangle mesh is meant for static geometry, so the caller can demand a hull
    // even when convex is off. A hull fills in any hollows of the mesh.
    if (convex || needConvex) {
        auto* hull = new btConvexHullShape();
        // Passing false puts off the bounding box update, which recalcLocalAabb then does once for
        // all points.
        for (const Vec3& v : vertices) hull->addPoint(ToBt(v * scale), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        hull->setMargin(0.01f);
        return hull;
    }
    auto* mesh = new btTriangleMesh();
    const size_t n = vertices.size();
    // Leftover indices that do not fill a triangle are ignored: 7 indices give two triangles.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        unsigned a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // A triangle with an index past the vertex array is skipped, and the rest of the mesh is
        // still built.
        if (a >= n || b >= n || c >= n) continue;
        // Scale is baked into the vertices, so another scale needs a new shape. The last argument
        // makes Bullet share equal vertices instead of storing them again.
        mesh->addTriangle(ToBt(vertices[a] * scale), ToBt(vertices[b] * scale), ToBt(vertices[c] * scale), true);
    }
    if (mesh->getNumTriangles() == 0) {
        // No shape owns the triangle data yet, so it has to be freed here.
        delete mesh;
        Log::Warning("[Physics] mesh collider on '" + name() + "' has no triangles");
        return nullptr;
    }
    return new OwnedMeshShape(mesh);
}

// Hashes the array sizes and addresses rather than the contents, which keeps the cost independent
// of mesh size. Overwriting a vertex in place therefore leaves the key unchanged.
uint64_t MeshCollider::ShapeKey() const {
    uint64_t h = Mix(Collider::ShapeKey(), uint64_t(convex));
    h = Mix(h, uint64_t(vertices.size()));
    h = Mix(h, uint64_t(indices.size()));
    h = Mix(h, uint64_t(reinterpret_cast<uintptr_t>(vertices.data())));
    return Mix(h, uint64_t(reinterpret_cast<uintptr_t>(indices.data())));
}

// ---- Physics ---------------------------------------------------------------

Vec3 Physics::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics::SetGravity(const Vec3& g) { PhysicsWorld::Get().SetGravity(g); }

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int layerMask,
                      bool hitTriggers) {
    // The world's single Raycast serves all three forms: a hit pointer asks for one result, a list
    // for several, and with neither only the yes or no comes back.
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, hitTriggers, &hit, nullptr);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask) {
    // This form leaves triggers out, as RaycastAll does.
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, false, nullptr, nullptr);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            int layerMask) {
    std::vector<RaycastHit> out;
    PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, false, nullptr, &out);
    return out;
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, int layerMask, bool hitTriggers) {
    return PhysicsWorld::Get().OverlapSphere(center, radius, layerMask, hitTriggers);
}

void Physics::SyncTransforms() { PhysicsWorld::Get().SyncTransforms(); }
void Physics::Simulate(float dt) { PhysicsWorld::Get().Step(dt); }

} // namespace eng
