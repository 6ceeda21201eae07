// Hair styles of the kit. Every style has the skinned cap (a "TKGHair" mesh that the
// pranks tousle vertex by vertex) and a few large named pieces under the head bone
// (bob, tail, buns, curls...) that the pranks turn and puff.
#include "content/sister/GirlParts.h"
#include <algorithm>
#include <cmath>

namespace Tovrin::Kit {

namespace {

// Builds the hair for one style in head space from the shared head surface, so the parts follow
// that head's radii. BuildHair first picks a hairline and volume, then makes the cap, the fringe
// with its side locks, and finally the pieces of the chosen style. Cap, Lock and Hang only fill a
// KitMesh; RigidSkinnedPart and Pieces::Add turn the meshes into objects and record them in the
// parts list, cap first, fringe second. Sub-mesh 0 is hair, while sub-mesh 1 is the shine on the
// cap and the tie on other pieces, so the material lists must keep that order.
constexpr float Pi = 3.14159265f;

// Smoothstep from a to b, with t held to 0..1. Its slope is zero at both ends, which lets
// neighbouring hairline bands meet without a kink.
float Ease(float a, float b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return a + (b - a) * t * t * (3.f - 2.f * t);
}

// Lowest latitude the cap reaches at each longitude (|lon| 0 front .. pi back).
struct Hairline {
    // Latitudes in radians, 0 at the level of the head's centre and negative below it. Styles
    // override single fields before the cap is built.
    float front = 0.44f, temple = 0.05f, side = -0.22f, back = -0.9f;
    // The remainder folds any longitude into -pi..pi and fabs mirrors it, so left and right match
    // and Cap can pass 0..2 pi. With the defaults, 5.333 folds to about -0.95, halfway through the
    // second band, giving 0.175, midway between 0.3 and 0.05. Each band starts with the value the
    // previous one ended on; keep that when changing one.
    float At(float lon) const {
        float a = std::fabs(std::remainder(lon, 2.f * Pi));
        if (a < 0.75f) return Ease(front, 0.3f, a / 0.75f);
        if (a < 1.15f) return Ease(0.3f, temple, (a - 0.75f) / 0.4f);
        if (a < 1.6f) return Ease(temple, side, (a - 1.15f) / 0.45f);
        return Ease(side, back, (a - 1.6f) / (Pi - 1.6f));
    }
};

// The cap: an outer shell over the head down to the hairline, closed by an inner
// shell under the skin.
void Cap(KitMesh& m, const HeadSurface& h, const Hairline& line, float volume) {
    // Pass 0 makes the outer shell and pass 1 the inner. Both have a single pole vertex and then
    // nine rings of 28, so equal indices lie opposite each other, which the rim at the end relies
    // on.
    const int seg = 28, rows = 9;
    std::vector<std::vector<uint32_t>> outer, inner;
    for (int pass = 0; pass < 2; ++pass) {
        auto& grid = pass == 0 ? outer : inner;
        for (int i = 0; i <= rows; ++i) {
            std::vector<uint32_t> row;
            if (i == 0) {
                Vec3 top = h.Point(0.f, Pi / 2);
                float lift = pass == 0 ? 0.016f * volume : -0.004f;
                // The pole is one shared vertex, since a whole ring there would collapse into
                // zero-area triangles.
                row.push_back(m.Add(top + Vec3(0, lift, 0), pass == 0 ? Vec3(0, 1, 0) : Vec3(0, -1, 0)));
                grid.push_back(row);
                continue;
            }
            for (int j = 0; j < seg; ++j) {
                float lon = 2.f * Pi * float(j) / float(seg);
                float lo = line.At(lon);
                float t = float(i) / float(rows);
                // Rows are spaced between the pole and this column's own hairline, so the last row
                // lands exactly on it however uneven the line is.
                float lat = Pi / 2 + (lo - Pi / 2) * t;
                Vec3 n = h.Normal(lon, lat);
                // Fuller on the crown and at the back, thinner at the hairline.
                float lift = pass == 0
                                 ? (0.006f + 0.011f * volume * (1.f - t * t)) + 0.004f * std::max(0.f, -std::cos(lon))
                                 : -0.004f;
                // At volume 1 the outer lift falls from about 17 mm near the crown to 6 mm at the
                // front hairline, with up to 4 mm more at the back. The inner shell sits 4 mm
                // under the skin, hiding the cap's edge.
                Vec3 p = h.Point(lon, lat) + n * lift;
                row.push_back(m.Add(p, pass == 0 ? n : -n));
            }
            grid.push_back(row);
        }
    }
    // Both shells use the same index order; only the opposite hints given to Add tell outward from
    // inward.
    for (int pass = 0; pass < 2; ++pass) {
        auto& g = pass == 0 ? outer : inner;
        for (int j = 0; j < seg; ++j) m.Tri(g[0][0], g[1][size_t(j)], g[1][size_t((j + 1) % seg)]);
        for (int i = 1; i < rows; ++i)
            for (int j = 0; j < seg; ++j) {
                int n = (j + 1) % seg;
                m.Quad(g[size_t(i)][size_t(j)], g[size_t(i)][size_t(n)], g[size_t(i + 1)][size_t(n)],
                       g[size_t(i + 1)][size_t(j)]);
            }
    }
    // The shine: a lighter band round the crown with a jagged lower edge, lying just over
    // the cap (sub-mesh 1). It follows the cap's own surface formula, lifted clear of its facets.
    auto capPoint = [&](float lon, float lat, float extra) {
        float lo = line.At(lon);
        // Inverts the row formula above to get t back from a latitude. At the front, with hairline
        // 0.44, latitude 0.86 gives t = 0.63 and a lift of about 12.7 mm at volume 1, before
        // extra. The lift must stay the same formula as the outer shell's, or the band sinks into
        // the cap or floats off it.
        float t = std::clamp((Pi / 2 - lat) / (Pi / 2 - lo), 0.f, 1.f);
        float lift = 0.006f + 0.011f * volume * (1.f - t * t) + 0.004f * std::max(0.f, -std::cos(lon)) + extra;
        return h.Point(lon, lat) + h.Normal(lon, lat) * lift;
    };
    const int cols = 44;
    std::vector<uint32_t> lo, hi;
    for (int k = 0; k <= cols; ++k) {
        // The band covers 4.8 of the 6.28 radians and is left open at the back of the head.
        float lon = -2.4f + 4.8f * float(k) / float(cols);
        float fade = Capped(float(k) / float(cols), 0.15f);
        // Odd columns reach lower than even ones: at full fade the edge alternates between 0.77
        // and 0.70, which makes the jags. The fade scales the band's height towards its two ends.
        float top = 0.86f, bottom = top - (0.09f + (k % 2 ? 0.07f : 0.f)) * fade;
        lo.push_back(m.Add(capPoint(lon, bottom, 0.0028f), h.Normal(lon, bottom)));
        hi.push_back(m.Add(capPoint(lon, top, 0.0028f), h.Normal(lon, top)));
    }
    for (int k = 0; k < cols; ++k) m.Quad(lo[size_t(k)], lo[size_t(k + 1)], hi[size_t(k + 1)], hi[size_t(k)], 1);
    // The rim along the hairline joins the two shells; its hint points down and out.
    for (int j = 0; j < seg; ++j) {
        int n = (j + 1) % seg;
        uint32_t a = outer[rows][size_t(j)], b = outer[rows][size_t(n)], c = inner[rows][size_t(n)],
                 d = inner[rows][size_t(j)];
        Vec3 hint = (m.v[a] - m.v[d]) + (m.v[a] - h.c) * 0.2f;
        // These vertices are shared with the outer shell, so its last row changes too. The hint
        // put on b is replaced when the next column treats it as a, except at the wrap, where
        // column 0 ends up with the hint of column 27.
        m.hint[a] = m.hint[b] = hint;
        m.Quad(a, b, c, d);
    }
}

// A lock of hair lying on the head: from (lon0, lat0) to (lon1, lat1), lifted off the
// skin, width w and depth d tapering to a point at the end.
void Lock(KitMesh& m, const HeadSurface& h, float lon0, float lat0, float lon1, float lat1, float lift, float w,
          float d, float curl = 0.f) {
    // Paths run in straight lines of longitude and latitude, so a lock follows the head's curve
    // instead of cutting through it.
    TubeDesc t;
    t.rings = 8;
    t.segments = 8;
    t.centre = [=](float u) {
        float lon = lon0 + (lon1 - lon0) * u, lat = lat0 + (lat1 - lat0) * u;
        // The tip curls in towards the face a little.
        float l = lift * (1.f - 0.4f * u * u) + curl * u * u;
        // At the tip the lift is 0.6 of its start plus curl. A fringe lock at volume 1 goes from
        // 17 mm to 10.2 - 4 = 6.2 mm; a positive curl makes the tip stand away instead.
        return h.Point(lon, lat) + h.Normal(lon, lat) * l;
    };
    // The linear tapers alone would stop at 15% of the width and 30% of the depth; the factor that
    // becomes 0 from u = 0.999 closes the end.
    t.side = [=](float u) { return w * (1.f - 0.85f * u) * Capped(u * 0.5f + 0.5f, 0.2f) * (u < 0.999f ? 1.f : 0.f); };
    t.front = [=](float u) { return d * (1.f - 0.7f * u) * (u < 0.999f ? 1.f : 0.f); };
    float lonm = (lon0 + lon1) * 0.5f;
    // The axes are taken once at the middle of the lock: side runs horizontally along the head,
    // front points out of it.
    t.sideAxis = Vec3(std::cos(lonm), 0, -std::sin(lonm));
    t.frontAxis = h.Normal(lonm, (lat0 + lat1) * 0.5f);
    Tube(m, t, 0, Color::White());
}

// A hanging tube through three points, radius r0 tapering to r1 (0: a point).
void Hang(KitMesh& m, Vec3 a, Vec3 b, Vec3 c, float r0, float r1, float front = -1.f, int sub = 0) {
    TubeDesc t;
    t.rings = 12;
    t.segments = 10;
    t.centre = [=](float u) {
        // Quadratic curve through a, b (at the middle) and c.
        Vec3 ctrl = b * 2.f - (a + c) * 0.5f;
        // The control point is chosen so that the curve really passes through b: at u = 0.5 the
        // weights are 1/4, 1/2, 1/4, and the a and c terms cancel.
        float v = 1.f - u;
        return a * (v * v) + ctrl * (2.f * v * u) + c * (u * u);
    };
    t.side = [=](float u) {
        float r = r0 + (r1 - r0) * u;
        float start = u < 0.12f ? Capped(u, 0.12f) : 1.f;
        // A pointed end stays full for long and then closes fast: the factor is 0.94 at u = 0.5
        // and 0.34 at 0.9. A blunt end is rounded off over the last tenth only.
        float end = r1 <= 0.f ? 1.f - std::pow(u, 4.f) : (u > 0.9f ? Capped(u, 0.1f) : 1.f);
        return r * start * end;
    };
    // The lambda copies t as it is now, so t.side must be set before this line. A front of zero or
    // less gives a round section, a positive one scales the depth against the width.
    t.front = front > 0 ? std::function<float(float)>([=](float u) { return t.side(u) * front; }) : t.side;
    Tube(m, t, sub, Color::White());
}

// Holds what the style pieces share. The parts pointer refers to the list in BuildHair's result,
// so this must not outlive that call.
struct Pieces {
    eng::Transform* head;
    Vec3 headAt;
    eng::MaterialPtr hair, tie;
    std::vector<eng::GameObject*>* parts;
    void Add(const char* name, const KitMesh& m, const Vec3& pivot, bool withTie = false) {
        std::vector<eng::MaterialPtr> mats = {hair};
        // Pass withTie whenever the mesh uses sub-mesh 1, as that sub-mesh needs the second
        // material.
        if (withTie) mats.push_back(tie);
        parts->push_back(RigidPart(name, head, headAt, m, mats, pivot));
    }
};

} // namespace

HairBuild BuildHair(HairStyle style, const Color& hairColor, const Color& tieColor, eng::Transform* root,
                    const Skeleton& s, unsigned seed) {
    HairBuild out;
    HeadSurface h{s.joints.headCentre, s.joints.headRadii};
    const Vec3 c = h.c;
    Pieces P{s.bones[Head], s.joints.at[Head], Toon(hairColor, 1.f, "Hair"), Toon(tieColor, 1.f, "Hair Tie"),
             &out.parts};
    Hairline line;
    float volume = 1.f;
    if (style == HairStyle::Pixie) {
        // A higher back and side line leaves the nape and the skin round the ears bare.
        line.back = -0.55f;
        line.side = -0.1f;
        volume = 0.7f;
    }
    if (style == HairStyle::Curls) volume = 1.5f;
    // Styles that gather the hair stop a little higher at the nape than the default -0.9.
    if (style == HairStyle::Ponytail || style == HairStyle::Buns || style == HairStyle::Braid) line.back = -0.75f;
    KitMesh cap;
    Cap(cap, h, line, volume);
    // The added 0.1 gives even black hair a visible band; bright channels stop at 1, as 0.8 would
    // give 1.14.
    Color shine(std::min(1.f, hairColor.r * 1.3f + 0.1f), std::min(1.f, hairColor.g * 1.3f + 0.1f),
                std::min(1.f, hairColor.b * 1.3f + 0.1f));
    auto* capR = RigidSkinnedPart(std::string("TKGHair Cap ") + std::to_string(int(style)), root, s, cap, Head,
                                  {P.hair, Toon(shine, 0.f, "Hair Shine")});
    out.parts.push_back(capR->gameObject());

    // The fringe: locks from the crown down over the forehead, shorter in the middle.
    KitMesh fringe;
    int locks = style == HairStyle::Pixie ? 5 : 7;
    for (int k = 0; k < locks; ++k) {
        float f = float(k) / float(locks - 1) * 2.f - 1.f; // -1 .. 1 across the forehead
        // The seed shifts each lock by small steps, repeatably. With seed 1 the first three shifts
        // are 0, +0.03 and -0.03 radians.
        float lon = f * 0.78f + 0.03f * float(int(seed * 7 + unsigned(k)) % 3 - 1);
        // Shorter over the brows, so that they show when they rise.
        float end = 0.43f - 0.26f * f * f + (style == HairStyle::Pixie ? 0.06f : 0.f);
        // Roots are squeezed to 0.45 of the end longitude, so the locks fan out from the crown.
        // The ends lie at latitude 0.43 in the middle and 0.17 at the outer locks, 0.06 higher for
        // Pixie.
        Lock(fringe, h, lon * 0.45f, 1.05f, lon, end, 0.013f * volume + 0.004f, 0.026f, 0.008f, -0.004f);
    }
    // Side locks in front of the ears.
    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? 1.f : -1.f;
        float reach = style == HairStyle::Pixie ? -0.15f : -0.55f;
        Lock(fringe, h, sx * 0.95f, 0.6f, sx * 1.12f, reach, 0.012f, 0.022f, 0.008f, -0.003f);
    }
    P.Add("Fringe", fringe, c + Vec3(0, 0.1f, 0.05f));

