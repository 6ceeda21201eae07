// Script hooks for the pranks and the makeup: `makeup N` and the "pranks" block of `state`.
#include "engine/platform/Automation.h"
#include "engine/scene/Scene.h"
#include "game/car/CarRig.h"
#include "game/car/CockpitCamera.h"
#include "game/core/LevelManager.h"
#include "game/sister/Pranks.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/SisterMakeup.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace eng;

namespace Tovrin {
namespace {

SisterAvatar* SceneAvatar() {
    if (auto* p = FindObjectOfType<Pranks>())
        if (SisterAvatar* a = p->Avatar()) return a;
    return FindObjectOfType<SisterAvatar>();
}

// From the passenger seat she sits past the look limit: while she does her makeup the
// cockpit view frames her face, as it does for a prank, and lets go of its own framing when
// she is done (a prank framed meanwhile keeps the view until it lets go itself).
class MakeupFraming : public Component {
public:
    Ref<SisterMakeup> kit;
    const void* owner = nullptr; // the kit, which may be gone by the time we let go
    Ref<CockpitCamera> cam;
    void Update() override {
        if (kit && kit->Working()) return;
        Release();
        Destroy(this);
    }
    void OnDestroy() override { Release(); }

private:
    void Release() {
        if (cam && owner) cam->Unframe(owner);
        owner = nullptr;
    }
};

void FrameMakeup(SisterAvatar* av, SisterMakeup* kit) {
    LevelManager* lm = LevelManager::Instance;
    eng::Component* view = lm ? eng::ComponentOf(lm->cockpitCamera) : nullptr;
    if (!view) return;
    auto* cam = view->GetComponent<CockpitCamera>();
    Transform* head = Pranks::Head(av);
    if (!cam || !head) return;
    // Her face, a little ahead of the head's middle, where the tool dabs.
    const float size = std::max(std::fabs(head->lossyScale().y), 0.0001f);
    const Vec3 aim = head->position() + av->transform()->forward() * (0.06f * size);
    cam->Frame(kit, av->transform(), av->transform()->InverseTransformPoint(aim));
    auto* watch = av->gameObject()->GetComponent<MakeupFraming>();
    if (!watch) watch = av->gameObject()->AddComponent<MakeupFraming>();
    watch->kit = kit;
    watch->owner = kit;
    watch->cam = cam;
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
    FrameMakeup(av, kit);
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
