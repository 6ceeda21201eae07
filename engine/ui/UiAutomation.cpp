// Script commands and state for the UI: "click NAME" presses a button by its object name.
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/platform/Automation.h"
#include "engine/scene/Scene.h"

namespace eng {
namespace {

// Object names need not be unique: the first active, interactable match wins.
Button* FindClickable(const std::string& name) {
    for (Button* b : FindObjectsOfType<Button>())
        if (b->gameObject()->name == name && b->isActiveAndEnabled() && b->IsInteractable()) return b;
    return nullptr;
}

// On failure the comma expression stores the message in error, then returns false.
AutomationCommand clickCmd("click", [](const std::string& args, std::string& error) {
    if (args.empty()) return error = "click needs a button name", false;
    Button* b = FindClickable(args);
    if (!b) return error = "no active, interactable button named '" + args + "'", false;
    b->Press();
    // Runs a frame after the press, before the command reports success.
    Automation::RunFrame();
    return true;
});

// Buttons that share a name are listed once each. pointerOverUi is left out when there is no
// current event system, so a reader must allow for the missing key.
AutomationState uiState("ui", [](nlohmann::json& j) {
    nlohmann::json buttons = nlohmann::json::array();
    for (Button* b : FindObjectsOfType<Button>())
        if (b->IsInteractable()) buttons.push_back(b->gameObject()->name);
    j["ui"]["buttons"] = buttons;
    j["ui"]["typing"] = InputField::AnyFocused();
    if (EventSystem* es = EventSystem::current()) j["ui"]["pointerOverUi"] = es->IsPointerOverGameObject();
});

} // namespace
} // namespace eng
