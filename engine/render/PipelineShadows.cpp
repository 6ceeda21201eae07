// The sun's shadow maps: the cached map of the still casters and the movers' map.
#include "engine/render/detail/Pipeline.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace eng::pipeline {

void Pipeline::EnsureShadowTarget(ShadowTarget& target, int res) {
    if (target.tex && target.res == res) return;
    if (target.tex) glDeleteTextures(1, &target.tex);
    if (!target.fbo) glGenFramebuffers(1, &target.fbo);
    glGenTextures(1, &target.tex);
    glBindTexture(GL_TEXTURE_2D, target.tex);
    // 16-bit depth: a few millimetres over the light's range is plenty for shadows, and a
    // software rasteriser samples the half-size texture noticeably faster.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target.tex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    target.res = res;
}

void Pipeline::DrawShadowMap(ShadowTarget& target, int res, std::vector<Item>& list,
                             const std::vector<InstanceData>& data, const Mat4& lightVP, const TexelRect* clip,
                             float proxyCell, bool keep, float slopeOffset) {
    EnsureShadowTarget(target, res);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, res, res);
    if (clip) {
        // Part of the map: the clear and the drawing stay inside it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip->x0, clip->y0, clip->x1 - clip->x0, clip->y1 - clip->y0);
    }
    glDepthMask(GL_TRUE);
    if (!keep) glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Faces away from the light are culled (see Item::twoSided): a software rasteriser
    // spends most of a shadow map on triangle set-up, and half of them are those.
    glCullFace(GL_BACK);
    int curCull = -1, curFront = -1;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(slopeOffset, 3.f);
    glUseProgram(shadowProg.id);
    glUniformMatrix4fv(shadowProg.viewProj, 1, GL_FALSE, glm::value_ptr(lightVP));
    if (clip) {
        // Only the casters over that part: each costs the rasteriser its vertices and
        // triangle set-up even where the scissor throws all of it away.
        const float cx0 = 2.f * float(clip->x0 - 1) / float(res) - 1.f,
                    cx1 = 2.f * float(clip->x1 + 1) / float(res) - 1.f;
        const float cy0 = 2.f * float(clip->y0 - 1) / float(res) - 1.f,
                    cy1 = 2.f * float(clip->y1 + 1) / float(res) - 1.f;
        clippedCasters.clear();
        std::copy_if(list.begin(), list.end(), std::back_inserter(clippedCasters), [&](const Item& c) {
            Bounds b = c.mesh->bounds().Transformed(data[c.first].model);
            Vec4 p = lightVP * Vec4(b.center, 1.f); // orthographic: w is 1
            const Vec3& e = b.extents;
            float hx = std::fabs(lightVP[0][0]) * e.x + std::fabs(lightVP[1][0]) * e.y + std::fabs(lightVP[2][0]) * e.z;
            float hy = std::fabs(lightVP[0][1]) * e.x + std::fabs(lightVP[1][1]) * e.y + std::fabs(lightVP[2][1]) * e.z;
            return !(p.x + hx < cx0 || p.x - hx > cx1 || p.y + hy < cy0 || p.y - hy > cy1);
        });
    }
    std::vector<Item>& drawn = clip ? clippedCasters : list;
    std::sort(drawn.begin(), drawn.end(), [](const Item& a, const Item& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.sub != b.sub) return a.sub < b.sub;
        if (a.twoSided != b.twoSided) return a.twoSided < b.twoSided;
        return a.mirrored < b.mirrored;
    });
    upload.clear();
    for (auto& c : drawn) upload.push_back(data[c.first]);
    glBindBuffer(GL_ARRAY_BUFFER, shadowInstVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload.size() * sizeof(InstanceData)), upload.data(), GL_STREAM_DRAW);
    size_t i = 0;
    while (i < drawn.size()) {
        size_t j = i;
        while (j < drawn.size() && drawn[j].mesh == drawn[i].mesh && drawn[j].sub == drawn[i].sub &&
               drawn[j].twoSided == drawn[i].twoSided && drawn[j].mirrored == drawn[i].mirrored)
            ++j;
        int cull = drawn[i].twoSided ? 0 : 1;
        if (cull != curCull) {
            if (cull) glEnable(GL_CULL_FACE);
            else glDisable(GL_CULL_FACE);
            curCull = cull;
        }
        // The light's view turns the other way round from a camera's: its front faces wind
        // counter-clockwise (clockwise for a mirrored caster).
        int front = drawn[i].mirrored ? 1 : 0;
        if (front != curFront) {
            glFrontFace(front ? GL_CW : GL_CCW);
            curFront = front;
        }
        const Mesh* mesh = drawn[i].mesh;
        if (proxyCell > 0.f) {
            // The stand-in's cells in the mesh's own units, made again only when the scale
            // moves it well off.
            const Mat4& m = data[drawn[i].first].model;
            float scale = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])), 1e-6f});
            float want = proxyCell / scale, have = mesh->gpu.shadowCell;
            if (!(have > 0.f) || std::fabs(have - want) > 0.25f * want) const_cast<Mesh*>(mesh)->gpu.shadowCell = want;
        }
        UploadMesh(*mesh);
        glBindVertexArray(mesh->gpu.vao);
        const auto& ranges =
            proxyCell > 0.f && !mesh->gpu.shadowRanges.empty() ? mesh->gpu.shadowRanges : mesh->gpu.ranges;
        int sub = drawn[i].sub;
        // Sub -1: every part, which the index buffer holds one after another.
        std::pair<int, int> range{0, 0};
        if (sub < 0 && !ranges.empty())
            range = {ranges.front().first, ranges.back().first + ranges.back().second - ranges.front().first};
        else if (sub >= 0 && size_t(sub) < ranges.size()) range = ranges[size_t(sub)];
        if (range.second > 0) {
            glBindBuffer(GL_ARRAY_BUFFER, shadowInstVbo);
            size_t base = i * sizeof(InstanceData);
            for (GLuint k = 0; k < 4; ++k)
                glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(base + k * 16));
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(base + 64));
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(base + 80));
            auto [firstIndex, count] = range;
            glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)(size_t(firstIndex) * 4),
                                    GLsizei(j - i));
            ++stats.shadowDrawCalls;
        }
        i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
}

