/*
 * Computes light per vertex on the CPU and gathers simple shapes into one unlit mesh. Rig sums its
 * lamps at a point, and Mesher's shape methods append to shared arrays through Vertex(), which
 * applies the light function, the optional occlusion and the colour encoding. Each shape then adds
 * indices counted from the array size at its start. Build() hands the arrays to a mesh and empties
 * them. Colours are fixed as a shape is added, so occlusion must be set before that.
 */
#include "content/StudioBake.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace Tovrin::Studio {

using namespace eng;

namespace {
constexpr float Tau = 6.2831853f;
// Eases from 0 at e0 to 1 at e1, flat at both ends: Smooth(0, 9, 4.5) has t = 0.5 and returns 0.5.
// The two edges must differ, or the division fails.
float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}
} // namespace

// Expects n at unit length, since the dot products scale with it. The sum may pass 1;
// Mesher::Vertex() clamps it.
Vec3 Rig::At(const Vec3& p, const Vec3& n) const {
    Vec3 sum = ambient + sky * std::max(n.y, 0.f);
    for (const Lamp& l : lamps) {
        Vec3 d = l.at - p;
        // The floor avoids a division by zero for a point exactly at the lamp.
        float dist = std::max(glm::length(d), 1e-4f);
        Vec3 dir = d / dist;
        float lambert = std::max(glm::dot(n, dir), 0.f);
        if (lambert <= 0.f) continue;
        float facing = 1.f;
        // A zero facing means the lamp shines evenly all round. Otherwise the factor runs from 1
        // straight ahead down to 0.25 at the side and behind.
        if (glm::dot(l.facing, l.facing) > 0.f) facing = 0.25f + 0.75f * std::max(glm::dot(l.facing, -dir), 0.f);
        float q = dist / l.reach;
        // At dist = reach the light is halved, at twice the reach it is a fifth.
        sum += l.color * (lambert * facing / (1.f + q * q));
    }
    // A radius of 0 switches the pool off and keeps Smooth() from dividing by zero. With a radius
    // of 9, a floor point 4.5 from the axis has k = 0.5 and gets a quarter of poolColor.
    if (poolRadius > 0.f) {
        float r = std::sqrt(p.x * p.x + p.z * p.z);
        float k = 1.f - Smooth(0.f, poolRadius, r);
        sum += poolColor * (k * k * std::max(n.y, 0.f));
    }
    return sum;
}

// Turns the point and its normal together about the vertical axis in twelve steps of 30 degrees,
// while the lamps stay put, and averages the results. That is twelve At() calls for one vertex.
Vec3 Rig::Around(const Vec3& p, const Vec3& n) const {
    Vec3 sum(0.f);
    constexpr int Steps = 12;
    for (int i = 0; i < Steps; ++i) {
        float a = float(i) / Steps * Tau, c = std::cos(a), s = std::sin(a);
        Vec3 q(p.x * c - p.z * s, p.y, p.x * s + p.z * c), m(n.x * c - n.z * s, n.y, n.x * s + n.z * c);
        sum += At(q, m);
    }
    return sum / float(Steps);
}

// Decodes the paint to linear light, where it can be multiplied by the lamps: 0.5 becomes about
// 0.22.
Vec3 Albedo(const Color& paint) {
    return Vec3(std::pow(paint.r, 2.2f), std::pow(paint.g, 2.2f), std::pow(paint.b, 2.2f));
}

void Mesher::Vertex(const Vec3& p, const Vec3& n, const Vec3& albedo, bool glow) {
    Vec3 lin = glow ? albedo : albedo * light(p, n);
    // Glowing vertices skip both the light and the occlusion.
    if (occlusion && !glow) lin *= occlusion(p);
    // The renderer squares vertex colours back to linear light.
    Vec3 c = glm::sqrt(glm::clamp(lin, Vec3(0.f), Vec3(1.f)));
    // The three arrays grow in step, because one index addresses all of them.
    vertices.push_back(p);
    normals.push_back(n);
    colors.push_back(Color(c.x, c.y, c.z, 1.f));
}

// Light is sampled at the vertices and blended between them, so a large quad near a lamp needs
// more cells to show the falloff. The corners a, b and d must not lie on one line, or there is no
// normal.
void Mesher::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Color& paint, int cols, int rows) {
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    Vec3 n = glm::normalize(glm::cross(b - a, d - a));
    Vec3 alb = Albedo(paint);
    uint32_t base = uint32_t(vertices.size());
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            float u = float(i) / cols, v = float(j) / rows;
            Vertex(glm::mix(glm::mix(a, b, u), glm::mix(d, c, u), v), n, alb, false);
        }
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            // A row holds cols + 1 vertices. With cols = 2, the first cell of the second row has k
            // = base + 3 and up = base + 6.
            uint32_t k = base + uint32_t(j * (cols + 1) + i);
            uint32_t up = k + uint32_t(cols + 1);
            indices.insert(indices.end(), {k, k + 1, up + 1, k, up + 1, up});
        }
}

