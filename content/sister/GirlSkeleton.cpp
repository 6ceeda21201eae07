/*
 * Works out where a sister's joints stand, builds the bone objects there and fills in the rig.
 * JointsFor turns the recipe into model-space points, BuildSkeleton turns those into a hierarchy
 * of unrotated bones, and SetUpRig copies the bones to the rig with a seated and a standing pose.
 * The tables and loops index by the Bone enum, so its order is part of the contract. SetUpRig has
 * to see the bones before anything moves them.
 */
#include "content/sister/GirlSkeleton.h"

namespace Tovrin::Kit {

using eng::Quat;
using eng::math::Euler;

Joints JointsFor(const GirlRecipe& r) {
    Joints j;
    float leg = r.legLength;
    // Leg length moves the hip only slightly: 1.1 gives 0.46 + 0.1 * 0.04 = 0.464. The chest and
    // everything above it have fixed heights, so the difference is taken up between spine and
    // chest.
    float hip = 0.46f + (leg - 1.f) * 0.4f * 0.1f;
    // Mirrors a point given for the +X side, so both sides share one set of numbers.
    auto side = [](float x, Vec3 p) { return Vec3(x * p.x, p.y, p.z); };
    j.at[Pelvis] = {0, hip + 0.01f, 0};
    j.at[Spine] = {0, hip + 0.07f, 0};
    j.at[Chest] = {0, 0.60f, 0};
    j.at[Neck] = {0, 0.685f, -0.005f};
    j.at[Head] = {0, 0.728f, -0.002f};
    j.headCentre = {0, 0.846f, 0.006f};
    j.headRadii = {0.118f, 0.126f, 0.114f};
    for (int s = 0; s < 2; ++s) {
        // Her left is -X: she faces +Z with +X on her right.
        float x = s == 0 ? -1.f : 1.f;
        // Each arm has four bones in the enum, so adding 4 to a left arm bone gives the right one.
        // The legs do the same with 3.
        int o = s == 0 ? 0 : 4;
        // build scales only the sideways distances; heights and depths don't change with it.
        float w = r.build;
        j.at[ShoulderL + o] = side(x, {0.03f * w, 0.662f, -0.004f});
        j.at[UpperArmL + o] = side(x, {0.088f * w, 0.652f, -0.006f});
        j.at[ForeArmL + o] = side(x, {0.106f * w, 0.532f, -0.010f});
        j.at[HandL + o] = side(x, {0.118f * w, 0.418f, 0.004f});
        int l = s == 0 ? 0 : 3;
        j.at[ThighL + l] = side(x, {0.046f * w, hip - 0.01f, 0.f});
        // Halfway between the thigh joint and a height of 0.05: with the hip at 0.46 the knee is
        // at 0.25. The small forward offset puts it just ahead of the thigh joint.
        j.at[CalfL + l] = side(x, {0.047f * w, 0.05f + (hip - 0.06f) * 0.5f, 0.004f});
        j.at[FootL + l] = side(x, {0.048f * w, 0.052f, -0.006f});
    }
    // The toes are not bones. They only mark where the foot segments end for weighting, forward,
    // down and slightly outward from the ankle.
    j.toeL = j.at[FootL] + Vec3(-0.002f, -0.03f, 0.07f);
    j.toeR = j.at[FootR] + Vec3(0.002f, -0.03f, 0.07f);
    return j;
}

namespace {
// Each parent other than the pelvis's comes earlier in the enum than its child, which lets
// BuildSkeleton make the bones in a single pass. The pelvis names itself only to fill its place.
constexpr Bone Parents[BoneCount] = {Pelvis,    Pelvis,   Spine,  Chest,     Neck,      Chest,    ShoulderL,
                                     UpperArmL, ForeArmL, Chest,  ShoulderR, UpperArmR, ForeArmR, Pelvis,
                                     ThighL,    CalfL,    Pelvis, ThighR,    CalfR};
const char* const Names[BoneCount] = {"pelvis",     "spine",      "chest",     "neck",    "head",
                                      "shoulder.L", "upperarm.L", "forearm.L", "hand.L",  "shoulder.R",
                                      "upperarm.R", "forearm.R",  "hand.R",    "thigh.L", "calf.L",
                                      "foot.L",     "thigh.R",    "calf.R",    "foot.R"};
// Where each bone's segment ends (its child's joint, or a point along it).
Vec3 Tail(const Joints& j, int b) {
    switch (b) {
    case Pelvis: return j.at[Spine];
    case Spine: return j.at[Chest];
    case Chest: return j.at[Neck];
    case Neck: return j.at[Head];
    case Head: return j.headCentre;
    case ShoulderL: return j.at[UpperArmL];
    case UpperArmL: return j.at[ForeArmL];
    case ForeArmL: return j.at[HandL];
    // A hand has no child joint, so its segment ends 0.05 below the wrist.
    case HandL: return j.at[HandL] + Vec3(-0.004f, -0.05f, 0.f);
    case ShoulderR: return j.at[UpperArmR];
    case UpperArmR: return j.at[ForeArmR];
    case ForeArmR: return j.at[HandR];
    case HandR: return j.at[HandR] + Vec3(0.004f, -0.05f, 0.f);
    case ThighL: return j.at[CalfL];
    case CalfL: return j.at[FootL];
    case FootL: return j.toeL;
    case ThighR: return j.at[CalfR];
    case CalfR: return j.at[FootR];
    case FootR: return j.toeR;
    }
    return j.at[b];
}
} // namespace

std::vector<BoneSeg> Skeleton::Segments(std::initializer_list<Bone> which) const {
    std::vector<BoneSeg> out;
    // Stores the enum value as the bone index, which matches the order in which SkinnedPart lists
    // the bones.
    for (Bone b : which) out.push_back({int(b), joints.at[b], Tail(joints, b)});
    return out;
}

Skeleton BuildSkeleton(eng::Transform* root, const Joints& j) {
    Skeleton s;
    s.joints = j;
    eng::GameObject* arm = eng::GameObject::Create("Armature", root);
    for (int b = 0; b < BoneCount; ++b) {
        eng::Transform* parent = b == Pelvis ? arm->transform() : s.bones[Parents[b]];
        Vec3 parentAt = b == Pelvis ? Vec3(0) : j.at[Parents[b]];
        eng::GameObject* go = eng::GameObject::Create(Names[b], parent);
        // Subtracting the joint positions is enough because no bone is rotated. The neck at 0.685
        // under a chest at 0.60 gets a local height of 0.085.
        go->transform()->SetLocalPosition(j.at[b] - parentAt);
        s.bones[b] = go->transform();
    }
    // Taken after all bones are placed, and relative to the root, so where the model stands in the
    // world cancels out.
    const eng::Mat4& rootM = root->localToWorldMatrix();
    for (int b = 0; b < BoneCount; ++b) s.bindposes.push_back(glm::inverse(s.bones[b]->localToWorldMatrix()) * rootM);
    return s;
}

void SetUpRig(ToonGirl& rig, const Skeleton& s) {
    auto* b = s.bones;
    rig.pelvis = b[Pelvis];
    rig.spine = b[Spine];
    rig.chest = b[Chest];
    rig.neck = b[Neck];
    rig.head = b[Head];
    rig.shoulderL = b[ShoulderL];
    rig.upperArmL = b[UpperArmL];
    rig.foreArmL = b[ForeArmL];
    rig.handL = b[HandL];
    rig.shoulderR = b[ShoulderR];
    rig.upperArmR = b[UpperArmR];
    rig.foreArmR = b[ForeArmR];
    rig.handR = b[HandR];
    rig.thighL = b[ThighL];
    rig.calfL = b[CalfL];
    rig.footL = b[FootL];
    rig.thighR = b[ThighR];
    rig.calfR = b[CalfR];
    rig.footR = b[FootR];
    // The face looks along the model's +Z with the head bone unturned.
    rig.faceCorrection = Quat(1, 0, 0, 0);
    rig.neckCorrection = Quat(1, 0, 0, 0);
    rig.kneeSign = 1.f;

    const Joints& j = s.joints;
    // Emptying the lists first lets a second call refill them instead of appending a second set.
    rig.poseBones.clear();
    rig.sitRotations.clear();
    rig.standRotations.clear();
    rig.sitPositions.clear();
    rig.standPositions.clear();
    // Adds one bone to all five lists, so the same index means the same bone in each. Both
    // positions start as the bone's present one, which leaves only the rotations to differ unless
    // a caller overrides it.
    auto pose = [&](Bone bone, Quat sit, Quat stand) {
        rig.poseBones.push_back(b[bone]);
        rig.sitRotations.push_back(sit);
        rig.standRotations.push_back(stand);
        rig.standPositions.push_back(b[bone]->localPosition());
        rig.sitPositions.push_back(b[bone]->localPosition());
    };
    // Seated: hips at the seat point (0, 0.15, -0.14 in model space, see GirlFactory),
    // thighs forward, shins down to the pedals, hands forward on the wheel.
    Quat none(1, 0, 0, 0);
    pose(Pelvis, Euler(-4, 0, 0), none);
    // Replaces the entry just added, so it must directly follow the pelvis call. With default legs
    // the pelvis drops from 0.47 to 0.20 and moves back 0.11; the other bones follow as its
    // children.
    rig.sitPositions.back() = Vec3(0, 0.20f, -0.11f);
    pose(Spine, Euler(-6, 0, 0), Euler(1, 0, 0));
    pose(Chest, Euler(2, 0, 0), Euler(-1, 0, 0));
    pose(Neck, Euler(4, 0, 0), none);
    pose(Head, Euler(4, 0, 0), Euler(-2, 0, 0));
    pose(ShoulderL, none, none);
    pose(ShoulderR, none, none);
    // For a left and right pair the X angle is the same while Y and Z change sign, which mirrors
    // the pose. Keep this when adjusting one side.
    pose(UpperArmL, Euler(-52, 0, 14), Euler(3, 0, -6));
    pose(UpperArmR, Euler(-52, 0, -14), Euler(3, 0, 6));
    pose(ForeArmL, Euler(-34, 0, -6), Euler(-8, 0, 2));
    pose(ForeArmR, Euler(-34, 0, 6), Euler(-8, 0, -2));
    pose(HandL, Euler(0, -10, 0), Euler(0, 8, 0));
    pose(HandR, Euler(0, 10, 0), Euler(0, -8, 0));
    // Angles are relative to the parent, so they add up down the chain. Pelvis -4 and thigh -84
    // make about -88, nearly level; the calf's 72 brings the shin back to about -16, and the
    // foot's 8 leaves -8.
    pose(ThighL, Euler(-84, 4, 0), Euler(0, 0, 1));
    pose(ThighR, Euler(-84, -4, 0), Euler(0, 0, -1));
    pose(CalfL, Euler(72, 0, 0), none);
    pose(CalfR, Euler(72, 0, 0), none);
    pose(FootL, Euler(8, 0, 0), none);
    pose(FootR, Euler(8, 0, 0), none);
    (void)j;
}

} // namespace Tovrin::Kit
