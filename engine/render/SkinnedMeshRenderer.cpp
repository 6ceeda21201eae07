/*
 * Deforms a mesh on the CPU by blend shapes first and bones second. For drawing, a hash of the
 * inputs decides whether the renderer's private copy of the mesh must be deformed again; baking
 * deforms into fresh buffers each time. Deform also reports whether its result is in world space,
 * and both callers depend on that flag to place the vertices correctly.
 */
#include "engine/render/SkinnedMeshRenderer.h"
#include <cmath>
#include <cstring>

namespace eng {

namespace {
// The running hash feeds into each step, so order counts: the same two weights swapped between
// shapes give another key.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
} // namespace

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    // Without a mesh there is no upper limit to check, so weights can be set before the mesh is
    // assigned.
    if (index < 0 || (sharedMesh && index >= sharedMesh->blendShapeCount())) return;
    if (size_t(index) >= weights.size()) weights.resize(size_t(index) + 1, 0.f);
    weights[size_t(index)] = math::Clamp(weight, 0.f, 100.f);
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    if (index < 0 || size_t(index) >= weights.size()) return 0.f;
    return weights[size_t(index)];
}

int SkinnedMeshRenderer::GetBlendShapeIndex(const std::string& name) const {
    return sharedMesh ? sharedMesh->GetBlendShapeIndex(name) : -1;
}

// Hashes what Deform reads: the mesh and its version, the weights, the bones and this transform,
// which places vertices that have no bone. An input added to Deform must be added here too, or
// RenderMesh would go on showing the old shape.
uint64_t SkinnedMeshRenderer::StateKey() const {
    uint64_t h = Mix(0, uint64_t(uintptr_t(sharedMesh.get())));
    if (sharedMesh) h = Mix(h, sharedMesh->version());
    for (float w : weights) {
        uint32_t bits;
        // The raw bits, because converting to an integer would make 0.2 and 0.7 look the same.
        std::memcpy(&bits, &w, 4);
        h = Mix(h, bits);
    }
    for (auto& b : bones) h = Mix(h, b ? b->version() : 0);
    h = Mix(h, transform()->version());
    return h;
}