// The still map is kept while it covers the camera; a shifted box is drawn a band a frame
// into the spare map, which takes over once whole.
void Pipeline::UpdateShadowMaps(const CameraPrep& prep) {
    Camera* cam = prep.cam;
    const Vec3 camPos = prep.camPos;
    const Mat4& lightView = prep.lightView;
    const Mat4& lightProj = prep.lightProj;
    StaticKey key = prep.key;
    int res = prep.res;
    Mat4 lightVP = lightProj * lightView;
    key.casters = casterSignature;
    // Does the map in use still hold everything within shadowDistance of the camera?
    float dist = std::min(cam->farClipPlane, Graphics::shadowDistance);
    Vec3 inActive = Vec3(activeLightView * Vec4(camPos, 1));
    bool covered = staticValid && staticKey.SameLight(key) && std::fabs(inActive.x) + dist <= key.radius &&
                   std::fabs(inActive.y) + dist <= key.radius;
    // A finished still map for this key becomes the one in use.
    auto adopt = [&] {
        staticKey = key;
        activeLightVP = lightVP;
        activeLightView = lightView;
        staticValid = true;
        combinedValid = false;
        buildBand = -1;
        ++stats.shadowMapRenders;
    };
    auto useNow = [&] {
        DrawShadowMap(staticShadow[activeStatic], res, casters, casterScratch, lightVP);
        adopt();
    };
    if (!covered) {
        useNow();
    } else if (key.SameBox(staticKey)) {
        // Same box, other still casters: redraw at once so that nothing flickers.
        if (key.casters != staticKey.casters) useNow();
        else buildBand = -1;
    } else {
        if (buildBand < 0 || !buildKey.SameBox(key)) buildBand = 0;
        buildKey = key;
        // One horizontal band of the map a frame.
        TexelRect band{0, res * buildBand / ShadowBands, res, res * (buildBand + 1) / ShadowBands};
        DrawShadowMap(staticShadow[1 - activeStatic], res, casters, casterScratch, lightVP, &band);
        if (++buildBand == ShadowBands) {
            activeStatic = 1 - activeStatic;
            adopt();
        }
    }
    EndPass(Graphics::Pass::StillShadow);
    Mat4 bias = glm::translate(Mat4(1.f), Vec3(0.5f)) * glm::scale(Mat4(1.f), Vec3(0.5f));
    shadowMatrix = bias * activeLightVP;
    UpdateCombinedMap(res, key.radius);
    EndPass(Graphics::Pass::MoverShadow);
    stats.shadowCasters = int(casters.size() + movingCasters.size());
    stats.movingCasters = int(movingCasters.size());
}

