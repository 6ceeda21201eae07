/*
 * Mirrors the engine's bodies and colliders into one Bullet world, steps it, and turns the
 * resulting manifolds into enter, stay and exit callbacks. Registration just queues work:
 * colliders wait in pending, bodies in dirty, and Flush attaches and rebuilds them before a step
 * or query uses the world. A step pushes transform changes in, simulates, writes poses back,
 * gathers contacts into pairs and delivers the callbacks last, when handlers may change the scene.
 * Transform version numbers tell a move made by code from a pose written here, so versions have to
 * be recorded again after poses are written back.
 */
#include "engine/physics/detail/PhysicsWorld.h"
#include "engine/scene/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <LinearMath/btTransformUtil.h>
#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Null until the first Get. CombineMaterials reads it because Bullet calls that function through a
// plain global pointer that carries no user data.
PhysicsWorld* gWorld = nullptr;

// PairFilter asks both sides, so this table must stay symmetric: a group named in one row but
// missing from the matching row would never pair. Statics pair neither with each other nor with
// kinematic bodies. Group 0, used for bodies without a solid shape, gets mask 0 and pairs with
// nothing.
int MaskFor(int group) {
    switch (group) {
    case GroupStatic: return GroupDynamic | GroupBodyTrigger;
    case GroupStaticTrigger: return GroupDynamic | GroupKinematic | GroupBodyTrigger;
    case GroupDynamic: return GroupStatic | GroupStaticTrigger | GroupDynamic | GroupKinematic | GroupBodyTrigger;
    case GroupKinematic: return GroupStaticTrigger | GroupDynamic | GroupBodyTrigger;
    case GroupBodyTrigger: return GroupStatic | GroupStaticTrigger | GroupDynamic | GroupKinematic | GroupBodyTrigger;
    default: return 0;
    }
}

// The result serves as an identity to compare, not to be dereferenced. A body and the separate
// trigger objects attached to it give the same pointer; a static collider gives null.
const void* OwnerBody(const btCollisionObject* o) {
    if (o->getUserIndex() == TagBody) return o->getUserPointer();
    if (o->getUserIndex() == TagCollider) return static_cast<const Collider::Impl*>(o->getUserPointer())->body;
    return nullptr;
}

// Group/mask test plus: the parts of one body never pair with each other.
struct PairFilter : btOverlapFilterCallback {
    // Installing a filter callback replaces Bullet's built-in group and mask test, so both
    // directions of it are repeated here.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const void* b0 = OwnerBody(o0);
        // Two static objects both have a null owner, which must not count as the same body; hence
        // the null check before the comparison.
        return !b0 || b0 != OwnerBody(o1);
    }
};

// Carries rotation and position but no scale, since the scale is baked into the shapes by
// CreateShape.
btTransform TransformFrame(const Transform* tf) { return btTransform(ToBt(tf->rotation()), ToBt(tf->position())); }

// Mask 5 (binary 101) accepts layers 0 and 2 and rejects layer 1. A layer outside 0 to 31 has no
// bit to test and is accepted whatever the mask, which also keeps the shift within range.
bool LayerOk(const Collider::Impl* e, int mask) {
    int layer = e->col->gameObject()->layer;
    return layer < 0 || layer > 31 || (mask & (1 << layer)) != 0;
}

// For an object without a parent, local and world pose are the same, so the local setter will do.
// The rotation is normalized first so that rounding from the matrix conversion does not build up
// in the transform.
void WriteFrame(Transform* tf, const btTransform& f) {
    Vec3 p = FromBt(f.getOrigin());
    Quat q = glm::normalize(FromBt(f.getRotation()));
    if (!tf->parent()) tf->SetLocalPositionAndRotation(p, q);
    else tf->SetPositionAndRotation(p, q);
}

// PushBody compares this snapshot with the one taken at the last rebuild. While the centre of mass
// is automatic, the centerOfMass field is reported as zero, so editing the ignored field does not
// cause a rebuild.
Rigidbody::Impl::Settings CurrentSettings(const Rigidbody& rb, float dt) {
    Rigidbody::Impl::Settings s;
    s.mass = rb.mass;
    s.drag = rb.drag;
    s.angularDrag = rb.angularDrag;
    s.isKinematic = rb.isKinematic;
    s.useGravity = rb.useGravity;
    s.autoCom = rb.automaticCenterOfMass;
    s.constraints = rb.constraints;
    s.mode = rb.collisionDetectionMode;
    s.com = rb.automaticCenterOfMass ? Vec3(0) : rb.centerOfMass;
    s.dt = dt;
    return s;
}

// Damping that matches v *= 1 / (1 + drag * dt) per step.
btScalar BulletDamping(float drag, float dt) {
    // Bullet multiplies velocity by (1 - d)^dt each step, so d is solved from (1 - d)^dt = 1 / (1
    // + drag * dt). With drag 1 and dt 0.02 the step factor is 1 / 1.02 = 0.9804; raised to the
    // power 50 that is 0.3715, so d = 0.6285.
    if (drag <= 0 || dt <= 0) return 0;
    return btScalar(std::clamp(1.0 - std::pow(1.0 / (1.0 + double(drag) * dt), 1.0 / dt), 0.0, 1.0));
}

// Taking the larger enum value makes the later mode win, so the order of PhysicsCombine is part of
// the behaviour. Values 0.6 and 0.2 with modes Average and Multiply use Multiply and give 0.12;
// with Average on both sides they give 0.4.
float Combine(float a, float b, PhysicsCombine ma, PhysicsCombine mb) {
    switch (std::max(ma, mb)) {
    case PhysicsCombine::Minimum: return std::min(a, b);
    case PhysicsCombine::Multiply: return a * b;
    case PhysicsCombine::Maximum: return std::max(a, b);
    default: return 0.5f * (a + b);
    }
}

// Materials combine per collider, even inside a compound body, and by the
// colliders' modes (Bullet alone would multiply them per body).
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                      const btCollisionObjectWrapper* w1, int, int i1) {
    if (!gWorld) return false;
    const Collider::Impl* a = gWorld->Resolve(w0->getCollisionObject(), i0);
    const Collider::Impl* b = gWorld->Resolve(w1->getCollisionObject(), i1);
    // A side can resolve to null, for example when its collider was detached and the compound is
    // not rebuilt yet. The point then keeps the values Bullet had already combined.
    if (!a || !b) return false;
    const Collider& ca = *a->col;
    const Collider& cb = *b->col;
    // Inputs are limited before combining: negative friction counts as 0, and bounciness is held
    // to 0 to 1 so that a contact does not give back more speed than it received.
    cp.m_combinedFriction =
        Combine(std::max(0.f, ca.friction), std::max(0.f, cb.friction), ca.frictionCombine, cb.frictionCombine);
    cp.m_combinedRestitution = Combine(std::clamp(ca.bounciness, 0.f, 1.f), std::clamp(cb.bounciness, 0.f, 1.f),
                                       ca.bounceCombine, cb.bounceCombine);
    return true;
}

} // namespace

// The first call creates the world and registers it with the engine as a system. Code that merely
// wants to know whether physics is in use should ask Exists, which creates nothing.
PhysicsWorld& PhysicsWorld::Get() {
    if (!gWorld) {
        // Never freed: components may outlive any static destructor order.
        gWorld = new PhysicsWorld();
        Engine::AddSystem(gWorld);
    }
    return *gWorld;
}

bool PhysicsWorld::Exists() { return gWorld != nullptr; }

// The dynamics world keeps raw pointers to the dispatcher, broadphase, solver and configuration,
// so these are built before it and must outlive it.
PhysicsWorld::PhysicsWorld() {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    auto dbvt = std::make_unique<btDbvtBroadphase>();
    // Stretch a moving box a step ahead along its motion: walkers and traffic
    // move every step, and a box that still holds the next pose costs no tree
    // update and no new pair search. Pairs only form a step sooner; contacts
    // still come from the shapes themselves.
    dbvt->m_prediction = 2;
    broadphase = std::move(dbvt);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(ToBt(gravityValue));
    // Sleeping and static objects keep their boxes; moved ones are updated by hand.
    world->setForceUpdateAllAabbs(false);
    // The pair cache stores a raw pointer to the filter, so the member has to live as long as the
    // world does.
    filter = std::make_unique<PairFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    // This hook is a Bullet global shared by the whole process. Bullet calls it for contacts where
    // at least one object has CF_CUSTOM_MATERIAL_CALLBACK, a flag that BuildObject and RebuildBody
    // set.
    gContactAddedCallback = &CombineMaterials;
}

