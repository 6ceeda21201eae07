#pragma once
#include <cstdint>
#include <vector>

namespace Tovrin {

// The game's icon: the sister peeking over the steering wheel on a sunny sky, drawn from
// signed distances so every size is sharp. Returns size × size RGBA pixels (straight alpha,
// rows top to bottom). Used for the window and, through tools/icon, the desktop's icons.
std::vector<uint8_t> DrawGameIcon(int size);

} // namespace Tovrin
