#include "game/world/JungleMap.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/world/BakedEnv.h"
#include <algorithm>
#include <cctype>
#include <map>

namespace Tovrin {

using eng::Vec3;

float JungleMap::Rng::Fraction() {
    // SplitMix64: 24 high bits give an exact float in [0, 1).
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return float(z >> 40) / 16777216.f;
}

bool JungleMap::On() { return GameSettings::Map() == 1; }

std::shared_ptr<eng::Material> JungleMap::Plain(const eng::Color& c) {
    auto m = eng::Material::Create("Standard");
    m->name = "Jungle";
    m->SetColor(c);
    // Leaves and bark are matte: no sun highlight (which also spares the pixel its cost).
    m->SetFloat("_Glossiness", 0.f);
    // The forest repeats a few meshes and materials many times, which is the case instancing is
    // for.
    m->enableInstancing = true;
    return m;
}

// Appends a stretched icosahedron to a mesh under construction. Indices start at the present
// vertex count, so several blobs can share one vertex list. Each of the 20 faces gets its own
// three vertices, 60 in all, so neighbouring faces have no index in common.
void JungleMap::Blob(std::vector<Vec3>& vertices, std::vector<uint32_t>& triangles, const Vec3& centre,
                     const Vec3& radii) {
    const float p = 1.618034f;
    const Vec3 ico[12] = {{-1, p, 0},  {1, p, 0},  {-1, -p, 0}, {1, -p, 0}, {0, -1, p},  {0, 1, p},
                          {0, -1, -p}, {0, 1, -p}, {p, 0, -1},  {p, 0, 1},  {-p, 0, -1}, {-p, 0, 1}};
    static const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                     {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                     {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                     {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (const auto& f : faces)
        for (int k = 0; k < 3; ++k) {
            triangles.push_back(uint32_t(vertices.size()));
            // Normalizing puts the corner on the unit sphere (its raw length is about 1.9); only
            // then do the radii give the true half-sizes along x, y and z.
            vertices.push_back(centre + glm::normalize(ico[f[k]]) * radii);
        }
}

namespace {

// Far away a tree is a trunk and one crown, and further still a post and a rough ball:
// a software rasteriser shades every vertex of every instance, and a forest has hundreds.
void Octahedron(std::vector<Vec3>& v, std::vector<uint32_t>& t, const Vec3& c, const Vec3& r) {
    const Vec3 d[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    static const int faces[8][3] = {{2, 4, 0}, {2, 1, 4}, {2, 5, 1}, {2, 0, 5},
                                    {3, 0, 4}, {3, 4, 1}, {3, 1, 5}, {3, 5, 0}};
    // The same unshared corners as in Blob, but 8 faces and 24 vertices instead of 60.
    for (const auto& f : faces)
        for (int k = 0; k < 3; ++k) {
            t.push_back(uint32_t(v.size()));
            v.push_back(c + d[f[k]] * r);
        }
}

// A tapering tube without end caps, so the top must end inside a crown and the bottom at the
// ground. Its radii and height equal those of the trunk in TreeMesh; change them together, or the
// trunk will jump in size when the level of detail switches.
void Column(std::vector<Vec3>& v, std::vector<uint32_t>& t, int sides) {
    for (int i = 0; i < sides; ++i) {
        float a = float(i) * 6.2831853f / float(sides), b = float(i + 1) * 6.2831853f / float(sides);
        uint32_t base = uint32_t(v.size());
        v.push_back({0.42f * std::cos(a), 0, 0.42f * std::sin(a)});
        v.push_back({0.42f * std::cos(b), 0, 0.42f * std::sin(b)});
        v.push_back({0.24f * std::cos(b), 5.2f, 0.24f * std::sin(b)});
        v.push_back({0.24f * std::cos(a), 5.2f, 0.24f * std::sin(a)});
        // Two triangles per side, wound so that the cross product of their edges points outwards,
        // as in the blobs. The opposite order would flip the computed normals.
        for (uint32_t k : {0u, 2u, 1u, 0u, 3u, 2u}) t.push_back(base + k);
    }
}

// The submeshes must come in the same order as in the full mesh, trunk then crown for a tree,
// because one material list on the renderer serves them.
eng::MeshPtr Stand_in(const std::string& name, std::vector<Vec3> v, std::vector<std::vector<uint32_t>> subs) {
    auto m = std::make_shared<eng::Mesh>();
    m->name = name;
    m->SetVertices(std::move(v));
    m->SetSubMeshCount(int(subs.size()));
    for (size_t i = 0; i < subs.size(); ++i) m->SetTriangles(std::move(subs[i]), int(i));
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

} // namespace

eng::MeshPtr JungleMap::TreeMesh() {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "JungleTree";
    std::vector<Vec3> v;
    std::vector<uint32_t> trunk, crown;
    auto bottom = [](float a) { return Vec3(0.42f * std::cos(a), 0, 0.42f * std::sin(a)); };
    auto top = [](float a) { return Vec3(0.24f * std::cos(a), 5.2f, 0.24f * std::sin(a)); };
    for (int i = 0; i < 6; ++i) {
        float a = float(i) * 60.f * eng::Deg2Rad, b = float(i + 1) * 60.f * eng::Deg2Rad;
        uint32_t base = uint32_t(v.size());
        v.push_back(bottom(a));
        v.push_back(bottom(b));
        v.push_back(top(b));
        v.push_back(top(a));
        for (uint32_t k : {0u, 2u, 1u, 0u, 3u, 2u}) trunk.push_back(base + k);
    }
    // The main blob reaches from about y 4.5 to 8.7 and so covers the trunk's open top at 5.2; the
    // three smaller ones make the outline uneven.
    Blob(v, crown, {0, 6.6f, 0}, {3.3f, 2.5f, 3.3f});
    Blob(v, crown, {1.7f, 5.4f, 0.5f}, {2.2f, 1.7f, 2.2f});
    Blob(v, crown, {-1.3f, 5.6f, -0.55f}, {2.1f, 1.6f, 2.1f});
    Blob(v, crown, {-0.4f, 5.2f, 1.6f}, {1.9f, 1.5f, 1.9f});
    mesh->SetVertices(std::move(v));
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles(std::move(trunk), 0);
    mesh->SetTriangles(std::move(crown), 1);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    {
        std::vector<Vec3> lv;
        std::vector<uint32_t> lt, lc;
        Column(lv, lt, 4);
        Blob(lv, lc, {0.1f, 6.1f, 0.3f}, {3.6f, 2.7f, 3.6f});
        // This level has 16 trunk and 60 crown vertices, 76 against the full tree's 264. Its
        // single blob is wider than the main one, to stand for the side blobs as well.
        mesh->lods.push_back({0.18f, Stand_in("JungleTree LOD1", std::move(lv), {std::move(lt), std::move(lc)})});
    }
    {
        std::vector<Vec3> lv;
        std::vector<uint32_t> lt, lc;
        Column(lv, lt, 3);
        Octahedron(lv, lc, {0.1f, 6.1f, 0.3f}, {3.8f, 2.8f, 3.8f});
        // Down to 12 + 24 = 36 vertices. The octahedron is a little larger than the blob it
        // replaces, since its flat faces cut deeper into the same radii.
        mesh->lods.push_back({0.07f, Stand_in("JungleTree LOD2", std::move(lv), {std::move(lt), std::move(lc)})});
    }
    return mesh;
}

eng::MeshPtr JungleMap::BushMesh() {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "JungleBush";
    std::vector<Vec3> v;
    std::vector<uint32_t> t;
    // All three blobs dip slightly below y 0, so the bush sits in the ground without a gap.
    Blob(v, t, {0, 0.55f, 0}, {1.1f, 0.75f, 1.1f});
    Blob(v, t, {0.7f, 0.4f, 0.3f}, {0.75f, 0.55f, 0.75f});
    Blob(v, t, {-0.55f, 0.38f, -0.45f}, {0.7f, 0.5f, 0.7f});
    mesh->SetVertices(std::move(v));
    mesh->SetTriangles(std::move(t), 0);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    std::vector<Vec3> lv;
    std::vector<uint32_t> lt;
    Blob(lv, lt, {0.05f, 0.5f, 0}, {1.35f, 0.8f, 1.25f});
    mesh->lods.push_back({0.1f, Stand_in("JungleBush LOD1", lv, {lt})});
    lv.clear();
    lt.clear();
    Octahedron(lv, lt, {0.05f, 0.5f, 0}, {1.4f, 0.8f, 1.3f});
    mesh->lods.push_back({0.04f, Stand_in("JungleBush LOD2", std::move(lv), {std::move(lt)})});
    return mesh;
}

Vec3 JungleMap::Somewhere(Rng& rng) {
    float x = Next(rng, -70.f, 245.f);
    float z = Next(rng, -85.f, 235.f);
    return {x, 0, z};
}

// Tells whether something may be planted here. The ray runs from 3 above the point to 3 below it
// and looks at all hits, not just the first, so a street is found even with another collider over
// it.
bool JungleMap::Free(const Vec3& point, float radius) {
    if (InLessonArea(point)) return false;
    for (const eng::RaycastHit& h : eng::Physics::RaycastAll(point + Vec3(0, 3, 0), Vec3(0, -1, 0), 6.f))
        if (h.collider && h.collider->gameObject()->name.rfind("Street", 0) == 0) return false;
    // The sphere's lowest point is 0.6 above the given point, so that level ground does not count
    // as an obstacle: radius 1.4 tests heights 0.6 to 3.4.
    return eng::Physics::OverlapSphere(point + Vec3(0, radius + 0.6f, 0), radius, -1, false).empty();
}

eng::Transform* JungleMap::Node(const std::string& name, eng::Transform* parent, const eng::MeshPtr& mesh,
                                std::vector<std::shared_ptr<eng::Material>> materials, const Vec3& position) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->transform()->SetPosition(position);
    go->AddComponent<eng::MeshFilter>()->SetMesh(mesh);
    go->AddComponent<eng::MeshRenderer>()->SetSharedMaterials(std::move(materials));
    return go->transform();
}

void JungleMap::Recolour(eng::Transform* city) {
    // One copy per source material, so renderers that shared a material go on sharing its copy,
    // and the original keeps its colour and texture.
    std::map<eng::Material*, std::shared_ptr<eng::Material>> copies;
    for (eng::Renderer* r : city->gameObject()->GetComponentsInChildren<eng::Renderer>(true)) {
        std::vector<std::shared_ptr<eng::Material>> mats = r->sharedMaterials();
        bool changed = false;
        for (auto& m : mats) {
            if (!m) continue;
            std::string name = m->name;
            const std::string suffix = " (Instance)";
            // Strips the ending so that "Roads (Instance)" is matched as "Roads". Copies are named
            // "Roads_Jungle" and therefore never match again.
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                name.resize(name.size() - suffix.size());
            if (name != "Roads" && name != "base") continue;
            auto& copy = copies[m.get()];
            if (!copy) {
                copy = std::make_shared<eng::Material>(*m);
                copy->name = name + "_Jungle";
                if (copy->HasProperty("_Color")) copy->SetColor(name == "Roads" ? Earth : Wild);
                if (copy->mainTexture()) copy->SetMainTexture(nullptr);
            }
            m = copy;
            changed = true;
        }
        if (changed) r->SetSharedMaterials(std::move(mats));
    }
}

JungleMap::Grown JungleMap::BuildForest(eng::Transform* parent) {
    Grown g;
    auto trunk = Plain(TrunkColor);
    trunk->name = "Jungle Trunk";
    std::shared_ptr<eng::Material> leaves[3];
    for (int i = 0; i < 3; ++i) {
        leaves[i] = Plain(Foliage[i]);
        leaves[i]->name = "Jungle Leaves " + std::to_string(i);
    }
    eng::MeshPtr tree = TreeMesh(), bush = BushMesh();
    Rng rng(Seed);
    eng::Physics::SyncTransforms();
    // The min keeps the index within the three leaf materials even if the draw comes out as
    // exactly 3.
    auto pick = [&] { return std::min(2, int(Next(rng, 0.f, 3.f))); };

    // Stops at the target or when the attempts run out, so a crowded town gets fewer trees rather
    // than an endless loop.
    for (int attempt = 0; attempt < TreeAttempts && g.trees < TreeTarget; ++attempt) {
        ++g.treeAttempts;
        Vec3 p = Somewhere(rng);
        if (!Free(p, 1.4f)) continue;
        int leaf = pick();
        // Separate declarations fix the order of the draws, which function arguments would not.
        // Adding, removing or reordering a draw changes every tree and bush after it.
        float tiltX = Next(rng, -4.f, 4.f), heading = Next(rng, 0.f, 360.f), tiltZ = Next(rng, -4.f, 4.f);
        float h = Next(rng, 0.8f, 1.7f), k1 = Next(rng, 0.85f, 1.2f), k2 = Next(rng, 0.85f, 1.2f);
        eng::Transform* t = Node("Tree", parent, tree, {trunk, leaves[leaf]}, p);
        t->SetRotation(eng::math::AngleAxis(heading, {0, 1, 0}) * eng::math::AngleAxis(tiltX, {1, 0, 0}) *
                       eng::math::AngleAxis(tiltZ, {0, 0, 1}));
        // Width varies apart from height: x and z scales run from 0.8 * 0.85 = 0.68 to 1.7 * 1.2 =
        // 2.04.
        t->SetLocalScale({h * k1, h, h * k2});
        auto* cap = t->gameObject()->AddComponent<eng::CapsuleCollider>();
        // Before scaling, the capsule spans y -0.1 to 4.5: it makes the trunk solid but not the
        // leaves.
        cap->center = {0, 2.2f, 0};
        cap->height = 4.6f;
        cap->radius = 0.4f;
        cap->Refresh();
        ++g.trees;
    }
    // The next trees' free-space tests must see the trees planted so far; the bushes too.
    eng::Physics::SyncTransforms();
    // Bushes get no collider, so they may overlap one another, and there is no target count: each
    // attempt that finds room plants one.
    for (int attempt = 0; attempt < BushAttempts; ++attempt) {
        Vec3 p = Somewhere(rng);
        if (!Free(p, 0.9f)) continue;
        int leaf = pick();
        float heading = Next(rng, 0.f, 360.f), s = Next(rng, 0.7f, 1.8f), k = Next(rng, 0.7f, 1.1f);
        eng::Transform* t = Node("Bush", parent, bush, {leaves[leaf]}, p);
        t->SetRotation(eng::math::AngleAxis(heading, {0, 1, 0}));
        t->SetLocalScale({s, s * k, s});
        // A bush's shadow is hardly seen under the trees and not worth its cost.
        t->gameObject()->GetComponent<eng::Renderer>()->shadowCastingMode = eng::ShadowCastingMode::Off;
        ++g.bushes;
    }
    return g;
}

void JungleMap::Apply(LevelManager* game) {
    BakedEnv* env = BakedEnv::Instance;
    if (!On() || !game || !env || !env->city) return;
    // Done before planting, because Free judges a place by the colliders it finds at that moment.
    // Names are compared in lower case, so "Tree_01" stays.
    for (auto& b : env->buildings) {
        if (!b) continue;
        std::string lower = b->name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.rfind("tree", 0) != 0) b->SetActive(false);
    }
    if (eng::Transform* parkings = env->city->Find("parkings"))
        for (eng::Renderer* r : parkings->gameObject()->GetComponentsInChildren<eng::Renderer>(true))
            r->SetEnabled(false);
    if (!game->transform()->Find("Jungle")) {
        Recolour(env->city.Get());
        eng::GameObject* root = eng::GameObject::Create("Jungle", game->transform());
        Grown g = BuildForest(root->transform());
        eng::Log::Info("JUNGLE forest trees=" + std::to_string(g.trees) + " bushes=" + std::to_string(g.bushes));
    }
    if (!GameSettings::NightMode()) {
        if (env->dynamicSun)
            env->dynamicSun->color = eng::Color::Lerp(env->dynamicSun->color, eng::Color(1, 0.97f, 0.78f, 1), 0.6f);
        env->Sky(1.f, eng::Color(0.36f, 0.52f, 0.36f, 1));
        // A clear day's haze over the forest is green, not the town's pale blue; rain keeps
        // its own grey.
        if (!GameSettings::RainMode()) eng::RenderSettings::fogColor = Haze;
    }
}

} // namespace Tovrin