// Bullet's own setGravity hands the new value to active bodies only. The loop also reaches
// sleeping ones and wakes them, so that a body at rest reacts to the change. Bodies not yet in the
// world read gravityValue when they are built.
void PhysicsWorld::SetGravity(const Vec3& g) {
    gravityValue = g;
    world->setGravity(ToBt(g));
    for (auto* b : bodies)
        if (b->inWorld && !b->rb->isKinematic) {
            b->body->setGravity(b->rb->useGravity ? ToBt(g) : btVector3(0, 0, 0));
            b->body->activate(true);
        }
}

// The smaller serial goes into the upper half, so the order of the arguments does not matter:
// serials 7 and 3 give (3 << 32) | 7 either way. Keys stay unique as long as serials fit in 32
// bits.
uint64_t PhysicsWorld::PairKey(const Collider::Impl* x, const Collider::Impl* y) {
    uint64_t a = x->serial, b = y->serial;
    if (a > b) std::swap(a, b);
    return (a << 32) | b;
}

// ---- registration ----------------------------------------------------------

Rigidbody::Impl* PhysicsWorld::BodyImpl(Rigidbody* rb) {
    // Created once and kept until DestroyBody, so disabling and enabling a component reuses the
    // same Bullet body.
    if (rb->impl) return rb->impl;
    auto* b = new Rigidbody::Impl();
    b->rb = rb;
    b->tf = rb->transform();
    b->empty = std::make_unique<btEmptyShape>();
    // Mass 1 and inertia 0.1 are provisional values on an empty shape; RebuildBody sets the real
    // ones before the body enters the world.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b->empty.get(), btVector3(0.1f, 0.1f, 0.1f));
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b);
    b->body->setUserIndex(TagBody);
    if (b->tf) SetBodyFrame(b, TransformFrame(b->tf), false);
    rb->impl = b;
    return b;
}

// The serial is given once per Impl and survives disabling. It decides which collider is side a of
// a pair, so that role stays the same for as long as both exist.
Collider::Impl* PhysicsWorld::ColliderImpl(Collider* c) {
    if (c->impl) return c->impl;
    auto* e = new Collider::Impl();
    e->col = c;
    e->tf = c->transform();
    e->serial = nextSerial++;
    c->impl = e;
    return e;
}

// Queues the body without touching the Bullet world; it enters when Flush calls RebuildBody. The
// dirty flag keeps a body from being queued twice.
void PhysicsWorld::AddBody(Rigidbody* rb) {
    auto* b = BodyImpl(rb);
    if (b->registered) return;
    b->registered = true;
    bodies.push_back(b);
    if (!b->dirty) {
        b->dirty = true;
        dirty.push_back(b);
    }
    // Colliders below may now belong to this body.
    for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>(false)) {
        // Colliders not registered yet are skipped: AddCollider queues them when their turn comes,
        // and Attach then finds this body by itself. The order in which a body and its colliders
        // are enabled therefore does not matter.
        auto* e = c->impl;
        if (e && e->registered && !e->pending) {
            e->pending = true;
            pending.push_back(e);
        }
    }
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    auto* b = rb->impl;
    if (!b || !b->registered) return;
    // Cleared before the colliders are detached: Detach then does not queue this body for a
    // rebuild, and a later Attach passes over it while searching upwards.
    b->registered = false;
    bodies.erase(std::remove(bodies.begin(), bodies.end(), b), bodies.end());
    if (b->dirty) {
        b->dirty = false;
        dirty.erase(std::remove(dirty.begin(), dirty.end(), b), dirty.end());
    }
    std::vector<Note> exits;
    // Works on a copy because Detach erases from the body's own lists.
    std::vector<Collider::Impl*> cols = b->solids;
    cols.insert(cols.end(), b->triggers.begin(), b->triggers.end());
    for (auto* e : cols) {
        Detach(e, &exits);
        // They fall back to a body further up, or become static.
        if (e->registered && !e->pending) {
            e->pending = true;
            pending.push_back(e);
        }
    }
    if (b->inWorld) {
        world->removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    Collision buf;
    // Exit callbacks run last, once the body is out of the world and its colliders are queued
    // again, because a handler may call back into the physics.
    Deliver(exits, nullptr, buf);
}

// Frees the Bullet body and its Impl. In silent mode no exit notes are made, no neighbour is woken
// and the colliders are not queued to find another body; otherwise RemoveBody does the full
// removal first.
void PhysicsWorld::DestroyBody(Rigidbody* rb, bool silent) {
    auto* b = rb->impl;
    if (!b) return;
    if (silent) {
        b->registered = false;
        bodies.erase(std::remove(bodies.begin(), bodies.end(), b), bodies.end());
        dirty.erase(std::remove(dirty.begin(), dirty.end(), b), dirty.end());
        std::vector<Collider::Impl*> cols = b->solids;
        cols.insert(cols.end(), b->triggers.begin(), b->triggers.end());
        for (auto* e : cols) Detach(e, nullptr);
        if (b->inWorld) world->removeRigidBody(b->body.get());
        b->inWorld = false;
    } else {
        RemoveBody(rb);
    }
    // Detached solids left their shapes here because the compound still points at them. The body
    // is out of the world by now, so nothing reads that compound any more.
    for (auto* s : b->retired) delete s;
    b->retired.clear();
    b->compound.reset();
    b->body.reset();
    delete b;
    rb->impl = nullptr;
}

// Just queues the collider. The owning body is looked up in Attach at the next Flush, when the
// hierarchy and the other registrations of the same moment are in place.
void PhysicsWorld::AddCollider(Collider* c) {
    auto* e = ColliderImpl(c);
    if (e->registered) return;
    e->registered = true;
    if (!e->pending) {
        e->pending = true;
        pending.push_back(e);
    }
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    auto* e = c->impl;
    if (!e || !e->registered) return;
    e->registered = false;
    if (e->pending) {
        e->pending = false;
        // The queue holds raw pointers, so an entry must be gone before DestroyCollider frees the
        // Impl.
        pending.erase(std::remove(pending.begin(), pending.end(), e), pending.end());
    }
    std::vector<Note> exits;
    Detach(e, &exits);
    Collision buf;
    Deliver(exits, nullptr, buf);
}

void PhysicsWorld::DestroyCollider(Collider* c, bool silent) {
    auto* e = c->impl;
    if (!e) return;
    if (silent) {
        e->registered = false;
        pending.erase(std::remove(pending.begin(), pending.end(), e), pending.end());
        Detach(e, nullptr);
    } else {
        RemoveCollider(c);
    }
    // Usually null by this point: Detach either frees the shape or hands it to the body's retired
    // list.
    delete e->shape;
    delete e;
    c->impl = nullptr;
}

// Detaches first because Attach returns early when the owning body has not changed, and would keep
// the old shape. The collider's pairs are dropped as well, so a contact that persists reports an
// exit now and a new enter after the next step.
void PhysicsWorld::RefreshCollider(Collider* c) {
    auto* e = c->impl;
    if (!e || !e->registered) return;
    std::vector<Note> exits;
    Detach(e, &exits);
    if (!e->pending) {
        e->pending = true;
        pending.push_back(e);
    }
    Flush();
    Collision buf;
    Deliver(exits, nullptr, buf);
}

// Flush comes first so that a newly enabled body is already in the world. The rebuild is then done
// without comparing fields, unlike in PushBody.
void PhysicsWorld::ApplySettings(Rigidbody* rb) {
    Flush();
    auto* b = rb->impl;
    if (b && b->registered && b->inWorld) RebuildBody(b);
}

void PhysicsWorld::MarkDirty(Rigidbody::Impl* b) {
    if (b->dirty) return;
    b->dirty = true;
    dirty.push_back(b);
}

