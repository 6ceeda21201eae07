#pragma once
// The character kit every sister is built from: one skeleton, smooth skinned body,
// a face with the expression blend shapes, hair styles, outfits and glasses, all
// chosen by a recipe. Models stand about one unit tall, feet at the origin, facing +Z.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <string>

namespace Tovrin::Kit {

enum class HairStyle { Bob, Ponytail, Buns, Long, Curls, Pigtails, Braid, Pixie, Count };
enum class Outfit { Sundress, TeeShorts, Hoodie, Overalls, Blouse, Track, Count };
enum class Eyewear { None, Round, Shades, Hearts, Count };

struct GirlRecipe {
    eng::Color skin{0.98f, 0.82f, 0.70f};
    eng::Color hair{0.35f, 0.2f, 0.12f};
    eng::Color iris{0.35f, 0.55f, 0.85f};
    eng::Color lips{0.85f, 0.45f, 0.48f};
    eng::Color top{0.95f, 0.45f, 0.55f};
    eng::Color accent{1.f, 1.f, 1.f};
    eng::Color legs{0.25f, 0.35f, 0.6f};
    eng::Color shoes{0.95f, 0.95f, 0.95f};
    HairStyle hairStyle = HairStyle::Bob;
    Outfit outfit = Outfit::Sundress;
    Eyewear eyewear = Eyewear::None;
    // Shape: 1 is the kit's average.
    float build = 1.f;
    float legLength = 1.f;
    // Seeds the little differences between sisters (freckles, strands).
    unsigned seed = 1;
};

// Builds the whole model (rig, wardrobe, idle motion) under parent.
eng::GameObject* BuildGirl(const GirlRecipe& recipe, eng::Transform* parent, const std::string& name);

} // namespace Tovrin::Kit
