// Script access to the feature layer's popups: `popup wardrobe`, `popup modes` and
// `popup close` open and close them (the lesson's pause panel offers the wardrobe), and
// the `popup` block of the `state` line shows the open popup's title and what the
// wardrobe's sister wears per slot, read from her model.
#include "engine/platform/Automation.h"
#include "engine/scene/Scene.h"
#include "game/features/OfflineFeatures.h"
#include "game/sister/Wardrobe.h"

namespace Tovrin {
namespace {

OfflineFeatures* Features() { return eng::FindObjectOfType<OfflineFeatures>(); }

// The highest item whose parts are all on and whose materials are in place.
int WornOn(Wardrobe& closet, WearSlot slot) {
    const auto& items = closet.Items(slot);
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        const WearItem& item = items[size_t(i)];
        bool on = true;
        for (auto& p : item.parts) on = on && (!p || p->activeSelf());
        for (size_t k = 0; k < item.renderers.size() && k < item.slots.size() && k < item.materials.size(); ++k) {
            eng::Renderer* r = item.renderers[k].Get();
            int s = item.slots[k];
            if (r && s >= 0 && s < int(r->sharedMaterials().size()))
                on = on && r->sharedMaterials()[size_t(s)] == item.materials[k];
        }
        if (on) return i;
    }
    return -1;
}

eng::AutomationCommand popupCommand("popup", [](const std::string& args, std::string& error) {
    OfflineFeatures* f = Features();
    if (!f) {
        error = "popup: this scene has no feature layer";
        return false;
    }
    if (args == "wardrobe") f->OpenWardrobe();
    else if (args == "modes") f->OpenModes();
    else if (args == "close") {
        if (f->popup) eng::Destroy(f->popup.Get());
    } else {
        error = "popup: expected wardrobe, modes or close";
        return false;
    }
    return true;
});

eng::AutomationState popupState("popup", [](nlohmann::json& state) {
    OfflineFeatures* f = Features();
    if (!f) return;
    nlohmann::json out = {{"open", f->popup ? f->popup->name : std::string()}};
    if (Wardrobe* closet = f->WardrobeCloset()) {
        nlohmann::json worn = nlohmann::json::object();
        for (int s = 0; s < WearSlotCount; ++s) worn[WearSlotName(WearSlot(s))] = WornOn(*closet, WearSlot(s));
        out["girl"] = f->wardrobeGirl;
        out["wearing"] = worn;
    }
    state["popup"] = out;
});

} // namespace
} // namespace Tovrin
