#pragma once
// Dresses the plain shapes of the sister's makeup routine as small models of the
// five beauty tools. The character kit puts one on every sister model it builds.
#include "engine/scene/Component.h"
#include "game/sister/MakeupHooks.h"

namespace Tovrin {

class BeautyTools : public eng::Component, public IMakeupTools {
public:
    void Dress(int kind, eng::GameObject* tool) override;
};

} // namespace Tovrin