    switch (style) {
    case HairStyle::Bob: {
        // A rounded mass round the back and sides down to the jaw.
        KitMesh back;
        TubeDesc t;
        t.rings = 18;
        t.segments = 12;
        t.centre = [=](float u) {
            // Runs from 1.3 to 4.98, the same direction as -1.3, and passes the back of the head
            // (pi) at u = 0.5.
            float lon = 1.3f + (2.f * Pi - 2.6f) * u; // from her right cheek round the back to the left
            Vec3 p = h.Point(lon, -0.30f);
            Vec3 out = glm::normalize(Vec3(p.x - c.x, 0, p.z - c.z));
            // Fuller at the back, close to the cheeks at the ends.
            float back = 0.5f - 0.5f * std::cos(lon);
            // The push outwards is horizontal, so the mass keeps its level: 18 mm at the back,
            // about 10 mm at the cheeks.
            return p + out * (0.006f + 0.012f * back) + Vec3(0, -0.004f, 0);
        };
        // With the side axis vertical, this is the height of the mass and the front profile its
        // thickness, thickest at the middle of the back.
        t.side = [](float u) { return 0.072f * Capped(u, 0.1f); };
        t.front = [](float u) { return (0.016f + 0.012f * std::sin(u * 3.14159f)) * Capped(u, 0.1f); };
        t.sideAxis = Vec3(0, 1, 0);
        t.frontAxis = Vec3(0, 0, -1);
        Tube(back, t, 0, Color::White());
        P.Add("BobBack", back, c + Vec3(0, 0.02f, -0.05f));
        for (int side = 0; side < 2; ++side) {
            float sx = side == 0 ? 1.f : -1.f;
            KitMesh lock;
            Lock(lock, h, sx * 1.15f, 0.2f, sx * 1.05f, -0.9f, 0.02f, 0.03f, 0.012f, 0.006f);
            P.Add("BobSide", lock, h.Point(sx * 1.15f, 0.2f));
        }
        break;
    }
    case HairStyle::Ponytail: {
        KitMesh tail;
        Vec3 root0 = h.Point(Pi, 0.45f) + Vec3(0, 0, -0.01f);
        Hang(tail, root0, root0 + Vec3(0, -0.05f, -0.09f), root0 + Vec3(0, -0.30f, -0.06f), 0.045f, 0.f, 0.85f);
        Ellipsoid(tail, root0 + Vec3(0, -0.004f, -0.006f), Vec3(0.024f, 0.018f, 0.016f), eng::math::Euler(-40, 0, 0), 6,
                  10, 1, Color::White());
        // The pivot is the root at the tie, so turning the piece swings the tail from where it is
        // fastened.
        P.Add("Tail", tail, root0, true);
        break;
    }
    case HairStyle::Buns: {
        for (int side = 0; side < 2; ++side) {
            float sx = side == 0 ? 1.f : -1.f;
            KitMesh bun;
            Vec3 at = h.Point(sx * 1.9f, 0.8f) + h.Normal(sx * 1.9f, 0.8f) * 0.03f;
            Ellipsoid(bun, at, Vec3(0.045f, 0.042f, 0.045f), eng::Quat(1, 0, 0, 0), 10, 14, 0, Color::White());
            Vec3 band = h.Point(sx * 1.9f, 0.8f) + h.Normal(sx * 1.9f, 0.8f) * 0.005f;
            Ellipsoid(bun, band, Vec3(0.03f, 0.012f, 0.03f), eng::math::Euler(0, 0, sx * -40.f), 6, 10, 1,
                      Color::White());
            // Pivoting on the band, near the skin, lets the bun tip about its base and not its own
            // centre.
            P.Add("Bun", bun, band, true);
        }
        break;
    }
    case HairStyle::Long: {
        KitMesh back;
        TubeDesc t;
        t.rings = 14;
        t.segments = 14;
        t.centre = [=](float u) {
            return Vec3(0, c.y + 0.02f - 0.40f * u, c.z - 0.105f - 0.01f * std::sin(u * Pi) + 0.012f * u);
        };
        t.side = [](float u) { return (0.118f - 0.03f * u) * (u > 0.9f ? Capped(u, 0.1f) : 1.f); };
        t.front = [](float u) { return (0.04f - 0.026f * u) * (u > 0.9f ? Capped(u, 0.1f) : 1.f); };
        // The sheet wraps forward round the sides, like hair falling round the shoulders.
        t.shape = [=](float u, float, const Vec3& p) {
            // Scales x to about -1..1 across the sheet, so the divisor must follow the taper in
            // t.side. Squaring bends both edges forward alike: 24 mm at the top, 60 mm at the
            // bottom, nothing in the middle.
            float x = p.x / (0.118f - 0.03f * u);
            return p + Vec3(0, 0, 0.06f * x * x * (0.4f + 0.6f * u));
        };
        Tube(back, t, 0, Color::White());
        P.Add("LongBack", back, c + Vec3(0, 0, -0.08f));
        for (int side = 0; side < 2; ++side) {
            float sx = side == 0 ? 1.f : -1.f;
            KitMesh strand;
            Hang(strand, h.Point(sx * 1.25f, -0.05f), c + Vec3(sx * 0.108f, -0.17f, 0.028f),
                 c + Vec3(sx * 0.096f, -0.30f, 0.046f), 0.021f, 0.003f, 0.85f);
            P.Add("Strand", strand, h.Point(sx * 1.3f, -0.1f));
        }
        break;
    }
    case HairStyle::Curls: {
        KitMesh back;
        // A small generator on wrapping unsigned arithmetic, so one seed gives the same curls each
        // time. It keeps the upper 24 bits, which a float holds exactly, and the result stays
        // below 1.
        unsigned rnd = seed * 2654435761u;
        auto next = [&]() {
            rnd = rnd * 1664525u + 1013904223u;
            return float(rnd >> 8) / float(1u << 24);
        };
        for (int k = 0; k < 16; ++k) {
            // Each draw has its own statement, which fixes the order of the calls. Centres stay
            // within 1.9 radians of the back, leaving the face free.
            float lon = Pi + (next() * 2.f - 1.f) * 1.9f;
            float lat = -0.5f + next() * 1.3f;
            float r = 0.038f + 0.014f * next();
            // The centre lies closer than one radius to the skin, so each ball is partly sunk: at
            // r = 0.04 it sits 32 mm out and reaches 8 mm in.
            Vec3 at = h.Point(lon, lat) + h.Normal(lon, lat) * (r * 0.55f + 0.01f);
            Ellipsoid(back, at, Vec3(r), eng::Quat(1, 0, 0, 0), 7, 10, 0, Color::White());
        }
        P.Add("CurlsBack", back, c + Vec3(0, 0, -0.06f));
        for (int side = 0; side < 2; ++side) {
            float sx = side == 0 ? 1.f : -1.f;
            KitMesh curl;
            for (int k = 0; k < 3; ++k) {
                // Three shrinking balls step down from the ear, each 0.32 radians lower and
                // slightly further back.
                Vec3 at = h.Point(sx * (1.2f + 0.12f * float(k)), -0.2f - 0.32f * float(k)) + Vec3(sx * 0.022f, 0, 0);
                Ellipsoid(curl, at, Vec3(0.026f - 0.003f * float(k)), eng::Quat(1, 0, 0, 0), 6, 9, 0, Color::White());
            }
            P.Add("Curl", curl, h.Point(sx * 1.2f, -0.2f));
        }
        break;
    }
    case HairStyle::Pigtails: {
        for (int side = 0; side < 2; ++side) {
            float sx = side == 0 ? 1.f : -1.f;
            KitMesh tail;
            Vec3 r0 = h.Point(sx * 1.75f, 0.25f) + Vec3(sx * 0.008f, 0, 0);
            Hang(tail, r0, r0 + Vec3(sx * 0.07f, -0.05f, -0.01f), r0 + Vec3(sx * 0.06f, -0.25f, 0.0f), 0.03f, 0.f,
                 0.85f);
            Ellipsoid(tail, r0 + Vec3(sx * 0.004f, -0.002f, 0), Vec3(0.016f, 0.022f, 0.022f),
                      eng::math::Euler(0, 0, sx * 30.f), 6, 10, 1, Color::White());
            P.Add("Pigtail", tail, r0, true);
        }
        break;
    }
    case HairStyle::Braid: {
        KitMesh braid;
        Vec3 at = h.Point(Pi, -0.55f) + Vec3(0, 0, -0.012f);
        for (int k = 0; k < 7; ++k) {
            float r = 0.026f - 0.0022f * float(k);
            // Links alternate 6 mm to either side with opposite tilts, which reads as plaiting.
            // The 32 mm step is less than two neighbouring half-heights at the top, about 30 and
            // 27 mm, so the links overlap.
            Vec3 p = at + Vec3((k % 2 ? 0.006f : -0.006f), -0.032f * float(k), -0.018f - 0.006f * float(k));
            Ellipsoid(braid, p, Vec3(r * 1.1f, r * 1.15f, r * 0.9f), eng::math::Euler(0, 0, k % 2 ? 25.f : -25.f), 6,
                      10, 0, Color::White());
        }
        // The 7 is the number of links above; change both together. The tie then sits 22 mm below
        // the last link's centre.
        Vec3 end = at + Vec3(0, -0.032f * 7.f + 0.01f, -0.06f);
        Ellipsoid(braid, end, Vec3(0.012f, 0.01f, 0.012f), eng::Quat(1, 0, 0, 0), 5, 8, 1, Color::White());
        Hang(braid, end + Vec3(0, -0.006f, 0), end + Vec3(0, -0.03f, -0.004f), end + Vec3(0, -0.05f, 0.004f), 0.014f,
             0.f);
        P.Add("Braid", braid, at, true);
        break;
    }
    case HairStyle::Pixie: {
        KitMesh tuft;
        for (int k = 0; k < 3; ++k) {
            // Longitudes 2.32, 2.67 and 3.02 are all positive, so the tuft is swept to one side on
            // purpose of shape, and its curl leaves the tips 32 mm off the skin.
            float lon = Pi * 0.85f + 0.35f * float(k - 1);
            Lock(tuft, h, lon * 0.2f, 1.3f, lon, 0.6f, 0.02f, 0.03f, 0.01f, 0.02f);
        }
        P.Add("Tuft", tuft, h.Point(0.f, Pi / 2));
        break;
    }
    // Adds no piece of its own; the cap and fringe made before the switch are still returned.
    case HairStyle::Count: break;
    }
    return out;
}

} // namespace Tovrin::Kit
