#pragma once
// The showroom's idle motion: breathing, a slow weight shift and a glance now and
// then, laid over the standing pose. The avatar switches it off while she sits.
#include "engine/scene/Component.h"
#include "game/sister/ToonGirl.h"

namespace Tovrin {

class ToonIdle : public eng::Component {
public:
    eng::Ref<ToonGirl> rig;
    // Phase offset so that sisters side by side do not sway in step.
    float phase = 0.f;
    void Update() override;
};

} // namespace Tovrin
