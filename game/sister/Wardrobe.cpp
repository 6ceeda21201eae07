/*
 * Switches a slot's model parts and swaps materials for a chosen item; WearSaved repeats this slot
 * by slot with the stored indices.
 */
#include "game/sister/Wardrobe.h"
#include "game/core/GameSettings.h"
#include <algorithm>
#include <set>

namespace Tovrin {

std::vector<WearItem>& Wardrobe::Items(WearSlot slot) {
    switch (slot) {
    case WearSlot::Dress: return dresses;
    case WearSlot::Shoes: return shoes;
    case WearSlot::Hair: return hairs;
    default: return glasses;
    }
}

void Wardrobe::Wear(WearSlot slot, int index) {
    auto& items = Items(slot);
    if (items.empty()) return;
    const WearItem& item = items[size_t(std::clamp(index, 0, int(items.size()) - 1))];
    // Items may share a part, so the worn item's parts are collected first; otherwise switching
    // off another item could hide a shared one.
    std::set<eng::GameObject*> keep;
    for (auto& p : item.parts)
        if (p) keep.insert(p.Get());
    for (auto& other : items)
        for (auto& p : other.parts)
            if (p) p->SetActive(keep.count(p.Get()) > 0);
    for (size_t i = 0; i < item.renderers.size(); ++i) {
        eng::Renderer* r = item.renderers[i].Get();
        // The three lists run in parallel; an entry missing from one of them, or a slot outside
        // the renderer's materials, is skipped.
        if (!r || i >= item.materials.size() || i >= item.slots.size()) continue;
        auto mats = r->sharedMaterials();
        int s = item.slots[i];
        if (s < 0 || s >= int(mats.size()) || !item.materials[i]) continue;
        mats[size_t(s)] = item.materials[i];
        r->SetSharedMaterials(std::move(mats));
    }
}

void Wardrobe::WearSaved(const std::string& girl) {
    for (int s = 0; s < WearSlotCount; ++s) Wear(WearSlot(s), GameSettings::Worn(girl, WearSlot(s)));
}

} // namespace Tovrin