// Wakes dynamic bodies whose boxes come within 0.05 of the object's box. Sleeping bodies do not
// notice a static collider that appears, moves or vanishes, so without this a crate would stay
// hanging where its floor used to be. The pad catches bodies that rest with a small gap.
void PhysicsWorld::WakeAround(const btCollisionObject* o) {
    if (!o || !o->getCollisionShape()) return;
    btVector3 mn, mx;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
    btVector3 pad(0.05f, 0.05f, 0.05f);
    struct Cb : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* p) override {
            auto* obj = static_cast<btCollisionObject*>(p->m_clientObject);
            if (obj->getUserIndex() == TagBody && !obj->isStaticOrKinematicObject()) obj->activate(true);
            return true;
        }
    } cb;
    broadphase->aabbTest(mn - pad, mx + pad, cb);
}

// Cuts every link of a collider: pairs, body or static object, and shape. With exits given,
// touching pairs leave an exit note for the caller to deliver later and neighbours are woken; with
// null it is silent. The registered and pending flags are left to the caller.
void PhysicsWorld::Detach(Collider::Impl* e, std::vector<Note>* exits) {
    for (auto it = pairs.begin(); it != pairs.end();) {
        Pair& p = it->second;
        if (p.a != e && p.b != e) {
            ++it;
            continue;
        }
        if (exits) {
            Collider::Impl* o = p.a == e ? p.b : p.a;
            // The partner may have been resting on this collider, so it has to be simulated again.
            if (o->body && o->body->inWorld && !o->body->rb->isKinematic) o->body->body->activate(true);
            if (p.touching) {
                Note n;
                n.kind = Kind::Exit;
                n.trigger = p.trigger;
                n.a = MakeSide(p.a);
                n.b = MakeSide(p.b);
                exits->push_back(std::move(n));
            }
        }
        it = pairs.erase(it);
    }
    if (auto* b = e->body) {
        if (e->trigger) {
            // A trigger on a body has its own Bullet object and can go at once, whereas a solid is
            // a child of the compound and needs a rebuild to leave it.
            DropObject(e);
            b->triggers.erase(std::remove(b->triggers.begin(), b->triggers.end(), e), b->triggers.end());
        } else {
            b->solids.erase(std::remove(b->solids.begin(), b->solids.end(), e), b->solids.end());
            // The compound still holds the shape until the body is rebuilt.
            if (e->shape) b->retired.push_back(e->shape);
            // Ownership has passed to the retired list, which RebuildBody or DestroyBody frees. A
            // pointer kept here would be deleted twice.
            e->shape = nullptr;
            if (b->inWorld && exits) b->body->activate(true);
            if (b->registered) MarkDirty(b);
        }
        // Its compound index is stale until the rebuild; keep lookups away from it.
        for (auto*& m : b->childMap)
            if (m == e) m = nullptr;
        e->body = nullptr;
    } else if (e->object) {
        statics.erase(std::remove(statics.begin(), statics.end(), e), statics.end());
        // Has to come before DropObject, since the search uses the object's shape and pose.
        if (exits) WakeAround(e->object.get());
        DropObject(e);
    }
    e->childIndex = -1;
}

// The object leaves the world before its shape is freed, because Bullet still refers to the shape
// until then.
void PhysicsWorld::DropObject(Collider::Impl* e) {
    if (e->object) {
        world->removeCollisionObject(e->object.get());
        e->object.reset();
    }
    delete e->shape;
    e->shape = nullptr;
}

// Finds the nearest registered body, starting at the collider's own object and going up. A
// disabled body is passed over, so its colliders join one further up or become static. Exits
// collects the notes of a detach for the caller to deliver.
void PhysicsWorld::Attach(Collider::Impl* e, std::vector<Note>& exits) {
    Rigidbody::Impl* target = nullptr;
    for (Transform* t = e->tf; t; t = t->parent()) {
        auto* rb = t->gameObject()->GetComponent<Rigidbody>();
        if (rb && rb->impl && rb->impl->registered) {
            target = rb->impl;
            break;
        }
    }
    // A new collider and a static one both have a null body, so comparing bodies alone would take
    // a new static collider for one already placed. Having a body or an object is what marks it as
    // attached.
    bool attachedNow = e->body || e->object;
    if (attachedNow && e->body == target) return; // unchanged
    if (attachedNow) Detach(e, &exits);
    if (target) {
        e->body = target;
        e->trigger = e->col->isTrigger;
        // Must be current already: when PushBody re-attaches a collider to the same body, the
        // entry lands at the end of the list being scanned and is met again. A stale key would
        // detach and attach it without end.
        e->key = e->col->ShapeKey(); // the shape itself comes with the body's rebuild
        (e->trigger ? target->triggers : target->solids).push_back(e);
        MarkDirty(target);
    } else {
        // CreateShape may return null, for instance when there is nothing to collide with. There
        // is then no object to follow, and the collider is not added to statics.
        BuildObject(e);
        if (e->object) statics.push_back(e);
    }
}

// ---- building --------------------------------------------------------------

btTransform PhysicsWorld::ColliderWorld(const Collider::Impl* e) const {
    return btTransform(ToBt(e->tf->rotation()), ToBt(e->tf->TransformPoint(e->col->center)));
}

btTransform PhysicsWorld::LocalInBody(const Rigidbody::Impl* b, const Collider::Impl* e) const {
    // Relative to the origin of the body's object, not to its centre of mass. Code that places a
    // compound child subtracts the centre of mass from this: a collider at x = 3 on an unrotated
    // body at x = 1 is local 2, and with com 0.5 the child goes to 1.5.
    return TransformFrame(b->tf).inverse() * ColliderWorld(e);
}

btTransform PhysicsWorld::BodyFrame(const Rigidbody::Impl* b) const {
    // Bullet keeps a body's transform at its centre of mass, and this undoes that offset to get
    // the pose of the object. With com (0, 1, 0) and no rotation, a Bullet position of y = 5 means
    // an object at y = 4.
    btTransform t = b->body->getWorldTransform();
    t.setOrigin(t.getOrigin() - t.getBasis() * ToBt(b->com));
    return t;
}

// The inverse of BodyFrame: takes the object's pose and adds the centre of mass offset, so b->com
// must be right before the call. The box is refreshed by hand because the world does not refit the
// boxes of sleeping bodies.
void PhysicsWorld::SetBodyFrame(Rigidbody::Impl* b, const btTransform& frame, bool keepInterpolation) {
    // A teleport: nothing to show in between.
    b->prevFrame = b->currFrame = frame;
    btTransform t = frame;
    t.setOrigin(t.getOrigin() + t.getBasis() * ToBt(b->com));
    b->body->setWorldTransform(t);
    if (!keepInterpolation) b->body->setInterpolationWorldTransform(t);
    if (b->inWorld) world->updateSingleAabb(b->body.get());
}

// Marks the present poses as known. If this is missed after a pose is written, the next PushBody
// takes the physics' own result for a teleport by code.
void PhysicsWorld::RecordVersions(Rigidbody::Impl* b) {
    b->version = b->tf->version();
    for (auto* e : b->solids) e->version = e->tf->version();
    for (auto* e : b->triggers) e->version = e->tf->version();
}

// The converted damping depends on the step length, so it has to be worked out again when dt
// changes.
void PhysicsWorld::ApplyDamping(Rigidbody::Impl* b, float dt) {
    b->body->setDamping(BulletDamping(b->rb->drag, dt), BulletDamping(b->rb->angularDrag, dt));
}

