#pragma once

namespace Tovrin {

// The four wardrobe slots of a sister. The member names are part of the stored
// wardrobe keys ("Tovrin.Worn.<girl>.Hair"), so they must never be renamed.
enum class WearSlot { Dress = 0, Shoes = 1, Hair = 2, Glasses = 3 };

inline constexpr int WearSlotCount = 4;

// "Dress", "Shoes", "Hair" or "Glasses"; an out-of-range value is clamped.
constexpr const char* WearSlotName(WearSlot slot) {
    constexpr const char* names[WearSlotCount] = {"Dress", "Shoes", "Hair", "Glasses"};
    int i = int(slot);
    return names[i < 0 ? 0 : i >= WearSlotCount ? WearSlotCount - 1 : i];
}

} // namespace Tovrin
