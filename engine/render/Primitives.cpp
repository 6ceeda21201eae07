/*
 * Builds the meshes of the built-in shapes in code and assembles ready-made objects from them.
 * Each Make function fills a Builder with vertices and triangles, which corrects the winding as
 * triangles come in and hands its arrays to a new Mesh at the end. GetMesh builds a shape on first
 * use and keeps it, so objects of one shape share a mesh. Create joins that mesh, a renderer and a
 * collider whose size is set separately in AddCollider, so the sizes in both places must agree.
 */
#include "engine/render/Primitives.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"

namespace eng {

namespace {
constexpr float Pi = 3.14159265358979f;

// Vertex arrays that grow together, one entry of each per Add, so an index is valid for all three.
// Add returns the index that Tri and Quad expect.
struct Builder {
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    uint32_t Add(const Vec3& p, const Vec3& nn, const Vec2& t) {
        v.push_back(p);
        n.push_back(nn);
        uv.push_back(t);
        return uint32_t(v.size() - 1);
    }
    // Corners clockwise as seen from the front.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        // Keep every triangle clockwise from outside: the face normal must agree with the
        // vertex normals (all our shapes are convex per face).
        Vec3 f = glm::cross(v[b] - v[a], v[c] - v[a]);
        // The normals decide the order, so callers need not. The cylinder's caps pass centre, ring
        // s, ring s + 1 for both ends: at the top the cross product points up and the order stays,
        // at the bottom it opposes the down normal and two corners swap.
        if (glm::dot(f, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        idx.push_back(a);
        idx.push_back(b);
        idx.push_back(c);
    }
    // Moves the arrays into the mesh, so a Builder makes one mesh and is then finished with.
    MeshPtr Finish(const char* name) {
        auto m = std::make_shared<Mesh>(name);
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::move(idx));
        return m;
    }
};

MeshPtr MakeCube() {
    Builder b;
    struct Face {
        Vec3 n, up;
    };
    const Face faces[] = {{{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                          {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}}};
    // Every face has four vertices of its own, 24 in all, because a corner shared between faces
    // could not hold three different normals and UVs.
    for (auto& f : faces) {
        // Right as seen by someone looking at the face from outside (left-handed).
        Vec3 u = glm::cross(f.up, -f.n), c = f.n * 0.5f;
        // Corners go bottom left, top left, top right, bottom right. For the face towards -Z, up
        // is +Y and the cross product gives +X as right, so a texture is not mirrored.
        uint32_t a = b.Add(c + (-u - f.up) * 0.5f, f.n, {0, 0});
        uint32_t bb = b.Add(c + (-u + f.up) * 0.5f, f.n, {0, 1});
        uint32_t cc = b.Add(c + (u + f.up) * 0.5f, f.n, {1, 1});
        uint32_t d = b.Add(c + (u - f.up) * 0.5f, f.n, {1, 0});
        b.Quad(a, bb, cc, d);
    }
    return b.Finish("Cube");
}

// Latitude-longitude sphere; the capsule splits it at the equator and moves the halves apart.
MeshPtr MakeRound(const char* name, float radius, float halfGap, int seg, int rings) {
    Builder b;
    float totalH = 2.f * (radius + halfGap);
    auto ringRow = [&](int r, float shift) {
        // Latitude runs from the south pole at row 0 to the north pole at the last row.
        float lat = -Pi / 2 + Pi * float(r) / float(rings);
        std::vector<uint32_t> row;
        // The first column is repeated at the end with u = 1. If the last segment joined back to u
        // = 0, the whole texture would be squeezed into it backwards.
        for (int s = 0; s <= seg; ++s) {
            float lon = 2.f * Pi * float(s) / float(seg);
            Vec3 nn(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
            Vec3 p = nn * radius + Vec3(0, shift, 0);
            // A capsule maps v by height so that its straight wall gets a fair share: with radius
            // and half gap 0.5 the wall runs from v = 0.25 to 0.75. A sphere maps v by latitude.
            float vcoord = halfGap > 0 ? (p.y + totalH * 0.5f) / totalH : float(r) / float(rings);
            row.push_back(b.Add(p, nn, {float(s) / float(seg), vcoord}));
        }
        return row;
    };
    std::vector<std::vector<uint32_t>> rows;
    int half = rings / 2;
    for (int r = 0; r <= rings; ++r) {
        // The equator row goes down with the lower half here and is added a second time, moved up,
        // just below; the band between the two copies is the straight wall. This needs an even
        // ring count, or the row at half would not lie on the equator.
        float shift = halfGap <= 0 ? 0.f : (r < half ? -halfGap : r > half ? halfGap : -halfGap);
        rows.push_back(ringRow(r, shift));
        if (halfGap > 0 && r == half) rows.push_back(ringRow(r, halfGap));
    }
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        for (int s = 0; s < seg; ++s) {
            uint32_t a = rows[r][size_t(s)], c = rows[r][size_t(s + 1)];
            uint32_t d = rows[r + 1][size_t(s + 1)], e = rows[r + 1][size_t(s)];
            // At a pole all points of the row coincide, so one triangle of each cell there has no
            // area and is left out. With 24 segments and 16 rings the sphere has 720 triangles.
            bool degenerateLow = r == 0, degenerateHigh = r + 2 == rows.size();
            if (!degenerateLow) b.Tri(a, c, d);
            if (!degenerateHigh) b.Tri(a, d, e);
        }
    return b.Finish(name);
}

// The wall and the caps have separate vertices, as their normals differ at the rim. With 24
// segments that is 50 for the wall and 26 for each cap.
MeshPtr MakeCylinder(int seg = 24) {
    Builder b;
    const float r = 0.5f, h = 1.f;
    std::vector<uint32_t> lo, hi;
    for (int s = 0; s <= seg; ++s) {
        float a = 2.f * Pi * float(s) / float(seg);
        Vec3 nn(std::sin(a), 0, std::cos(a));
        lo.push_back(b.Add(nn * r + Vec3(0, -h, 0), nn, {float(s) / seg, 0}));
        hi.push_back(b.Add(nn * r + Vec3(0, h, 0), nn, {float(s) / seg, 1}));
    }
    for (int s = 0; s < seg; ++s) b.Quad(lo[size_t(s)], hi[size_t(s)], hi[size_t(s + 1)], lo[size_t(s + 1)]);
    for (float y : {-h, h}) {
        Vec3 nn(0, y > 0 ? 1.f : -1.f, 0);
        uint32_t c = b.Add(Vec3(0, y, 0), nn, {0.5f, 0.5f});
        std::vector<uint32_t> ring;
        for (int s = 0; s <= seg; ++s) {
            float a = 2.f * Pi * float(s) / float(seg);
            ring.push_back(b.Add(Vec3(std::sin(a) * r, y, std::cos(a) * r), nn,
                                 {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}));
        }
        for (int s = 0; s < seg; ++s) b.Tri(c, ring[size_t(s)], ring[size_t(s + 1)]);
    }
    return b.Finish("Cylinder");
}

MeshPtr MakePlane() {
    Builder b;
    const int n = 10;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) b.Add(Vec3(-5.f + x, 0, -5.f + z), Vec3(0, 1, 0), {float(x) / n, float(z) / n});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Rows hold n + 1 vertices, so one row further in Z is 11 indices on. The cell at x =
            // 3, z = 2 starts at 25 and uses 25, 36, 37 and 26.
            uint32_t a = uint32_t(z * (n + 1) + x);
            b.Quad(a, a + uint32_t(n + 1), a + uint32_t(n + 2), a + 1);
        }
    return b.Finish("Plane");
}

MeshPtr MakeQuad() {
    Builder b;
    Vec3 nn(0, 0, -1);
    uint32_t a = b.Add({-0.5f, -0.5f, 0}, nn, {0, 0});
    uint32_t c = b.Add({-0.5f, 0.5f, 0}, nn, {0, 1});
    uint32_t d = b.Add({0.5f, 0.5f, 0}, nn, {1, 1});
    uint32_t e = b.Add({0.5f, -0.5f, 0}, nn, {1, 0});
    b.Quad(a, c, d, e);
    return b.Finish("Quad");
}
} // namespace

const char* Primitives::Name(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
    }
    // Reached only by a value outside the enum.
    return "Primitive";
}

