// The face: head skin, ears, eyes (white, iris, pupil, highlights, lids, lashes),
// brows, mouth, blush and nose in one skinned mesh on the head bone. Eyes and mouth
// are thin layers on the head's surface, so that every expression is the same mesh
// built with other settings: a blend shape is the difference of two builds.
#include "content/sister/GirlParts.h"
#include "game/sister/SisterAvatar.h"
#include <algorithm>
#include <cmath>

namespace Tovrin::Kit {

namespace {

constexpr float Pi = 3.14159265f;
using Shape = SisterAvatar::Shape;

enum Sub { SkinSub, DecalSub, WhiteSub, IrisSub, DarkSub, ShineSub, MouthSub, BrowSub, SubCount };

struct EyeP {
    float lid = 0, lower = 0, wideUp = 0, wideDown = 0;
};
struct BrowP {
    float up = 0, down = 0, sad = 0;
};
struct MouthP {
    float w = 0.0145f, upper = 0.f, lower = 0.f, corner = 0.0018f, thick = 0.0026f;
};
// Index 0 is her right (+X), 1 her left.
struct FaceP {
    EyeP eye[2];
    BrowP brow[2];
    MouthP mouth;
};

float Smooth01(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

using HS = HeadSurface;

// Layers are built as grids over (u, v): columns across, rows between two curves.
struct Layer {
    KitMesh& m;
    const HS& h;
    float lon, lat, lift;
    int sub;
    // The skin's own normal under a layer point, so that layers shade like the skin.
    Vec3 NormalAt(float u, float v) const { return h.Normal(lon + u / h.r.x, lat + v / h.r.y); }
    // A grid: s from s0 to s1 in cols steps, rows between lo(s) and hi(s); u(s) maps s to metres.
    void Grid(int cols, int rows, float s0, float s1, const std::function<float(float)>& u,
              const std::function<float(float)>& lo, const std::function<float(float)>& hi,
              const std::function<Color(float s, float t)>& col = nullptr) {
        std::vector<std::vector<uint32_t>> id(size_t(cols + 1));
        for (int i = 0; i <= cols; ++i) {
            float s = s0 + (s1 - s0) * float(i) / float(cols);
            for (int j = 0; j <= rows; ++j) {
                float t = float(j) / float(rows);
                float v = lo(s) + (hi(s) - lo(s)) * t;
                Color c = col ? col(s, t) : Color::White();
                id[size_t(i)].push_back(m.AddExact(h.On(lon, lat, u(s), v, lift), NormalAt(u(s), v), c));
            }
        }
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < rows; ++j)
                m.Quad(id[size_t(i)][size_t(j)], id[size_t(i + 1)][size_t(j)], id[size_t(i + 1)][size_t(j + 1)],
                       id[size_t(i)][size_t(j + 1)], sub);
    }
    // An ellipse (a, b) at (cu, cv) as rings around its centre.
    void Disc(float cu, float cv, float a, float b, int rings, int seg,
              const std::function<Color(float r, float ang)>& col = nullptr) {
        uint32_t centre =
            m.AddExact(h.On(lon, lat, cu, cv, lift), NormalAt(cu, cv), col ? col(0.f, 0.f) : Color::White());
        std::vector<uint32_t> prev;
        for (int k = 1; k <= rings; ++k) {
            float rr = float(k) / float(rings);
            std::vector<uint32_t> ring;
            for (int j = 0; j < seg; ++j) {
                float ang = 2.f * Pi * float(j) / float(seg);
                float u = cu + std::cos(ang) * a * rr, v = cv + std::sin(ang) * b * rr;
                ring.push_back(
                    m.AddExact(h.On(lon, lat, u, v, lift), NormalAt(u, v), col ? col(rr, ang) : Color::White()));
            }
            for (int j = 0; j < seg; ++j) {
                int n = (j + 1) % seg;
                if (k == 1) m.Tri(centre, ring[size_t(j)], ring[size_t(n)], sub);
                else m.Quad(prev[size_t(j)], prev[size_t(n)], ring[size_t(n)], ring[size_t(j)], sub);
            }
            prev = std::move(ring);
        }
    }
};

struct FaceLayout {
    float eyeLon = 0.40f, eyeLat = -0.14f;
    float eyeW = 0.028f, eyeH = 0.032f, eyeB = 0.030f;
    float mouthLat = -0.60f;
};

void Eye(KitMesh& m, const HS& h, const FaceLayout& L, int side, const EyeP& p, const GirlRecipe& r) {
    // side 0: her right (+X); "out" runs towards her ear.
    float sx = side == 0 ? 1.f : -1.f;
    float lon = sx * L.eyeLon, lat = L.eyeLat;
    float W = L.eyeW * (1.f + 0.06f * (p.wideUp + p.wideDown)), Ht = L.eyeH + 0.010f * p.wideUp,
          Hb = L.eyeB + 0.006f * p.wideDown;
    auto arc = [](float s) { return std::sqrt(std::max(0.f, 1.f - s * s)); };
    auto tilt = [=](float s) { return 0.004f * s; }; // outer corner a little higher
    // s runs -1 (inner corner) .. 1 (outer corner); u in metres along +X.
    auto U = [=](float s) { return s * W * sx; };
    auto top = [=](float s) { return Ht * arc(s) * (1.f + 0.08f * s) + tilt(s); };
    auto bottom = [=](float s) { return -Hb * arc(s) * (1.f - 0.1f * s) + tilt(s); };
    Layer white{m, h, lon, lat, 0.0008f, WhiteSub};
    white.Grid(14, 6, -1.f, 1.f, U, bottom, top);
    // Iris: the iris colour, darker under the lid and at its rim.
    Layer iris{m, h, lon, lat, 0.0016f, IrisSub};
    iris.Disc(0.f, -0.002f, 0.0205f, 0.0215f, 4, 20, [](float rr, float ang) {
        float f = 1.f - 0.45f * Smooth01(-0.2f, 0.8f, std::sin(ang) * rr) - 0.3f * Smooth01(0.75f, 1.f, rr);
        return Color(f, f, f);
    });
    Layer pupil{m, h, lon, lat, 0.0024f, DarkSub};
    pupil.Disc(0.f, -0.001f, 0.0085f, 0.0110f, 2, 14);
    Layer shine{m, h, lon, lat, 0.0032f, ShineSub};
    shine.Disc(0.0066f, 0.0074f, 0.0062f, 0.0066f, 2, 12);
    shine.Disc(-0.0074f, -0.0098f, 0.0032f, 0.0032f, 1, 8);
    // Upper lid: skin from its edge up to well above the eye; blinking brings the edge
    // down to the bottom of the eye.
    auto edge = [=](float s) { return top(s) + 0.0006f + (bottom(s) - 0.0018f - top(s) - 0.0006f) * p.lid; };
    float lidTop = Ht + 0.012f;
    Layer lid{m, h, lon, lat, 0.0042f, DecalSub};
    lid.Grid(14, 4, -1.12f, 1.12f, U, edge, [=](float) { return lidTop; });
    // Lower lid: from below the eye up to its edge; squinting lifts the edge.
    auto lowerEdge = [=](float s) { return bottom(s) - 0.0006f + (top(s) - bottom(s)) * 0.58f * p.lower; };
    Layer low{m, h, lon, lat, 0.0042f, DecalSub};
    low.Grid(
        14, 3, -1.1f, 1.1f, U, [=](float) { return -Hb - 0.010f; }, lowerEdge);
    // Lashes along the lid's edge, thicker towards the outer corner with a small flick.
    auto lashLo = [=](float s) {
        float e = edge(std::min(s, 1.f));
        if (s > 1.f) e += (s - 1.f) * 0.05f;
        return e - 0.0008f;
    };
    auto lashHi = [=](float s) {
        float th = 0.0030f + 0.0026f * std::max(0.f, s);
        if (s > 1.f) th *= std::max(0.f, 1.f - (s - 1.f) / 0.22f);
        return lashLo(s) + 0.0008f + th;
    };
    Layer lash{m, h, lon, lat, 0.0050f, DarkSub};
    lash.Grid(16, 2, -1.02f, 1.22f, U, lashLo, lashHi);
    // A short lower lash line at the outer half.
    Layer lowLash{m, h, lon, lat, 0.0050f, DarkSub};
    lowLash.Grid(
        8, 1, 0.25f, 1.04f, U, [=](float s) { return lowerEdge(s) - 0.0011f; },
        [=](float s) { return lowerEdge(s) + 0.0002f; });
    (void)r;
}

void Brow(KitMesh& m, const HS& h, const FaceLayout& L, int side, const BrowP& p) {
    float sx = side == 0 ? 1.f : -1.f;
    float lon = sx * L.eyeLon, lat = L.eyeLat;
    float W = L.eyeW * 1.05f;
    auto U = [=](float s) { return (s * W + 0.002f) * sx; };
    // s: -1 inner end .. 1 outer end.
    auto mid = [=](float s) {
        float inner = (1.f - s) * 0.5f, outer = (1.f + s) * 0.5f;
        float v = L.eyeH + 0.017f + 0.006f * (1.f - s * s);
        v += p.up * (0.007f + 0.004f * inner);
        v += p.down * (-0.013f * inner + 0.003f * outer);
        v += p.sad * (0.007f * inner - 0.002f * outer);
        return v;
    };
    auto thick = [](float s) { return 0.0045f - 0.0022f * (s + 1.f) * 0.5f; };
    Layer b{m, h, lon, lat, 0.0012f, BrowSub};
    b.Grid(
        10, 2, -1.f, 1.f, U, [=](float s) { return mid(s) - thick(s) * 0.5f * Capped((s + 1.f) * 0.5f, 0.1f); },
        [=](float s) { return mid(s) + thick(s) * 0.5f * Capped((s + 1.f) * 0.5f, 0.1f); });
}

void Mouth(KitMesh& m, const HS& h, const FaceLayout& L, const MouthP& p) {
    auto arc = [](float s) { return std::sqrt(std::max(0.f, 1.f - s * s)); };
    auto hi = [=](float s) { return p.corner * s * s + p.upper * (1.f - s * s) + p.thick * 0.5f * arc(s); };
    auto lo = [=](float s) {
        return p.corner * s * s - p.lower * std::pow(std::max(0.f, 1.f - s * s), 0.7f) - p.thick * 0.5f * arc(s);
    };
    Layer mouth{m, h, 0.f, L.mouthLat, 0.0010f, MouthSub};
    mouth.Grid(
        16, 6, -1.f, 1.f, [=](float s) { return s * p.w; }, lo, hi,
        [](float, float t) {
            // Tongue at the bottom, dark inside, a darker line at the top lip.
            Color tongue(0.95f, 0.55f, 0.58f), inside(0.55f, 0.16f, 0.2f), lip(0.35f, 0.08f, 0.12f);
            if (t < 0.4f) return Color::Lerp(tongue, inside, t / 0.4f);
            if (t < 0.8f) return inside;
            return Color::Lerp(inside, lip, (t - 0.8f) / 0.2f);
        });
}

void Extras(KitMesh& m, const HS& h, const FaceLayout& L, const GirlRecipe& r) {
    // Blush and the nose's little shade: the skin's own material, darkened or tinted by
    // vertex colour that fades to white (the plain skin) at the rim.
    Color blush(1.f, 0.55f, 0.6f);
    Color ratio(std::min(1.f, blush.r / std::max(r.skin.r, 0.01f)), std::min(1.f, blush.g / std::max(r.skin.g, 0.01f)),
                std::min(1.f, blush.b / std::max(r.skin.b, 0.01f)));
    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? 1.f : -1.f;
        Layer b{m, h, sx * (L.eyeLon + 0.13f), L.eyeLat - 0.30f, 0.0006f, DecalSub};
        b.Disc(0.f, 0.f, 0.017f, 0.0085f, 3, 14, [=](float rr, float) {
            return Color::Lerp(Color::Lerp(ratio, Color::White(), 0.35f), Color::White(), rr * rr);
        });
    }
    Layer nose{m, h, 0.f, L.eyeLat - 0.27f, 0.0006f, DecalSub};
    nose.Disc(0.f, 0.f, 0.0035f, 0.0024f, 2, 10,
              [](float rr, float) { return Color::Lerp(Color(0.78f, 0.7f, 0.7f), Color::White(), rr * rr); });
}

// Each sister's own eyes: a little rounder, wider or more upturned, from her seed.
FaceLayout LayoutFor(const GirlRecipe& r) {
    auto vary = [&](unsigned k) { return float(int((r.seed * 2654435761u >> (k * 5)) % 9u) - 4) / 4.f; };
    FaceLayout L;
    L.eyeW *= 1.f + 0.05f * vary(1);
    L.eyeH *= 1.f + 0.07f * vary(2);
    L.eyeB = L.eyeH * (0.92f + 0.04f * vary(3));
    L.eyeLon += 0.015f * vary(4);
    return L;
}

// The whole face mesh for one set of expression settings.
KitMesh BuildFaceMesh(const GirlRecipe& r, const HS& h, const FaceP& p) {
    KitMesh m;
    m.subs.resize(SubCount);
    // Head skin, pole to pole.
    const int rings = 20, seg = 28;
    std::vector<std::vector<Vec3>> rows;
    for (int i = 0; i <= rings; ++i) {
        float lat = -Pi / 2 + Pi * float(i) / float(rings);
        if (i == 0 || i == rings) {
            rows.push_back({h.Point(0.f, lat)});
            continue;
        }
        std::vector<Vec3> ring;
        for (int j = 0; j < seg; ++j) ring.push_back(h.Point(2.f * Pi * float(j) / float(seg), lat));
        rows.push_back(std::move(ring));
    }
    uint32_t first = m.Loft(rows, h.c, SkinSub, Color::White());
    // The skin's exact normals, matching the layers on it.
    uint32_t k = first;
    for (int i = 0; i <= rings; ++i) {
        float lat = -Pi / 2 + Pi * float(i) / float(rings);
        if (i == 0 || i == rings) {
            m.exact[k++] = Vec3(0, i == 0 ? -1.f : 1.f, 0);
            continue;
        }
        for (int j = 0; j < seg; ++j) m.exact[k++] = h.Normal(2.f * Pi * float(j) / float(seg), lat);
    }
    // Ears.
    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? 1.f : -1.f;
        Vec3 at = h.Point(sx * Pi * 0.5f, -0.12f) + Vec3(-sx * 0.004f, 0, -0.004f);
        Ellipsoid(m, at, Vec3(0.010f, 0.021f, 0.014f), eng::math::Euler(0, sx * 20.f, 0), 6, 8, SkinSub,
                  Color::White());
    }
    FaceLayout L = LayoutFor(r);
    for (int side = 0; side < 2; ++side) {
        Eye(m, h, L, side, p.eye[side], r);
        Brow(m, h, L, side, p.brow[side]);
    }
    Mouth(m, h, L, p.mouth);
    Extras(m, h, L, r);
    return m;
}

