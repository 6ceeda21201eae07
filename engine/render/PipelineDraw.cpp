// The gathered lists drawn: batched and instanced, front to back for the opaque world,
// back to front for what blends; the toon outlines; the sky.
#include "engine/render/detail/Pipeline.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <cmath>

namespace eng::pipeline {

// Sorts the list, merges neighbours that share all their state into instanced batches, uploads the
// instances once and draws. The caller's list is left reordered, and DrawOutlines later walks the
// opaque one in that order. Each item points to a run of instances in scratch, and the pass values
// (passVP, passCamPos, passCounter, frameFeatures) must be set beforehand, as DrawCamera does.
void Pipeline::DrawItems(std::vector<Item>& list, bool transp) {
    if (list.empty()) return;
    if (!transp) {
        // All that a batch must share is compared before the distance, so that items able to merge
        // end up side by side; the loop below looks only at neighbours. Pointers are compared just
        // to group equal ones.
        std::sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.mat->kind() != b.mat->kind()) return a.mat->kind() < b.mat->kind();
            if (a.mat != b.mat) return a.mat < b.mat;
            if (a.tex != b.tex) return a.tex < b.tex;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.sub != b.sub) return a.sub < b.sub;
            if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
            if (a.pastShadows != b.pastShadows) return a.pastShadows < b.pastShadows;
            if (a.pastLights != b.pastLights) return a.pastLights < b.pastLights;
            if (a.vertexLight != b.vertexLight) return a.vertexLight < b.vertexLight;
            return a.dist < b.dist; // front to back inside a batch
        });
    } else {
        // Blending depends on the order, so state plays no part here, and the stable sort keeps
        // ties in the order they were gathered.
        std::stable_sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            return a.dist > b.dist;
        });
    }
    upload.clear();
    // A run of instances with one state: item is the list index of its first item, which stands
    // for the rest; first and count are measured in instances within upload.
    struct Batch {
        size_t item;
        uint32_t first, count;
    };
    std::vector<Batch> batches;
    for (size_t i = 0; i < list.size(); ++i) {
        const Item& it = list[i];
        bool same = !batches.empty();
        if (same) {
            const Item& p = list[batches.back().item];
            // Without enableInstancing each item stays a batch of its own, though it may still
            // hold several instances. Instances are drawn in upload order, so merging does not
            // upset the back-to-front order.
            same = p.mat == it.mat && p.tex == it.tex && p.mesh == it.mesh && p.sub == it.sub &&
                   p.mirrored == it.mirrored && p.pastShadows == it.pastShadows && p.pastLights == it.pastLights &&
                   p.vertexLight == it.vertexLight && p.mat->enableInstancing;
        }
        if (!same) batches.push_back({i, uint32_t(upload.size()), 0});
        // Copied in sorted order, so a batch is one unbroken run: two matching items of 3 and 2
        // instances at the start give first 0 and count 5, and the next batch starts at 5.
        upload.insert(upload.end(), scratch.begin() + it.first, scratch.begin() + it.first + it.count);
        batches.back().count += it.count;
    }
    if (!transp) {
        // Batches nearest first (a batch's first item is its nearest), so that what stands in
        // front fills the depth buffer before what it hides is shaded.
        std::stable_sort(batches.begin(), batches.end(), [&](const Batch& a, const Batch& b) {
            const Item& x = list[a.item];
            const Item& y = list[b.item];
            if (x.queue != y.queue) return x.queue < y.queue;
            return x.dist < y.dist;
        });
    }
    // One upload serves all batches. Reordering them moved no instance data, so each still finds
    // its own through first.
    glBindBuffer(GL_ARRAY_BUFFER, instVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload.size() * sizeof(InstanceData)), upload.data(), GL_STREAM_DRAW);

    // A software rasteriser starts drawing only when it is handed the commands, and building
    // them (vertices, triangle setup, binning) is the game thread's work. Handing the opaque
    // world over in a few parts lets its threads draw the nearest batches while the rest is
    // still being built, instead of waiting for the whole list.
    int64_t partTriangles = 0, builtTriangles = 0;
    // partTriangles stays 0, meaning no splitting, for blended lists and for totals below the
    // threshold.
    if (!transp) {
        int64_t total = 0;
        for (const Batch& b : batches) {
            const Item& it = list[b.item];
            const auto& ranges = it.mesh->gpu.ranges;
            if (it.sub >= 0 && size_t(it.sub) < ranges.size())
                total += int64_t(ranges[size_t(it.sub)].second / 3) * b.count;
        }
        if (total >= MinPartTriangles * SubmitParts) partTriangles = (total + SubmitParts - 1) / SubmitParts;
    }
    int64_t nextHandOver = partTriangles;
    // What was last set, to skip repeated GL calls. Null, 0 and -1 match nothing, so the first
    // batch sets everything.
    const Material* curMat = nullptr;
    const Texture* curTex = nullptr;
    const Mesh* curMesh = nullptr;
    GLuint curProg = 0;
    int curCull = -1, curFront = -1, curBlend = -1;
    const bool counting = pixelCountsOn && !transp;
    // owning: the counting pass again at depth EQUAL, which only measures.
    auto drawBatch = [&](const Batch& b, bool owning) {
        const Item& it = list[b.item];
        Material* mat = it.mat;
        bool isLit = mat->lit();
        shaders::Features f = frameFeatures;
        f.toon = mat->kind() == ShaderKind::Toon;
        f.alphaTest = transp || mat->derived.cutoff > 0.f;
        // The plain white texture needs no sampling.
        f.texture = it.tex && it.tex != Texture2D::white().get();
        // Below this the highlight is too faint to see.
        f.specular = isLit && !f.toon && mat->derived.gloss >= 0.1f;
        // The three flags change which program is picked, which is why a batch may not mix them.
        if (it.pastShadows) f.shadows = 0;
        f.vertexLightmap = f.lightmap && isLit && !f.toon && it.vertexLight;
        if (it.pastLights) f.lights = false;
        if (!isLit) {
            f.lights = false;
            f.shadows = 0;
            if (!mat->fog) f.fog = 0;
        }
        if (f.vertexLightmap && !owning) stats.vertexLitItems += int(b.count);
        Program& prog = MeshProgram(isLit, f);
        if (!prog.id) return;
        if (prog.id != curProg) {
            glUseProgram(prog.id);
            // Uniform values stay with their program, so the camera's are needed once per pass;
            // DrawCamera raises passCounter for each picture.
            if (prog.passStamp != passCounter) SetPassUniforms(prog, passVP, passCamPos);
            curProg = prog.id;
            // A new program has not been given this material's uniforms, even if the material is
            // the same as before.
            curMat = nullptr;
        }
        if (mat != curMat) {
            curMat = mat;
            glUniform4f(prog.mainST, mat->mainTextureScale.x, mat->mainTextureScale.y, mat->mainTextureOffset.x,
                        mat->mainTextureOffset.y);
            glUniform1f(prog.cutoff, mat->derived.cutoff);
            // A location of -1 means that this variant has no such uniform.
            if (prog.specPow >= 0) {
                float gloss = math::Clamp01(mat->derived.gloss);
                // The exponent doubles with every 0.1 of gloss: 0 gives 2 x 1.442695 = 2.9, and
                // 0.5 gives 64 x 1.442695 = 92.3.
                glUniform1f(prog.specPow, std::exp2(gloss * 10.f + 1.f) * 1.442695f);
                glUniform1f(prog.specScale, gloss * 0.35f);
            }
            if (prog.additive >= 0) glUniform1f(prog.additive, mat->blend == Material::Blend::Additive ? 1.f : 0.f);
            int cull = mat->doubleSided ? 0 : 1;
            if (cull != curCull) {
                if (cull) glEnable(GL_CULL_FACE);
                else glDisable(GL_CULL_FACE);
                curCull = cull;
            }
            if (transp) {
                int blend = mat->blend == Material::Blend::Additive ? 1 : 0;
                // Ordinary blending treats alpha separately so that coverage builds up: 0.5 over
                // 0.5 gives 0.5 + 0.5 x 0.5 = 0.75, where the colour factors would give 0.5.
                if (blend != curBlend) {
                    if (blend) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                    curBlend = blend;
                }
            }
            curTex = nullptr;
        }
        Texture* tex = it.tex ? it.tex : Texture2D::white().get();
        if (tex != curTex) {
            glActiveTexture(GL_TEXTURE0);
            // GLHandle is relied on to bind as well, so the unit is chosen first. A texture
            // without a handle falls back to white.
            if (!tex->GLHandle()) Texture2D::white()->GLHandle();
            curTex = tex;
        }
        int front = it.mirrored ? 1 : 0;
        if (front != curFront) {
            glFrontFace(front ? GL_CCW : GL_CW);
            curFront = front;
        }
        if (it.mesh != curMesh) {
            UploadMesh(*it.mesh);
            glBindVertexArray(it.mesh->gpu.vao);
            curMesh = it.mesh;
        }
        const auto& ranges = it.mesh->gpu.ranges;
        // A submesh out of range or without indices draws nothing. The cached state above stays
        // true, since it has already been set.
        if (it.sub < 0 || size_t(it.sub) >= ranges.size() || ranges[size_t(it.sub)].second == 0) return;
        // glVertexAttribPointer ties an attribute to the buffer bound at that moment, and the mesh
        // upload may have left another one bound.
        glBindBuffer(GL_ARRAY_BUFFER, instVbo);
        auto [firstIndex, count] = ranges[size_t(it.sub)];
        const int64_t perInstance = count / 3;
        if (counting) PixelCountBegin();
        // A batch that reaches past a hand-over is drawn in two or more runs of its
        // instances (nearest first), the world handed over in between.
        for (uint32_t done = 0; done < b.count;) {
            uint32_t n = b.count - done;
            if (partTriangles && perInstance > 0 && !owning) {
                // Flushes only when more is about to be drawn, and then moves the mark past all
                // that has been built, as one large instance can cross several marks.
                if (builtTriangles >= nextHandOver) {
                    glFlush();
                    ++stats.handOvers;
                    while (nextHandOver <= builtTriangles) nextHandOver += partTriangles;
                }
                // Instances needed to reach the mark, rounded up: with the mark at 1000, 900 built
                // and 30 triangles each, (100 + 29) / 30 = 4. At least one is drawn, so the loop
                // always advances.
                int64_t room = (nextHandOver - builtTriangles + perInstance - 1) / perInstance;
                n = uint32_t(std::min<int64_t>(n, std::max<int64_t>(room, 1)));
            }
            // The draw call reads instances from where the pointers start, so a later run is
            // reached by moving them. Attributes 4 to 7 are the matrix columns, 16 bytes each; 8
            // and 9 follow at 64 and 80.
            size_t base = size_t(b.first + done) * sizeof(InstanceData);
            for (GLuint k = 0; k < 4; ++k)
                glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(base + k * 16));
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(base + 64));
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(base + 80));
            glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)(size_t(firstIndex) * 4), GLsizei(n));
            done += n;
            // The measuring pass must not count towards the statistics or the hand-overs a second
            // time.
            if (owning) continue;
            ++stats.drawCalls;
            builtTriangles += perInstance * n;
        }
        if (counting)
            PixelCountEnd(PixelCountLabel(it.mesh->name, mat->name, f, isLit), owning, double(perInstance * b.count),
                          double(b.count));
        if (owning) return;
        ++stats.batches;
        stats.instances += int(b.count);
        stats.triangles += perInstance * b.count;
    };
    for (const Batch& b : batches) drawBatch(b, false);
    // Drawn again over the finished depth with nothing written, so that only fragments at the
    // depth that won their pixel pass. The cached state is forgotten first, and the masks and
    // depth test are put back for the passes that follow.
    if (counting) {
        glDepthFunc(GL_EQUAL);
        glDepthMask(GL_FALSE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        curMat = nullptr;
        curTex = nullptr;
        curMesh = nullptr;
        curProg = 0;
        curCull = curFront = -1;
        for (const Batch& b : batches) drawBatch(b, true);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LEQUAL);
        PixelCountFrame();
    }
    // Winding is restored, but face culling stays as the last batch left it; DrawOutlines, DrawSky
    // and the next DrawItems each set it themselves.
    glFrontFace(GL_CW);
}

