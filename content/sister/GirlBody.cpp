// Body, outfits and shoes of the kit. Limbs and torso are tubes with smooth
// profiles; clothes reuse the profiles pushed outwards.
#include "content/sister/GirlBody.h"
#include <algorithm>
#include <cmath>

namespace Tovrin::Kit {

namespace {

// Builds a girl's body, clothes and shoes as skinned meshes from a few measured cross-sections.
// Keyed profiles give the radius at a height or along a limb, and the torso and limb helpers turn
// them into rings in a KitMesh; clothes call the same helpers with a larger pad, so they follow
// the body when a profile changes. The mesh itself carries state between calls: its group decides
// which bones the next pieces may follow, so it is set before each piece and put back to the torso
// afterwards. The three Build functions fill the meshes first and only then skin them to the
// skeleton and attach materials.
constexpr float Pi = 3.14159265f;

// Eases from a to b with no slope at either end. Since t is clamped first, callers may pass raw
// ratios outside 0 to 1 and get exactly a or b.
float Smooth(float a, float b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    t = t * t * (3.f - 2.f * t);
    return a + (b - a) * t;
}

// Keyed profile along a height or a limb: values between keys ease in and out.
struct Key {
    // The position along the profile, the half-width in x, the half-depth in z and the shift of
    // the section's centre in z. For the torso the position is a height; for a limb it runs from 0
    // to 1 and only side is used.
    float at, side, front, dz;
};
// Needs at least one key, sorted by rising position. Outside the range it returns the end key
// unchanged, its own position included, so a profile never extrapolates.
Key Sample(const std::vector<Key>& keys, float at) {
    if (at <= keys.front().at) return keys.front();
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const Key &a = keys[i], &b = keys[i + 1];
        if (at <= b.at) {
            // The floor on the divisor keeps two keys at the same position from dividing by zero.
            float t = (at - a.at) / std::max(b.at - a.at, 1e-6f);
            return {at, Smooth(a.side, b.side, t), Smooth(a.front, b.front, t), Smooth(a.dz, b.dz, t)};
        }
    }
    return keys.back();
}

// The torso's cross-sections from the crotch to the neck (model space, build 1).
std::vector<Key> TorsoKeys(float w) {
    // Only the hip, waist, chest and shoulder widths scale with w. The two lowest and two highest
    // sections stay fixed, so the neck opening fits the same neck at every build. The zero radii
    // at 0.400 and 0.698 are what lets a band reaching those heights close in a point.
    return {{0.400f, 0.000f, 0.000f, 0.000f},      {0.412f, 0.050f, 0.040f, 0.000f},
            {0.440f, 0.078f * w, 0.058f, -0.004f}, {0.470f, 0.086f * w, 0.062f, -0.006f},
            {0.500f, 0.076f * w, 0.055f, -0.004f}, {0.530f, 0.064f * w, 0.049f, 0.000f},
            {0.565f, 0.068f * w, 0.052f, 0.004f},  {0.600f, 0.074f * w, 0.059f, 0.008f},
            {0.630f, 0.078f * w, 0.055f, 0.003f},  {0.655f, 0.080f * w, 0.046f, -0.003f},
            {0.675f, 0.058f * w, 0.036f, -0.005f}, {0.690f, 0.030f, 0.027f, -0.005f},
            {0.698f, 0.000f, 0.000f, -0.005f}};
}

// A band of the torso from y0 to y1, grown by pad; closed ends are rounded when the
// band reaches the torso's own ends.
void TorsoBand(KitMesh& m, float w, float y0, float y1, float pad, int rings, int sub, const Color& col,
               float flare = 0.f) {
    // The rings are spaced evenly from y0 to y1, so rings must be at least 1. Both ends are always
    // closed: by a single point where the torso itself ends, otherwise by a cap. The sundress top,
    // with 10 rings asked for, gives 11 rings plus two cap rows at each end, 15 rows in all.
    auto keys = TorsoKeys(w);
    std::vector<std::vector<Vec3>> rows;
    const int seg = 18;
    // The inset belongs to the mesh and is shared by whatever is added next, so the old value is
    // kept and restored after the loft.
    float was = m.inset;
    m.inset = pad;
    for (int i = 0; i <= rings; ++i) {
        float y = y0 + (y1 - y0) * float(i) / float(rings);
        Key k = Sample(keys, y);
        float grow = pad + flare * std::max(0.f, (0.53f - y) / 0.13f);
        bool endRing = (i == 0 || i == rings);
        // The test uses the body's own width without the pad. With the pad included, a garment
        // reaching 0.698 would never count as closed and would get a flat cap instead of a point.
        if (endRing && k.side < 1e-4f) {
            rows.push_back({Vec3(0, y, k.dz)});
            continue;
        }
        std::vector<Vec3> ring;
        for (int j = 0; j < seg; ++j) {
            float a = 2.f * Pi * float(j) / float(seg);
            // Angle 0 faces forward along +z and a quarter turn points to +x. The pad is added to
            // both half-axes, so cloth keeps roughly the same distance from the skin all round.
            ring.push_back(Vec3(std::sin(a) * (k.side + grow), y, k.dz + std::cos(a) * (k.front + grow)));
        }
        // An open end of a band closes with a flat cap a little inside.
        if (endRing) {
            std::vector<Vec3> inner;
            // The inner ring keeps the outer ring's point count and order, so the two rows match
            // point for point. Shrinking z about dz rather than about 0 keeps it centred in a
            // section that is shifted forward or back.
            for (auto& p : ring) inner.push_back(Vec3(p.x * 0.6f, y, k.dz + (p.z - k.dz) * 0.6f));
            // The rows must run in one sweep from end to end: point, inner, ring at the start and
            // ring, inner, point at the finish. Swapping either order would fold the surface back
            // over itself.
            if (i == 0) {
                rows.push_back({Vec3(0, y, k.dz)});
                rows.push_back(inner);
                rows.push_back(ring);
            } else {
                rows.push_back(ring);
                rows.push_back(inner);
                rows.push_back({Vec3(0, y, k.dz)});
            }
            continue;
        }
        rows.push_back(std::move(ring));
    }
    m.Loft(rows, Vec3(0, (y0 + y1) * 0.5f, 0), sub, col);
    m.inset = was;
}

// A limb through joints a -> b -> c with radii at a, b, c (and one between each).
struct LimbDesc {
    // Joint b sits at 0.5 whatever the real lengths of the two pieces, and the five radii belong
    // to 0, 0.25, 0.5, 0.75 and 1. startT and endT use the same scale: a sleeve ending at 0.3
    // covers 60% of the upper arm.
    Vec3 a, b, c;
    float ra, rmid1, rb, rmid2, rc;
    float startT = 0.f, endT = 1.f; // part of the limb covered (0 at a, 1 at c)
    bool capStart = true, capEnd = true;
    int rings = 14, seg = 12;
};
Vec3 LimbPoint(const LimbDesc& L, float t) {
    // Two straight pieces joined at b, smoothed over the joint.
    if (t < 0.5f) return glm::mix(L.a, L.b, t * 2.f);
    // Each straight piece takes half of the range, so 0.75 is the middle of b to c, and both
    // pieces give exactly b at 0.5.
    return glm::mix(L.b, L.c, (t - 0.5f) * 2.f);
}
float LimbRadius(const LimbDesc& L, float t) {
    // The radii go in as side and the other fields stay 0, so that the torso's sampling serves
    // limbs too. On an arm, 0.125 lies halfway between 0.025 and 0.022 and gives 0.0235.
    std::vector<Key> k = {
        {0.f, L.ra, 0, 0}, {0.25f, L.rmid1, 0, 0}, {0.5f, L.rb, 0, 0}, {0.75f, L.rmid2, 0, 0}, {1.f, L.rc, 0, 0}};
    return Sample(k, t).side;
}
void Limb(KitMesh& m, const LimbDesc& L, float pad, int sub, const Color& col) {
    // Restores the mesh's inset when the function ends, which covers both the early return for
    // open ends and the normal one.
    struct Inset {
        KitMesh& m;
        float was;
        ~Inset() { m.inset = was; }
    } keep{m, m.inset};
    m.inset = pad;
    TubeDesc t;
    t.rings = L.rings;
    t.segments = L.seg;
    float t0 = L.startT, t1 = L.endT;
    // u runs over the covered part only and is mapped back to the whole limb here. A short sleeve
    // therefore has the same centre line and radii as the arm beneath it.
    t.centre = [=](float u) { return LimbPoint(L, t0 + (t1 - t0) * u); };
    auto rad = [=](float u) {
        // The pad is added before the end rounding, so a capped end closes together with its
        // padding. The rounding works on the first and last tenth of the covered part, not of the
        // whole limb.
        float r = LimbRadius(L, t0 + (t1 - t0) * u) + pad;
        float e = 0.1f;
        if (L.capStart && u < e) r *= Capped(u, e);
        if (L.capEnd && u > 1.f - e) r *= Capped(u, e);
        return r;
    };
    t.side = rad;
    t.front = rad;
    // The sections are always spanned by x and z, whichever way the limb points. This suits arms
    // and legs that run mostly up and down in the bind pose; a limb lying along x would be
    // squashed.
    t.frontAxis = Vec3(0, 0, 1);
    t.sideAxis = Vec3(1, 0, 0);
    if (!L.capStart || !L.capEnd) {
        // An open end gets closed by a flat disc: ring -> pole.
        TubeDesc closed = t;
        closed.side = [=](float u) {
            // Only the outermost 2% of an open end drops to zero, which pulls the end ring onto
            // the centre line. An end that is still capped keeps its rounding through rad.
            if (!L.capStart && u < 0.02f) return 0.f;
            if (!L.capEnd && u > 0.98f) return 0.f;
            return rad(u);
        };
        closed.front = closed.side;
        Tube(m, closed, sub, col);
        return;
    }
    Tube(m, t, sub, col);
}

LimbDesc ArmDesc(const Joints& j, int side) {
    // Right arm bones are expected exactly four places after the left ones in the bone enum, and
    // leg bones three places after. Hand, LegDesc and BuildShoes lean on the same spacing, so
    // reordering the enum breaks them all.
    int o = side * 4;
    LimbDesc L{j.at[UpperArmL + o], j.at[ForeArmL + o], j.at[HandL + o], 0.025f, 0.022f, 0.019f, 0.018f, 0.015f};
    L.rings = 14;
    L.seg = 10;
    return L;
}
LimbDesc LegDesc(const Joints& j, int side) {
    int o = side * 3;
    // The leg starts 0.03 above the thigh joint and ends 0.01 below the foot joint. Fractions
    // along the leg, such as a trouser length of 0.95, are measured on this longer line.
    Vec3 hipTop = j.at[ThighL + o] + Vec3(0, 0.03f, 0);
    LimbDesc L{hipTop, j.at[CalfL + o], j.at[FootL + o] + Vec3(0, -0.01f, 0), 0.05f, 0.043f, 0.031f, 0.033f, 0.021f};
    L.rings = 16;
    L.seg = 12;
    return L;
}

// Weight groups of body and clothes: the torso, each arm, each leg, the neck.
enum Group { TorsoG, ArmLG, ArmRG, LegLG, LegRG, NeckG };
// The list order must match the Group enum, because a piece's group number picks its entry here.
// Separate groups keep neighbours apart: a hand hanging by the thigh is offered arm bones only.
std::vector<std::vector<BoneSeg>> BodyGroups(const Skeleton& s) {
    return {s.Segments({Pelvis, Spine, Chest, Neck}), s.Segments({UpperArmL, ForeArmL, HandL}),
            s.Segments({UpperArmR, ForeArmR, HandR}), s.Segments({ThighL, CalfL, FootL}),
            s.Segments({ThighR, CalfR, FootR}),       s.Segments({Chest, Neck, Head})};
}
int ArmGroup(int side) { return side == 0 ? ArmLG : ArmRG; }
int LegGroup(int side) { return side == 0 ? LegLG : LegRG; }

// Sets no group itself, so the caller must have chosen the arm's. The palm's top lies 0.002 above
// the wrist joint (0.030 - 0.028), so it overlaps the end of the arm without a gap.
void Hand(KitMesh& m, const Joints& j, int side, int sub, const Color& col) {
    float x = side == 0 ? -1.f : 1.f;
    Vec3 wrist = j.at[HandL + side * 4];
    // Mitten with a thumb, palm towards the thigh.
    Ellipsoid(m, wrist + Vec3(x * 0.002f, -0.028f, 0.002f), Vec3(0.012f, 0.030f, 0.019f), eng::Quat(1, 0, 0, 0), 8, 10,
              sub, col);
    Ellipsoid(m, wrist + Vec3(x * -0.004f, -0.018f, 0.016f), Vec3(0.007f, 0.015f, 0.007f),
              eng::math::Euler(20.f, 0.f, x * 15.f), 6, 8, sub, col);
}

} // namespace

