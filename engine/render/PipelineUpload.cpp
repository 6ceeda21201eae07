// Meshes into vertex and index buffers, materials into the values their draws need.
#include "engine/render/detail/Pipeline.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ShadowProxy.h"
#include "engine/render/Texture.h"
#include <epoxy/gl.h>
#include <cmath>
#include <cstring>

namespace eng::pipeline {

// Ends in one of three ways: nothing to do, vertices rewritten alone, or vertices and indices both
// rewritten. The buffer names and the versions they were built from live in the mesh itself, hence
// the cast away from const. Both uploading paths leave the mesh's vertex array bound.
void Pipeline::UploadMesh(const Mesh& cm) {
    Mesh& m = const_cast<Mesh&>(cm);
    auto& g = m.gpu;
    // A record from another generation is dropped without deleting its GL names. The fresh one has
    // no vertex array, so it takes the path below that creates everything.
    if (g.generation != generation) {
        g = Mesh::Gpu();
        g.generation = generation;
    }
    if (g.vao && g.version == m.version() && g.shadowBuiltCell == g.shadowCell) return;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (void*)offsetof(Vertex, color));
        // Locations 4 to 9 advance once per instance. They get no pointer here, so one has to be
        // set before a draw reads them.
        for (GLuint loc = 4; loc <= 9; ++loc) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
        // The index buffer binding is stored in the vertex array, so it must be made while that
        // array is bound. The index uploads below rely on this, since they do not bind the buffer
        // themselves.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    } else {
        glBindVertexArray(g.vao);
    }
    const auto& v = m.vertices();
    const auto& n = m.normals();
    const auto& uv = m.uv();
    const auto& c = m.colors();
    std::vector<Vertex> verts(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        Vertex& o = verts[i];
        std::memcpy(o.pos, &v[i], 12);
        // Normals, UVs and colours may be shorter than the vertex list: what is missing becomes an
        // up normal, a zero UV and white.
        Vec3 nn = i < n.size() ? n[i] : Vec3(0, 1, 0);
        std::memcpy(o.normal, &nn, 12);
        Vec2 t = i < uv.size() ? uv[i] : Vec2(0);
        std::memcpy(o.uv, &t, 8);
        Color col = i < c.size() ? c[i] : Color::White();
        // Clamping comes first because narrowing to a byte would wrap: 1.2 would give 306 and be
        // stored as 50. Rounding takes 0.5 to 128.
        o.color[0] = uint8_t(std::lround(math::Clamp01(col.r) * 255));
        o.color[1] = uint8_t(std::lround(math::Clamp01(col.g) * 255));
        o.color[2] = uint8_t(std::lround(math::Clamp01(col.b) * 255));
        o.color[3] = uint8_t(std::lround(math::Clamp01(col.a) * 255));
    }
    GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    size_t vb = verts.size() * sizeof(Vertex);
    // A dynamic mesh of unchanged byte size reuses its storage; a new size or a static mesh
    // allocates again.
    if (m.dynamic && vb == g.vboBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), verts.data());
    else glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb), verts.data(), usage);
    g.vboBytes = vb;
    stats.uploadedVertices += int64_t(verts.size());
    // A mesh whose vertices move (skinning) keeps its triangles, and so its index buffer.
    if (m.dynamic && g.iboBytes > 0 && g.topology == m.topologyVersion() && g.shadowBuiltCell == g.shadowCell) {
        // The new vertices are already uploaded here, so the mesh can be marked as current.
        g.version = m.version();
        return;
    }
    std::vector<uint32_t> all;
    g.ranges.clear();
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        // Each range is a start and a count in indices, not bytes. Parts of 36 and 12 indices give
        // {0, 36} and {36, 12}, and the shadow lists then start at 48 in the same buffer.
        g.ranges.push_back({int(all.size()), int(t.size())});
        all.insert(all.end(), t.begin(), t.end());
    }
    g.shadowRanges.clear();
    // A skinned mesh keeps this index list while its vertices move: its vertices are merged
    // only with those of the same main bone, which stay together in every pose.
    std::vector<uint32_t> bone;
    // Without a weight for every vertex the bone list stays empty, and Cluster gets a null pointer
    // instead.
    if (g.shadowCell > 0.f && m.boneWeights.size() == v.size()) {
        bone.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            const BoneWeight& w = m.boneWeights[i];
            int best = w.boneIndex0;
            float most = w.weight0;
            // The strict comparison lets the earlier slot win a tie: weights 0.4, 0.4, 0.2 pick
            // boneIndex0.
            if (w.weight1 > most) best = w.boneIndex1, most = w.weight1;
            if (w.weight2 > most) best = w.boneIndex2, most = w.weight2;
            if (w.weight3 > most) best = w.boneIndex3;
            bone[i] = uint32_t(best);
        }
    }
    if (g.shadowCell > 0.f)
        for (int s = 0; s < m.subMeshCount(); ++s) {
            const auto& full = m.GetTriangles(s);
            std::vector<uint32_t> t = shadowproxy::Cluster(v, full, g.shadowCell, bone.empty() ? nullptr : &bone);
            // A part that lost a tenth of its surface or more had pieces thinner than a cell
            // (fingers, limbs), whose shadow its stand-in would drop: it casts whole (copied,
            // so that the stand-in's parts stay one run for a draw of every part).
            if (shadowproxy::Area(v, t) < 0.9 * shadowproxy::Area(v, full)) t = full;
            // One shadow range is added per part, in the order of the full ranges. A part of area
            // 2.0 keeps its clustered list at 1.85 but casts whole at 1.7, the limit being 1.8.
            g.shadowRanges.push_back({int(all.size()), int(t.size())});
            all.insert(all.end(), t.begin(), t.end());
        }
    // Recorded even when the cell is zero and no shadow list was built, so that the early return
    // above can match next time.
    g.shadowBuiltCell = g.shadowCell;
    size_t ib = all.size() * 4;
    if (ib != g.iboBytes || !m.dynamic) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ib), all.data(), usage);
        g.iboBytes = ib;
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), all.data());
    }
    g.version = m.version();
    g.topology = m.topologyVersion();
}

void Pipeline::PrepareMaterial(Material* m) {
    auto& d = m->derived;
    if (d.version == m->version()) return;
    d.color = Linear(m->GetColor("_Color"));
    d.emission = m->lit() ? Linear(m->GetColor("_EmissionColor")) : Vec4(0);
    d.outline = m->kind() == ShaderKind::Toon ? std::max(0.f, m->GetFloat("_Outline")) : 0.f;
    d.outlineColor = LinearRGB(m->GetColor("_OutlineColor"));
    d.emission.w = 1;
    d.mainTex = m->GetTexture("_MainTex").get();
    d.cutoff = m->GetFloat("_Cutoff");
    d.gloss = m->GetFloat("_Glossiness");
    d.version = m->version();
}

} // namespace eng::pipeline
