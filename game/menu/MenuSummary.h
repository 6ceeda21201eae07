#pragma once
#include "engine/scene/Component.h"
#include <string>

namespace eng {
class Text;
}

namespace Tovrin {

// A line under the menu's preview that says what the start button will play:
// the lesson and the chosen conditions.
class MenuSummary : public eng::Component {
public:
    eng::Ref<eng::Text> label;
    static std::string Describe(int level);
    void Update() override;
};

} // namespace Tovrin
