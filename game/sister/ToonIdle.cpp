/*
 * Each frame starts again from the standing pose and lays small sine-driven turns over it, so the
 * component itself keeps no motion state between frames.
 */
#include "game/sister/ToonIdle.h"
#include "engine/core/Time.h"
#include <cmath>

namespace Tovrin {

void ToonIdle::Update() {
    if (!rig) return;
    ToonGirl& g = *rig;
    float t = eng::Time::time() + phase;
    // Must come first: turn multiplies onto the current rotation, so without this reset the
    // offsets would pile up frame after frame.
    g.ApplyStandPose();
    auto turn = [](eng::Ref<eng::Transform>& bone, const eng::Quat& q) {
        if (bone) bone->SetLocalRotation(bone->localRotation() * q);
    };
    float breathe = std::sin(t * 2.1f);
    float sway = std::sin(t * 0.7f);
    float glance = std::sin(t * 0.31f) * std::sin(t * 0.17f + 1.f);
    turn(g.spine, eng::math::Euler(0.8f * breathe, 2.f * sway, 1.5f * sway));
    turn(g.chest, eng::math::Euler(-0.8f * breathe, 0.f, -1.f * sway));
    turn(g.head, eng::math::Euler(2.f * std::sin(t * 0.9f), 12.f * glance, -2.5f * sway));
    turn(g.upperArmL, eng::math::Euler(0.f, 0.f, -1.5f * breathe));
    turn(g.upperArmR, eng::math::Euler(0.f, 0.f, 1.5f * breathe));
    if (g.pelvis) {
        eng::Quat q = g.pelvis->localRotation() * eng::math::Euler(0.f, 0.f, -1.2f * sway);
        g.pelvis->SetLocalRotation(q);
    }
}

} // namespace Tovrin