// Returns false only without a mesh, leaving the outputs untouched. With no bones or bind poses,
// or bone weights that don't match the vertex count, the result stays in local space with just the
// blend shapes applied.
bool SkinnedMeshRenderer::Deform(std::vector<Vec3>& pos, std::vector<Vec3>& nrm, bool& worldSpace) {
    if (!sharedMesh) return false;
    const Mesh& m = *sharedMesh;
    // Assigned, not made anew: a renderer's own buffers keep their room from frame to frame.
    pos.assign(m.vertices().begin(), m.vertices().end());
    nrm.assign(m.normals().begin(), m.normals().end());
    bool hasNormals = nrm.size() == pos.size();
    const auto& shapes = m.BlendShapes();
    for (size_t s = 0; s < shapes.size() && s < weights.size(); ++s) {
        // A weight of 50 adds half of the shape's deltas, and several shapes add up.
        float w = weights[s] / 100.f;
        if (w == 0.f) continue;
        const auto& dv = shapes[s].deltaVertices;
        for (size_t i = 0; i < pos.size() && i < dv.size(); ++i) pos[i] += dv[i] * w;
        if (hasNormals && !shapes[s].deltaNormals.empty())
            for (size_t i = 0; i < nrm.size(); ++i) nrm[i] += shapes[s].deltaNormals[i] * w;
    }
    worldSpace = false;
    skinnedVertices += int64_t(pos.size());
    bool skinned = !bones.empty() && !m.bindposes.empty() && m.boneWeights.size() == pos.size();
    if (!skinned) return true;
    const Mat4& self = transform()->localToWorldMatrix();
    // Each bone's matrix as the three rows that make x, y and z (the fourth is 0 0 0 1 for a
    // bone that turns, moves and scales): a weighted sum of those is a quarter less work than
    // of whole matrices, and the normals turn by the same rows' first three columns.
    auto rows = [](const Mat4& M, BoneRows& r) {
        for (int k = 0; k < 4; ++k) r.x[k] = M[k][0], r.y[k] = M[k][1], r.z[k] = M[k][2];
    };
    // One more entry than there are bind poses; the last holds this renderer's own matrix.
    skin.resize(m.bindposes.size() + 1);
    for (size_t b = 0; b < m.bindposes.size(); ++b) {
        Transform* bone = b < bones.size() ? bones[b].Get() : nullptr;
        // The bind pose takes a vertex from mesh space into the bone's space, and the bone's
        // matrix takes it on to the world. A missing bone uses the renderer's matrix alone.
        rows(bone ? bone->localToWorldMatrix() * m.bindposes[b] : self, skin[b]);
    }
    rows(self, skin.back()); // for vertices that no bone holds
    const int nb = int(m.bindposes.size());
    // A bone index out of range falls back to bone 0, which exists because the bind poses were
    // found not to be empty above.
    auto safe = [nb](int i) { return size_t(i >= 0 && i < nb ? i : 0); };
    for (size_t i = 0; i < pos.size(); ++i) {
        const BoneWeight& bw = m.boneWeights[i];
        BoneRows R;
        if (bw.weight0 > 0 && bw.weight1 <= 0 && bw.weight2 <= 0 && bw.weight3 <= 0) {
            // Most vertices follow one bone: its matrix as it is, the weight normalised away.
            R = skin[safe(bw.boneIndex0)];
        } else {
            const float sum = bw.weight0 + bw.weight1 + bw.weight2 + bw.weight3;
            if (sum <= 1e-6f) {
                R = skin.back();
            } else {
                // Weights are scaled to sum to 1, otherwise the vertex would be pulled towards the
                // world origin: 0.5 and 0.3 sum to 0.8 and become 0.625 and 0.375. Sums already
                // within 1e-4 of 1 skip the division.
                const float inv = std::fabs(sum - 1.f) > 1e-4f ? 1.f / sum : 1.f;
                const int idx[4] = {bw.boneIndex0, bw.boneIndex1, bw.boneIndex2, bw.boneIndex3};
                const float w[4] = {bw.weight0 * inv, bw.weight1 * inv, bw.weight2 * inv, bw.weight3 * inv};
                R = BoneRows{};
                for (int k = 0; k < 4; ++k) {
                    if (k > 0 && !(w[k] > 0)) continue;
                    const BoneRows& B = skin[safe(idx[k])];
                    for (int c = 0; c < 4; ++c) {
                        R.x[c] += B.x[c] * w[k];
                        R.y[c] += B.y[c] * w[k];
                        R.z[c] += B.z[c] * w[k];
                    }
                }
            }
        }
        const Vec3 p = pos[i];
        pos[i] = Vec3(R.x[0] * p.x + R.x[1] * p.y + R.x[2] * p.z + R.x[3],
                      R.y[0] * p.x + R.y[1] * p.y + R.y[2] * p.z + R.y[3],
                      R.z[0] * p.x + R.z[1] * p.y + R.z[2] * p.z + R.z[3]);
        // Normals are directions, so the translation column is left out; scaling changes their
        // length, so they are normalised again, and one that shrinks to nothing points up.
        if (hasNormals) {
            const Vec3 q = nrm[i];
            const Vec3 n(R.x[0] * q.x + R.x[1] * q.y + R.x[2] * q.z, R.y[0] * q.x + R.y[1] * q.y + R.y[2] * q.z,
                         R.z[0] * q.x + R.z[1] * q.y + R.z[2] * q.z);
            const float l = glm::length(n);
            nrm[i] = l > 1e-12f ? n / l : Vec3(0, 1, 0);
        }
    }
    worldSpace = true;
    return true;
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) {
    if (!sharedMesh) {
        out.Clear();
        return;
    }
    std::vector<Vec3> pos, nrm;
    bool world = false;
    Deform(pos, nrm, world);
    // Skinned vertices come back in world space and are taken back through this transform's
    // inverse, so that the baked mesh can be drawn with the renderer's own matrix.
    if (world) {
        Mat4 inv = transform()->worldToLocalMatrix();
        glm::mat3 invN = glm::mat3(inv);
        for (auto& p : pos) p = Vec3(inv * Vec4(p, 1));
        for (auto& n : nrm) {
            Vec3 v = invN * n;
            float l = glm::length(v);
            n = l > 1e-12f ? v / l : Vec3(0, 1, 0);
        }
    }
    const Mesh& src = *sharedMesh;
    out.Clear();
    out.name = src.name + " (Baked)";
    out.SetVertices(std::move(pos));
    out.SetNormals(std::move(nrm));
    out.SetUVs(src.uv());
    out.SetColors(src.colors());
    out.SetSubMeshCount(src.subMeshCount());
    for (int s = 0; s < src.subMeshCount(); ++s) out.SetTriangles(src.GetTriangles(s), s, false);
    out.RecalculateBounds();
}

// The returned mesh belongs to this renderer, and a later call may rewrite or replace it.
Mesh* SkinnedMeshRenderer::RenderMesh(Mat4& localToWorld) {
    if (!sharedMesh) return nullptr;
    uint64_t key = StateKey();
    if (!deformed || key != deformedKey || deformedSource != sharedMesh.get()) {
        // The full copy is made only for a new source or another vertex count; a change of pose or
        // weights rewrites just the vertices and normals.
        if (!deformed || deformedSource != sharedMesh.get() || deformed->vertexCount() != sharedMesh->vertexCount()) {
            deformed = std::make_shared<Mesh>(*sharedMesh);
            deformed->name = sharedMesh->name + " (Skinned)";
            deformed->ClearBlendShapes();
            // The weights stay (with no bind poses nothing skins it again): the shadow's
            // stand-in merges only vertices of the same bone.
            deformed->bindposes.clear();
            deformed->dynamic = true;
            deformedSource = sharedMesh.get();
        }
        // Written in place: the triangles, and the index buffer made from them, stand.
        Deform(deformed->EditVertices(), deformed->EditNormals(), deformedWorld);
        deformed->MarkVerticesModified();
        deformed->RecalculateBounds();
        deformedKey = key;
    }
    // World-space vertices get the identity, since the renderer's matrix would otherwise move them
    // a second time.
    localToWorld = deformedWorld ? Mat4(1.f) : transform()->localToWorldMatrix();
    return deformed.get();
}

} // namespace eng
