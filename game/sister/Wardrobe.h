#pragma once
// What a sister can wear: per slot a list of items, each a set of model parts that
// are on while it is worn and material swaps on renderers. Item 0 is her default.
#include "engine/render/Renderer.h"
#include "engine/scene/Component.h"
#include "game/core/WearSlot.h"
#include <string>
#include <vector>

namespace Tovrin {

struct WearItem {
    std::string label;
    std::vector<eng::Ref<eng::GameObject>> parts;
    std::vector<eng::Ref<eng::Renderer>> renderers;
    std::vector<int> slots;
    std::vector<eng::MaterialPtr> materials;
};

class Wardrobe : public eng::Component {
public:
    Wardrobe() { frameCallbacks = false; }

    std::vector<WearItem> dresses, shoes, hairs, glasses;

    std::vector<WearItem>& Items(WearSlot slot);
    int Count(WearSlot slot) { return int(Items(slot).size()); }
    // Puts on the item at index (clamped): its parts on, the slot's other parts off,
    // its material swaps made. Swaps are not undone by a later item.
    void Wear(WearSlot slot, int index);
    // Every slot from the stored choice of that sister.
    void WearSaved(const std::string& girl);
};

} // namespace Tovrin
