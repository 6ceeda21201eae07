#pragma once
// The body and what she wears on it: skin, outfits, shoes. Everything is lofted
// from the same profiles, clothes a few millimetres outside the skin.
#include "content/sister/GirlParts.h"
#include <vector>

namespace Tovrin::Kit {

// Built parts of one outfit or pair of shoes (their objects, for the wardrobe).
struct Worn {
    std::vector<eng::GameObject*> parts;
    // The renderer whose first material is the main colour (for colour swaps).
    eng::Renderer* main = nullptr;
    // Other renderers sharing that main colour (a dress's skirt).
    std::vector<eng::Renderer*> also;
};

void BuildBody(const GirlRecipe& r, eng::Transform* root, const Skeleton& s);
Worn BuildOutfit(Outfit o, const Color& main, const Color& accent, const Color& legs, const GirlRecipe& r,
                 eng::Transform* root, const Skeleton& s, const std::string& name);
enum class ShoeKind { Sneakers, Boots, Flats, Count };
Worn BuildShoes(ShoeKind k, const Color& main, const Color& sole, eng::Transform* root, const Skeleton& s,
                const std::string& name);

} // namespace Tovrin::Kit
