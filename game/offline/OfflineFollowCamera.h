#pragma once
#include "engine/scene/Component.h"

namespace Tovrin {

// Chase camera of the offline game: eases to a point behind and above its
// target and keeps looking a little ahead of it.
class OfflineFollowCamera : public eng::Component {
public:
    eng::Ref<eng::Transform> target;

    void LateUpdate() override;
};

} // namespace Tovrin