// Draws the toon items once more as hulls behind themselves. It must follow DrawItems on the same
// list: it uploads no mesh, and it reuses upload, whose earlier contents are by then in the GL
// buffer. Each item gets its own draw call, without merging.
void Pipeline::DrawOutlines(const std::vector<Item>& list) {
    upload.clear();
    std::vector<const Item*> items;
    for (const Item& it : list)
        if (it.mat->kind() == ShaderKind::Toon && it.mat->derived.outline > 0.f) {
            items.push_back(&it);
            upload.insert(upload.end(), scratch.begin() + it.first, scratch.begin() + it.first + it.count);
        }
    // Leaves before any GL state has been changed, so there is nothing to restore.
    if (items.empty() || !outlineProg.id) return;
    glUseProgram(outlineProg.id);
    if (outlineProg.passStamp != passCounter) SetPassUniforms(outlineProg, passVP, passCamPos);
    glBindBuffer(GL_ARRAY_BUFFER, instVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload.size() * sizeof(InstanceData)), upload.data(), GL_STREAM_DRAW);
    // The hull is the back faces: cull the front ones.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    const Material* curMat = nullptr;
    size_t base = 0;
    for (const Item* it : items) {
        size_t first = base;
        // Advanced before the skip below, because a skipped item's instances are in the buffer
        // too. After items of 3 and 2 instances, the third starts at 5 whether or not those two
        // were drawn.
        base += it->count;
        const auto& ranges = it->mesh->gpu.ranges;
        if (it->sub < 0 || size_t(it->sub) >= ranges.size() || ranges[size_t(it->sub)].second == 0) continue;
        if (it->mat != curMat) {
            curMat = it->mat;
            const Vec3& oc = curMat->derived.outlineColor;
            glUniform4f(outlineProg.outline, oc.x, oc.y, oc.z, curMat->derived.outline);
        }
        glFrontFace(it->mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(it->mesh->gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instVbo);
        size_t off = first * sizeof(InstanceData);
        for (GLuint k = 0; k < 4; ++k)
            glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(off + k * 16));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(off + 64));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(off + 80));
        auto [firstIndex, count] = ranges[size_t(it->sub)];
        if (pixelCountsOn) PixelCountOutlines(it->mesh->name, false, 0);
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)(size_t(firstIndex) * 4),
                                GLsizei(it->count));
        if (pixelCountsOn) PixelCountOutlines(it->mesh->name, true, double(count / 3) * it->count);
        ++stats.drawCalls;
    }
    // Back to the culling side and winding that DrawCamera set up for the whole picture.
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
}

