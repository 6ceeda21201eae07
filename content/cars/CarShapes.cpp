/*
 * Builds car part meshes from simple solids and hands out the materials they use. A caller picks a
 * material with Use, then adds shapes. These append to the vertex arrays shared by the whole
 * builder and put triangle indices into the current material's list. Finish folds those lists into
 * as few sub-meshes as it can and returns the mesh, leaving the matching materials in finished.
 * Materials come from one cache keyed by name, so equal pointers mean equal materials, which both
 * Use and Finish rely on when they compare them.
 */
#include "content/cars/CarShapes.h"
#include <algorithm>
#include <map>
#include <utility>

namespace Tovrin::CarShapes {

using eng::Vec2;
using eng::Vec3;

namespace {

constexpr float Pi = 3.14159265358979f;

// Any unit vector at right angles to a.
Vec3 Perpendicular(Vec3 a) {
    // A helper axis nearly parallel to a would make the cross product vanish, so a steep a is
    // crossed with x instead of y.
    Vec3 t = std::fabs(a.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    return glm::normalize(glm::cross(a, t));
}

// Coordinates along one axis of a rounded box: the rounded band at each end
// spaced by equal arc angles, the flat middle in steps of about 0.5 m.
std::vector<float> AxisStops(float h, float r, int seg) {
    // Stops lie on the sharp box, from -h to h, and place() later pulls them onto the rounding. An
    // offset of r * tan(a) from the core turns the normal by exactly a there. With r = 0.1 and seg
    // = 2 the offsets are 0, 0.041 and 0.1, for 0, 22.5 and 45 degrees; the adjoining face covers
    // the other 45.
    float c = h - r;
    std::vector<float> s;
    for (int i = 0; i < seg; ++i) {
        float a = (Pi / 4) * float(seg - i) / float(seg);
        s.push_back(-(c + r * std::tan(a)));
    }
    // A flat part of 1.2 m gives ceil(2.4) = 3 steps of 0.4 m. At least one step is kept, as this
    // loop also supplies the stops at -c and c that both bands leave out.
    int mid = std::max(1, int(std::ceil(2 * c / 0.5f)));
    for (int i = 0; i <= mid; ++i) s.push_back(-c + 2 * c * float(i) / float(mid));
    for (int i = 1; i <= seg; ++i) {
        float a = (Pi / 4) * float(i) / float(seg);
        s.push_back(c + r * std::tan(a));
    }
    return s;
}

} // namespace

// The captures are by value because the returned function outlives this call. Below y0 nothing
// moves; from y0 + height up the full taper applies. With topX 0.8, leanFront 0.5 and leanBack
// 0.3, a top point at zFront moves back by 0.5, one at zBack moves forward by 0.3, and x shrinks
// to 0.8 of itself.
Deform Greenhouse(float y0, float height, float zFront, float zBack, float topX, float leanFront, float leanBack) {
    return [=](const Vec3& p) {
        float t = eng::math::Clamp01((p.y - y0) / std::max(height, 1e-4f));
        float u = (p.z - zBack) / std::max(zFront - zBack, 1e-4f);
        return Vec3(p.x * eng::math::LerpUnclamped(1.f, topX, t), p.y,
                    p.z - t * (u * leanFront - (1.f - u) * leanBack));
    };
}

// Returning to an earlier material resumes its list, so alternating between two materials still
// leaves two entries.
Builder& Builder::Use(const eng::MaterialPtr& mat) {
    for (size_t i = 0; i < subs.size(); ++i)
        if (subs[i].mat == mat) {
            current = i;
            return *this;
        }
    subs.push_back({mat, {}});
    current = subs.size() - 1;
    return *this;
}

// The colour is taken from the material current at this moment, so Use has to come before the
// vertices are added, not just before their triangles. Without any material the vertex is white.
uint32_t Builder::Add(Vec3 p, Vec3 nn, Vec2 t) {
    eng::Color c = subs.empty() ? eng::Color::White() : subs[current].mat->color();
    col.push_back(eng::Color(c.r, c.g, c.b, 1.f));
    v.push_back(p);
    n.push_back(nn);
    uv.push_back(t);
    return uint32_t(v.size() - 1);
}

void Builder::Tri(uint32_t a, uint32_t b, uint32_t c) {
    if (subs.empty()) Use(Matte("Default", eng::Color(0.8f, 0.8f, 0.8f)));
    Vec3 f = glm::cross(v[b] - v[a], v[c] - v[a]);
    // Drops slivers without area, such as those where a tube's end row shrinks to a point.
    if (glm::dot(f, f) < 1e-16f) return;
    // Winding follows the vertex normals, so shapes may pass corners in either order, but a normal
    // pointing inwards turns the face inwards too.
    if (glm::dot(f, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
    auto& idx = subs[current].idx;
    idx.insert(idx.end(), {a, b, c});
}

void Builder::RoundedBox(Vec3 center, Vec3 size, float radius, const Deform& deform, int seg, bool open) {
    Vec3 h = size * 0.5f;
    // Staying just under half the smallest side keeps the core c above zero on each axis.
    float r = std::clamp(radius, 0.001f, std::min({h.x, h.y, h.z}) * 0.999f);
    // Small roundings need fewer rows to look round.
    seg = std::min(seg, r < 0.03f ? 1 : r < 0.09f ? 2 : seg);
    Vec3 c = h - Vec3(r);
    std::vector<float> stops[3] = {AxisStops(h.x, r, seg), AxisStops(h.y, r, seg), AxisStops(h.z, r, seg)};
    // Clamping to the core and stepping out by r rounds the edges and leaves flat areas in place.
    // With h = 1, r = 0.2 and s = (1, 0.9, 0), the core point is (0.8, 0.8, 0), the normal (0.89,
    // 0.45, 0) and the result about (0.98, 0.89, 0).
    auto place = [&](Vec3 s, Vec3& pos, Vec3& nor) {
        Vec3 inner = glm::clamp(s, -c, c);
        Vec3 d = s - inner;
        nor = glm::normalize(d);
        pos = inner + nor * r;
        if (!deform) {
            pos += center;
            return;
        }
        // Normals follow the deformation through its Jacobian (inverse transpose).
        const float e = 1e-3f;
        // Columns are central differences of the deform, taken in the builder's space after center
        // is added. The deform must not squash a direction to nothing, or J has no inverse.
        glm::mat3 J;
        for (int k = 0; k < 3; ++k) {
            Vec3 dk(0);
            dk[k] = e;
            J[k] = (deform(pos + center + dk) - deform(pos + center - dk)) / (2 * e);
        }
        nor = glm::normalize(glm::transpose(glm::inverse(J)) * nor);
        pos = deform(pos + center);
    };
    // Six faces: axis k is the face normal, (a, b) the grid axes.
    for (int k = 0; k < 3; ++k)
        for (float side : {-1.f, 1.f}) {
            // An open box loses its bottom face; the side faces still carry their half of the
            // lower rounding.
            if (open && k == 1 && side < 0) continue;
            int a = (k + 1) % 3, b = (k + 2) % 3;
            const auto& sa = stops[a];
            const auto& sb = stops[b];
            // Each face owns its vertices. Neighbours meet without a visible crease because
            // place() gives the same normal on both sides of a shared edge.
            uint32_t base = uint32_t(v.size());
            for (float y : sb)
                for (float x : sa) {
                    Vec3 s;
                    s[k] = side * h[k];
                    s[a] = x;
                    s[b] = y;
                    Vec3 p, nn;
                    place(s, p, nn);
                    Add(p, nn, {x / size[a] + 0.5f, y / size[b] + 0.5f});
                }
            uint32_t w = uint32_t(sa.size());
            for (uint32_t j = 0; j + 1 < sb.size(); ++j)
                for (uint32_t i = 0; i + 1 < w; ++i) {
                    uint32_t q = base + j * w + i;
                    Quad(q, q + 1, q + w + 1, q + w);
                }
        }
}

// The result is a capsule, reaching r beyond a and b. Both sides and rings divide below, so they
// must be at least 1.
void Builder::Tube(Vec3 a, Vec3 b, float r, int sides, int rings) {
    Vec3 axis = b - a;
    float len = glm::length(axis);
    if (len < 1e-5f) return;
    axis /= len;
    Vec3 u = Perpendicular(axis), w = glm::cross(axis, u);
    std::vector<std::vector<uint32_t>> rows;
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i <= rings; ++i) {
            // Rows climb from the pole behind a to its equator, then from b's equator to the pole
            // beyond b. With rings = 4 there are 10 rows, and the quads between rows 4 and 5 form
            // the straight wall.
            float lat = half == 0 ? -Pi / 2 + (Pi / 2) * float(i) / float(rings) : (Pi / 2) * float(i) / float(rings);
            Vec3 origin = half == 0 ? a : b;
            std::vector<uint32_t> row;
            for (int s = 0; s <= sides; ++s) {
                float lon = 2 * Pi * float(s) / float(sides);
                Vec3 nn = axis * std::sin(lat) + (u * std::cos(lon) + w * std::sin(lon)) * std::cos(lat);
                row.push_back(Add(origin + nn * r, nn));
            }
            rows.push_back(row);
        }
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        for (int s = 0; s < sides; ++s) Quad(rows[i][s], rows[i][s + 1], rows[i + 1][s + 1], rows[i + 1][s]);
}

// R is the radius of the centre circle and r that of the tube around it. The first row and column
// are repeated at the end, so the quads need no wrap-around.
void Builder::Ring(Vec3 center, Vec3 axis, float R, float r, int seg, int sides) {
    axis = glm::normalize(axis);
    Vec3 u = Perpendicular(axis), w = glm::cross(axis, u);
    uint32_t base = uint32_t(v.size());
    for (int i = 0; i <= seg; ++i) {
        float a = 2 * Pi * float(i) / float(seg);
        Vec3 dir = u * std::cos(a) + w * std::sin(a);
        for (int s = 0; s <= sides; ++s) {
            float b = 2 * Pi * float(s) / float(sides);
            Vec3 nn = dir * std::cos(b) + axis * std::sin(b);
            Add(center + dir * R + nn * r, nn);
        }
    }
    uint32_t W = uint32_t(sides + 1);
    for (int i = 0; i < seg; ++i)
        for (int s = 0; s < sides; ++s) {
            uint32_t q = base + uint32_t(i) * W + uint32_t(s);
            Quad(q, q + 1, q + W + 1, q + W);
        }
}

// Turns the profile around the x axis, with Vec2.x as the position along it and Vec2.y as the
// radius. Neighbouring points must differ, or a segment has no direction to normalise.
void Builder::Lathe(Vec3 center, const std::vector<Vec2>& profile, int seg) {
    if (profile.size() < 2) return;
    // Profile normals in the (x, radius) plane, averaged over the neighbouring segments.
    std::vector<Vec2> pn(profile.size());
    // The normal lies to the left of the direction of travel, so an outer surface must run towards
    // +x. Going from (0, 0.3) to (0.1, 0.3) gives (0, 1), outwards; dropping next to (0.1, 0.1)
    // gives (1, 0), and the corner between them averages to (0.71, 0.71).
    for (size_t i = 0; i < profile.size(); ++i) {
        Vec2 sum(0);
        if (i > 0) {
            Vec2 d = profile[i] - profile[i - 1];
            sum += glm::normalize(Vec2(-d.y, d.x));
        }
        if (i + 1 < profile.size()) {
            Vec2 d = profile[i + 1] - profile[i];
            sum += glm::normalize(Vec2(-d.y, d.x));
        }
        pn[i] = glm::normalize(sum);
    }
    uint32_t base = uint32_t(v.size());
    for (int s = 0; s <= seg; ++s) {
        float a = 2 * Pi * float(s) / float(seg);
        Vec3 radial(0, std::cos(a), std::sin(a));
        for (size_t i = 0; i < profile.size(); ++i) {
            Vec3 p = center + Vec3(profile[i].x, 0, 0) + radial * profile[i].y;
            Vec3 nn = glm::normalize(Vec3(pn[i].x, 0, 0) + radial * pn[i].y);
            Add(p, nn, {float(s) / float(seg), float(i) / float(profile.size() - 1)});
        }
    }
    uint32_t W = uint32_t(profile.size());
    for (int s = 0; s < seg; ++s)
        for (uint32_t i = 0; i + 1 < W; ++i) {
            uint32_t q = base + uint32_t(s) * W + i;
            Quad(q, q + 1, q + W + 1, q + W);
        }
}

// A one-sided fan around mid, which must be added before first is read.
void Builder::Disc(Vec3 center, Vec3 facing, float r, int seg) {
    facing = glm::normalize(facing);
    Vec3 u = Perpendicular(facing), w = glm::cross(facing, u);
    uint32_t mid = Add(center, facing, {0.5f, 0.5f});
    uint32_t first = uint32_t(v.size());
    for (int i = 0; i <= seg; ++i) {
        float a = 2 * Pi * float(i) / float(seg);
        Add(center + (u * std::cos(a) + w * std::sin(a)) * r, facing);
    }
    for (int i = 0; i < seg; ++i) Tri(mid, first + uint32_t(i), first + uint32_t(i) + 1);
}

void Builder::Plate(Vec3 center, Vec3 facing, Vec3 up, float wdt, float hgt) {
    facing = glm::normalize(facing);
    // Removes the part of up that lies along facing, so up may be slanted but not parallel to it.
    Vec3 y = glm::normalize(up - facing * glm::dot(up, facing));
    // This order makes u run left to right for someone looking at the front of the plate.
    Vec3 x = glm::cross(y, facing);
    Vec3 hx = x * (wdt * 0.5f), hy = y * (hgt * 0.5f);
    uint32_t a = Add(center - hx - hy, facing, {0, 0}), b = Add(center + hx - hy, facing, {1, 0});
    uint32_t c = Add(center + hx + hy, facing, {1, 1}), d = Add(center - hx + hy, facing, {0, 1});
    Quad(a, b, c, d);
}

namespace {
// Only materials that a colour and a gloss level can stand for may be merged; a texture, glow or
// transparency would be lost.
bool Plain(const eng::Material& m) {
    return m.kind() == eng::ShaderKind::Lit && !m.transparent() && !m.IsKeywordEnabled("_EMISSION") && !m.mainTexture();
}
eng::MaterialPtr Shared(bool glossy);
} // namespace

eng::MeshPtr Builder::Finish(const std::string& name) {
    // Plain colours already sit in the vertex colours: their sub-meshes merge into the
    // shared white matte or glossy material; the rest keep their own.
    std::vector<eng::MaterialPtr> mats;
    std::vector<std::vector<uint32_t>> lists;
    // Whitening works on a copy, so the builder's own colours stay as they were added.
    std::vector<eng::Color> colours = col;
    for (size_t i = 0; i < subs.size(); ++i) {
        const Sub& sub = subs[i];
        eng::MaterialPtr m = sub.mat;
        // Gloss is reduced to two levels here: a plain paint of 0.25 becomes matte, while one of
        // 0.5 takes the shared glossy value.
        if (Plain(*m)) m = Shared(m->GetFloat("_Glossiness") >= 0.3f);
        else
            for (uint32_t k : sub.idx) colours[k] = eng::Color::White();
        size_t at = std::find(mats.begin(), mats.end(), m) - mats.begin();
        if (at == mats.size()) {
            mats.push_back(m);
            lists.emplace_back();
        }
        lists[at].insert(lists[at].end(), sub.idx.begin(), sub.idx.end());
    }
    auto mesh = std::make_shared<eng::Mesh>(name);
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetUVs(uv);
    mesh->SetColors(colours);
    mesh->SetSubMeshCount(int(lists.size()));
    for (size_t i = 0; i < lists.size(); ++i) mesh->SetTriangles(lists[i], int(i));
    mesh->RecalculateBounds();
    // Entry i belongs to sub-mesh i, so the renderer's materials must keep this order.
    finished = mats;
    return mesh;
}

// A call to Use already counts as content, even before any triangle exists.
bool Builder::Empty() const { return subs.empty(); }

// Drawing near triangles first lets the depth test reject what they hide. The eye must be given in
// the mesh's own space, and the order suits views from around that point.
void NearestFirst(eng::Mesh& mesh, const eng::Vec3& eye) {
    const auto& v = mesh.vertices();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const std::vector<uint32_t>& idx = mesh.GetTriangles(s);
        std::vector<std::pair<float, size_t>> order;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            eng::Vec3 c = (v[idx[t]] + v[idx[t + 1]] + v[idx[t + 2]]) / 3.f;
            order.push_back({glm::dot(c - eye, c - eye), t});
        }
        // Equal distances keep their earlier order, so the result is repeatable.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<uint32_t> sorted;
        sorted.reserve(idx.size());
        for (auto& [d, t] : order) sorted.insert(sorted.end(), {idx[t], idx[t + 1], idx[t + 2]});
        mesh.SetTriangles(std::move(sorted), s);
    }
}

namespace {
std::map<std::string, eng::MaterialPtr>& Cache() {
    static std::map<std::string, eng::MaterialPtr> m;
    return m;
}
eng::MaterialPtr Cached(const std::string& key, const std::function<eng::MaterialPtr()>& make) {
    // A new key yields a null entry that is filled at once, so make runs only on the first
    // request.
    auto& m = Cache()[key];
    if (!m) m = make();
    return m;
}
} // namespace

namespace {
// White lets the vertex colours decide the look, and the cache returns one pointer per level,
// which is what lets Finish merge.
eng::MaterialPtr Shared(bool glossy) {
    return Cached(glossy ? "shared:gloss" : "shared:matte", [glossy] {
        auto m = eng::Material::Create("Standard");
        m->name = glossy ? "Car Gloss" : "Car Matte";
        m->SetColor(eng::Color::White());
        if (glossy) m->SetFloat("_Glossiness", 0.85f);
        return m;
    });
}
} // namespace

// Only the name forms the key: asking again with another colour or gloss returns the first
// material unchanged. The prefix keeps a paint apart from a matte of the same name.
eng::MaterialPtr Paint(const std::string& name, eng::Color c, float gloss) {
    return Cached("paint:" + name, [&] {
        auto m = eng::Material::Create("Standard");
        m->name = name;
        m->SetColor(c);
        m->SetFloat("_Glossiness", gloss);
        return m;
    });
}

eng::MaterialPtr Glass() {
    return Cached("glass", [] {
        auto m = eng::Material::Create("Standard");
        m->name = "Car Glass";
        // Tinted but see-through from outside; one face only: a shell seen from within would
        // blend over the whole picture twice.
        m->SetColor(eng::Color(0.32f, 0.42f, 0.5f, 0.32f));
        m->SetFloat("_Glossiness", 0.95f);
        // This also stops Finish from merging the glass into the opaque materials.
        m->SetTransparent(true);
        m->doubleSided = false; // from inside the cabin the windows are simply clear
        return m;
    });
}

eng::MaterialPtr Matte(const std::string& name, eng::Color c) {
    return Cached("matte:" + name, [&] {
        auto m = eng::Material::Create("Standard");
        m->name = name;
        m->SetColor(c);
        return m;
    });
}

eng::MaterialPtr Glow(const std::string& name, eng::Color c, eng::Color emission) {
    return Cached("glow:" + name, [&] {
        auto m = eng::Material::Create("Standard");
        m->name = name;
        m->SetColor(c);
        m->SetColor("_EmissionColor", emission);
        // The keyword makes Plain reject the material, so the glow keeps its own sub-mesh.
        m->EnableKeyword("_EMISSION");
        return m;
    });
}

} // namespace Tovrin::CarShapes
