#pragma once
// The sisters the player can choose: one style per sister (name, tagline, body
// proportions, outfit description and the model to build), in garage order.
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include <functional>
#include <string>
#include <vector>

namespace Tovrin {

// Builds a fresh instance of a model under parent and returns its root.
using ModelTemplate = std::function<eng::GameObject*(eng::Transform* parent)>;

// Part-by-part outfit description in the character kit's own part and material
// names. Stored with the style; the game does not interpret it.
struct ToonLook {
    std::string body;
    int skin = 0;
    std::string hair;
    eng::Color hairTint = eng::Color::White();
    std::string hat, top, topMaterial;
    eng::Color topTint = eng::Color::White();
    std::string legs, legsMaterial;
    eng::Color legsTint = eng::Color::White();
    std::string feet, feetMaterial;
    eng::Color feetTint = eng::Color::White();
    std::string eyes, glasses;
};

struct GirlStyle {
    // Also the key under which her wardrobe choices are stored.
    std::string name, tagline;
    eng::Color skin = eng::Color::White();
    // Relative body size: the car seats her at a scale proportional to it.
    float height = 1;
    float voicePitch = 1;
    ToonLook look;
    // Models are built about one unit tall, standing, feet at the origin, facing +Z;
    // the car scales them by GirlFactory::ToonScale.
    ModelTemplate bodyModel;
    // name, or "Sister" when it is empty.
    std::string ShownName() const;
};

class GirlCatalog {
public:
    std::vector<GirlStyle> girls;
    // Carried with the catalogue; the kit's models bring their own materials.
    std::shared_ptr<eng::Material> characterMaterial;
    // The entry at index clamped to the list; null when the list is empty.
    const GirlStyle* Get(int index) const;
};

// Seating constants the car rig uses: the base scale of a seated model, and the seat
// offset in the car's space per unit of seated scale. In their seated pose the kit's
// models rest their hips at (0, 0.15, -0.14) of their own space, so the offset puts
// the hips on the car's seat point; the top of the hair is then about 0.75 up.
struct GirlFactory {
    static constexpr float ToonScale = 1.7f;
    static inline const eng::Vec3 SeatOffset{0.f, -0.15f, 0.14f};
};

} // namespace Tovrin
