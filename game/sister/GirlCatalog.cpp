/*
 * Supplies a sister's display name and looks styles up by clamped index: of three, 7 gives the
 * last.
 */
#include "game/sister/GirlCatalog.h"
#include <algorithm>

namespace Tovrin {

std::string GirlStyle::ShownName() const { return name.empty() ? std::string("Sister") : name; }

const GirlStyle* GirlCatalog::Get(int index) const {
    if (girls.empty()) return nullptr;
    return &girls[size_t(std::clamp(index, 0, int(girls.size()) - 1))];
}

} // namespace Tovrin
