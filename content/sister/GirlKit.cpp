// Assembles one sister from the kit: skeleton, body, face, hair, outfit, shoes,
// glasses, her wardrobe of alternatives, the rig and the idle motion.
#include "content/sister/GirlKit.h"
#include "content/sister/GirlBody.h"
#include "content/sister/GirlParts.h"
#include "content/pranks/BeautyTools.h"
#include "game/sister/ToonIdle.h"
#include "game/sister/Wardrobe.h"
#include <cmath>

namespace Tovrin::Kit {

namespace {

// Pi turns loop indices into angles for the tube rings and rims, and shapes the arch of the
// glasses' bridge.
constexpr float Pi = 3.14159265f;

// A closed loop of tube through pts (a ring frame), radius r.
void Loop(KitMesh& m, const std::vector<Vec3>& pts, const Vec3& normal, float r, int sub) {
    // Six sides around the tube, so a rim of 28 points gives 28 * 6 = 168 vertices and as many
    // quads. Each vertex is shared by its neighbours and carries its own outward normal, which
    // makes the thin tube shade as if it were round.
    const int seg = 6;
    size_t n = pts.size();
    std::vector<std::vector<uint32_t>> ids(n);
    Vec3 centre(0);
    for (auto& p : pts) centre += p;
    centre /= float(n);
    for (size_t i = 0; i < n; ++i) {
        // The tangent runs from the previous point to the next one. Adding n before subtracting 1
        // keeps the unsigned index from wrapping below zero at i = 0. The loop needs at least
        // three points: with two, both neighbours are the same point and the zero vector can't be
        // normalised.
        Vec3 dir = glm::normalize(pts[(i + 1) % n] - pts[(i + n - 1) % n]);
        Vec3 out = glm::normalize(glm::cross(dir, normal));
        // Angle 0 of a cross-section points away from the mean of the points, whichever way round
        // the caller lists them.
        if (glm::dot(out, pts[i] - centre) < 0) out = -out;
        for (int j = 0; j < seg; ++j) {
            float a = 2.f * Pi * float(j) / float(seg);
            Vec3 d = out * std::cos(a) + normal * std::sin(a);
            ids[i].push_back(m.Add(pts[i] + d * r, d));
        }
    }
    // Both indices wrap, so the last ring joins the first and the sixth side joins side 0. That
    // leaves no open end to cap.
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < seg; ++j) {
            size_t i2 = (i + 1) % n;
            int j2 = (j + 1) % seg;
            m.Quad(ids[i][size_t(j)], ids[i][size_t(j2)], ids[i2][size_t(j2)], ids[i2][size_t(j)], sub);
        }
}

// Glasses in front of the eyes: frames, and dark lenses for shades.
eng::GameObject* BuildGlasses(Eyewear e, eng::Transform* head, const Skeleton& s) {
    if (e == Eyewear::None) return nullptr;
    HeadSurface h{s.joints.headCentre, s.joints.headRadii};
    KitMesh m;
    // Submesh 0 is the frame and submesh 1 the lenses, the same order as the two materials given
    // to RigidPart below. Only Shades puts triangles into submesh 1.
    m.subs.resize(2);
    Vec3 eyes[2];
    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? 1.f : -1.f;
        // The rim centre is 0.40 radians round the head from straight ahead and slightly below its
        // centre. With radius 0.118 that is about 0.045 to the side on the skin, then 0.016 is
        // added along the surface normal so the glasses stand clear of the face.
        Vec3 p = h.On(sx * 0.40f, -0.14f, 0.f, 0.f, 0.016f);
        eyes[side] = p;
        // Each rim's plane is turned 0.28 radians, about 16 degrees, about the vertical. The sign
        // follows the side, so both outer edges go back and the pair wraps around the face.
        Vec3 right(std::cos(sx * 0.28f), 0, -std::sin(sx * 0.28f)), up(0, 1, 0);
        Vec3 fwd = glm::normalize(glm::cross(right, up));
        if (fwd.z < 0) fwd = -fwd;
        std::vector<Vec3> rim;
        const int n = 28;
        for (int k = 0; k < n; ++k) {
            float a = 2.f * Pi * float(k) / float(n);
            float x, y;
            if (e == Eyewear::Hearts) {
                // A heart: the classic parametric curve, scaled to the eye.
                float t = a;
                // The sine cubed keeps its sign, so x covers both halves of the heart, up to 0.036
                // either way. pow accepts the negative sines because the exponent is a whole
                // number.
                x = 16.f * std::pow(std::sin(t), 3.f) / 16.f;
                y = (13.f * std::cos(t) - 5.f * std::cos(2 * t) - 2.f * std::cos(3 * t) - std::cos(4 * t)) / 16.f;
                x *= 0.036f;
                // The curve reaches lower than it rises, so 0.004 lifts it back over the eye. The
                // tip at a = pi is -17/16 * 0.034 + 0.004, about -0.032, and the lobes rise to
                // about 0.029.
                y = y * 0.034f + 0.004f;
            } else if (e == Eyewear::Shades) {
                x = std::cos(a) * 0.037f;
                // The upper half is flatter than the lower one, 0.026 against 0.032. The two
                // halves still meet, because the sine is zero where the factor changes.
                y = std::sin(a) * (std::sin(a) > 0 ? 0.026f : 0.032f);
            } else {
                x = std::cos(a) * 0.035f;
                y = std::sin(a) * 0.034f;
            }
            rim.push_back(p + right * x + up * y);
        }
        Loop(m, rim, fwd, 0.0026f, 0);
        if (e == Eyewear::Shades) {
            // The lens is a fan around the eye point, set 0.001 behind the rim's centre line. It
            // adds vertices of its own, since the tube's normals point outward all round while a
            // flat lens needs fwd everywhere.
            uint32_t c0 = m.Add(p - fwd * 0.001f, fwd);
            std::vector<uint32_t> ring;
            for (auto& q : rim) ring.push_back(m.Add(q - fwd * 0.001f, fwd));
            for (size_t k = 0; k < ring.size(); ++k) m.Tri(c0, ring[k], ring[(k + 1) % ring.size()], 1);
        }
        // The temple arm back to the ear.
        Vec3 hinge = p + right * (sx * 0.036f);
        TubeDesc arm;
        arm.rings = 4;
        arm.segments = 5;
        // 1.45 radians is about 83 degrees, almost fully to the side. The extra 0.012 outward
        // keeps the end of the arm off the skin.
        Vec3 ear = h.Point(sx * 1.45f, -0.08f) + Vec3(sx * 0.012f, 0, 0);
        arm.centre = [=](float u) { return glm::mix(hinge, ear, u); };
        arm.side = [](float u) { return 0.0022f * Capped(u, 0.05f); };
        arm.front = arm.side;
        Tube(m, arm, 0, Color::White());
    }
    // Bridge.
    TubeDesc br;
    br.rings = 5;
    br.segments = 5;
    // Side 0 is +X, so the bridge runs from the inner edge of eyes[1] at -X to the inner edge of
    // eyes[0]. The 0.035 is about a rim's half width.
    Vec3 a = eyes[1] + Vec3(0.035f, 0.004f, 0), b = eyes[0] + Vec3(-0.035f, 0.004f, 0);
    // The sine is zero at both ends and one in the middle, so the bridge meets the rims at its
    // ends and arches up by 0.006 between them.
    br.centre = [=](float u) { return glm::mix(a, b, u) + Vec3(0, 0.006f * std::sin(u * Pi), 0.004f); };
    br.side = [](float u) { return 0.0024f * Capped(u, 0.05f); };
    br.front = br.side;
    Tube(m, br, 0, Color::White());
    Color frame = e == Eyewear::Hearts   ? Color(1.f, 0.35f, 0.6f)
                  : e == Eyewear::Shades ? Color(0.1f, 0.1f, 0.12f)
                                         : Color(0.25f, 0.16f, 0.12f);
    // Indexed by Eyewear, so the order must follow the enum and a new kind needs a name here.
    // Index 0 is never read, because None has already returned. BuildGirl also uses these names as
    // wardrobe labels.
    const char* names[] = {"", "RoundGlasses", "Shades", "HeartGlasses"};
    return RigidPart(names[int(e)], head, s.joints.at[Head], m,
                     {Toon(frame, 0.6f), Toon(Color(0.12f, 0.1f, 0.16f), 0.f)}, s.joints.headCentre);
}

