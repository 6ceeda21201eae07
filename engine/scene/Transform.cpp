/*
 * Stores each pose as local position, rotation and scale, and derives the world pose from them on
 * demand. Setters, the world-space ones included, write the local fields and then call MarkDirty,
 * which flags the node and its whole subtree. The next world read goes through localToWorldMatrix,
 * which rebuilds stale caches from the topmost stale ancestor down; WorldInverse keeps a second
 * cache on top of that one. Re-parenting must update the parent pointer and the parent's child
 * list together, since reads climb the one and MarkDirty descends the other.
 */
#include "engine/scene/Transform.h"
#include "engine/scene/GameObject.h"
#include <algorithm>

namespace eng {

namespace {
uint64_t gVersionCounter = 1;
}

// Visits every descendant even if this node is already dirty, because localToWorldMatrix checks
// only a node's own flag: a skipped child would keep serving its old pose. Each node takes its own
// number, so with the counter at 7 a parent and its one child end at 8 and 9.
void Transform::MarkDirty() {
    hasChanged = true;
    ver = ++gVersionCounter;
    dirty = true;
    invDirty = true;
    for (auto* c : children) c->MarkDirty();
}

uint64_t Transform::version() const { return ver; }
uint64_t Transform::LatestVersion() { return gVersionCounter; }

const Mat4& Transform::localToWorldMatrix() const {
    if (dirty) {
        // translate * rotate * scale, written out: the two 4x4 products only
        // ever multiplied by ones and zeros.
        Mat4 local = glm::mat4_cast(lrot);
        // Scaling the columns applies the scale before the rotation.
        local[0] *= lscale.x;
        local[1] *= lscale.y;
        local[2] *= lscale.z;
        local[3] = Vec4(lpos, 1.f);
        if (parentPtr) {
            world = parentPtr->localToWorldMatrix() * local;
            // The rotation is cached beside the matrix, so rotation() need not extract it from
            // scaled columns.
            worldRot = parentPtr->rotation() * lrot;
        } else {
            world = local;
            worldRot = lrot;
        }
        dirty = false;
        invDirty = true;
    }
    return world;
}

const Mat4& Transform::WorldInverse() const {
    // Must run before the flag is tested, since a rebuild here is what marks the inverse stale.
    const Mat4& w = localToWorldMatrix();
    if (invDirty) {
        worldInv = glm::inverse(w);
        invDirty = false;
    }
    return worldInv;
}

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }
Quat Transform::rotation() const {
    localToWorldMatrix();
    return worldRot;
}
Vec3 Transform::lossyScale() const {
    const Mat4& m = localToWorldMatrix();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

void Transform::SetLocalPosition(const Vec3& p) {
    lpos = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    lrot = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    lscale = s;
    MarkDirty();
}
void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
    lpos = p;
    lrot = glm::normalize(q);
    MarkDirty();
}

void Transform::SetPosition(const Vec3& p) {
    // The parent's inverse turns the world point into the parent's space, where lpos lives.
    if (parentPtr) lpos = Vec3(parentPtr->WorldInverse() * Vec4(p, 1));
    else lpos = p;
    MarkDirty();
}
void Transform::SetRotation(const Quat& q) {
    if (parentPtr) lrot = glm::normalize(glm::inverse(parentPtr->rotation()) * q);
    else lrot = glm::normalize(q);
    MarkDirty();
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    // One pass over the children instead of two.
    if (parentPtr) {
        lpos = Vec3(parentPtr->WorldInverse() * Vec4(p, 1));
        lrot = glm::normalize(glm::inverse(parentPtr->rotation()) * q);
    } else {
        lpos = p;
        lrot = glm::normalize(q);
    }
    MarkDirty();
}

// A local move follows this object's world rotation but ignores its scale, so d stays a length in
// world units.
void Transform::Translate(const Vec3& d, bool worldSpace) {
    if (worldSpace) SetPosition(position() + d);
    else SetPosition(position() + rotation() * d);
}

void Transform::Rotate(const Vec3& euler, bool worldSpace) {
    Quat q = math::Euler(euler);
    // Multiplying on the left turns about world axes, on the right about the object's own.
    if (worldSpace) SetRotation(q * rotation());
    else SetLocalRotation(lrot * q);
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = math::AngleAxis(degrees, axis);
    Vec3 p = position();
    // Swings the offset from the pivot: 180 degrees about y around (1,0,0) takes (2,0,0) to
    // (0,0,0).
    SetPosition(point + q * (p - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it was.
    if (glm::dot(d, d) < 1e-12f) return;
    SetRotation(math::LookRotation(d, up));
}

void Transform::Detach() {
    if (!parentPtr) return;
    auto& sib = parentPtr->children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parentPtr = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parentPtr) return;
    // A cycle would make MarkDirty recurse without end and root() loop forever.
    if (newParent && (newParent == this || newParent->IsChildOf(this))) return; // no cycles
    // Read before unlinking, while the caches still resolve against the old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    Detach();
    parentPtr = newParent;
    if (newParent) newParent->children.push_back(this);
    if (worldPositionStays) {
        if (newParent) {
            lpos = Vec3(newParent->WorldInverse() * Vec4(wp, 1));
            lrot = glm::normalize(glm::inverse(newParent->rotation()) * wr);
            Vec3 ps = newParent->lossyScale();
            // World scale 6 under a parent scaled 2 gives local 3; a zero parent axis gives 0
            // instead of a division by zero.
            lscale = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            lpos = wp;
            lrot = wr;
            lscale = ws;
        }
    }
    MarkDirty();
    if (owner) owner->OnParentChanged();
}

int Transform::GetSiblingIndex() const {
    if (!parentPtr) return 0;
    auto& s = parentPtr->children;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parentPtr) {
        if (owner) owner->SetRootOrder(index);
        return;
    }
    auto& s = parentPtr->children;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the removal, so with three siblings a huge index becomes 2, the end of the
    // remaining two.
    index = std::clamp(index, 0, int(s.size()));
    s.insert(s.begin() + index, this);
}

Transform* Transform::Find(const std::string& name) const {
    size_t slash = name.find('/');
    std::string head = slash == std::string::npos ? name : name.substr(0, slash);
    for (auto* c : children) {
        if (c->owner && c->owner->name == head && !c->DestroyRequested()) {
            if (slash == std::string::npos) return c;
            // For "arm/hand" this looks for "hand" below "arm"; if that fails, the loop tries the
            // next child called "arm".
            if (auto* r = c->Find(name.substr(slash + 1))) return r;
        }
    }
    return nullptr;
}

Transform* Transform::FindDeep(const std::string& name) const {
    // Direct children are checked before any branch is entered, so a near match beats a deeper one
    // in an earlier branch.
    for (auto* c : children) {
        if (c->owner && c->owner->name == name && !c->DestroyRequested()) return c;
    }
    for (auto* c : children)
        if (auto* r = c->FindDeep(name)) return r;
    return nullptr;
}

// A transform counts as a child of itself, as the walk starts at this.
bool Transform::IsChildOf(const Transform* other) const {
    for (auto* t = this; t; t = t->parentPtr)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parentPtr) t = t->parentPtr;
    return t;
}

} // namespace eng
