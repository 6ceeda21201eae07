// One camera's picture: worked out on the CPU (PrepareCamera), then drawn (DrawCamera).
#include "engine/render/detail/Pipeline.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Lightmap.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <cmath>

namespace eng::pipeline {

bool Pipeline::RenderCamera(Camera* cam, bool explicitCall, float lodDetail) {
    if (!EnsureInit() || !cam) return false;
    // Asked for between a frame and its present (from an overlay, say): the camera waiting
    // to be drawn goes first, before this one reuses the lists it was gathered into.
    if (explicitCall && deferredPending) SubmitDeferred();
    CameraPrep prep;
    PrepareCamera(cam, prep, lodDetail);
    return DrawCamera(prep);
}

// Everything about a camera's picture that needs no GL: lights, the shadow box, what is
// visible. Touches no GL, so that it can run while the rasteriser finishes the last picture.
void Pipeline::PrepareCamera(Camera* cam, CameraPrep& prep, float lodDetail) {
    prep.cam = cam;
    Transform* ct = cam->transform();
    Vec3 camPos = ct->position(), camFwd = ct->forward();
    Mat4 view = cam->worldToCameraMatrix(), proj = cam->projectionMatrix();
    Mat4 vp = proj * view;
    Frustum fr(vp);
    SetupLights(fr, camPos);

    // Sun shadow box: a square around the camera wide enough for shadowDistance in every
    // direction, its centre snapped to a coarse grid in the light's frame so that the still
    // casters' map stays valid while the camera moves inside one cell, and turning costs nothing.
    shadowsOn = sun && sun->shadows != LightShadows::None && Graphics::shadowDistance > 0 && !cam->orthographic;
    Mat4 lightView(1.f), lightProj(1.f);
    float radius = 1.f;
    StaticKey key;
    int res = std::clamp(Graphics::shadowResolution, 256, 8192);
    if (shadowsOn) {
        float dist = std::min(cam->farClipPlane, Graphics::shadowDistance);
        float cell = std::max(1.f, std::ceil(dist * 0.25f));
        radius = std::ceil(dist + cell * 1.5f);
        // Whole texels per step, so that a redrawn map's texels land where the last one's did
        // and shadow edges do not shift when the maps swap.
        float texel = 2.f * radius / float(res);
        float step = std::max(1.f, std::floor(cell / texel)) * texel;
        Vec3 up = std::fabs(sunDir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        float depthRange = radius * 2.f + 120.f + step;
        lightView = glm::lookAt(Vec3(0), -sunDir, up);
        Vec3 lc = glm::floor(Vec3(lightView * Vec4(camPos, 1)) / step) * step;
        // Move the light's origin to the snapped centre, pulled back towards the sun.
        lightView = glm::translate(Mat4(1.f), -Vec3(lc.x, lc.y, lc.z + radius + 100.f)) * lightView;
        lightProj = glm::ortho(-radius, radius, -radius, radius, 0.f, depthRange);
        shadowNormalOffset = 2.f * radius / float(res) * 1.5f;
        key = StaticKey{lc, sunDir, radius, res, 0};
    }
    // lightView here maps the box centre to (0, 0, -(radius + 100)).
    Gather(cam, fr, vp, camPos, camFwd, shadowsOn, lightView, radius, lodDetail);
    prep.skyHidden.clear();
    if (Graphics::occlusionCulling && !cam->orthographic && DrawsSky(cam)) {
        prep.skyHidden.assign(size_t(SkyRows * SkyColumns), 0);
        for (int y = 0; y < SkyRows; ++y)
            for (int x = 0; x < SkyColumns; ++x)
                prep.skyHidden[size_t(y * SkyColumns + x)] =
                    occlusion.Covers(-1.f + 2.f * x / SkyColumns, -1.f + 2.f * y / SkyRows,
                                     -1.f + 2.f * (x + 1) / SkyColumns, -1.f + 2.f * (y + 1) / SkyRows);
    }
    ++frameNo;
    prep.camPos = camPos;
    prep.vp = vp;
    prep.lightView = lightView;
    prep.lightProj = lightProj;
    prep.key = key;
    prep.res = res;
    EndPass(Graphics::Pass::Prepare);
}

// Draws a prepared camera: shadow maps, then the picture into its target.
bool Pipeline::DrawCamera(CameraPrep& prep) {
    Camera* cam = prep.cam;
    RenderTexture* rt = cam->targetTexture.get();
    int fw = rt ? rt->width() : offscreen ? scenes[sceneCur].target.width : Screen::width();
    int fh = rt ? rt->height() : offscreen ? scenes[sceneCur].target.height : Screen::height();
    if (rt) {
        if (!rt->Bind()) return false;
    } else {
        BindScreenTarget();
    }
    const Mat4& vp = prep.vp;
    combinedOn = false;
    if (shadowsOn) {
        UpdateShadowMaps(prep);
        if (rt) rt->Bind();
        else BindScreenTarget();
    }

    Vec4 r = cam->rect;
    glViewport(int(r.x * fw), int(r.y * fh), std::max(1, int(r.z * fw)), std::max(1, int(r.w * fh)));
    glEnable(GL_SCISSOR_TEST);
    glScissor(int(r.x * fw), int(r.y * fh), std::max(1, int(r.z * fw)), std::max(1, int(r.w * fh)));
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bool drawSky = DrawsSky(cam);
    switch (cam->clearFlags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor: {
        Color bg = cam->backgroundColor;
        if (drawSky) bg = RenderSettings::fog ? RenderSettings::fogColor : Color(0.5f, 0.6f, 0.7f);
        glClearColor(bg.r, bg.g, bg.b, drawSky ? 1.f : bg.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    }
    case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Nothing: break;
    }
    glDisable(GL_SCISSOR_TEST);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    // The shadow sampler needs a depth texture bound even when it goes unread.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, combinedOn ? combinedShadow.tex : staticShadow[activeStatic].tex);
    bool lightmapOn = LightmapSettings::Active();
    if (lightmapOn) {
        glActiveTexture(GL_TEXTURE3);
        LightmapSettings::lightmaps[0].lightmapColor->GLHandle();
    }
    glActiveTexture(GL_TEXTURE0);
    // Programs pick up this camera's uniforms when first used in the pass.
    ++passCounter;
    passVP = vp;
    passCamPos = prep.camPos;
    frameFeatures = shaders::Features();
    frameFeatures.lights = lightCount > 0;
    frameFeatures.shadows = shadowsOn ? 1 : 0;
    frameFeatures.lightmap = lightmapOn;
    frameFeatures.fog = !RenderSettings::fog                              ? 0
                        : RenderSettings::fogMode == FogMode::Linear      ? 1
                        : RenderSettings::fogMode == FogMode::Exponential ? 2
                                                                          : 3;
    DrawItems(opaque, false);
    EndPass(Graphics::Pass::Opaque);
    DrawOutlines(opaque);
    EndPass(Graphics::Pass::Outlines);

    if (drawSky) DrawSky(prep.skyHidden, vp);
    EndPass(Graphics::Pass::Sky);

    if (!transparent.empty()) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        DrawItems(transparent, true);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    EndPass(Graphics::Pass::Transparent);
    glBindVertexArray(0);
    if (rt) {
        rt->rendered = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return true;
}

bool Pipeline::Blit(Texture* src, RenderTexture* dst, const Material* mat) {
    if (!EnsureInit() || !src) return false;
    if (dst) {
        if (!dst->Bind()) return false;
        glViewport(0, 0, dst->width(), dst->height());
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, Screen::width(), Screen::height());
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    Color c = mat ? mat->GetColor("_Color") : Color::White();
    if (mat && mat->HasProperty("_Tint")) c = c * mat->GetColor("_Tint");
    if (mat && !mat->HasProperty("_Color")) c = mat->HasProperty("_Tint") ? mat->GetColor("_Tint") : Color::White();
    // The quad spans -0.5..0.5; doubled it covers the whole target.
    InstanceData d{glm::scale(Mat4(1.f), Vec3(2.f, 2.f, 1.f)), Linear(c), Vec4(0)};
    Program& unlit = MeshProgram(false, {}); // textured, no fog, no cut-out
    if (!unlit.id) return false;
    glUseProgram(unlit.id);
    unlit.passStamp = 0; // its camera uniforms are overwritten here
    Mat4 id(1.f);
    glUniformMatrix4fv(unlit.viewProj, 1, GL_FALSE, glm::value_ptr(id));
    glUniform4f(unlit.fogMode, 0, 0, 0, 0);
    glUniform1f(unlit.cutoff, -1.f);
    glUniform4f(unlit.mainST, 1, 1, 0, 0);
    glUniform1i(unlit.mainTex, 0);
    glActiveTexture(GL_TEXTURE0);
    src->GLHandle();
    const Mesh* quad = Primitives::GetMesh(PrimitiveType::Quad).get();
    UploadMesh(*quad);
    glBindVertexArray(quad->gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof d, &d, GL_STREAM_DRAW);
    for (GLuint k = 0; k < 4; ++k)
        glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(size_t(k) * 16));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)64);
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)80);
    glDrawElementsInstanced(GL_TRIANGLES, quad->gpu.ranges[0].second, GL_UNSIGNED_INT, nullptr, 1);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    if (dst) {
        dst->rendered = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return true;
}

} // namespace eng::pipeline