// The settings each blend shape stands for.
FaceP ShapeSettings(Shape s) {
    FaceP p;
    MouthP& mo = p.mouth;
    switch (s) {
    case Shape::BrowRUp: p.brow[0].up = 1; break;
    case Shape::BrowRDown:
        p.brow[0].down = 1;
        p.eye[0].lid = 0.22f; // a frowning brow weighs on the lid
        break;
    case Shape::BrowLUp: p.brow[1].up = 1; break;
    case Shape::BrowLDown:
        p.brow[1].down = 1;
        p.eye[1].lid = 0.22f;
        break;
    case Shape::LidRDown: p.eye[0].lid = 1; break;
    case Shape::LidLDown: p.eye[1].lid = 1; break;
    case Shape::WideRUp: p.eye[0].wideUp = 1; break;
    case Shape::WideLUp: p.eye[1].wideUp = 1; break;
    case Shape::LidRUp: p.eye[0].lower = 1; break;
    case Shape::LidLUp: p.eye[1].lower = 1; break;
    case Shape::WideRDown: p.eye[0].wideDown = 1; break;
    case Shape::WideLDown: p.eye[1].wideDown = 1; break;
    case Shape::Smile:
        mo.w = 0.019f;
        mo.corner = 0.0085f;
        mo.lower = 0.0095f;
        mo.thick = 0.0026f;
        for (auto& e : p.eye) e.lower = 0.35f;
        for (auto& b : p.brow) b.up = 0.2f;
        break;
    case Shape::Sad:
        mo.w = 0.0115f;
        mo.corner = -0.0045f;
        mo.lower = 0.0012f;
        for (auto& b : p.brow) b.sad = 1.f;
        for (auto& e : p.eye) e.lid = 0.18f;
        break;
    case Shape::A:
        mo.w = 0.0165f;
        mo.lower = 0.026f;
        mo.upper = 0.003f;
        mo.corner = 0.f;
        break;
    case Shape::M:
        mo.w = 0.0115f;
        mo.thick = 0.0012f;
        mo.corner = 0.0004f;
        break;
    case Shape::E:
        mo.w = 0.021f;
        mo.lower = 0.0105f;
        mo.upper = 0.001f;
        mo.corner = 0.0012f;
        break;
    case Shape::U:
        mo.w = 0.0075f;
        mo.lower = 0.012f;
        mo.upper = 0.004f;
        mo.corner = -0.0008f;
        break;
    case Shape::LipUp: mo.upper = 0.005f; break;
    case Shape::LipDown: mo.lower = 0.006f; break;
    case Shape::Count: break;
    }
    return p;
}

} // namespace