// Makes the separate Bullet object of a static collider or of a trigger on a body. Solids on a
// body do not come through here; RebuildBody puts them into the compound.
void PhysicsWorld::BuildObject(Collider::Impl* e) {
    DropObject(e);
    e->scale = e->tf->lossyScale();
    e->key = e->col->ShapeKey();
    e->version = e->tf->version();
    e->trigger = e->col->isTrigger;
    // A convex shape is not demanded, since the solver never moves these objects and a triangle
    // mesh can be used as it is.
    e->shape = static_cast<btCollisionShape*>(e->col->CreateShape(e->scale, false));
    if (!e->shape) return;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(e->shape);
    obj->setUserPointer(e);
    obj->setUserIndex(TagCollider);
    // A trigger on a body is flagged kinematic because PushBody moves it by hand.
    // CF_NO_CONTACT_RESPONSE makes a trigger report contacts without pushing anything.
    int flags = e->body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (e->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setWorldTransform(e->body ? BodyFrame(e->body) * e->local : ColliderWorld(e));
    obj->setFriction(e->col->friction);
    obj->setRestitution(e->col->bounciness);
    int group = e->body ? GroupBodyTrigger : (e->trigger ? GroupStaticTrigger : GroupStatic);
    world->addCollisionObject(obj.get(), group, MaskFor(group));
    // A body's trigger is kept awake so that Bullet refits its box and tests it each step. Static
    // objects start asleep, which spares that work; PushStatic refreshes their boxes when they
    // move.
    obj->forceActivationState(e->body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    e->object = std::move(obj);
    if (!e->body) WakeAround(e->object.get());
}

// Rebuilds the compound, mass, flags and triggers from the current fields and adds the body to the
// world again. It leaves the velocity of a dynamic body alone, and the object's pose stays put
// even if the centre of mass shifts.
void PhysicsWorld::RebuildBody(Rigidbody::Impl* b) {
    Rigidbody& rb = *b->rb;
    // If code has not moved the transform, Bullet's pose is the true one: an interpolated object
    // may be showing an in-between pose with a matching version. Otherwise, and on the first
    // build, the transform decides.
    btTransform frame = (b->built && b->tf->version() == b->version) ? BodyFrame(b) : TransformFrame(b->tf);
    if (b->inWorld) {
        world->removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    // The old shapes and compound stay alive until the end of the function, because the Bullet
    // body points at them until it is given its new shape.
    std::vector<btCollisionShape*> old = std::move(b->retired);
    b->retired.clear();
    std::unique_ptr<btCompoundShape> oldCompound = std::move(b->compound);
    const bool kinematic = rb.isKinematic;
    b->childMap.clear();

    btVector3 comSum(0, 0, 0);
    btScalar volSum = 0;
    for (auto* e : b->solids) {
        if (e->shape) old.push_back(e->shape);
        e->childIndex = -1;
        e->scale = e->tf->lossyScale();
        e->key = e->col->ShapeKey();
        e->trigger = false;
        // A dynamic body asks for convex shapes, since Bullet does not simulate moving triangle
        // meshes against other objects. A kinematic body can keep the mesh.
        e->shape = static_cast<btCollisionShape*>(e->col->CreateShape(e->scale, !kinematic));
        e->local = LocalInBody(b, e);
        if (!e->shape) continue;
        btVector3 mn, mx;
        e->shape->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 ext = mx - mn;
        // Colliders are weighted by the volume of their bounding box, with a floor so that a flat
        // shape still counts. Volumes 1 at x = 0 and 3 at x = 4 put the automatic centre at 12 / 4
        // = 3.
        btScalar vol = std::max(btScalar(1e-6), ext.x() * ext.y() * ext.z());
        comSum += e->local.getOrigin() * vol;
        volSum += vol;
    }
    Vec3 com = rb.automaticCenterOfMass ? (volSum > 0 ? FromBt(comSum / volSum) : Vec3(0)) : rb.centerOfMass;
    size_t count = 0;
    for (auto* e : b->solids)
        if (e->shape) ++count;
    if (count) {
        b->compound = std::make_unique<btCompoundShape>(true, int(count));
        for (auto* e : b->solids) {
            if (!e->shape) continue;
            btTransform t = e->local;
            t.setOrigin(t.getOrigin() - ToBt(com));
            b->compound->addChildShape(t, e->shape);
            // The index must match the child's position in the compound, because Resolve turns
            // Bullet's child numbers back into colliders through childMap. Colliders without a
            // shape are left out of both.
            e->childIndex = int(b->childMap.size());
            b->childMap.push_back(e);
        }
    }
    btRigidBody* body = b->body.get();
    // A body without solid shapes still gets the empty shape, so it can move under forces and
    // gravity while touching nothing.
    body->setCollisionShape(b->compound ? static_cast<btCollisionShape*>(b->compound.get()) : b->empty.get());

    int cf =
        body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) cf |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(cf | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Bullet treats mass 0 as immovable, so a dynamic body keeps at least a tiny mass.
    const float mass = std::max(rb.mass, 1e-4f);
    if (kinematic) {
        body->setMassProps(0, btVector3(0, 0, 0));
    } else {
        // Stands in when there is no compound to compute inertia from, so that torque still has a
        // finite effect.
        btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
        if (b->compound) b->compound->calculateLocalInertia(mass, inertia);
        body->setMassProps(mass, inertia);
    }
    const int k = rb.constraints;
    body->setLinearFactor(
        btVector3((k & FreezePositionX) ? 0 : 1, (k & FreezePositionY) ? 0 : 1, (k & FreezePositionZ) ? 0 : 1));
    // Yaw-only bodies (cars) solve with free rotation and drop the tilt after
    // the step: locked tilt leaves the solver free to load one corner more than
    // the others, and the friction of a body pushed along the ground then spins it.
    b->yawOnly = (k & FreezeRotationX) && (k & FreezeRotationZ) && !(k & FreezeRotationY);
    if (b->yawOnly) body->setAngularFactor(btVector3(1, 1, 1));
    else
        body->setAngularFactor(
            btVector3((k & FreezeRotationX) ? 0 : 1, (k & FreezeRotationY) ? 0 : 1, (k & FreezeRotationZ) ? 0 : 1));
    body->updateInertiaTensor();
    ApplyDamping(b, lastDt);
    int bf = body->getFlags();
    // Must be set before addRigidBody, which gives the world's gravity to each dynamic body
    // without this flag and would undo the zero set on the next line.
    body->setFlags(rb.useGravity ? (bf & ~BT_DISABLE_WORLD_GRAVITY) : (bf | BT_DISABLE_WORLD_GRAVITY));
    body->setGravity(rb.useGravity && !kinematic ? ToBt(gravityValue) : btVector3(0, 0, 0));
    if (rb.collisionDetectionMode != CollisionDetectionMode::Discrete && b->compound) {
        btVector3 mn, mx;
        b->compound->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 half = (mx - mn) * 0.5f;
        // The smallest half extent is the distance per step beyond which Bullet sweeps the body,
        // using a sphere of 0.8 times that. Half extents 1, 0.5 and 2 give a threshold of 0.5 and
        // a sphere of 0.4. The three modes other than Discrete are treated alike.
        btScalar r = std::max(btScalar(0.01), std::min(half.x(), std::min(half.y(), half.z())));
        body->setCcdMotionThreshold(r);
        body->setCcdSweptSphereRadius(r * 0.8f);
    } else {
        body->setCcdMotionThreshold(0);
        body->setCcdSweptSphereRadius(0);
    }
    if (!b->solids.empty()) {
        // Just a fallback for the body as a whole; CombineMaterials replaces these values per
        // contact with those of the colliders involved.
        body->setFriction(b->solids.front()->col->friction);
        body->setRestitution(b->solids.front()->col->bounciness);
    }
    // Below Bullet's defaults of 0.8 and 1.0, so a slowly moving body is put to sleep later.
    body->setSleepingThresholds(0.1f, 0.1f);
    b->com = com;
    SetBodyFrame(b, frame, false);
    // A body that has just been switched from dynamic would otherwise keep its old speed and pass
    // it on to whatever it touches.
    if (kinematic) {
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    }
    int group = b->compound ? (kinematic ? GroupKinematic : GroupDynamic) : 0;
    world->addRigidBody(body, group, MaskFor(group));
    b->inWorld = true;
    // Forced after addRigidBody, which puts a body flagged static to sleep, and Bullet sets that
    // flag for the zero mass of a kinematic body.
    if (kinematic) {
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body->forceActivationState(ACTIVE_TAG);
        body->setDeactivationTime(0);
    }
    // Triggers come last because BuildObject places them from the body's new pose and centre of
    // mass.
    for (auto* t : b->triggers) {
        t->local = LocalInBody(b, t);
        BuildObject(t);
    }
    b->applied = CurrentSettings(rb, lastDt);
    b->built = true;
    b->dirty = false;
    RecordVersions(b);
    oldCompound.reset();
    for (auto* s : old) delete s;
}

// Colliders go before bodies, so that a body receiving several of them is rebuilt once with all in
// place. The loop repeats until both queues are empty, since attaching can mark further bodies.
// Exit callbacks wait until then, so a handler meets a complete world and may queue more work.
void PhysicsWorld::Flush() {
    if (pending.empty() && dirty.empty()) return;
    std::vector<Note> exits;
    while (!pending.empty() || !dirty.empty()) {
        std::vector<Collider::Impl*> list;
        // Swapping first means that entries added while this batch is handled go to a fresh queue
        // instead of changing the list being walked.
        list.swap(pending);
        for (auto* e : list) {
            if (!e->pending) continue;
            e->pending = false;
            if (e->registered) Attach(e, exits);
        }
        std::vector<Rigidbody::Impl*> d;
        d.swap(dirty);
        for (auto* b : d) {
            if (!b->dirty) continue;
            b->dirty = false;
            if (b->registered) RebuildBody(b);
        }
    }
    Collision buf;
    Deliver(exits, nullptr, buf);
}

// ---- per step --------------------------------------------------------------

void PhysicsWorld::PushBody(Rigidbody::Impl* b, float dt, bool moves, std::vector<Note>& exits) {
    // Brings one body up to date in a fixed order: settings, teleports by code, collider changes,
    // requested moves, triggers. With moves false, as in a sync outside a step, MovePosition and
    // MoveRotation targets are left waiting for the next step.
    if (!b->inWorld) return;
    Rigidbody& rb = *b->rb;
    btRigidBody* body = b->body.get();
    // Compared using the step length already applied, so that a different dt alone leads to new
    // damping and not to a full rebuild.
    auto cur = CurrentSettings(rb, b->applied.dt);
    if (!(cur == b->applied)) RebuildBody(b);
    if (b->applied.dt != dt) {
        ApplyDamping(b, dt);
        b->applied.dt = dt;
    }

    uint64_t v = b->tf->version();
    if (v != b->version) {
        // Moved by code: teleport, keeping the velocity of a dynamic body.
        SetBodyFrame(b, TransformFrame(b->tf), false);
        // A kinematic body that was teleported must not keep the speed of an earlier move, or it
        // would push its contacts as if it had swept there.
        if (rb.isKinematic) {
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        } else {
            body->activate(true);
        }
        b->version = v;
    }

    bool rebuild = false, childMoved = false;
    auto check = [&](std::vector<Collider::Impl*>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            auto* e = list[i];
            if (e->col->ShapeKey() != e->key) {
                // isTrigger or the shape changed: attach again from scratch.
                Detach(e, &exits);
                Attach(e, exits);
                rebuild = true;
                // The entry at i was erased, so the same index has to be visited again. At i = 0
                // the unsigned value wraps round and the loop's increment brings it back to 0.
                --i;
                continue;
            }
            uint64_t ev = e->tf->version();
            if (ev == e->version) continue;
            e->version = ev;
            if (!e->tf->IsChildOf(b->tf)) {
                // Re-parented away from this body.
                Detach(e, &exits);
                Attach(e, exits);
                rebuild = true;
                --i;
                continue;
            }
            // The scale is part of the shape, so moving the child is not enough and the body has
            // to be rebuilt.
            if (e->tf->lossyScale() != e->scale) {
                rebuild = true;
                continue;
            }
            e->local = LocalInBody(b, e);
            if (!e->trigger && e->childIndex >= 0 && b->compound) {
                btTransform t = e->local;
                t.setOrigin(t.getOrigin() - ToBt(b->com));
                // Passing false puts off refitting the compound's box, so that several moved
                // children cost one refit after the scan. The centre of mass is not recomputed
                // here; it keeps its value until the next rebuild.
                b->compound->updateChildTransform(e->childIndex, t, false);
                childMoved = true;
            }
        }
    };
    check(b->solids);
    check(b->triggers);
    if (rebuild || b->dirty) {
        // Detach and Attach may have queued this body; taking it out avoids a second rebuild in
        // the next Flush.
        if (b->dirty) dirty.erase(std::remove(dirty.begin(), dirty.end(), b), dirty.end());
        RebuildBody(b);
    } else if (childMoved) {
        b->compound->recalculateLocalAabb();
        world->updateSingleAabb(body);
    }

    if (moves && (b->hasMovePos || b->hasMoveRot)) {
        // Starts from the present pose, so a request for just a position or just a rotation leaves
        // the other part as it is.
        btTransform target = BodyFrame(b);
        if (b->hasMovePos) target.setOrigin(ToBt(b->movePos));
        if (b->hasMoveRot) target.setRotation(ToBt(glm::normalize(b->moveRot)));
        if (rb.isKinematic) {
            btTransform from = body->getWorldTransform();
            btTransform to = target;
            to.setOrigin(to.getOrigin() + to.getBasis() * ToBt(b->com));
            btVector3 lin, ang;
            // The speed is whatever covers the distance in one step: 0.1 units with dt 0.02 gives
            // 5 units per second, which contacts then feel.
            btTransformUtil::calculateVelocity(from, to, dt, lin, ang);
            body->setWorldTransform(to);
            // At the start of a step Bullet derives a kinematic body's velocity from its
            // interpolation pose and its world pose. Leaving the old pose here gives the same
            // velocity again; setting it to the target would give zero.
            body->setInterpolationWorldTransform(from);
            body->setLinearVelocity(lin);
            body->setAngularVelocity(ang);
            // The step about to run refits every active body's box anyway.
            if (!body->isActive()) world->updateSingleAabb(body);
        } else {
            SetBodyFrame(b, target, false);
            body->activate(true);
        }
        // Tells WriteBack that the pose of a kinematic body came from the physics and has to go to
        // the transform.
        b->moved = true;
        b->hasMovePos = b->hasMoveRot = false;
    }

    if (!b->triggers.empty()) {
        // Taken after all the moves above. Bullet finds contacts before it integrates motion, so
        // the triggers and their body are tested at the same pose.
        btTransform frame = BodyFrame(b);
        for (auto* t : b->triggers)
            if (t->object) t->object->setWorldTransform(frame * t->local);
    }
}

// Updates one static collider at the smallest cost that fits the change: attach again for a new
// shape or a new parent body, rebuild for a new scale, otherwise just move the object.
void PhysicsWorld::PushStatic(Collider::Impl* e, std::vector<Note>& exits) {
    uint64_t v = e->tf->version();
    if (e->col->ShapeKey() != e->key) {
        Detach(e, &exits);
        Attach(e, exits);
        return;
    }
    if (v == e->version) return;
    e->version = v;
    for (Transform* t = e->tf; t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->impl && rb->impl->registered) {
            // Re-parented under a body: join it.
            Detach(e, &exits);
            Attach(e, exits);
            return;
        }
    if (e->tf->lossyScale() != e->scale) {
        WakeAround(e->object.get());
        BuildObject(e);
        return;
    }
    // Woken at the old place and again after the move: bodies there may lose their support, and
    // bodies at the new place may now overlap the collider.
    WakeAround(e->object.get());
    e->object->setWorldTransform(ColliderWorld(e));
    world->updateSingleAabb(e->object.get());
    WakeAround(e->object.get());
}

// Pushes every change made by code into the world without stepping it. The second Flush rebuilds
// bodies that gained or lost colliders during the scan.
void PhysicsWorld::SyncTransforms() {
    Flush();
    std::vector<Note> exits;
    for (size_t i = 0; i < bodies.size(); ++i) PushBody(bodies[i], lastDt, false, exits);
    // A copy, because PushStatic can remove and add entries. The check in the loop skips those
    // that have meanwhile joined a body or lost their object.
    std::vector<Collider::Impl*> list = statics;
    for (auto* e : list)
        if (e->object && e->registered && !e->body) PushStatic(e, exits);
    Flush();
    // Stamped before the exit callbacks, so that a transform changed by a handler still triggers a
    // scan for the next query.
    syncedVersion = Transform::LatestVersion();
    Collision buf;
    Deliver(exits, nullptr, buf);
}

void PhysicsWorld::SyncForQuery() {
    // Queries in a row (a car's probes) pay for one scan, and none while nothing moved.
    if (pending.empty() && dirty.empty() && Transform::LatestVersion() == syncedVersion) return;
    // A query made while Bullet is stepping sees the world as it is, because rebuilding objects in
    // mid-step would pull them from under the solver.
    if (stepping) return;
    SyncTransforms();
}

// A kinematic body writes its pose only after a requested move, since otherwise the transform is
// what drives it. A dynamic body also writes in the step in which it falls asleep, thanks to
// wasActive; without that its last bit of motion would be lost.
void PhysicsWorld::WriteBack(Rigidbody::Impl* b) {
    if (!b->inWorld) return;
    if (b->rb->isKinematic) {
        if (b->moved) WriteFrame(b->tf, BodyFrame(b));
        b->moved = false;
        return;
    }
    if (b->wasActive || b->body->isActive()) WriteFrame(b->tf, BodyFrame(b));
    b->moved = false;
}

// Takes the rotation made by this step, keeps its part about world Y and applies that to the
// rotation before the step. A tilt that was there before, set by code for example, is kept; tilt
// added by the solver is dropped along with its angular velocity.
void PhysicsWorld::KeepUpright(Rigidbody::Impl* b) {
    btRigidBody* body = b->body.get();
    btTransform t = body->getWorldTransform();
    // Keep only the turn about world Y that this step made.
    btQuaternion delta = t.getRotation() * b->preRot.inverse();
    // Zeroing x and z and normalizing leaves the turn about Y. A pure yaw of 10 degrees passes
    // unchanged, while a small pure roll has y = 0 and becomes the identity.
    btQuaternion twist(0, delta.y(), 0, delta.w());
    // After a half turn about a horizontal axis both y and w are near zero, and there is no yaw to
    // extract.
    if (twist.length2() < 1e-12f) twist = btQuaternion::getIdentity();
    else twist.normalize();
    t.setRotation((twist * b->preRot).normalized());
    body->setCenterOfMassTransform(t);
    btVector3 w = body->getAngularVelocity();
    body->setAngularVelocity(btVector3(0, w.y(), 0));
}

// Does nothing when called from inside a step or from a callback delivered by one, so a handler
// that calls Simulate cannot re-enter the solver.
void PhysicsWorld::Step(float dt) {
    if (stepping || delivering || dt <= 0) return;
    lastDt = dt;
    Flush();
    std::vector<Note> exits;
    for (size_t i = 0; i < bodies.size(); ++i) {
        auto* b = bodies[i];
        // Saved before PushBody applies a requested move, so that it holds the pose to blend from.
        // A teleport overwrites it in SetBodyFrame, and no in-between poses are shown.
        if (b->inWorld && b->rb->interpolation != RigidbodyInterpolation::None) b->prevFrame = BodyFrame(b);
        PushBody(b, dt, true, exits);
    }
    for (size_t i = 0; i < statics.size(); ++i) {
        auto* e = statics[i];
        uint64_t key = e->col->ShapeKey();
        if (e->tf->version() == e->version && key == e->key) continue;
        PushStatic(e, exits);
        // A re-attach may have reordered the list; settle it next step.
        if (i >= statics.size() || statics[i] != e) break;
    }
    Flush();
    // Solver input is saved here: preVel gives Collect the speeds before impact, wasActive lets
    // WriteBack store a final pose, and preRot is the base for KeepUpright.
    for (auto* b : bodies) {
        if (!b->inWorld) continue;
        b->preVel = FromBt(b->body->getLinearVelocity());
        b->wasActive = b->body->isActive();
        b->preRot = b->body->getWorldTransform().getRotation();
    }
    stepping = true;
    // With zero substeps allowed, Bullet advances exactly once by dt and skips its own time
    // accumulator; the engine already supplies fixed steps.
    world->stepSimulation(dt, 0, dt);
    stepping = false;
    ++stepCount;
    for (auto* b : bodies)
        if (b->yawOnly && b->inWorld && !b->rb->isKinematic && b->body->isActive()) KeepUpright(b);
    for (auto* b : bodies) {
        WriteBack(b);
        if (b->inWorld && b->rb->interpolation != RigidbodyInterpolation::None) b->currFrame = BodyFrame(b);
        b->shown = false;
    }
    // A separate pass after all poses are written: a body can sit below another in the hierarchy,
    // and writing the upper one must not look like code moving the lower one.
    for (auto* b : bodies) RecordVersions(b);
    syncedVersion = Transform::LatestVersion();
    Collect();
    // The loops over bodies and pairs are finished before any handler runs, so handlers may add,
    // remove or destroy objects. Exits found while pushing changes are reported ahead of the notes
    // of this step.
    delivering = true;
    {
        Collision buf;
        Deliver(exits, nullptr, buf);
    }
    // A handler that disables a collider sets off a nested delivery, but that one uses its own
    // list and buffer, so notes and scratch stay intact here.
    Deliver(notes, &noteContacts, scratch);
    delivering = false;
}

// Shows in-between poses for drawing. Alpha is how far the frame time has passed the last fixed
// step: time 1.015, fixed time 1.00 and step 0.02 give 0.75. These poses go to the transforms and
// leave the Bullet bodies alone.
void PhysicsWorld::BeforeUpdate() {
    const float fdt = Time::fixedDeltaTime();
    const float alpha = std::clamp((Time::time() - Time::fixedTime()) / fdt, 0.f, 1.f);
    for (auto* b : bodies) {
        const auto mode = b->rb->interpolation;
        if (mode == RigidbodyInterpolation::None || !b->inWorld || !b->built) continue;
        if (b->tf->version() != b->version) continue; // moved by code: that pose wins
        // Nothing to blend: a kinematic body that did not move in the last step, or a dynamic body
        // that is asleep.
        if (b->rb->isKinematic ? b->prevFrame == b->currFrame : !b->body->isActive()) continue;
        btTransform f;
        if (mode == RigidbodyInterpolation::Interpolate) {
            // Blends between the last two physics poses, so the picture trails the simulation by
            // up to one step but does not overshoot.
            f.setOrigin(b->prevFrame.getOrigin().lerp(b->currFrame.getOrigin(), alpha));
            f.setRotation(b->prevFrame.getRotation().slerp(b->currFrame.getRotation(), alpha));
        } else {
            // Runs ahead of the last pose at the current velocity: at 10 units per second, alpha
            // 0.75 and step 0.02 the object is drawn 0.15 further on.
            btTransformUtil::integrateTransform(b->currFrame, b->body->getLinearVelocity(),
                                                b->body->getAngularVelocity(), alpha * fdt, f);
        }
        WriteFrame(b->tf, f);
        RecordVersions(b);
        b->shown = true;
    }
}

// Puts the physics pose back before game code runs its fixed update, so that code does not read or
// build on a pose meant for drawing. If code moved the object since, the versions differ and its
// pose is left for PushBody to treat as a teleport.
void PhysicsWorld::BeforeFixedUpdate(float) {
    for (auto* b : bodies) {
        if (!b->shown) continue;
        b->shown = false;
        if (b->inWorld && b->tf->version() == b->version) {
            WriteFrame(b->tf, BodyFrame(b));
            RecordVersions(b);
        }
    }
}

// Maps a Bullet object and child index to a collider. An index that names no child, such as -1,
// falls back to the first one. The result can be null for a slot cleared by Detach, so callers
// have to check it.
Collider::Impl* PhysicsWorld::Resolve(const btCollisionObject* o, int index) const {
    if (!o) return nullptr;
    if (o->getUserIndex() == TagCollider) return static_cast<Collider::Impl*>(o->getUserPointer());
    if (o->getUserIndex() != TagBody) return nullptr;
    auto* b = static_cast<const Rigidbody::Impl*>(o->getUserPointer());
    if (b->childMap.empty()) return nullptr;
    if (index >= 0 && index < int(b->childMap.size())) return b->childMap[index];
    return b->childMap.front();
}

// Copies the Life handles next to the raw pointers, so that delivery can find out whether a side
// was destroyed before touching it.
PhysicsWorld::Side PhysicsWorld::MakeSide(Collider::Impl* c) const {
    Side s;
    s.col = c->col;
    s.colLife = c->col->Life();
    if (c->body) {
        s.rb = c->body->rb;
        s.rbLife = c->body->rb->Life();
    }
    return s;
}

// Works in two passes. The first folds this step's manifold points into pairs of colliders,
// however many manifolds a pair is spread over; the second compares each pair with its state
// before the step and writes an enter, stay or exit note.
void PhysicsWorld::Collect() {
    const int64_t s = stepCount;
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (!np) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const btScalar threshold = m->getContactBreakingThreshold();
        Pair* last = nullptr;
        Collider::Impl *l0 = nullptr, *l1 = nullptr;
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            Collider::Impl* c0 = Resolve(o0, pt.m_index0);
            Collider::Impl* c1 = Resolve(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // Parts of one body do not collide with each other, so their points are ignored.
            if (c0->body && c0->body == c1->body) continue;
            Pair* p;
            // Neighbouring points of a manifold often belong to the same two colliders, so the
            // last pair is kept to save a lookup.
            if (last && c0 == l0 && c1 == l1) {
                p = last;
            } else {
                uint64_t key = PairKey(c0, c1);
                auto it = pairs.find(key);
                if (it == pairs.end()) {
                    Pair np2;
                    // Side a is the collider with the lower serial, whatever order Bullet lists
                    // them in. Normals, impulses and velocities are stored as seen from a.
                    np2.a = c0->serial < c1->serial ? c0 : c1;
                    np2.b = c0->serial < c1->serial ? c1 : c0;
                    np2.trigger = c0->trigger || c1->trigger;
                    it = pairs.emplace(key, std::move(np2)).first;
                }
                p = &it->second;
                last = p;
                l0 = c0;
                l1 = c1;
            }
            // The first point of a pair in this step clears what the previous step left; later
            // manifolds of the same pair then add to it.
            if (p->seen != s) {
                p->seen = s;
                p->contacts.clear();
                p->impulse = Vec3(0);
            }
            const btScalar d = pt.getDistance();
            // A trigger needs real overlap, while solids also count as touching across a gap up to
            // Bullet's breaking threshold. With a threshold of 0.02, a gap of 0.01 is a contact
            // for solids but not for a trigger.
            if (p->trigger ? d > 0 : d > threshold) continue;
            p->touched = s;
            if (p->trigger) continue;
            Vec3 normal = FromBt(pt.m_normalWorldOnB);
            // Bullet's normal points from its second object to its first. It is turned when needed
            // so that it points from b towards a, the direction in which a is pushed.
            if (c0 != p->a) normal = -normal;
            ContactPoint cp;
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = normal;
            cp.separation = float(d);
            cp.thisCollider = p->a->col;
            cp.otherCollider = p->b->col;
            p->contacts.push_back(cp);
            p->impulse += normal * float(pt.getAppliedImpulse());
        }
    }

    notes.clear();
    noteContacts.clear();
    auto vel = [](const Collider::Impl* c) { return c->body ? c->body->preVel : Vec3(0); };
    for (auto it = pairs.begin(); it != pairs.end();) {
        Pair& p = it->second;
        if (p.touched == s) {
            Note note;
            note.trigger = p.trigger;
            if (!p.touching) {
                note.kind = Kind::Enter;
                // A fast body can be noted as close one step before it touches, and the solver may
                // already have slowed it by then. The speed remembered from that earlier step is
                // used when there is one.
                note.relVel = p.hasApproach ? p.approach : vel(p.a) - vel(p.b);
                p.touching = true;
                p.hasApproach = false;
            } else {
                note.kind = Kind::Stay;
                note.relVel = vel(p.a) - vel(p.b);
            }
            note.a = MakeSide(p.a);
            note.b = MakeSide(p.b);
            note.impulse = p.impulse;
            // A start index is kept instead of a pointer, because noteContacts may reallocate as
            // it grows.
            note.first = noteContacts.size();
            note.count = p.contacts.size();
            noteContacts.insert(noteContacts.end(), p.contacts.begin(), p.contacts.end());
            notes.push_back(std::move(note));
            ++it;
            continue;
        }
        if (p.touching) {
            Note note;
            note.kind = Kind::Exit;
            note.trigger = p.trigger;
            note.a = MakeSide(p.a);
            note.b = MakeSide(p.b);
            notes.push_back(std::move(note));
            p.touching = false;
        }
        // Without any manifold point in this step the pair is forgotten. A pair that is near but
        // not touching is kept, so its approach speed can be remembered.
        if (p.seen != s) {
            it = pairs.erase(it);
            continue;
        }
        // Close but not touching (a swept contact): remember how fast they approach.
        if (!p.hasApproach && !p.trigger) {
            p.approach = vel(p.a) - vel(p.b);
            p.hasApproach = true;
        }
        ++it;
    }
}

// For each note, side a's objects are called before side b's. Contacts is null for lists made up
// of exits alone, whose contact lists are then empty.
void PhysicsWorld::Deliver(const std::vector<Note>& list, const std::vector<ContactPoint>* contacts, Collision& buf) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Note& n = list[i];
        DeliverSide(n, true, contacts, buf);
        DeliverSide(n, false, contacts, buf);
    }
}