// Every piece goes into one mesh with white vertices and sub-mesh 0, so the single skin material
// gives the whole body its colour.
void BuildBody(const GirlRecipe& r, eng::Transform* root, const Skeleton& s) {
    KitMesh m;
    const Joints& j = s.joints;
    Color white = Color::White();
    m.group = TorsoG;
    TorsoBand(m, r.build, 0.400f, 0.698f, 0.f, 22, 0, white);
    // Neck, from inside the chest to inside the head.
    LimbDesc neck{j.at[Neck] + Vec3(0, -0.03f, 0),
                  j.at[Head] + Vec3(0, 0.0f, 0.004f),
                  j.at[Head] + Vec3(0, 0.05f, 0.01f),
                  0.031f,
                  0.029f,
                  0.028f,
                  0.029f,
                  0.03f};
    neck.rings = 8;
    neck.seg = 12;
    m.group = NeckG;
    Limb(m, neck, 0.f, 0, white);
    for (int side = 0; side < 2; ++side) {
        m.group = ArmGroup(side);
        Limb(m, ArmDesc(j, side), 0.f, 0, white);
        Hand(m, j, side, 0, white);
        m.group = LegGroup(side);
        Limb(m, LegDesc(j, side), 0.f, 0, white);
    }
    GroupSkinnedPart("Body", root, s, m, BodyGroups(s), {Toon(r.skin, 1.f, "Skin")});
}

