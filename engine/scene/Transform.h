#pragma once
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include <string>
#include <vector>

namespace eng {

class GameObject;

// Position, rotation and scale in a parent/child hierarchy. World poses are
// cached and recomputed lazily after any change up the chain.
class Transform : public Object {
public:
    explicit Transform(GameObject* owner) : owner(owner) {}

    GameObject* gameObject() const { return owner; }
    Transform* parent() const { return parentPtr; }
    // Re-parents; keeps the world pose when worldPositionStays.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return int(children.size()); }
    Transform* GetChild(int i) const { return (i >= 0 && i < childCount()) ? children[i] : nullptr; }
    const std::vector<Transform*>& Children() const { return children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Finds a descendant by name; "a/b/c" walks a path of direct children.
    Transform* Find(const std::string& name) const;
    // Depth-first search of all descendants by exact name.
    Transform* FindDeep(const std::string& name) const;
    bool IsChildOf(const Transform* other) const;
    Transform* root();

    // Local pose.
    const Vec3& localPosition() const { return lpos; }
    const Quat& localRotation() const { return lrot; }
    const Vec3& localScale() const { return lscale; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return math::EulerAngles(lrot); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(math::Euler(e)); }
    void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);

    // World pose.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& e) { SetRotation(math::Euler(e)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return WorldInverse(); }
    Vec3 TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1)); }
    Vec3 InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1)); }
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 TransformVector(const Vec3& v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0)); }

    void Translate(const Vec3& delta, bool worldSpace = false);
    // Rotates by Euler degrees about local (or world) axes.
    void Rotate(const Vec3& euler, bool worldSpace = false);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

    // Increments whenever this transform's world pose may have changed.
    uint64_t version() const;
    // The newest version any transform has taken (nothing moved while it stays put).
    static uint64_t LatestVersion();
    bool hasChanged = true;

private:
    friend class GameObject;
    friend class SceneManager;
    void MarkDirty();
    void Detach();
    // Inverse of localToWorldMatrix, kept until the world pose changes: bodies
    // under a parent write their pose through it every step.
    const Mat4& WorldInverse() const;

    GameObject* owner;
    Transform* parentPtr = nullptr;
    std::vector<Transform*> children;
    Vec3 lpos{0.f};
    Quat lrot{1, 0, 0, 0};
    Vec3 lscale{1.f};
    mutable Mat4 world{1.f};
    mutable Quat worldRot{1, 0, 0, 0};
    mutable bool dirty = true;
    mutable Mat4 worldInv{1.f};
    mutable bool invDirty = true;
    uint64_t ver = 1;
};

} // namespace eng