MeshPtr Primitives::GetMesh(PrimitiveType t) {
    // One slot for each PrimitiveType, indexed by its value: a new shape needs a larger array as
    // well as a case below.
    static MeshPtr meshes[6];
    MeshPtr& m = meshes[int(t)];
    if (!m) {
        switch (t) {
        // Round shapes get coarser stand-ins for when they are small on screen.
        case PrimitiveType::Sphere:
            m = MakeRound("Sphere", 0.5f, 0.f, 24, 16);
            // The entries go from the largest threshold and finest mesh to the smallest and
            // coarsest. The ring counts stay even, as the capsule's split needs.
            m->lods = {{0.12f, MakeRound("Sphere LOD1", 0.5f, 0.f, 12, 8)},
                       {0.035f, MakeRound("Sphere LOD2", 0.5f, 0.f, 8, 6)},
                       {0.018f, MakeRound("Sphere LOD3", 0.5f, 0.f, 6, 4)}};
            break;
        case PrimitiveType::Capsule:
            m = MakeRound("Capsule", 0.5f, 0.5f, 24, 16);
            m->lods = {{0.12f, MakeRound("Capsule LOD1", 0.5f, 0.5f, 12, 8)},
                       {0.035f, MakeRound("Capsule LOD2", 0.5f, 0.5f, 8, 6)},
                       {0.018f, MakeRound("Capsule LOD3", 0.5f, 0.5f, 6, 4)}};
            break;
        case PrimitiveType::Cylinder:
            m = MakeCylinder(24);
            m->lods = {{0.12f, MakeCylinder(12)}, {0.035f, MakeCylinder(8)}, {0.018f, MakeCylinder(6)}};
            break;
        case PrimitiveType::Cube: m = MakeCube(); break;
        case PrimitiveType::Plane: m = MakePlane(); break;
        case PrimitiveType::Quad: m = MakeQuad(); break;
        }
    }
    return m;
}