// Draws the sky as a grid of cells after the opaque world, so that the depth test rejects what is
// covered. Cells marked hidden are left out, and the rest are split between the plain program and
// the one with the sun's disc. It needs a skybox material, so DrawCamera asks DrawsSky first.
void Pipeline::DrawSky(const std::vector<uint8_t>& skyHidden, const Mat4& vp) {
    Material* m = RenderSettings::skybox.get();
    Mat4 inv = glm::inverse(vp);
    Vec3 sc = sun ? LinearRGB(sun->color) * std::min(sun->intensity, 1.5f) : Vec3(0);
    float sunSize = std::max(0.002f, m->GetFloat("_SunSize"));
    // The disc's colour: the horizon under six times the sun, through the tint, to gamma.
    Vec3 tint = LinearRGB(m->GetColor("_Tint")) * std::max(0.f, m->GetFloat("_Exposure"));
    Vec3 disc = (LinearRGB(m->GetColor("_HorizonColor")) + sc * 6.f) * tint;
    // Clamped before the power, which has no real result for negative numbers; 0.5 becomes about
    // 0.73.
    disc = glm::pow(glm::clamp(disc, Vec3(0), Vec3(1)), Vec3(1.f / 2.2f));
    Vec3 fogC = LinearRGB(RenderSettings::fogColor);
    float hz = 0;
    // Share of fog at the horizon: 0 without fog, 0.6 for linear fog, otherwise from the density,
    // so 0.01 gives 0.45 and anything from about 0.022 up gives 1.
    if (RenderSettings::fog)
        hz = RenderSettings::fogMode == FogMode::Linear ? 0.6f : math::Clamp01(RenderSettings::fogDensity * 45.f);
    // Run for each of the two programs, as neither sees uniforms set on the other.
    auto setUp = [&](Program& p) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(p.sunDir, 1, glm::value_ptr(sunDir));
        glUniform3fv(p.sunColor, 1, glm::value_ptr(sc));
        auto col = [&](GLint loc, const char* prop) {
            Vec3 c = LinearRGB(m->GetColor(prop));
            glUniform3fv(loc, 1, glm::value_ptr(c));
        };
        col(p.skyColor, "_SkyColor");
        col(p.horizonColor, "_HorizonColor");
        col(p.groundColor, "_GroundColor");
        col(p.tint, "_Tint");
        glUniform1f(p.exposure, std::max(0.f, m->GetFloat("_Exposure")));
        // sunSize is an angle in radians. Cosine falls as the angle grows, so the full radius
        // gives the smaller of the two numbers.
        glUniform2f(p.sunDisc, std::cos(sunSize), std::cos(sunSize * 0.7f));
        glUniform3fv(p.sunDiscColor, 1, glm::value_ptr(disc));
        glUniform4f(p.fog, fogC.x, fogC.y, fogC.z, RenderSettings::fogDensity);
        glUniform1f(p.fogHorizon, hz);
    };
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(skyVao);
    // Only the cells something may show through: a software rasteriser spends as much on
    // sky it tests and finds hidden as on sky it draws. Of those, the cells the sun's disc
    // cannot reach skip its per-pixel test.
    SkyDiscCells(inv, sunSize, skyDiscCell);
    skyIndices.clear();
    skyDiscIndices.clear();
    for (size_t i = 0; i < size_t(SkyRows * SkyColumns); ++i)
        if (skyHidden.empty() || !skyHidden[i]) {
            // Without a plain program every visible cell goes to the full one, which can draw them
            // all.
            std::vector<uint16_t>& to = skyDiscCell[i] || !skyPlain.id ? skyDiscIndices : skyIndices;
            // Each cell has six vertices of its own: cell 2 uses 12 to 17. The indices are 16 bits
            // wide, so the grid may have at most 10922 cells.
            for (uint16_t k = 0; k < 6; ++k) to.push_back(uint16_t(i * 6 + k));
        }
    stats.skyCellsHidden =
        skyHidden.empty() ? 0 : SkyRows * SkyColumns - int((skyIndices.size() + skyDiscIndices.size()) / 6);
    if (pixelCountsOn) PixelCountSky(false, 0);
    // Both lists in one buffer: the plain cells, then those with the disc.
    size_t plain = skyIndices.size();
    skyIndices.insert(skyIndices.end(), skyDiscIndices.begin(), skyDiscIndices.end());
    // The index buffer binding belongs to the vertex array, so skyVao has to be bound already.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(skyIndices.size() * sizeof(uint16_t)), skyIndices.data(),
                 GL_STREAM_DRAW);
    if (plain) {
        setUp(skyPlain);
        glDrawElements(GL_TRIANGLES, GLsizei(plain), GL_UNSIGNED_SHORT, nullptr);
        ++stats.drawCalls;
    }
    // The disc cells start right after the plain ones; the offset is in bytes, hence the size of
    // an index.
    if (skyIndices.size() > plain) {
        setUp(sky);
        glDrawElements(GL_TRIANGLES, GLsizei(skyIndices.size() - plain), GL_UNSIGNED_SHORT,
                       (void*)(plain * sizeof(uint16_t)));
        ++stats.drawCalls;
    }
    if (pixelCountsOn) PixelCountSky(true, double(skyIndices.size() / 3));
    glDepthMask(GL_TRUE);
}

