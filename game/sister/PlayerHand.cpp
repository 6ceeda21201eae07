/*
 * Moves an arm model through a reach, a hold and a return, bending it to a palm point each frame.
 * Play stores a request and poses the arm at Home; Grab adds a transform for the destination to
 * follow. LateUpdate turns the elapsed time into a palm point, runs the callback on arrival and
 * passes the point to PoseArm, which places the shoulder, finds the elbow and aims the bones.
 * While busy is set new requests are ignored, and Cancel clears it.
 */
#include "game/sister/PlayerHand.h"
#include "engine/core/Time.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include <cfloat>
#include <cmath>

namespace Tovrin {

using eng::Quat;
using eng::Vec3;

namespace {

constexpr float Pi = 3.14159265f;

// Smooth start and stop for inputs from 0 to 1: 0.25 gives about 0.16, 0.5 gives 0.5, and the
// speed is zero at both ends.
float Ease(float c) { return c * c * (3.f - 2.f * c); }

// Returns zero for a vector too short to have a direction, instead of dividing by almost nothing;
// callers test for that.
Vec3 NormalOrZero(const Vec3& v) {
    float l = glm::length(v);
    return l > 0.00001f ? v / l : Vec3(0.f);
}

// Turns bone so that the point child (in world space) moves onto the line toward
// target. Worked out in the parent's space, so that a mirrored parent (the left
// arm's negative scale) turns the right way.
void Aim(eng::Transform* bone, const Vec3& child, const Vec3& target) {
    eng::Transform* p = bone->parent();
    eng::Mat4 toParent = p ? p->worldToLocalMatrix() : eng::Mat4(1.f);
    // A w of 0 makes these directions, so the parent's position does not enter. The turn is in the
    // parent's space too, hence it multiplies the local rotation from the left.
    Vec3 from = Vec3(toParent * eng::Vec4(child - bone->position(), 0.f));
    Vec3 to = Vec3(toParent * eng::Vec4(target - bone->position(), 0.f));
    bone->SetLocalRotation(glm::normalize(PlayerHand::FromTo(from, to) * bone->localRotation()));
}

// Skinned vertices come out in world space with the mirror already in them, so the
// renderer cannot tell that the left arm is mirrored: turn its triangles round instead.
void MirrorWinding(eng::GameObject* model) {
    for (auto* r : model->GetComponentsInChildren<eng::SkinnedMeshRenderer>(true)) {
        if (!r->sharedMesh) continue;
        // Works on a copy, because the shared mesh may also be in use by an arm that is not
        // mirrored. Triangle 0, 1, 2 becomes 0, 2, 1.
        auto mesh = std::make_shared<eng::Mesh>(*r->sharedMesh);
        for (int sub = 0; sub < mesh->subMeshCount(); ++sub) {
            std::vector<uint32_t> tris = mesh->GetTriangles(sub);
            for (size_t i = 0; i + 2 < tris.size(); i += 3) std::swap(tris[i + 1], tris[i + 2]);
            mesh->SetTriangles(std::move(tris), sub, false);
        }
        r->sharedMesh = mesh;
    }
}

} // namespace

// --- fingers ----------------------------------------------------------------------

bool ArmFingers::Play(const std::string& name) {
    // Applies the first state with this name at once, without blending. If the bone and rotation
    // lists differ in length, the shorter one decides; an unknown name changes nothing and returns
    // false.
    for (auto& s : states) {
        if (s.name != name) continue;
        for (size_t i = 0; i < bones.size() && i < s.rotations.size(); ++i)
            if (bones[i]) bones[i]->SetLocalRotation(s.rotations[i]);
        current = name;
        return true;
    }
    return false;
}

// --- model --------------------------------------------------------------------------

std::map<std::string, PlayerHand::ModelBuilder>& PlayerHand::Models() {
    // Created on first use, so builders can be registered during static initialisation in any
    // order.
    static std::map<std::string, ModelBuilder> models;
    return models;
}

void PlayerHand::Awake() { BuildArm(); }

// Does nothing once a model exists. If no builder is registered yet the model stays null, and the
// next Play tries again.
void PlayerHand::BuildArm() {
    if (model) return;
    auto it = Models().find(ModelName);
    if (it == Models().end() || !it->second) return;
    eng::GameObject* go = it->second(transform());
    if (!go) return;
    model = go;
    go->name = leftHand ? "PlayerArmLeft" : "PlayerArmRight";
    eng::Transform* t = go->transform();
    if (t->parent() != transform()) t->SetParent(transform(), false);
    t->SetLocalPosition(Vec3(0.f));
    t->SetLocalRotation(eng::math::Euler(0.f, 180.f, 0.f));
    // The left arm is the same model with x negated, which is why its triangles need turning
    // below.
    t->SetLocalScale(Vec3(leftHand ? -ModelScale : ModelScale, ModelScale, ModelScale));
    if (leftHand) MirrorWinding(go);
    upper = t->FindDeep(UpperName);
    lower = t->FindDeep(LowerName);
    wrist = t->FindDeep(WristName);
    middle = t->FindDeep(MiddleName);
    fingers = go->GetComponentInChildren<ArmFingers>(true);
    if (fingers) {
        fingers->alwaysAnimate = true;
        fingers->applyRootMotion = false;
    }
    if (upper && lower && wrist) {
        // PoseArm returns to these rotations before every solve, so they must be taken before the
        // first pose.
        upperRest = upper->localRotation();
        lowerRest = lower->localRotation();
        wristRest = wrist->localRotation();
    }
    if (!tip) tip = eng::GameObject::Create("Palm target", transform())->transform();
    Show(false);
}

void PlayerHand::Show(bool on) {
    if (model && model->activeSelf() != on) model->SetActive(on);
}

Vec3 PlayerHand::Home() const {
    // The side comes from leftHand, not from the sign of restLocal.x: 0.3 or -0.3 both give -0.3
    // for the left hand.
    Vec3 local(leftHand ? -std::fabs(restLocal.x) : std::fabs(restLocal.x), restLocal.y, restLocal.z);
    return transform()->TransformPoint(local);
}

// --- requests -----------------------------------------------------------------------

void PlayerHand::Play(Motion m, const Vec3& target, float holdTime, std::function<void()> callback) {
    // A refused request drops its callback without calling it.
    if (busy || !isActiveAndEnabled()) return;
    BuildArm();
    if (!model || !upper || !lower || !wrist) return;
    motion = m;
    destination = target;
    elapsed = 0.f;
    reached = false;
    hold = std::max(holdTime, 0.f);
    follow = nullptr;
    following = false;
    onReach = std::move(callback);
    busy = true;
    Show(true);
    if (fingers && fingers->HasController()) {
        const char* state = m == Motion::Jab ? "Fist" : (m == Motion::Shake || m == Motion::Grip) ? "Hold" : "Open";
        fingers->Play(state);
    }
    // Posed straight away, so the arm does not appear for a frame as the last gesture left it.
    if (tip) tip->SetPosition(Home());
    PoseArm(Home());
}

void PlayerHand::Grab(Motion m, eng::Transform* target, const Vec3& worldOffset, float holdTime,
                      std::function<void()> callback) {
    if (!target || busy) return;
    Vec3 point = target->position() + worldOffset;
    Play(m, point, holdTime, std::move(callback));
    // Play may have refused, and then there is nothing to follow. The follow fields are set only
    // after it, because Play clears them.
    if (!busy) return;
    follow = target;
    // Kept in the target's own space, so the point also follows its rotation and scale.
    followOffset = target->InverseTransformPoint(point);
    following = true;
}

// Drops a callback that has not run yet instead of calling it. The normal end of a gesture comes
// through here as well.
void PlayerHand::Cancel() {
    busy = false;
    onReach = nullptr;
    follow = nullptr;
    following = false;
    Show(false);
}

void PlayerHand::OnDisable() { Cancel(); }

// --- every frame ----------------------------------------------------------------------

void PlayerHand::LateUpdate() {
    if (!busy) return;
    // The followed object is gone, so the gesture ends where it is.
    if (following && !follow) {
        Cancel();
        return;
    }
    elapsed += eng::Time::deltaTime();
    if (following) destination = follow->TransformPoint(followOffset);
    const Vec3 home = Home();
    Vec3 palm;
    if (elapsed < ReachSeconds) {
        float e = Ease(eng::math::Clamp01(elapsed / ReachSeconds));
        palm = home + (destination - home) * e;
        // Lifts the palm in an arc that is zero at both ends and highest, 0.14, at e = 0.5.
        if (motion == Motion::Slap) palm += transform()->up() * (0.14f * std::sin(Pi * e));
    } else {
        if (!reached) {
            // The flag is set and the callback moved out before the call, so it runs once. It may
            // call Cancel, and the busy test after it then stops the frame from posing a hidden
            // arm.
            reached = true;
            auto cb = std::move(onReach);
            onReach = nullptr;
            if (cb) cb();
            if (!busy) return;
        }
        float t = elapsed - ReachSeconds;
        Vec3 wiggle(0.f);
        if (motion == Motion::Shake) wiggle = transform()->forward() * (0.025f * std::sin(5.f * Pi * t));
        if (motion == Motion::Mess)
            wiggle = transform()->right() * (0.025f * std::sin(30.f * t)) +
                     transform()->forward() * (0.018f * std::cos(24.f * t));
        if (t < hold) {
            palm = destination + wiggle;
        } else {
            // The return starts when the hold ends: halfway through ReturnSeconds r is 0.5 and the
            // palm is halfway home.
            float r = eng::math::Clamp01((t - hold) / ReturnSeconds);
            if (r >= 1.f) {
                Cancel();
                return;
            }
            palm = destination + (home - destination) * Ease(r);
        }
    }
    if (tip) tip->SetPosition(palm);
    PoseArm(palm);
}

// --- the solve ------------------------------------------------------------------------

Quat PlayerHand::FromTo(const Vec3& a, const Vec3& b) {
    Vec3 u = NormalOrZero(a), v = NormalOrZero(b);
    if (u == Vec3(0.f) || v == Vec3(0.f)) return Quat(1, 0, 0, 0);
    float d = glm::dot(u, v);
    if (d > 0.999999f) return Quat(1, 0, 0, 0);
    // Here 1 + d and the cross product both shrink to nothing, so the formula at the end has no
    // axis to give.
    if (d < -0.999999f) {
        // Opposite: any axis square to u does.
        Vec3 axis = glm::cross(Vec3(1, 0, 0), u);
        // When u lies along x the first cross product vanishes, so y is used instead.
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(Vec3(0, 1, 0), u);
        return glm::angleAxis(Pi, glm::normalize(axis));
    }
    Vec3 c = glm::cross(u, v);
    // Normalising (1 + d, c) gives the half-angle without trigonometry: from x to y, d is 0 and c
    // is (0, 0, 1), which is 90 degrees about z.
    return glm::normalize(Quat(1.f + d, c.x, c.y, c.z));
}

PlayerHand::Chain PlayerHand::SolveTwoBone(Vec3 s, const Vec3& w, float l1, float l2, const Vec3& bendHint) {
    Vec3 toW = w - s;
    float dist = glm::length(toW);
    float limit = MaxStretch * (l1 + l2);
    if (dist > limit) {
        // Never straighten fully: the shoulder comes along instead.
        s += NormalOrZero(toW) * (dist - limit);
        dist = limit;
    }
    Vec3 d = NormalOrZero(w - s);
    Vec3 b = bendHint;
    // Takes out the part of the hint that lies along the arm, so the elbow moves square to the
    // line from shoulder to wrist.
    if (glm::dot(d, d) >= FLT_MIN) b -= d * glm::dot(b, d);
    b = NormalOrZero(b);
    // Keeps the three lengths able to form a triangle, and D above zero for the division below.
    float D = eng::math::Clamp(dist, std::fabs(l1 - l2) + 0.001f, l1 + l2 - 0.001f);
    // a is the distance along the line to the point beside the elbow, h the elbow's height off it.
    // With both bones 0.5 and D 0.8, a is 0.4 and h is 0.3.
    float a = (l1 * l1 + D * D - l2 * l2) / (2.f * D);
    float h = std::sqrt(std::max(l1 * l1 - a * a, 0.f));
    return {s, s + d * a + b * h};
}

void PlayerHand::PoseArm(const Vec3& palm) {
    if (!model || !upper || !lower || !wrist) return;
    // Starting from rest each time makes the pose depend on the palm alone, so turns do not build
    // up from frame to frame.
    upper->SetLocalRotation(upperRest);
    lower->SetLocalRotation(lowerRest);
    wrist->SetLocalRotation(wristRest);
    eng::Transform* self = transform();
    eng::Transform* m = model->transform();
    const float side = leftHand ? -1.f : 1.f;
    Vec3 shoulder = self->TransformPoint(Vec3(0.28f * side, -0.3f, -0.08f));
    m->SetPosition(m->position() + (shoulder - upper->position()));

    // Measured between world positions, so the model's scale is already included.
    float l1 = glm::length(lower->position() - upper->position());
    float l2 = glm::length(wrist->position() - lower->position());
    Vec3 d = NormalOrZero(palm - shoulder);
    // The solve places the wrist, so its target stops short of the palm by PalmBeyondWrist.
    Vec3 w = palm - d * PalmBeyondWrist;
    // Bends the elbow down and out to the arm's own side.
    Vec3 hint = self->right() * (0.4f * side) - self->up();
    Chain c = SolveTwoBone(shoulder, w, l1, l2, hint);
    if (c.shoulder != shoulder) m->SetPosition(m->position() + (c.shoulder - upper->position()));

    // Parent before child: turning the upper bone carries the lower one and the wrist along, so
    // each later position is read after that move.
    Aim(upper.Get(), lower->position(), c.elbow);
    Aim(lower.Get(), wrist->position(), w);
    // Points the hand on along the reach; a palm exactly at the shoulder gives no direction, and
    // the wrist keeps its rest rotation.
    if (middle && glm::dot(d, d) > 0.f) Aim(wrist.Get(), middle->position(), wrist->position() + d);
}

} // namespace Tovrin
