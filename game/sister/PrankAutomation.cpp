// Script hooks for the pranks and the makeup: `makeup N` and the "pranks" block of `state`.
#include "engine/platform/Automation.h"
#include "engine/scene/Scene.h"
#include "game/car/CarRig.h"
#include "game/sister/Pranks.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/SisterMakeup.h"
#include <cstdlib>

using namespace eng;

namespace Tovrin {
namespace {

SisterAvatar* SceneAvatar() {
    if (auto* p = FindObjectOfType<Pranks>())
        if (SisterAvatar* a = p->Avatar()) return a;
    return FindObjectOfType<SisterAvatar>();
}

AutomationCommand makeupCommand("makeup", [](const std::string& args, std::string& error) {
    char* end = nullptr;
    long n = std::strtol(args.c_str(), &end, 10);
    if (args.empty() || end == args.c_str()) return error = "makeup needs a tool number (0..4)", false;
    SisterAvatar* av = SceneAvatar();
    if (!av) return error = "makeup: there is no sister in this scene", false;
    // She carries no makeup kit until the first time she needs it.
    auto* kit = av->gameObject()->GetOrAddComponent<SisterMakeup>();
    if (!kit->Begin(int(std::max(-100L, std::min(n, 100L)))))
        return error = "makeup: she is busy with her makeup or has no head", false;
    return true;
});

AutomationState prankState("pranks", [](nlohmann::json& state) {
    Pranks* p = FindObjectOfType<Pranks>();
    if (!p) return;
    SisterAvatar* av = p->Avatar();
    SisterMakeup* kit = av ? av->GetComponent<SisterMakeup>() : nullptr;
    state["pranks"] = {
        {"busy", p->Busy()},
        {"lastKind", int(p->LastKind())},
        {"lastLabel", Pranks::All[size_t(p->LastKind())].label},
        {"recent", p->RecentCount()},
        {"makeup", kit ? kit->Current() : -1},
    };
});

} // namespace
} // namespace Tovrin