// Red takes the green value, green the blue and blue the red, blended in by hue. The default top
// (0.95, 0.45, 0.55) at 0.6 becomes about (0.65, 0.51, 0.79). A grey has equal channels and comes
// back unchanged.
Color Shift(const Color& c, float hue) {
    // A sister-friendly alternative colour: rotate the channels part way.
    Color a(c.g, c.b, c.r);
    return Color::Lerp(c, a, hue);
}

// Makes one wardrobe entry from the objects to show and, if a material is given, the renderers
// that should wear it. Null parts are dropped, so an entry may end up with no parts, as "None"
// does for glasses.
WearItem Item(const std::string& label, const std::vector<eng::GameObject*>& parts,
              std::vector<eng::Renderer*> swapOn = {}, eng::MaterialPtr mat = nullptr) {
    WearItem w;
    w.label = label;
    for (auto* p : parts)
        if (p) w.parts.push_back(p);
    for (auto* r : swapOn)
        if (r && mat) {
            // These three lists grow together: index i names a renderer, its material slot and the
            // material for it. Only slot 0 is recoloured.
            w.renderers.push_back(r);
            w.slots.push_back(0);
            w.materials.push_back(mat);
        }
    return w;
}

// The renderers that share the outfit's main colour. They all get one material through Item, so a
// renderer with a different slot 0 doesn't belong in `also`.
std::vector<eng::Renderer*> MainColour(const Worn& w) {
    std::vector<eng::Renderer*> out;
    if (w.main) out.push_back(w.main);
    out.insert(out.end(), w.also.begin(), w.also.end());
    return out;
}

} // namespace

