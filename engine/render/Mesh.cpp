/*
 * Keeps a mesh's vertex arrays and index lists on the CPU and derives bounds and normals from
 * them. The setters replace whole arrays and raise ver; changes that may touch the index lists go
 * through MarkModified, which raises topo too. Vertices have to be set before triangles and blend
 * shapes, because both are checked against the current vertex count.
 */
#include "engine/render/Mesh.h"
#include "engine/render/detail/GL.h"
#include "engine/core/Log.h"

namespace eng {

Bounds Bounds::Transformed(const Mat4& m) const {
    Vec3 c = Vec3(m * Vec4(center, 1.f));
    Vec3 e{0};
    // Each column of m is the image of a local axis, so summing absolute columns times half sizes
    // gives the tightest enclosing box. Half sizes of 1 turned 45 degrees about z give 0.707 +
    // 0.707 = 1.414 in x and y.
    for (int i = 0; i < 3; ++i) e += glm::abs(Vec3(m[i])) * extents[i];
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

Mesh::~Mesh() {
    gl::DeleteVertexArray(gpu.vao, gpu.generation);
    gl::DeleteBuffer(gpu.vbo, gpu.generation);
    gl::DeleteBuffer(gpu.ibo, gpu.generation);
}

Mesh::Mesh(const Mesh& o)
    : name(o.name), boneWeights(o.boneWeights), bindposes(o.bindposes), lods(o.lods),
      shadowScreenHeight(o.shadowScreenHeight), dynamic(o.dynamic), verts(o.verts), norms(o.norms), uvs(o.uvs),
      cols(o.cols), subMeshes(o.subMeshes), blendShapes(o.blendShapes), bnds(o.bnds) {}

void Mesh::MarkModified() {
    ++ver;
    ++topo;
}

void Mesh::SetVertices(std::vector<Vec3> v) {
    verts = std::move(v);
    MarkVerticesModified();
}
void Mesh::SetNormals(std::vector<Vec3> n) {
    norms = std::move(n);
    MarkVerticesModified();
}
void Mesh::SetUVs(std::vector<Vec2> u) {
    uvs = std::move(u);
    MarkVerticesModified();
}
void Mesh::SetColors(std::vector<Color> c) {
    cols = std::move(c);
    MarkVerticesModified();
}

void Mesh::SetSubMeshCount(int n) {
    // At least one sub-mesh remains, even for zero or a negative count; shrinking drops the lists
    // at the end.
    subMeshes.resize(size_t(std::max(1, n)));
    MarkModified();
}

void Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh, bool calculateBounds) {
    if (subMesh < 0) {
        Log::Warning("[Mesh] negative sub-mesh index for '" + name + "'");
        return;
    }
    if (indices.size() % 3 != 0) {
        Log::Warning("[Mesh] index count of '" + name + "' is not a multiple of 3; the last triangle is dropped");
        // Integer division rounds down: 7 indices become 7 / 3 * 3 = 6.
        indices.resize(indices.size() / 3 * 3);
    }
    // Checked before anything is stored, so a rejected list leaves the old triangles and counters
    // as they were.
    for (uint32_t i : indices)
        if (i >= verts.size()) {
            Log::Warning("[Mesh] '" + name + "' has an index beyond its vertices; triangles ignored");
            return;
        }
    if (size_t(subMesh) >= subMeshes.size()) subMeshes.resize(size_t(subMesh) + 1);
    subMeshes[size_t(subMesh)] = std::move(indices);
    if (calculateBounds) RecalculateBounds();
    MarkModified();
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<uint32_t> none;
    if (subMesh < 0 || size_t(subMesh) >= subMeshes.size()) return none;
    return subMeshes[size_t(subMesh)];
}

std::vector<uint32_t> Mesh::triangles() const {
    std::vector<uint32_t> all;
    for (auto& s : subMeshes) all.insert(all.end(), s.begin(), s.end());
    return all;
}

int Mesh::indexCount() const {
    size_t n = 0;
    for (auto& s : subMeshes) n += s.size();
    return int(n);
}

void Mesh::RecalculateBounds() {
    if (verts.empty()) {
        bnds = Bounds();
        return;
    }
    Vec3 mn = verts[0], mx = verts[0];
    for (auto& v : verts) {
        mn = glm::min(mn, v);
        mx = glm::max(mx, v);
    }
    bnds = Bounds::FromMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    std::vector<Vec3> n(verts.size(), Vec3(0));
    for (auto& s : subMeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            const Vec3 &a = verts[s[i]], &b = verts[s[i + 1]], &c = verts[s[i + 2]];
            // Clockwise front faces in a left-handed world: (b - a) x (c - a) points out.
            Vec3 f = glm::cross(b - a, c - a);
            // The cross product is twice the triangle's area long, so adding it unnormalised lets
            // larger faces weigh more.
            n[s[i]] += f;
            n[s[i + 1]] += f;
            n[s[i + 2]] += f;
        }
    for (auto& v : n) {
        float l = glm::length(v);
        // Vertices without triangles, or whose faces cancel out, get straight up instead of a
        // division by zero.
        v = l > 1e-12f ? v / l : Vec3(0, 1, 0);
    }
    norms = std::move(n);
    MarkVerticesModified();
}

void Mesh::Clear() {
    verts.clear();
    norms.clear();
    uvs.clear();
    cols.clear();
    // One empty sub-mesh stays, as in a new mesh.
    subMeshes.assign(1, {});
    boneWeights.clear();
    bindposes.clear();
    blendShapes.clear();
    bnds = Bounds();
    MarkModified();
}

int Mesh::GetBlendShapeIndex(const std::string& shapeName) const {
    for (size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i].name == shapeName) return int(i);
    return -1;
}

std::string Mesh::GetBlendShapeName(int index) const {
    if (index < 0 || size_t(index) >= blendShapes.size()) return "";
    return blendShapes[size_t(index)].name;
}

void Mesh::AddBlendShapeFrame(const std::string& shapeName, std::vector<Vec3> dv, std::vector<Vec3> dn) {
    if (dv.size() != verts.size()) {
        Log::Warning("[Mesh] blend shape '" + shapeName + "' of '" + name + "' needs one offset per vertex");
        return;
    }
    if (GetBlendShapeIndex(shapeName) >= 0) {
        Log::Warning("[Mesh] '" + name + "' already has a blend shape named '" + shapeName + "'");
        return;
    }
    // Normal offsets of the wrong length are dropped, but the shape is still added with its
    // positions.
    if (!dn.empty() && dn.size() != verts.size()) dn.clear();
    blendShapes.push_back({shapeName, std::move(dv), std::move(dn)});
}

} // namespace eng
