// The "rig" block of the automation `state` line: which car and sister the rig
// built, and what her face is doing.
#include "engine/platform/Automation.h"
#include "engine/scene/Scene.h"
#include "game/car/CarRig.h"
#include "game/car/CockpitCamera.h"
#include "game/sister/SisterAvatar.h"

namespace Tovrin {
namespace {

int IndexOf(const CarCatalog* cat, const CarDef* def) {
    if (!cat || !def) return -1;
    for (size_t i = 0; i < cat->cars.size(); ++i)
        if (&cat->cars[i] == def) return int(i);
    return -1;
}

int IndexOf(const GirlCatalog* cat, const GirlStyle* style) {
    if (!cat || !style) return -1;
    for (size_t i = 0; i < cat->girls.size(); ++i)
        if (&cat->girls[i] == style) return int(i);
    return -1;
}

eng::AutomationState rigState("rig", [](nlohmann::json& state) {
    CarRig* rig = eng::FindObjectOfType<CarRig>();
    if (!rig || !rig->Car()) return;
    SisterAvatar* av = rig->Avatar();
    state["rig"] = {
        {"car", IndexOf(rig->cars, rig->Car())},
        {"carName", rig->Car()->displayName},
        {"girl", IndexOf(rig->girls, rig->Girl())},
        {"girlName", rig->Girl() ? rig->Girl()->ShownName() : std::string()},
        {"expression", av ? av->CurrentExpression() : "none"},
        {"talking", av ? av->IsTalking() : false},
        {"seatDrop", rig->seatDrop},
        {"cockpitCut", rig->CockpitShown()},
    };
});

// `look DEGREES`: turns the cockpit view (negative: towards the sister), as a drag would.
eng::AutomationCommand lookCommand("look", [](const std::string& args, std::string& error) {
    CockpitCamera* cam = eng::FindObjectOfType<CockpitCamera>();
    if (!cam) return error = "look: there is no cockpit camera in this scene", false;
    char* end = nullptr;
    float deg = std::strtof(args.c_str(), &end);
    if (end == args.c_str()) return error = "look needs an angle in degrees", false;
    cam->AddLookDegrees(deg, 0.f);
    return true;
});

} // namespace
} // namespace Tovrin