// Fills up to three meshes and makes a part only from those that are not empty. Sub-mesh 0 takes
// the garment's own colour and sub-mesh 1 the accent. Where layers overlap, their pads must
// differ, or the surfaces would coincide and flicker.
Worn BuildOutfit(Outfit o, const Color& main, const Color& accent, const Color& legs, const GirlRecipe& r,
                 eng::Transform* root, const Skeleton& s, const std::string& name) {
    const Joints& j = s.joints;
    const float pad = 0.005f;
    KitMesh top, bottom, skirtMesh;
    Color white = Color::White();
    float w = r.build;
    auto sleeves = [&](KitMesh& m, float upTo, float extra, int sub) {
        for (int side = 0; side < 2; ++side) {
            LimbDesc L = ArmDesc(j, side);
            L.startT = 0.f;
            L.endT = upTo;
            L.capEnd = false;
            // Rings shrink with the length, but at least four remain: a sleeve to 0.3 gets 4 (14 *
            // 0.3 = 4.2), a full one 14.
            L.rings = std::max(4, int(14 * upTo));
            m.group = ArmGroup(side);
            Limb(m, L, pad + extra, sub, white);
            // Later torso bands in the same mesh rely on this reset; without it they would be
            // weighted to the right arm. The trousers do the same.
            m.group = TorsoG;
        }
    };
    auto pants = [&](KitMesh& m, float upTo, float extra, int sub) {
        for (int side = 0; side < 2; ++side) {
            LimbDesc L = LegDesc(j, side);
            L.startT = 0.f;
            L.endT = upTo;
            L.capEnd = false;
            L.rings = std::max(4, int(16 * upTo));
            m.group = LegGroup(side);
            Limb(m, L, pad + extra, sub, white);
            m.group = TorsoG;
        }
    };
    // A skirt: a cone from the waist, its hem in soft waves.
    auto skirt = [&](KitMesh& m, float yTop, float yHem, float hemRadius, int sub) {
        TubeDesc t;
        t.rings = 10;
        t.segments = 24;
        t.centre = [=](float u) { return Vec3(0, yTop + (yHem - yTop) * u, -0.004f); };
        Key k = Sample(TorsoKeys(w), yTop);
        auto keys = TorsoKeys(w);
        // Never inside the hips: at least the body's own section plus room.
        auto rad = [=](float u, bool side) {
            float e = std::pow(u, 1.2f);
            float base = side ? k.side : k.front;
            // Grows from the waist section plus pad at the top to hemRadius plus pad at the hem,
            // with the depth aiming for 85% of the width.
            float rr = base + pad + ((side ? hemRadius : hemRadius * 0.85f) - base) * e;
            float y = yTop + (yHem - yTop) * u;
            // At build 1 the sundress cone is only about 0.087 wide at height 0.47, where the hips
            // are 0.086, so the hips plus 0.011 win and give 0.097. Below 0.41 the torso closes to
            // a point and sets no limit.
            if (y > 0.41f) {
                Key body = Sample(keys, y);
                rr = std::max(rr, (side ? body.side : body.front) + pad * 2.2f);
            }
            // The very last ring shrinks to the centre line, which closes the skirt from below.
            return u >= 0.999f ? 0.f : rr;
        };
        t.side = [=](float u) { return rad(u, true); };
        t.front = [=](float u) { return rad(u, false); };
        t.shape = [=](float u, float a, const Vec3& p) {
            Vec3 q = p;
            // Eight waves round the hem, fading to none at the waist through u * u. With 24
            // segments each wave has just three points, so the two numbers should be changed
            // together.
            q.y += std::sin(a * 8.f) * 0.006f * u * u;
            return q;
        };
        Tube(m, t, sub, white);
    };
    switch (o) {
    case Outfit::Sundress:
        TorsoBand(top, w, 0.50f, 0.655f, pad, 10, 0, white);
        // The skirt starts at 0.505, slightly above the bodice's lower edge at 0.50, so no gap
        // opens at the waist.
        skirt(skirtMesh, 0.505f, 0.28f, 0.135f, 0);
        TorsoBand(top, w, 0.515f, 0.535f, pad + 0.003f, 2, 1, white); // ribbon at the waist
        for (int side = 0; side < 2; ++side) {
            float x = side == 0 ? -1.f : 1.f;
            // Straps over the shoulders.
            TubeDesc t;
            t.rings = 6;
            t.segments = 6;
            Vec3 a(x * 0.05f * w, 0.64f, 0.05f), b(x * 0.062f * w, 0.684f, -0.002f), c(x * 0.05f * w, 0.64f, -0.055f);
            t.centre = [=](float u) { return u < 0.5f ? glm::mix(a, b, u * 2.f) : glm::mix(b, c, (u - 0.5f) * 2.f); };
            t.side = [](float u) { return 0.006f * Capped(u, 0.1f); };
            t.front = [](float u) { return 0.003f * Capped(u, 0.1f); };
            Tube(top, t, 0, white);
        }
        break;
    case Outfit::TeeShorts:
        TorsoBand(top, w, 0.47f, 0.698f, pad, 14, 0, white);
        sleeves(top, 0.3f, 0.004f, 0);
        // The shorts reach up to 0.49 over a tee that ends at 0.47, and their pad is 0.002 larger,
        // so the tee looks tucked in.
        TorsoBand(bottom, w, 0.40f, 0.49f, pad + 0.002f, 6, 0, white);
        pants(bottom, 0.22f, 0.006f, 0);
        break;
    case Outfit::Hoodie: {
        TorsoBand(top, w, 0.44f, 0.698f, pad + 0.006f, 16, 0, white);
        sleeves(top, 1.f, 0.006f, 0);
        TorsoBand(top, w, 0.44f, 0.465f, pad + 0.01f, 2, 1, white); // waistband
        // The hood lying on the back of the neck.
        Ellipsoid(top, Vec3(0, 0.672f, -0.045f), Vec3(0.058f * w, 0.03f, 0.035f), eng::math::Euler(-20, 0, 0), 8, 14, 1,
                  white);
        // Pouch pocket.
        Ellipsoid(top, Vec3(0, 0.49f, 0.055f), Vec3(0.05f * w, 0.022f, 0.012f), eng::Quat(1, 0, 0, 0), 6, 12, 0, white);
        // Here the trousers go under: their pad of 0.006 stays below the hoodie's 0.011 where both
        // cover 0.44 to 0.47.
        TorsoBand(bottom, w, 0.40f, 0.47f, pad + 0.001f, 5, 0, white);
        pants(bottom, 0.95f, 0.005f, 0);
        break;
    }
    case Outfit::Overalls: {
        // The tee goes into sub-mesh 1, and the bib and trousers into the bottom mesh, which for
        // overalls takes the main colour.
        TorsoBand(top, w, 0.50f, 0.698f, pad, 12, 1, white); // the tee under the bib
        sleeves(top, 0.28f, 0.004f, 1);
        TorsoBand(bottom, w, 0.40f, 0.55f, pad + 0.004f, 8, 0, white);
        pants(bottom, 0.24f, 0.008f, 0);
        // Bib and straps.
        Ellipsoid(bottom, Vec3(0, 0.585f, 0.052f), Vec3(0.05f * w, 0.042f, 0.012f), eng::Quat(1, 0, 0, 0), 6, 12, 0,
                  white);
        for (int side = 0; side < 2; ++side) {
            float x = side == 0 ? -1.f : 1.f;
            TubeDesc t;
            t.rings = 8;
            t.segments = 6;
            Vec3 a(x * 0.04f * w, 0.615f, 0.06f), b(x * 0.055f * w, 0.688f, -0.002f), c(x * 0.035f * w, 0.56f, -0.062f);
            t.centre = [=](float u) { return u < 0.5f ? glm::mix(a, b, u * 2.f) : glm::mix(b, c, (u - 0.5f) * 2.f); };
            t.side = [](float u) { return 0.009f * Capped(u, 0.1f); };
            t.front = [](float u) { return 0.004f * Capped(u, 0.1f); };
            Tube(bottom, t, 0, white);
            Ellipsoid(bottom, a + Vec3(0, -0.004f, 0.006f), Vec3(0.007f), eng::Quat(1, 0, 0, 0), 5, 8, 1, white);
        }
        break;
    }
    case Outfit::Blouse:
        TorsoBand(top, w, 0.49f, 0.698f, pad + 0.002f, 14, 0, white);
        for (int side = 0; side < 2; ++side) {
            // Puffed sleeves.
            LimbDesc L = ArmDesc(j, side);
            L.endT = 0.42f;
            L.capEnd = false;
            L.ra = 0.03f;
            L.rmid1 = 0.032f;
            L.rb = 0.024f;
            top.group = ArmGroup(side);
            Limb(top, L, pad, 0, white);
            top.group = TorsoG;
        }
        // A round collar.
        TorsoBand(top, w, 0.668f, 0.684f, pad + 0.006f, 2, 1, white);
        skirt(skirtMesh, 0.50f, 0.33f, 0.12f, 0);
        break;
    case Outfit::Track:
        TorsoBand(top, w, 0.44f, 0.698f, pad + 0.004f, 16, 0, white);
        sleeves(top, 1.f, 0.005f, 0);
        for (int side = 0; side < 2; ++side) {
            // Stripes down the sleeves and the legs.
            LimbDesc L = ArmDesc(j, side);
            float x = side == 0 ? -1.f : 1.f;
            TubeDesc t;
            t.rings = 12;
            t.segments = 5;
            t.centre = [=](float u) { return LimbPoint(L, 0.05f + 0.9f * u) + Vec3(x * (0.026f - 0.008f * u), 0, 0); };
            t.side = [](float u) { return 0.003f * Capped(u, 0.05f); };
            t.front = [](float u) { return 0.006f * Capped(u, 0.05f); };
            top.group = ArmGroup(side);
            Tube(top, t, 1, white);
            top.group = TorsoG;
            LimbDesc G = LegDesc(j, side);
            TubeDesc g;
            g.rings = 14;
            g.segments = 5;
            g.centre = [=](float u) {
                float tt = 0.05f + 0.88f * u;
                // The stripe's centre is 0.008 outside the leg and its half-thickness is 0.003, so
                // it reaches 0.011. The trousers stand at 0.010, which leaves 0.001 showing; a
                // thicker trouser pad would bury it.
                return LimbPoint(G, tt) + Vec3(x * (LimbRadius(G, tt) + 0.008f), 0, 0);
            };
            g.side = [](float u) { return 0.003f * Capped(u, 0.05f); };
            g.front = [](float u) { return 0.007f * Capped(u, 0.05f); };
            bottom.group = LegGroup(side);
            Tube(bottom, g, 1, white);
            bottom.group = TorsoG;
        }
        TorsoBand(top, w, 0.664f, 0.684f, pad + 0.008f, 2, 1, white);
        TorsoBand(bottom, w, 0.40f, 0.47f, pad + 0.001f, 5, 0, white);
        pants(bottom, 0.95f, 0.005f, 0);
        break;
    // Adds no geometry, so the result comes back without parts.
    case Outfit::Count: break;
    }
    Worn out;
    auto groups = BodyGroups(s);
    Color bottomColor = o == Outfit::Overalls ? main : legs;
    Color topColor = o == Outfit::Overalls ? accent : main;
    if (!top.v.empty()) {
        auto* r1 = GroupSkinnedPart(name + " Top", root, s, top, groups, {Toon(topColor), Toon(accent)});
        out.parts.push_back(r1->gameObject());
        out.main = r1;
    }
    if (!bottom.v.empty()) {
        auto* r2 = GroupSkinnedPart(name + " Bottom", root, s, bottom, groups, {Toon(bottomColor), Toon(accent)});
        out.parts.push_back(r2->gameObject());
        // For overalls the bottom carries the main colour, so it replaces the tee as the main
        // renderer.
        if (o == Outfit::Overalls) out.main = r2;
    }
    if (!skirtMesh.v.empty()) {
        // A skirt follows the hips and, softly, the thighs: seated, its front lies on the lap
        // instead of being torn between the legs and the knees.
        bool dress = o == Outfit::Sundress;
        // A dress shares the bodice's material, so this must come after the top has set out.main.
        // The pelvis-only weights made here are placeholders that the loop below replaces for
        // every vertex.
        auto* r3 = SkinnedPart(name + " Skirt", root, s, skirtMesh, s.Segments({Pelvis}),
                               {dress ? out.main->sharedMaterials()[0] : Toon(legs)});
        // The waistband stays on the hips; lower down the cloth goes more and more with
        // the thigh on its side (both in the middle).
        auto& bw = r3->sharedMesh->boneWeights;
        const auto& sv = r3->sharedMesh->vertices();
        for (size_t i = 0; i < sv.size(); ++i) {
            const Vec3& p = sv[i];
            // Zero at height 0.505 and above, one at 0.395 and below. The next line shares it out
            // between x = -0.03 (all left) and 0.03 (all right). At height 0.45 and x = 0 the
            // pelvis gets 0.5 and each thigh 0.25; the three weights always sum to 1.
            float leg = Smooth(0.f, 1.f, (0.505f - p.y) / 0.11f);
            float left = Smooth(1.f, 0.f, (p.x + 0.03f) / 0.06f);
            eng::BoneWeight b;
            b.boneIndex0 = Pelvis;
            b.weight0 = 1.f - leg;
            b.boneIndex1 = ThighL;
            b.weight1 = leg * left;
            b.boneIndex2 = ThighR;
            b.weight2 = leg * (1.f - left);
            bw[i] = b;
        }
        out.parts.push_back(r3->gameObject());
        if (dress) out.also.push_back(r3);
    }
    return out;
}

