#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <string>

namespace Tovrin {

// The start-up screen: on Chinese store channels it shows the software's legal
// notice (owner and registration number, from the host) for NoticeSeconds,
// fixes the shell language for the run, then loads NextScene.
class Health : public eng::Component {
public:
    static constexpr const char* SceneName = "health";
    static constexpr float NoticeSeconds = 3.f;

    eng::Ref<eng::GameObject> health; // the notice panel ("Agency" and "Software" children)
    std::string NextScene = "MainMenu";

    // Every launch passes the start-up scene: called once the first scene has loaded.
    static void Initialize();
    void Start() override;
    void DownHealth();
    // The notice is on screen (false on channels that show none).
    bool NoticeShown() const;

private:
    eng::Routine Later();
};

// Turns its object about an axis of its own at a steady rate (loading indicators).
class Spinner : public eng::Component {
public:
    eng::Vec3 axis{0.f, 0.f, 1.f};
    float degreesPerSecond = -180.f;
    void Update() override;
};

} // namespace Tovrin
