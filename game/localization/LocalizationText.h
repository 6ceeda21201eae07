#pragma once
#include "engine/scene/Component.h"
#include <string>

namespace Tovrin {

// A shell label that shows its key's text in the current shell language and
// follows a switch at once (a missing key shows nothing).
class LocalizationText : public eng::Component {
public:
    std::string key = " ";
    void Start() override;
    void Update() override;
};

// A shell picture with one sprite per language ("zh", "en").
class LocalizationImage : public eng::Component {
public:
    std::string zh, en; // sprite resource paths
    std::string key;    // the language last applied
    void Start() override { Update(); }
    void Update() override;
};

} // namespace Tovrin
