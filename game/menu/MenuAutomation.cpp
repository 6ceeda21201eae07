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
#include "game/car/CarRig.h"
#include "game/sister/GirlCatalog.h"
#include "game/sister/Wardrobe.h"

namespace Tovrin {
namespace {

// What the garage shows: the list, the browsed item with its price and whether it
// is owned, the info line, the choice stored, what the preview rig has built, and
// the worn (and tried) item per slot of the browsed sister.
nlohmann::json Garage(MainMenuUI* m) {
    std::string girl = m->BrowsedGirl();
    nlohmann::json worn = nlohmann::json::object();
    for (int s = 0; s < WearSlotCount; ++s) worn[WearSlotName(WearSlot(s))] = GameSettings::Worn(girl, WearSlot(s));
    const CarRig* rig = m->preview.Get();
    return {
        {"open", m->garageOpen},
        {"list", m->carMode ? "cars" : "girls"},
        {"browseCar", m->browseCar},
        {"browseGirl", m->browseGirl},
        {"girl", girl},
        {"price", m->BrowsedPrice()},
        {"owned", m->BrowsedOwned()},
        {"name", m->garageName ? m->garageName->text : std::string()},
        {"info", m->garageInfo ? m->garageInfo->text : std::string()},
        {"buyLabel", m->buyLabel ? m->buyLabel->text : std::string()},
        {"selectedCar", GameSettings::SelectedCar()},
        {"selectedGirl", GameSettings::SelectedGirl()},
        {"previewCar", rig && rig->Car() ? rig->Car()->displayName : std::string()},
        {"previewGirl", rig && rig->Girl() ? rig->Girl()->name : std::string()},
        {"worn", worn},
        {"wearOpen", m->wearOpen},
        {"wearSlot", m->wearSlot},
        {"wearTry", m->wearTry},
        {"wearTitle", m->wearTitle ? m->wearTitle->text : std::string()},
        {"wearButton", m->wearBuyLabel ? m->wearBuyLabel->text : std::string()},
    };
}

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
        {"garage", Garage(m)},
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
