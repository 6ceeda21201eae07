#pragma once
#include "engine/core/Math.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Axis-aligned box as centre and half size.
struct Bounds {
    Vec3 center{0};
    Vec3 extents{0};
    Bounds() = default;
    Bounds(const Vec3& c, const Vec3& size) : center(c), extents(size * 0.5f) {}
    static Bounds FromMinMax(const Vec3& mn, const Vec3& mx) {
        Bounds b;
        b.center = (mn + mx) * 0.5f;
        b.extents = (mx - mn) * 0.5f;
        return b;
    }
    Vec3 size() const { return extents * 2.f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    void Encapsulate(const Vec3& p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
    bool Contains(const Vec3& p) const {
        Vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    // The box of this box after a transform (for world-space culling bounds).
    Bounds Transformed(const Mat4& m) const;
};

// Up to four bone influences of one vertex.
struct BoneWeight {
    int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
    float weight0 = 1, weight1 = 0, weight2 = 0, weight3 = 0;
};

// One blend shape: per-vertex offsets added with a weight of 0..100.
struct BlendShape {
    std::string name;
    std::vector<Vec3> deltaVertices;
    std::vector<Vec3> deltaNormals; // may be empty
};

// Vertex data with one index list per sub-mesh (one material each). Works without a
// GL context; the renderer uploads it at first draw and again after every change.
class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string n) : name(std::move(n)) {}
    ~Mesh();
    Mesh(const Mesh& o);
    Mesh& operator=(const Mesh&) = delete;

    std::string name;

    const std::vector<Vec3>& vertices() const { return verts; }
    const std::vector<Vec3>& normals() const { return norms; }
    const std::vector<Vec2>& uv() const { return uvs; }
    const std::vector<Color>& colors() const { return cols; }
    int vertexCount() const { return int(verts.size()); }

    void SetVertices(std::vector<Vec3> v);
    void SetNormals(std::vector<Vec3> n);
    void SetUVs(std::vector<Vec2> u);
    void SetColors(std::vector<Color> c);
    // Direct editing: change the arrays in place, then call MarkModified().
    std::vector<Vec3>& EditVertices() { return verts; }
    std::vector<Vec3>& EditNormals() { return norms; }
    void MarkModified();
    // After changing only vertex values in place (positions, normals): the triangles stand.
    void MarkVerticesModified() { ++ver; }

    int subMeshCount() const { return int(subMeshes.size()); }
    void SetSubMeshCount(int n);
    // Triangles listed clockwise as seen from the front (the usual engine winding).
    void SetTriangles(std::vector<uint32_t> indices, int subMesh = 0, bool calculateBounds = true);
    const std::vector<uint32_t>& GetTriangles(int subMesh = 0) const;
    // All sub-meshes' indices in one list.
    std::vector<uint32_t> triangles() const;
    int indexCount() const;

    const Bounds& bounds() const { return bnds; }
    void SetBounds(const Bounds& b) { bnds = b; }
    void RecalculateBounds();
    // Smooth normals from the triangles (area weighted); vertices that are split keep hard edges.
    void RecalculateNormals();
    void Clear();

    // Skinning data.
    std::vector<BoneWeight> boneWeights;
    std::vector<Mat4> bindposes;

    // Blend shapes.
    int blendShapeCount() const { return int(blendShapes.size()); }
    int GetBlendShapeIndex(const std::string& shapeName) const;
    std::string GetBlendShapeName(int index) const;
    void AddBlendShapeFrame(const std::string& shapeName, std::vector<Vec3> deltaVertices,
                            std::vector<Vec3> deltaNormals = {});
    void ClearBlendShapes() { blendShapes.clear(); }
    const std::vector<BlendShape>& BlendShapes() const { return blendShapes; }

    // Simpler stand-ins, coarsest last: each is drawn once the object's height on screen is
    // below its fraction of the picture height. Shadows use ShadowMesh().
    struct Lod {
        float screenHeight;
        std::shared_ptr<Mesh> mesh;
    };
    std::vector<Lod> lods;
    // The mesh to draw for an object covering that fraction of the screen height.
    const Mesh* ForScreenHeight(float fraction) const {
        const Mesh* m = this;
        for (auto& l : lods)
            if (l.mesh && fraction < l.screenHeight) m = l.mesh.get();
        return m;
    }
    const Mesh* Coarsest() const { return lods.empty() || !lods.back().mesh ? this : lods.back().mesh.get(); }
    // What casts the shadow: the stand-in for an object a few percent of the screen high,
    // coarse enough to be cheap, fine enough that the outline on the ground stays round.
    // A mesh whose shadow must keep its full outline (a tree's crown, its shadow across the
    // road) sets the fraction to 1.
    float shadowScreenHeight = 0.03f;
    const Mesh* ShadowMesh() const { return ForScreenHeight(shadowScreenHeight); }

    // Bumped on every change; the renderer re-uploads when it differs.
    uint64_t version() const { return ver; }
    // Bumped when the triangles may have changed, not by new vertex values: a mesh whose
    // vertices move every frame (skinning) keeps its index buffer.
    uint64_t topologyVersion() const { return topo; }
    // Kept in GPU memory only, updated every frame (skinning, particles).
    bool dynamic = false;

    // Renderer-owned GPU handles.
    struct Gpu {
        unsigned vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        int generation = -1;
        size_t vboBytes = 0, iboBytes = 0;
        std::vector<std::pair<int, int>> ranges; // first index, count per sub-mesh
        // The movers' shadow stand-in (ShadowProxy.h), after the sub-meshes' own indices:
        // first index and count per sub-mesh, for cells of shadowCell (0: none asked for).
        std::vector<std::pair<int, int>> shadowRanges;
        float shadowCell = 0, shadowBuiltCell = 0;
        uint64_t topology = 0; // topologyVersion the index buffer was made from
    };
    Gpu gpu;

private:
    std::vector<Vec3> verts, norms;
    std::vector<Vec2> uvs;
    std::vector<Color> cols;
    std::vector<std::vector<uint32_t>> subMeshes{1};
    std::vector<BlendShape> blendShapes;
    Bounds bnds;
    uint64_t ver = 1;
    uint64_t topo = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

} // namespace eng