void PhysicsWorld::DeliverSide(const Note& n, bool asA, const std::vector<ContactPoint>* contacts, Collision& buf) {
    const Side& self = asA ? n.a : n.b;
    const Side& other = asA ? n.b : n.a;
    // Both colliders must still exist. A body that has been destroyed does not stop delivery; it
    // is reported as null instead.
    auto alive = [&] { return self.colLife && self.colLife->alive && other.colLife && other.colLife->alive; };
    if (!alive()) return;
    Collider* sc = self.col;
    Collider* oc = other.col;
    Rigidbody* srb = self.rbLife && self.rbLife->alive ? self.rb : nullptr;
    Rigidbody* orb = other.rbLife && other.rbLife->alive ? other.rb : nullptr;
    GameObject* objs[2] = {sc->gameObject(), nullptr};
    // The body's object is added only when it differs from the collider's own, so no component
    // gets the same event twice.
    if (srb && srb->gameObject() != objs[0]) objs[1] = srb->gameObject();
    if (!n.trigger) {
        // Notes are stored as seen from a. For b the vectors are negated and the colliders of each
        // contact swapped: a relative velocity of (3, 0, 0) for a becomes (-3, 0, 0) for b.
        const float sign = asA ? 1.f : -1.f;
        buf.collider = oc;
        buf.rigidbody = orb;
        buf.gameObject = oc->gameObject();
        buf.transform = orb ? orb->transform() : oc->transform();
        buf.relativeVelocity = n.relVel * sign;
        buf.impulse = n.impulse * sign;
        buf.contacts.clear();
        if (contacts)
            for (size_t k = n.first; k < n.first + n.count; ++k) {
                ContactPoint cp = (*contacts)[k];
                if (!asA) {
                    cp.normal = -cp.normal;
                    std::swap(cp.thisCollider, cp.otherCollider);
                }
                buf.contacts.push_back(cp);
            }
    }
    for (GameObject* go : objs) {
        if (!go) continue;
        // The size is read again each round because a handler may add or remove components.
        for (size_t i = 0; i < go->Components().size(); ++i) {
            if (!alive()) return; // an earlier handler destroyed one side
            Component* comp = go->Components()[i].get();
            if (!comp->isActiveAndEnabled()) continue;
            if (n.trigger) {
                if (n.kind == Kind::Enter) comp->OnTriggerEnter(oc);
                else if (n.kind == Kind::Stay) comp->OnTriggerStay(oc);
                else comp->OnTriggerExit(oc);
            } else {
                if (n.kind == Kind::Enter) comp->OnCollisionEnter(buf);
                else if (n.kind == Kind::Stay) comp->OnCollisionStay(buf);
                else comp->OnCollisionExit(buf);
            }
        }
    }
}