// Copies the still map's texels in r into the combined map (framebuffers bound for it). The
// same rectangle on both sides and no scissor: a plain copy of memory.
static void CopyTexels(const TexelRect& r) {
    glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

void Pipeline::UpdateCombinedMap(int res, float radius) {
    ShadowTarget& still = staticShadow[activeStatic];
    if (movingCasters.empty() && (moverTexels.empty() || !combinedValid)) {
        // Nothing moved and nothing is left to take back: the still map says it all.
        moverTexels.clear();
        return;
    }
    EnsureShadowTarget(combinedShadow, res);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, still.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, combinedShadow.fbo);
    if (!combinedValid) CopyTexels({0, 0, res, res});
    else
        for (const TexelRect& r : moverTexels) CopyTexels(r);
    combinedValid = true;
    moverTexels.clear();
    combinedOn = true;
    if (movingCasters.empty()) return;
    // Each mover's box seen from the sun in the map's texels, a texel more on each side for
    // the rounding: all it can draw into. Boxes that overlap become one when that copies no
    // more than the two apart.
    for (const Item& c : movingCasters) {
        Bounds b = c.mesh->bounds().Transformed(movingScratch[c.first].model);
        const Mat4& m = activeLightVP;
        Vec4 p = m * Vec4(b.center, 1.f); // orthographic: w is 1
        const Vec3& e = b.extents;
        float hx = std::fabs(m[0][0]) * e.x + std::fabs(m[1][0]) * e.y + std::fabs(m[2][0]) * e.z;
        float hy = std::fabs(m[0][1]) * e.x + std::fabs(m[1][1]) * e.y + std::fabs(m[2][1]) * e.z;
        auto texel = [&](float ndc) { return (ndc * 0.5f + 0.5f) * float(res); };
        TexelRect r{std::clamp(int(std::floor(texel(p.x - hx))) - 1, 0, res),
                    std::clamp(int(std::floor(texel(p.y - hy))) - 1, 0, res),
                    std::clamp(int(std::ceil(texel(p.x + hx))) + 1, 0, res),
                    std::clamp(int(std::ceil(texel(p.y + hy))) + 1, 0, res)};
        if (!r.Empty()) moverTexels.push_back(r);
    }
    auto area = [](const TexelRect& r) { return int64_t(r.x1 - r.x0) * int64_t(r.y1 - r.y0); };
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < moverTexels.size() && !merged; ++i)
            for (size_t j = i + 1; j < moverTexels.size(); ++j) {
                const TexelRect &a = moverTexels[i], &b = moverTexels[j];
                if (a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0) continue;
                TexelRect u{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
                if (area(u) > area(a) + area(b)) continue;
                moverTexels[i] = u;
                moverTexels.erase(moverTexels.begin() + std::ptrdiff_t(j));
                merged = true;
                break;
            }
    }
    if (moverTexels.empty()) return;
    TexelRect all = moverTexels.front();
    for (const TexelRect& r : moverTexels)
        all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
    // Through stand-ins clustered at half a texel: their outline stays within half a texel
    // of the full mesh's, at a fraction of its triangles (coarser cells show at this detail:
    // the dash's shadow swells over the dials).
    const float proxyCell = radius / float(res);
    // The movers keep the depth offset they had when drawn into a map of half these texels
    // (the same slope in metres), so that the cockpit shades under its own roof and dash
    // as it did.
    const float slopeOffset = 1.5f * float(res) / float(MoversResolution(res));
    DrawShadowMap(combinedShadow, res, movingCasters, movingScratch, activeLightVP, &all, proxyCell, true, slopeOffset);
}

} // namespace eng::pipeline