GameObject* Primitives::Create(PrimitiveType t, const std::string& name, Transform* parent) {
    GameObject* go = GameObject::Create(name.empty() ? Name(t) : name, parent);
    go->AddComponent<MeshFilter>()->sharedMesh = GetMesh(t);
    go->AddComponent<MeshRenderer>();
    AddCollider(go, t);
    return go;
}

void Primitives::AddCollider(GameObject* go, PrimitiveType t) {
    switch (t) {
    case PrimitiveType::Cube: go->AddComponent<BoxCollider>()->size = Vec3(1); break;
    case PrimitiveType::Sphere: go->AddComponent<SphereCollider>()->radius = 0.5f; break;
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder: {
        // Cylinders collide as capsules, as in the usual engines.
        auto* c = go->AddComponent<CapsuleCollider>();
        c->radius = 0.5f;
        // The full height with both round ends, matching the mesh: twice the radius of 0.5 plus
        // the half gap of 0.5.
        c->height = 2.f;
        c->direction = 1;
        break;
    }
    case PrimitiveType::Plane:
    case PrimitiveType::Quad: {
        auto* c = go->AddComponent<MeshCollider>();
        MeshPtr m = GetMesh(t);
        c->vertices = m->vertices();
        // The Builder puts all triangles in one list, so part 0 is the whole shape. Refresh comes
        // after both arrays are set.
        c->indices = m->GetTriangles(0);
        c->Refresh();
        break;
    }
    }
}

} // namespace eng
