/*
 * Writes a stored pose onto the bones by index, stopping at the shorter of the bone and rotation
 * lists; a bone without a position entry keeps its own.
 */
#include "game/sister/ToonGirl.h"
#include <algorithm>

namespace Tovrin {

void ToonGirl::Apply(const std::vector<eng::Quat>& rotations, const std::vector<eng::Vec3>& positions) {
    if (rotations.empty() || poseBones.empty()) return;
    size_t n = std::min(poseBones.size(), rotations.size());
    for (size_t i = 0; i < n; ++i) {
        eng::Transform* bone = poseBones[i].Get();
        if (!bone) continue;
        bone->SetLocalRotation(rotations[i]);
        if (i < positions.size()) bone->SetLocalPosition(positions[i]);
    }
}

} // namespace Tovrin
