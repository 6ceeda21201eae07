#pragma once
// The kit's skeleton: joint places in model space, the bone objects, and the
// seated and standing poses stored on the rig.
#include "content/sister/GirlKit.h"
#include "content/sister/KitMesh.h"
#include "game/sister/ToonGirl.h"
#include <vector>

namespace Tovrin::Kit {

enum Bone {
    Pelvis,
    Spine,
    Chest,
    Neck,
    Head,
    ShoulderL,
    UpperArmL,
    ForeArmL,
    HandL,
    ShoulderR,
    UpperArmR,
    ForeArmR,
    HandR,
    ThighL,
    CalfL,
    FootL,
    ThighR,
    CalfR,
    FootR,
    BoneCount
};

// Where the joints stand in the bind pose (model space) for a recipe.
struct Joints {
    Vec3 at[BoneCount];
    Vec3 headCentre, toeL, toeR;
    Vec3 headRadii;
};
Joints JointsFor(const GirlRecipe& r);

struct Skeleton {
    eng::Transform* bones[BoneCount] = {};
    std::vector<eng::Mat4> bindposes; // for a mesh on the model's root
    // Bone segments for weighting, by region.
    std::vector<BoneSeg> Segments(std::initializer_list<Bone> which) const;
    Joints joints;
};

// Bones under root (identity rotations, bind pose = standing with arms down).
Skeleton BuildSkeleton(eng::Transform* root, const Joints& j);
// Fills the rig's bone references and its two poses.
void SetUpRig(ToonGirl& rig, const Skeleton& s);

} // namespace Tovrin::Kit