// ---- queries ---------------------------------------------------------------

namespace {

// A compound body can hold colliders on several layers, so bodies pass this first test and the
// layer is checked once the hit child is known.
bool QueryAccepts(const btCollisionObject* o, int mask, bool triggers) {
    if (o->getUserIndex() == TagCollider) {
        auto* e = static_cast<const Collider::Impl*>(o->getUserPointer());
        return (triggers || !e->trigger) && LayerOk(e, mask);
    }
    return o->getUserIndex() == TagBody;
}

struct RayCb : btCollisionWorld::RayResultCallback {
    const PhysicsWorld* w = nullptr;
    int mask = -1;
    bool triggers = false, all = false;
    btVector3 dir;
    struct Hit {
        btScalar fraction;
        btVector3 normal;
        Collider::Impl* c;
    };
    // Starts above 1, the largest fraction Bullet reports, so the first accepted hit replaces it.
    Hit best{2, btVector3(0, 1, 0), nullptr};
    std::vector<Hit> hits;
    bool needsCollision(btBroadphaseProxy* p) const override {
        return QueryAccepts(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For convex children of a compound, Bullet puts the child number into m_triangleIndex.
        // Without shape info, -1 makes Resolve take the first collider.
        int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider::Impl* e = w->Resolve(r.m_collisionObject, idx);
        // Returning the unchanged fraction discards the hit without shortening the ray, so
        // colliders behind a rejected one are still found.
        if (!e || !LayerOk(e, mask) || (e->trigger && !triggers)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.fuzzyZero()) n = -dir;
        n.normalize();
        if (n.dot(dir) > 0) n = -n; // a back face: still face the ray
        // When collecting all hits the closest fraction stays as it was, or Bullet would skip
        // whatever lies beyond the first hit.
        if (all) {
            hits.push_back({r.m_hitFraction, n, e});
            return m_closestHitFraction;
        }
        if (r.m_hitFraction < best.fraction) {
            best = {r.m_hitFraction, n, e};
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
        }
        return r.m_hitFraction;
    }
};

// The point is computed from the caller's origin and the full distance, not from the clipped start
// of the ray.
RaycastHit MakeHit(const Collider::Impl* e, const Vec3& origin, const Vec3& dir, float dist, const btVector3& n) {
    RaycastHit h;
    h.distance = dist;
    h.point = origin + dir * dist;
    h.normal = FromBt(n);
    h.collider = e->col;
    h.rigidbody = e->body ? e->body->rb : nullptr;
    h.transform = h.rigidbody ? h.rigidbody->transform() : e->col->transform();
    return h;
}

} // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                           bool hitTriggers, RaycastHit* hit, std::vector<RaycastHit>* all) {
    SyncForQuery();
    float len = glm::length(direction);
    // Written as negated comparisons so that NaN is turned away along with zero lengths.
    if (!(len > 1e-9f) || !(maxDistance > 0)) return false;
    Vec3 dir = direction / len;
    maxDistance = std::min(maxDistance, 1e6f);
    // Clip the ray to the world's box: a long float ray loses precision.
    btVector3 wmin, wmax;
    broadphase->getBroadphaseAabb(wmin, wmax);
    float t0 = 0, t1 = maxDistance;
    for (int a = 0; a < 3; ++a) {
        // Each axis narrows the range t0 to t1 in which the ray is inside the box, grown by 1 on
        // each side. From x = -100 along +X with a world box of 0 to 50, the limits -1 and 51 give
        // t0 = 99 and t1 = 151. Starting t0 at 0 keeps out anything behind the origin.
        float lo = float(wmin[a]) - 1.f, hi = float(wmax[a]) + 1.f;
        // A ray parallel to this axis cannot enter the slab from outside, and dividing by its
        // direction would blow up.
        if (std::fabs(dir[a]) < 1e-12f) {
            if (origin[a] < lo || origin[a] > hi) return false;
            continue;
        }
        float ta = (lo - origin[a]) / dir[a], tb = (hi - origin[a]) / dir[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1) return false;
    Vec3 from = origin + dir * t0, to = origin + dir * t1;
    RayCb cb;
    cb.w = this;
    cb.mask = layerMask;
    cb.triggers = hitTriggers;
    cb.all = all != nullptr;
    cb.dir = ToBt(dir);
    world->rayTest(ToBt(from), ToBt(to), cb);
    const float span = t1 - t0;
    if (all) {
        // One hit per collider, nearest first.
        std::sort(cb.hits.begin(), cb.hits.end(), [](auto& x, auto& y) { return x.fraction < y.fraction; });
        std::vector<Collider::Impl*> seen;
        for (auto& h : cb.hits) {
            if (std::find(seen.begin(), seen.end(), h.c) != seen.end()) continue;
            seen.push_back(h.c);
            // Fractions refer to the clipped ray and are mapped back: with t0 = 99 and a span of
            // 52, fraction 0.5 is distance 125.
            all->push_back(MakeHit(h.c, origin, dir, t0 + float(h.fraction) * span, h.normal));
        }
        return !all->empty();
    }
    if (!cb.best.c) return false;
    if (hit) *hit = MakeHit(cb.best.c, origin, dir, t0 + float(cb.best.fraction) * span, cb.best.normal);
    return true;
}

// Tests a temporary sphere against the world without adding it. One collider can yield several
// contact points, so it is listed once, in the order found.
std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& c, float r, int layerMask, bool hitTriggers) {
    SyncForQuery();
    btSphereShape sphere(std::max(r, 1e-4f));
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(c)));
    struct Cb : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld* w = nullptr;
        const btCollisionObject* q = nullptr;
        int mask = -1;
        bool triggers = true;
        std::vector<Collider*> out;
        bool needsCollision(btBroadphaseProxy* p) const override {
            return QueryAccepts(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            // Bullet also reports points that are merely close; only real overlap counts here.
            if (cp.getDistance() > 0) return 0;
            bool q0 = w0->getCollisionObject() == q;
            const btCollisionObjectWrapper* ow = q0 ? w1 : w0;
            int idx = q0 ? i1 : i0;
            // When the contact carries no child index, the one stored in the collision wrapper is
            // used.
            if (idx < 0) idx = ow->m_index;
            Collider::Impl* e = w->Resolve(ow->getCollisionObject(), idx);
            if (!e || !LayerOk(e, mask) || (e->trigger && !triggers)) return 0;
            if (std::find(out.begin(), out.end(), e->col) == out.end()) out.push_back(e->col);
            return 0;
        }
    } cb;
    cb.w = this;
    cb.q = &query;
    cb.mask = layerMask;
    cb.triggers = hitTriggers;
    world->contactTest(&query, cb);
    return cb.out;
}