// Eye whites stay white in any light colour: a cool white that glows a little.
eng::MaterialPtr EyeWhite() {
    auto m = Toon(Color(0.9f, 0.93f, 1.f), 0.f, "Eye White");
    m->SetColor("_EmissionColor", Color(0.24f, 0.24f, 0.26f));
    return m;
}

FaceBuild BuildFace(const GirlRecipe& r, eng::Transform* root, const Skeleton& s) {
    HS h{s.joints.headCentre, s.joints.headRadii};
    KitMesh rest = BuildFaceMesh(r, h, FaceP());
    Color browColor(r.hair.r * 0.7f, r.hair.g * 0.62f, r.hair.b * 0.62f);
    std::vector<eng::MaterialPtr> mats = {
        Toon(r.skin, 1.f, "Skin"),
        Toon(r.skin, 0.f, "Skin Layer"),
        EyeWhite(),
        Toon(r.iris, 0.f, "Iris"),
        Toon(Color(0.10f, 0.06f, 0.09f), 0.f, "Lash"),
        Flat(Color::White()),
        Toon(Color::White(), 0.f, "Mouth"),
        Toon(browColor, 0.f, "Brow"),
    };
    FaceBuild out;
    out.face = RigidSkinnedPart("Face", root, s, rest, Head, mats);
    auto mesh = out.face->sharedMesh;
    for (int c = 0; c < SisterAvatar::ShapeCount; ++c) {
        KitMesh shaped = BuildFaceMesh(r, h, ShapeSettings(Shape(c)));
        std::vector<Vec3> d(rest.v.size());
        for (size_t i = 0; i < d.size(); ++i) d[i] = shaped.v[i] - rest.v[i];
        mesh->AddBlendShapeFrame(SisterAvatar::ShapeNames[c], std::move(d));
    }
    eng::GameObject* anchor = eng::GameObject::Create("HeadAnchor", s.bones[Head]);
    anchor->transform()->SetLocalPosition(s.joints.headCentre - s.joints.at[Head]);
    out.anchor = anchor->transform();
    return out;
}

} // namespace Tovrin::Kit
