#pragma once
#include "engine/scene/Component.h"

namespace Tovrin {

// Tells the host which panel has come on screen (once each time it is shown).
class WindowStateReporter : public eng::Component {
public:
    int state = 0;
    bool pending = false;

    static WindowStateReporter* Bind(eng::GameObject* window, int id);
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Report();
};

} // namespace Tovrin
