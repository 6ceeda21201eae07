// The "outfit" block of the script's `state` line: what the scene's car-rig
// sister is wearing, per slot, read from her model (the parts switched on and
// the materials in place), so that a script can see the stored choice reach
// every place that shows her.
#include "engine/platform/Automation.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "game/car/CarRig.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/Wardrobe.h"

namespace Tovrin {
namespace {

bool IsWorn(const WearItem& item) {
    for (auto& p : item.parts)
        if (p && !p->activeSelf()) return false;
    for (size_t i = 0; i < item.renderers.size() && i < item.slots.size() && i < item.materials.size(); ++i) {
        eng::Renderer* r = item.renderers[i].Get();
        if (!r) continue;
        auto mats = r->sharedMaterials();
        int s = item.slots[size_t(i)];
        if (s >= 0 && s < int(mats.size()) && mats[size_t(s)] != item.materials[i]) return false;
    }
    return true;
}

eng::AutomationState outfitState("outfit", [](nlohmann::json& state) {
    CarRig* rig = eng::FindObjectOfType<CarRig>();
    SisterAvatar* av = rig ? rig->Avatar() : nullptr;
    Wardrobe* closet = av ? av->gameObject()->GetComponentInChildren<Wardrobe>(true) : nullptr;
    if (!closet) return;
    nlohmann::json out = nlohmann::json::object();
    for (int s = 0; s < WearSlotCount; ++s) {
        const auto& items = closet->Items(WearSlot(s));
        int worn = -1;
        for (int i = int(items.size()) - 1; i >= 0 && worn < 0; --i)
            if (IsWorn(items[size_t(i)])) worn = i;
        out[WearSlotName(WearSlot(s))] = worn;
    }
    state["outfit"] = out;
});

} // namespace
} // namespace Tovrin
