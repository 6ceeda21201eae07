// Script hooks for the car and the sister: `hear PHRASE` and the "car" and
// "sister" blocks of `state`.
#include "engine/platform/Automation.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"

using namespace eng;

namespace Tovrin {
namespace {

// The whole argument text is passed on as one phrase. On failure the comma operator fills in
// `error` first and then yields false, so the script gets a reason with the refusal.
AutomationCommand hearCommand("hear", [](const std::string& args, std::string& error) {
    SisterPilot* pilot = FindObjectOfType<SisterPilot>();
    if (!pilot) return error = "hear: there is no sister in this scene", false;
    if (args.empty()) return error = "hear needs a phrase", false;
    pilot->Hear(args);
    return true;
});

// Without a car the "car" key is left out altogether, so a script must check for it before reading
// fields. The car is looked up afresh on each query, so no pointer outlives a scene.
AutomationState carState("car", [](nlohmann::json& state) {
    SisterCar* car = FindObjectOfType<SisterCar>();
    if (!car) return;
    Vec3 p = car->transform()->position();
    state["car"] = {
        {"speed", car->Speed()},           {"gear", GearName(car->gear)},
        {"targetSpeed", car->targetSpeed}, {"wheel", car->Wheel()},
        {"engineOn", car->engineOn},       {"seatbelt", car->seatbelt},
        {"position", {p.x, p.y, p.z}},     {"yaw", math::Yaw(car->transform()->forward())},
    };
});

// Follows the same rule: no sister, no "sister" key.
AutomationState sisterState("sister", [](nlohmann::json& state) {
    SisterPilot* pilot = FindObjectOfType<SisterPilot>();
    if (!pilot) return;
    state["sister"] = {{"talking", pilot->IsTalking()}, {"lastLine", pilot->LastLine()}};
});

} // namespace
} // namespace Tovrin
