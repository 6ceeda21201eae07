#pragma once
// The wardrobe cards' pictures: each item photographed on the sister herself
// (a small render texture of her wearing it), kept for the rest of the run and
// registered as the sprite resource "wearthumbs/<girl>_<slot>_<item>".
#include "game/core/WearSlot.h"
#include <string>

namespace Tovrin {

class SisterAvatar;
class Wardrobe;

struct WardrobeThumbnails {
    static constexpr int Width = 128, Height = 148;
    static std::string Name(const std::string& girl, WearSlot slot, int item);
    // Photographs the slot's items not yet taken (nothing without a picture to draw
    // into, as when headless). Leaves her wearing whatever the last picture showed.
    // Safe from a button press: nothing is removed before the end of the frame.
    static void Ensure(Wardrobe& closet, const std::string& girl, WearSlot slot, SisterAvatar* avatar);
    // How many pictures were taken in this run (each is taken once).
    static int Taken();
};

} // namespace Tovrin
