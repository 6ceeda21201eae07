// The ten sisters: names and taglines as the garage shows them, and the recipe each
// is built from. Palettes keep one main colour, one accent and a neutral.
#include "content/sister/Sisters.h"
#include "content/sister/GirlKit.h"

namespace Tovrin {

namespace {

using eng::Color;
using Kit::Eyewear;
using Kit::HairStyle;
using Kit::Outfit;

// One row of the sister table. Make copies the text, height and pitch into the catalogue, and uses
// the recipe twice: to fill the look labels and to build the model later.
struct Entry {
    const char* name;
    const char* tagline;
    float height, pitch;
    Kit::GirlRecipe recipe;
};

// The enum value is used directly as the array index, with no range check. The names must
// therefore stay in the order of the HairStyle values, and a new style needs its name added here
// at the same position. The same holds for the two functions below.
const char* LookName(HairStyle h) {
    constexpr const char* n[] = {"Bob", "Ponytail", "Buns", "Long", "Curls", "Pigtails", "Braid", "Pixie"};
    return n[int(h)];
}
const char* OutfitName(Outfit o) {
    constexpr const char* n[] = {"Sundress", "TeeShorts", "Hoodie", "Overalls", "Blouse", "Track"};
    return n[int(o)];
}
// The labels differ from the enumerator names used in the table (Round gives RoundGlasses, Hearts
// gives HeartGlasses), so position alone ties them together.
const char* EyewearName(Eyewear e) {
    constexpr const char* n[] = {"", "RoundGlasses", "Shades", "HeartGlasses"};
    return n[int(e)];
}

// Takes the recipe as one flat argument list to keep the table compact. Several neighbouring
// parameters share a type, so two swapped colours, or build and legLength swapped, still compile;
// check the order when editing a row. The lip colour is derived, cutting green and blue more than
// red: skin (1.0, 0.84, 0.74) gives lips of about (0.88, 0.44, 0.41).
Kit::GirlRecipe Recipe(Color skin, Color hair, Color iris, HairStyle style, Outfit outfit, Color top, Color accent,
                       Color legs, Color shoes, Eyewear eyes, float build, float legLength, unsigned seed) {
    Kit::GirlRecipe r;
    r.skin = skin;
    r.hair = hair;
    r.iris = iris;
    r.hairStyle = style;
    r.outfit = outfit;
    r.top = top;
    r.accent = accent;
    r.legs = legs;
    r.shoes = shoes;
    r.eyewear = eyes;
    r.build = build;
    r.legLength = legLength;
    r.seed = seed;
    // Lips a little deeper than the skin.
    r.lips = Color(skin.r * 0.88f, skin.g * 0.52f, skin.b * 0.55f);
    return r;
}

// Row order matters: Make keeps it in the catalogue and stores the row number as look.skin, and
// the line-up scene ties its number keys to it, 1 for the first row and 0 for the tenth. Moving a
// row therefore changes which sister an index means. The last recipe argument is the seed, which
// belongs to the sister and should travel with her row.
std::vector<Entry> Entries() {
    const Color white(0.97f, 0.97f, 0.95f), denim(0.30f, 0.42f, 0.68f), navy(0.16f, 0.2f, 0.38f);
    return {
        {"Sofia", "Thinks she already has a license.", 1.0f, 1.0f,
         Recipe({1.0f, 0.84f, 0.74f}, {0.45f, 0.24f, 0.13f}, {0.28f, 0.62f, 0.36f}, HairStyle::Bob, Outfit::Sundress,
                {0.95f, 0.36f, 0.38f}, white, white, white, Eyewear::None, 1.f, 1.f, 1)},
        {"Mia", "Takes selfies at red lights.", 0.96f, 1.12f,
         Recipe({0.99f, 0.86f, 0.78f}, {0.98f, 0.80f, 0.40f}, {0.30f, 0.55f, 0.95f}, HairStyle::Ponytail,
                Outfit::TeeShorts, {0.70f, 0.52f, 0.95f}, white, denim, {1.f, 0.55f, 0.72f}, Eyewear::Hearts, 0.97f,
                1.02f, 2)},
        {"Noor", "Calm. Suspiciously calm.", 1.04f, 0.92f,
         Recipe({0.86f, 0.64f, 0.47f}, {0.17f, 0.13f, 0.17f}, {0.62f, 0.42f, 0.18f}, HairStyle::Long, Outfit::Blouse,
                {0.16f, 0.58f, 0.58f}, {0.95f, 0.90f, 0.78f}, {0.92f, 0.88f, 0.78f}, {0.45f, 0.28f, 0.18f},
                Eyewear::Round, 0.98f, 1.04f, 3)},
        {"Aisha", "Pink everything. Including the brakes.", 0.98f, 1.08f,
         Recipe({0.66f, 0.45f, 0.32f}, {0.22f, 0.12f, 0.08f}, {0.40f, 0.24f, 0.12f}, HairStyle::Buns, Outfit::Sundress,
                {1.0f, 0.52f, 0.76f}, {1.f, 0.85f, 0.92f}, white, {1.f, 0.4f, 0.65f}, Eyewear::None, 1.f, 1.f, 4)},
        {"Maya", "Speed is her love language.", 1.02f, 1.0f,
         Recipe({0.80f, 0.58f, 0.42f}, {0.62f, 0.14f, 0.12f}, {0.55f, 0.45f, 0.20f}, HairStyle::Pixie, Outfit::Track,
                {0.90f, 0.16f, 0.18f}, {0.12f, 0.12f, 0.14f}, {0.14f, 0.14f, 0.16f}, {0.95f, 0.95f, 0.95f},
                Eyewear::Shades, 1.02f, 1.03f, 5)},
        {"Sana", "Will absolutely tell mom.", 0.9f, 1.2f,
         Recipe({0.95f, 0.77f, 0.62f}, {0.12f, 0.12f, 0.22f}, {0.36f, 0.22f, 0.14f}, HairStyle::Pigtails,
                Outfit::Overalls, {0.98f, 0.78f, 0.22f}, white, {0.98f, 0.78f, 0.22f}, {0.85f, 0.25f, 0.25f},
                Eyewear::None, 0.96f, 0.95f, 6)},
        {"Lily", "Sporty. Thinks she's a racer.", 1.0f, 1.05f,
         Recipe({0.99f, 0.85f, 0.76f}, {0.85f, 0.40f, 0.14f}, {0.25f, 0.58f, 0.32f}, HairStyle::Braid, Outfit::Hoodie,
                {0.32f, 0.74f, 0.46f}, white, {0.22f, 0.26f, 0.32f}, {0.98f, 0.98f, 0.98f}, Eyewear::None, 1.f, 1.02f,
                7)},
        {"Emma", "Screams at every cone.", 0.94f, 1.18f,
         Recipe({1.0f, 0.88f, 0.82f}, {0.98f, 0.90f, 0.66f}, {0.35f, 0.62f, 0.98f}, HairStyle::Curls, Outfit::Blouse,
                {0.45f, 0.72f, 0.98f}, white, {0.98f, 0.60f, 0.30f}, {0.9f, 0.5f, 0.25f}, Eyewear::None, 0.96f, 0.98f,
                8)},
        {"Zara", "Very polite. Very bad at left.", 1.05f, 0.95f,
         Recipe({0.46f, 0.31f, 0.23f}, {0.18f, 0.13f, 0.12f}, {0.32f, 0.20f, 0.10f}, HairStyle::Curls, Outfit::Sundress,
                {0.98f, 0.64f, 0.18f}, {0.35f, 0.15f, 0.45f}, white, {0.35f, 0.15f, 0.45f}, Eyewear::None, 1.01f, 1.05f,
                9)},
        {"Hira", "Reads the manual. Ignores it.", 1.03f, 0.97f,
         Recipe({0.78f, 0.56f, 0.40f}, {0.24f, 0.14f, 0.10f}, {0.30f, 0.20f, 0.12f}, HairStyle::Ponytail,
                Outfit::Blouse, white, navy, navy, {0.30f, 0.20f, 0.14f}, Eyewear::Round, 1.f, 1.f, 10)},
    };
}

GirlCatalog Make() {
    GirlCatalog c;
    // Kept in a named vector because the loop below needs stable element addresses to work out row
    // numbers.
    const std::vector<Entry> entries = Entries();
    // Must stay a reference: look.skin is found from the address of e, and a copy would not lie
    // inside entries.
    for (const Entry& e : entries) {
        GirlStyle s;
        s.name = e.name;
        s.tagline = e.tagline;
        s.skin = e.recipe.skin;
        s.height = e.height;
        s.voicePitch = e.pitch;
        s.look.body = "ToonGirl";
        // The look fields only describe the sister. bodyModel builds from the recipe, so changing
        // a label here does not change the model; change the table row instead.
        s.look.hair = LookName(e.recipe.hairStyle);
        s.look.hairTint = e.recipe.hair;
        // Distance from the first element, so the third row, Noor, gets 2.
        s.look.skin = int(&e - &entries[0]);
        s.look.top = OutfitName(e.recipe.outfit);
        s.look.topMaterial = "Toon";
        s.look.topTint = e.recipe.top;
        // An outfit covers both halves of the body, so top and legs carry the same label and
        // differ only in tint.
        s.look.legs = OutfitName(e.recipe.outfit);
        s.look.legsMaterial = "Toon";
        s.look.legsTint = e.recipe.legs;
        s.look.feet = "Sneakers";
        s.look.feetMaterial = "Toon";
        s.look.feetTint = e.recipe.shoes;
        s.look.eyes = "Big";
        s.look.glasses = EyewearName(e.recipe.eyewear);
        // Local copies for the lambda to capture by value. entries is destroyed when Make returns,
        // while bodyModel is called later, so capturing e by reference would leave it dangling.
        Kit::GirlRecipe recipe = e.recipe;
        std::string name = std::string("Sister ") + e.name;
        s.bodyModel = [recipe, name](eng::Transform* parent) { return Kit::BuildGirl(recipe, parent, name); };
        // s is moved from here, so anything that sets its fields has to come before this line.
        c.girls.push_back(std::move(s));
    }
    return c;
}

} // namespace

// The catalogue is built on the first call and the same object is returned from then on. Callers
// may keep pointers into it, as the line-up scene does with av->style; returning a copy, or
// rebuilding the list, would break them.
const GirlCatalog& SisterCatalog() {
    static const GirlCatalog catalog = Make();
    return catalog;
}

} // namespace Tovrin
