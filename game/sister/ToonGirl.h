#pragma once
// The rig of a character model: which bones other parts animate, the face mesh
// whose blend shapes carry the expressions, and the two stored poses.
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Component.h"
#include <vector>

namespace Tovrin {

class ToonGirl : public eng::Component {
public:
    ToonGirl() { frameCallbacks = false; }

    // Idle motion for the showroom; switched off while she sits.
    eng::Ref<eng::Component> animator;
    // The skinned face whose blend shapes carry the expressions.
    eng::Ref<eng::SkinnedMeshRenderer> face;

    eng::Ref<eng::Transform> pelvis, spine, chest, neck, head;
    eng::Ref<eng::Transform> upperArmL, foreArmL, handL, upperArmR, foreArmR, handR;
    eng::Ref<eng::Transform> calfL, footL, calfR, footR;
    eng::Ref<eng::Transform> shoulderL, shoulderR;
    // The thighs the knees hang from (the poses bend them).
    eng::Ref<eng::Transform> thighL, thighR;

    // The head's centre, used to aim at the face.
    eng::Ref<eng::Transform> headAnchor;
    // Turns the head bone's world rotation into the face's frame (x right, y up, z out).
    eng::Quat faceCorrection{1.f, 0.f, 0.f, 0.f};
    eng::Quat neckCorrection{1.f, 0.f, 0.f, 0.f};
    float kneeSign = 1.f;

    // Two stored poses; entry i belongs to poseBones[i]. Positions are optional.
    std::vector<eng::Ref<eng::Transform>> poseBones;
    std::vector<eng::Quat> sitRotations, standRotations;
    std::vector<eng::Vec3> sitPositions, standPositions;

    void ApplySitPose() { Apply(sitRotations, sitPositions); }
    void ApplyStandPose() { Apply(standRotations, standPositions); }
    // Sets the local rotation (and position, where positions has an entry) of each
    // present pose bone; nothing when either list is empty.
    void Apply(const std::vector<eng::Quat>& rotations, const std::vector<eng::Vec3>& positions);
};

} // namespace Tovrin