Worn BuildShoes(ShoeKind k, const Color& main, const Color& sole, eng::Transform* root, const Skeleton& s,
                const std::string& name) {
    const Joints& j = s.joints;
    KitMesh m;
    Color white = Color::White();
    for (int side = 0; side < 2; ++side) {
        int o = side * 3;
        Vec3 ankle = j.at[FootL + o];
        Vec3 toe = side == 0 ? j.toeL : j.toeR;
        float x = side == 0 ? -1.f : 1.f;
        // The shoe: a rounded wedge from heel to toe.
        TubeDesc t;
        t.rings = 10;
        t.segments = 12;
        // The heights are fixed numbers instead of the ankle's, so the shoe stays at floor level
        // whatever the leg length; only x and z follow the joints.
        Vec3 heel = Vec3(ankle.x, 0.022f, ankle.z - 0.032f), tip = Vec3(toe.x + x * 0.002f, 0.02f, toe.z + 0.01f);
        t.centre = [=](float u) { return glm::mix(heel, tip, u) + Vec3(0, 0.014f * std::sin(u * Pi) - 0.004f * u, 0); };
        float height = k == ShoeKind::Flats ? 0.017f : 0.024f;
        t.side = [=](float u) { return (0.024f + 0.006f * u) * Capped(u, 0.2f); };
        t.front = [=](float u) { return (height + 0.006f * (1.f - u)) * Capped(u, 0.2f); };
        // A shoe runs along z, so its sections need x and y, unlike a limb's. The front radius is
        // therefore half the shoe's height.
        t.sideAxis = Vec3(1, 0, 0);
        t.frontAxis = Vec3(0, 1, 0);
        Tube(m, t, 0, white);
        // Sole.
        TubeDesc sl = t;
        // Copies the shoe's tube but drops the arch, so the sole stays flat. Its underside lies at
        // 0.001 under the heel (0.022 - 0.012 - 0.009), and it is 0.003 wider than the shoe on
        // each side.
        sl.centre = [=](float u) { return glm::mix(heel, tip, u) + Vec3(0, -0.012f, 0); };
        sl.side = [=](float u) { return (0.027f + 0.006f * u) * Capped(u, 0.18f); };
        sl.front = [=](float u) { return 0.009f * Capped(u, 0.18f); };
        Tube(m, sl, 1, white);
        if (k == ShoeKind::Boots) {
            LimbDesc L = LegDesc(j, side);
            L.startT = 0.78f;
            L.endT = 1.f;
            L.capStart = false;
            L.rings = 6;
            Limb(m, L, 0.008f, 0, white);
            // The same limb is reused for the cuff, whose range of 0.76 to 0.79 and larger pad
            // cover the shaft's open edge at 0.78.
            L.startT = 0.76f;
            L.endT = 0.79f;
            L.capStart = false;
            L.capEnd = false;
            L.rings = 2;
            Limb(m, L, 0.012f, 1, white); // the cuff
        }
        if (k == ShoeKind::Sneakers) {
            // Laces strip.
            Ellipsoid(m, glm::mix(heel, tip, 0.55f) + Vec3(0, 0.03f, 0), Vec3(0.011f, 0.004f, 0.022f),
                      eng::math::Euler(-22, 0, 0), 4, 8, 1, white);
        }
    }
    Worn out;
    // Both shoes are one mesh without groups, weighted against the calves and feet of both legs
    // together. Sub-mesh 1 holds the soles, boot cuffs and laces, so they share the sole colour.
    auto* r = SkinnedPart(name, root, s, m, s.Segments({CalfL, FootL, CalfR, FootR}), {Toon(main), Toon(sole)});
    out.parts.push_back(r->gameObject());
    out.main = r;
    return out;
}

} // namespace Tovrin::Kit
