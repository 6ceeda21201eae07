#pragma once
// The garage and wardrobe pictures (registered as "uiart/..." sprite resources).
#include <atomic>

namespace Tovrin::GarageArt {

// Paints every picture's pixels now, on the calling thread, unless stop is set
// (it is looked at between pictures). The menu's painter thread calls it.
void PaintAll(const std::atomic<bool>& stop);

} // namespace Tovrin::GarageArt