eng::GameObject* BuildGirl(const GirlRecipe& r, eng::Transform* parent, const std::string& name) {
    eng::GameObject* root = eng::GameObject::Create(name, parent);
    Joints j = JointsFor(r);
    Skeleton s = BuildSkeleton(root->transform(), j);
    auto* rig = root->AddComponent<ToonGirl>();
    BuildBody(r, root->transform(), s);
    FaceBuild f = BuildFace(r, root->transform(), s);
    rig->face = f.face;
    rig->headAnchor = f.anchor;
    // Must run while the bones still stand in the bind pose, because it stores their local
    // positions as the poses' positions.
    SetUpRig(*rig, s);
    auto* closet = root->AddComponent<Wardrobe>();
    // Her makeup routine dresses its tools through this.
    root->AddComponent<BeautyTools>();

    // Dresses: hers, hers in another colour, and two other outfits.
    Worn mine = BuildOutfit(r.outfit, r.top, r.accent, r.legs, r, root->transform(), s, "Outfit");
    // With six outfits, steps of 2 and 4 give two others that differ from hers and from each
    // other. Track (5) gets TeeShorts (7 % 6 = 1) and Overalls (9 % 6 = 3). A different Count
    // could break this.
    Outfit other1 = Outfit((int(r.outfit) + 2) % int(Outfit::Count));
    Outfit other2 = Outfit((int(r.outfit) + 4) % int(Outfit::Count));
    Worn alt1 = BuildOutfit(other1, Shift(r.top, 0.6f), r.accent, r.legs, r, root->transform(), s, "Outfit B");
    Worn alt2 = BuildOutfit(other2, Shift(r.top, 0.35f), Color(0.97f, 0.97f, 0.95f), Shift(r.legs, 0.5f), r,
                            root->transform(), s, "Outfit C");
    // Without a main renderer this stays null, and Item then records no material change.
    eng::MaterialPtr ownTop = mine.main ? mine.main->sharedMaterials()[0] : nullptr;
    // With channels between 0 and 1, red stays at 0.4 or more, green at 0.55 and blue at 0.5, so
    // the recolour is never dark. The default top becomes about (0.43, 0.77, 0.70).
    Color recolour = Color(1.f - r.top.r * 0.6f, 0.55f + r.top.b * 0.4f, 0.5f + r.top.g * 0.45f);
    // The first two entries show the same objects and differ only in material. "Own" therefore
    // names its original material too, instead of leaving the colour unstated.
    closet->dresses = {Item("Own", mine.parts, MainColour(mine), ownTop),
                       Item("Own Recoloured", mine.parts, MainColour(mine), Toon(recolour)),
                       Item("Outfit B", alt1.parts), Item("Outfit C", alt2.parts)};

    // Shoes.
    Color sole(0.97f, 0.96f, 0.93f);
    Worn sneakers = BuildShoes(ShoeKind::Sneakers, r.shoes, sole, root->transform(), s, "Sneakers");
    Worn boots =
        BuildShoes(ShoeKind::Boots, Color(0.55f, 0.33f, 0.2f), Color(0.3f, 0.18f, 0.1f), root->transform(), s, "Boots");
    Worn flats =
        BuildShoes(ShoeKind::Flats, Color(0.9f, 0.2f, 0.3f), Color(0.95f, 0.85f, 0.8f), root->transform(), s, "Flats");
    // Relies on BuildShoes giving the sneakers a main renderer with at least one material.
    eng::MaterialPtr ownShoe = sneakers.main->sharedMaterials()[0];
    closet->shoes = {Item("Sneakers", sneakers.parts, {sneakers.main}, ownShoe),
                     Item("Sneakers Bright", sneakers.parts, {sneakers.main}, Toon(Color(0.3f, 0.75f, 0.95f))),
                     Item("Boots", boots.parts), Item("Flats", flats.parts)};

    // Hair: her style and three others in her colour.
    for (int k = 0; k < 4; ++k) {
        // The offsets are 0, 2, 4 and 7, all different modulo the eight styles. Bob gets Buns,
        // Curls and Pixie; Ponytail gets Long, Pigtails and, wrapping round, Bob.
        HairStyle st = HairStyle((int(r.hairStyle) + k * 2 + (k == 3 ? 1 : 0)) % int(HairStyle::Count));
        HairBuild hb = BuildHair(st, r.hair, r.accent, root->transform(), s, r.seed);
        closet->hairs.push_back(Item(k == 0 ? "Own" : "Style", hb.parts));
    }

    // Glasses: hers first (none for most), then the others.
    for (int k = 0; k < 4; ++k) {
        // Four steps visit each of the four Eyewear values once, starting with hers: Shades,
        // Hearts, None, Round for a sister in shades. A fifth kind would need a longer loop.
        Eyewear e = Eyewear((int(r.eyewear) + k) % int(Eyewear::Count));
        eng::GameObject* g = BuildGlasses(e, s.bones[Head], s);
        // g is null for None, so the label is chosen before g->name could be read.
        closet->glasses.push_back(Item(e == Eyewear::None ? "None" : g->name, {g}));
    }
    // Item 0 of each list is her own look. This comes after the lists are filled, since it selects
    // by index.
    for (int slot = 0; slot < WearSlotCount; ++slot) closet->Wear(WearSlot(slot), 0);

    auto* idle = root->AddComponent<ToonIdle>();
    idle->rig = rig;
    // Gives sisters different phases, from 0 to 96 * 0.37 = 35.52. Seeds that are 97 apart share
    // one.
    idle->phase = float(r.seed % 97) * 0.37f;
    // The idle motion starts switched off and can be reached through rig->animator.
    idle->SetEnabled(false);
    rig->animator = idle;
    return root;
}

} // namespace Tovrin::Kit