// Flush builds queued shapes first, but transform moves since the last sync are not pushed, so a
// collider in the world answers with its pose there. Returns false when there is no transform or
// no shape to measure.
bool PhysicsWorld::Bounds(const Collider* c, Vec3& mn, Vec3& mx) {
    Flush();
    btVector3 a, b;
    const Collider::Impl* e = c->impl;
    if (e && e->registered && e->object) {
        e->object->getCollisionShape()->getAabb(e->object->getWorldTransform(), a, b);
    } else if (e && e->registered && e->body && e->shape && e->body->compound && e->childIndex >= 0) {
        // Both the body's pose and the child's offset are relative to the centre of mass, so no
        // correction is needed.
        btTransform t = e->body->body->getWorldTransform() * e->body->compound->getChildTransform(e->childIndex);
        e->shape->getAabb(t, a, b);
    } else {
        // Not in the world: measure a throw-away shape.
        Transform* tf = c->transform();
        if (!tf) return false;
        // CreateShape hands over ownership, so this temporary shape is deleted after measuring.
        auto* s = static_cast<btCollisionShape*>(const_cast<Collider*>(c)->CreateShape(tf->lossyScale(), false));
        if (!s) return false;
        s->getAabb(btTransform(ToBt(tf->rotation()), ToBt(tf->TransformPoint(c->center))), a, b);
        delete s;
    }
    mn = FromBt(a);
    mx = FromBt(b);
    return true;
}

} // namespace eng