void Mesher::Glow(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Color& paint) {
    Vec3 n = glm::normalize(glm::cross(b - a, d - a));
    Vec3 alb = Albedo(paint);
    uint32_t base = uint32_t(vertices.size());
    for (const Vec3& p : {a, b, c, d}) Vertex(p, n, alb, true);
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Mesher::Box(Vec3 centre, Vec3 size, float yaw, const Color& paint) {
    Quat q = math::AngleAxis(yaw, Vec3(0, 1, 0));
    Vec3 h = size * 0.5f;
    auto at = [&](float x, float y, float z) { return centre + q * Vec3(x * h.x, y * h.y, z * h.z); };
    // Front (+z), back, right (+x), left, top.
    Quad(at(-1, -1, 1), at(1, -1, 1), at(1, 1, 1), at(-1, 1, 1), paint);
    // Corners run counter-clockwise seen from outside, so the cross product in Quad() points
    // outwards: here -x cross +y gives -z. Faces share no vertices, which keeps the edges sharp.
    Quad(at(1, -1, -1), at(-1, -1, -1), at(-1, 1, -1), at(1, 1, -1), paint);
    Quad(at(1, -1, 1), at(1, -1, -1), at(1, 1, -1), at(1, 1, 1), paint);
    Quad(at(-1, -1, -1), at(-1, -1, 1), at(-1, 1, 1), at(-1, 1, -1), paint);
    Quad(at(-1, 1, 1), at(1, 1, 1), at(1, 1, -1), at(-1, 1, -1), paint);
}

void Mesher::Post(Vec3 foot, float radius, float height, const Color& paint, int segments) {
    Vec3 alb = Albedo(paint);
    uint32_t base = uint32_t(vertices.size());
    // The last column repeats the first one's position, so the index loop needs no wrap-around.
    // Ten segments give 22 side vertices. segments must be at least 1.
    for (int i = 0; i <= segments; ++i) {
        float a = float(i) / segments * Tau;
        Vec3 n(std::sin(a), 0.f, std::cos(a));
        Vertex(foot + n * radius, n, alb, false);
        Vertex(foot + n * radius + Vec3(0, height, 0), n, alb, false);
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t k = base + uint32_t(i * 2);
        indices.insert(indices.end(), {k, k + 2, k + 3, k, k + 3, k + 1});
    }
    // The top has its own vertices, as its normal points up while those of the side point
    // outwards.
    uint32_t centre = uint32_t(vertices.size());
    Vertex(foot + Vec3(0, height, 0), Vec3(0, 1, 0), alb, false);
    for (int i = 0; i <= segments; ++i) {
        float a = float(i) / segments * Tau;
        Vertex(foot + Vec3(std::sin(a) * radius, height, std::cos(a) * radius), Vec3(0, 1, 0), alb, false);
    }
    for (int i = 0; i < segments; ++i)
        indices.insert(indices.end(), {centre, centre + 1 + uint32_t(i), centre + 2 + uint32_t(i)});
}

void Mesher::Annulus(float y, const std::vector<float>& radii, int segments,
                     const std::function<Color(float r)>& paint) {
    // A ring needs an inner and an outer radius; with fewer than two, nothing is added.
    if (radii.size() < 2) return;
    const Vec3 up(0, 1, 0);
    uint32_t base = uint32_t(vertices.size());
    for (float r : radii) {
        Vec3 alb = Albedo(paint(r));
        for (int i = 0; i <= segments; ++i) {
            float a = float(i) / segments * Tau;
            Vertex(Vec3(std::sin(a) * r, y, std::cos(a) * r), up, alb, false);
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (size_t j = 0; j + 1 < radii.size(); ++j)
        for (int i = 0; i < segments; ++i) {
            uint32_t k = base + uint32_t(j) * row + uint32_t(i), out = k + row;
            // At radius 0 the inner vertices all coincide, so the cell's second triangle would
            // have no area and is left out.
            if (radii[j] <= 0.f) indices.insert(indices.end(), {k, out, out + 1});
            else indices.insert(indices.end(), {k, out, out + 1, k, out + 1, k + 1});
        }
}

// Uses the same column layout as the side of Post(), without a top.
void Mesher::Band(float radius, float y0, float y1, int segments, const Color& paint, bool glow) {
    Vec3 alb = Albedo(paint);
    uint32_t base = uint32_t(vertices.size());
    for (int i = 0; i <= segments; ++i) {
        float a = float(i) / segments * Tau;
        Vec3 n(std::sin(a), 0.f, std::cos(a));
        Vertex(n * radius + Vec3(0, y0, 0), n, alb, glow);
        Vertex(n * radius + Vec3(0, y1, 0), n, alb, glow);
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t k = base + uint32_t(i * 2);
        indices.insert(indices.end(), {k, k + 2, k + 3, k, k + 3, k + 1});
    }
}

GameObject* Mesher::Build(const std::string& name, Transform* parent, const Vec3& origin) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetPosition(origin);
    auto mesh = std::make_shared<Mesh>(name + " Mesh");
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetColors(std::move(colors));
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles(std::move(indices));
    go->AddComponent<MeshFilter>()->SetMesh(mesh);
    auto mat = Material::Create("Unlit/Color");
    mat->name = "Studio " + name;
    mat->SetColor(Color::White());
    mat->fog = false; // the light is baked for the studio's own short distances
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(mat);
    r->shadowCastingMode = ShadowCastingMode::Off;
    r->receiveShadows = false;
    // A moved-from vector's content is unspecified. Clearing makes sure the next shape starts at
    // index 0, so the Mesher can be used for another object with the same light and occlusion.
    vertices.clear();
    normals.clear();
    colors.clear();
    indices.clear();
    return go;
}

} // namespace Tovrin::Studio