// Marks with 1 the cells that may show the sun's disc. Each cell starts at 1 and is cleared only
// when the disc is shown to miss it, so a doubtful cell costs some time but never loses part of
// the sun.
void Pipeline::SkyDiscCells(const Mat4& inv, float sunSize, std::vector<uint8_t>& out) const {
    // Each corner's direction as the sky's vertex program finds it.
    std::vector<Vec3> dirs(size_t((SkyRows + 1) * (SkyColumns + 1)));
    for (int y = 0; y <= SkyRows; ++y)
        for (int x = 0; x <= SkyColumns; ++x) {
            float nx = -1.f + 2.f * x / SkyColumns, ny = -1.f + 2.f * y / SkyRows;
            Vec4 a = inv * Vec4(nx, ny, -1.f, 1.f), b = inv * Vec4(nx, ny, 1.f, 1.f);
            // The far point minus the near point on the same screen position gives the view ray,
            // without needing the camera's position.
            dirs[size_t(y * (SkyColumns + 1) + x)] = glm::normalize(Vec3(b) / b.w - Vec3(a) / a.w);
        }
    // A pixel's direction lies among its cell's corners: within the cone around their mean
    // that holds them all. The disc reaches the cell when that cone comes within the disc's
    // radius of the sun (with room for rounding).
    out.assign(size_t(SkyRows * SkyColumns), 1);
    for (int y = 0; y < SkyRows; ++y)
        for (int x = 0; x < SkyColumns; ++x) {
            const Vec3* c[4] = {&dirs[size_t(y * (SkyColumns + 1) + x)], &dirs[size_t(y * (SkyColumns + 1) + x + 1)],
                                &dirs[size_t((y + 1) * (SkyColumns + 1) + x)],
                                &dirs[size_t((y + 1) * (SkyColumns + 1) + x + 1)]};
            Vec3 mean = *c[0] + *c[1] + *c[2] + *c[3];
            // Corner directions that nearly cancel out have no usable mean, so the cell keeps its
            // 1.
            if (glm::length(mean) < 1e-3f) continue;
            mean = glm::normalize(mean);
            float spread = 0;
            // A corner more than 90 degrees from the mean is clamped to 90, which is still over
            // the limit below.
            for (const Vec3* d : c) spread = std::max(spread, std::acos(math::Clamp01(glm::dot(mean, *d))));
            // Past 1.2 radians, about 69 degrees, the cone is taken as too wide to judge by and
            // the cell keeps its 1.
            if (spread > 1.2f) continue;
            float toSun = std::acos(std::clamp(glm::dot(mean, sunDir), -1.f, 1.f));
            // With sunSize 0.04 the limit is 0.06. A spread of 0.20 and the sun 0.30 away leave
            // 0.10, so the cell is plain; at 0.25 away 0.05 is left, and it keeps the disc.
            out[size_t(y * SkyColumns + x)] = toSun - spread < sunSize + 0.02f;
        }
}

} // namespace eng::pipeline
