#pragma once
// A phrase card: a button that says one fixed phrase to the sister. The HUD
// wires every card under it.
#include "engine/scene/Component.h"
#include <string>

namespace Tovrin {

class SayButton : public eng::Component {
public:
    std::string phrase;
};

} // namespace Tovrin
