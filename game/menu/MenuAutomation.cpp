// The "menu" block of the script's `state` line: the open page, the coins the
// menu shows, the lesson and the conditions chosen, and the focused button.
#include "engine/platform/Automation.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/GameSettings.h"
#include "game/menu/LocalRewards.h"
#include "game/menu/MainMenuUI.h"

namespace Tovrin {
namespace {

eng::AutomationState menuState("menu", [](nlohmann::json& state) {
    MainMenuUI* m = MainMenuUI::Instance;
    if (!m) return;
    eng::FocusNavigator* nav = eng::FocusNavigator::Current();
    std::string focus = nav && nav->RingVisible() && nav->Focused() ? nav->Focused()->gameObject()->name : "";
    state["menu"] = {
        {"page", m->OpenPage()},
        {"coins", m->coinsLabel ? m->coinsLabel->text : std::string()},
        {"pickedLevel", m->pickedLevel},
        {"playFlow", m->playFlow},
        {"flowIndex", m->flowIndex},
        {"night", GameSettings::NightMode()},
        {"rain", GameSettings::RainMode()},
        {"mode", GameSettings::Mode()},
        {"map", GameSettings::Map()},
        {"modeChoice", m->modeChoice},
        {"mapChoice", m->mapChoice},
        {"focus", focus},
        {"spinning", m->localSpinning},
        {"spinNote", m->spinNote ? m->spinNote->text : std::string()},
        {"unlockStamp", m->unlockStamp ? m->unlockStamp->text : std::string()},
        {"today", LocalRewards::Today()},
        {"settings",
         {{"voice", GameSettings::SisterVoice()},
          {"controls", GameSettings::ShowControls()},
          {"musicOn", GameSettings::MusicOn()},
          {"voiceLabel", m->voiceLabel ? m->voiceLabel->text : std::string()},
          {"controlsLabel", m->controlsLabel ? m->controlsLabel->text : std::string()},
          {"sound", m->soundSlider ? m->soundSlider->value() : -1.f},
          {"music", m->musicSlider ? m->musicSlider->value() : -1.f}}},
    };
});

} // namespace
} // namespace Tovrin
