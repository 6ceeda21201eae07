#include "engine/render/Graphics.h"
#include "engine/render/Camera.h"
#include "engine/render/GLResources.h"
#include "engine/render/Light.h"
#include "engine/render/Lightmap.h"
#include "engine/render/Occlusion.h"
#include "engine/render/PngCodec.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shaders.h"
#include "engine/core/Log.h"
#include "engine/platform/Automation.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include <SDL.h>
#include <epoxy/gl.h>
#include <map>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace eng {

namespace {

// Per-instance data: model matrix, colour, emission (w: receives shadows).
struct InstanceData {
    Mat4 model;
    Vec4 color;
    Vec4 emission;
};
static_assert(sizeof(InstanceData) == 96, "instance layout");

struct Vertex {
    float pos[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};
static_assert(sizeof(Vertex) == 36, "vertex layout");

Vec3 LinearRGB(const Color& c) { return glm::pow(glm::max(Vec3(c.r, c.g, c.b), Vec3(0)), Vec3(2.2f)); }
// Instance colours go to the GPU already linear (alpha untouched): no pow() per vertex.
Vec4 Linear(const Color& c) { return Vec4(LinearRGB(c), c.a); }

struct Program {
    GLuint id = 0;
    bool lit = false;
    uint64_t passStamp = 0; // the camera pass whose uniforms it holds
    GLint viewProj = -1, mainST = -1, shadowMat = -1, shadowNormalOffset = -1, camPos = -1, fog = -1,
          fogMode = -1, mainTex = -1, shadowMap = -1, shadowDyn = -1, sunDir = -1, sunColor = -1, shadow = -1,
          shadowFadeEnd = -1, ambSky = -1, ambEquator = -1, ambGround = -1, lightCount = -1, lightPos = -1,
          lightColor = -1, lightDir = -1, cutoff = -1, specPow = -1, specScale = -1, additive = -1,
          invViewProj = -1, skyColor = -1, horizonColor = -1, groundColor = -1, tint = -1, exposure = -1,
          sunDisc = -1, sunDiscColor = -1, fogHorizon = -1, outline = -1, lightmap = -1, lightmapST = -1;
    void Locate() {
        auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
        viewProj = u("uViewProj");
        mainST = u("uMainST");
        shadowMat = u("uShadowMat");
        shadowNormalOffset = u("uShadowNormalOffset");
        camPos = u("uCamPos");
        fog = u("uFog");
        fogMode = u("uFogMode");
        mainTex = u("uMainTex");
        shadowMap = u("uShadowMap");
        shadowDyn = u("uShadowDyn");
        sunDir = u("uSunDir");
        sunColor = u("uSunColor");
        shadow = u("uShadow");
        shadowFadeEnd = u("uShadowFadeEnd");
        ambSky = u("uAmbSky");
        ambEquator = u("uAmbEquator");
        ambGround = u("uAmbGround");
        lightCount = u("uLightCount");
        lightPos = u("uLightPos");
        lightColor = u("uLightColor");
        lightDir = u("uLightDir");
        cutoff = u("uCutoff");
        specPow = u("uSpecPow");
        specScale = u("uSpecScale");
        additive = u("uAdditive");
        invViewProj = u("uInvViewProj");
        skyColor = u("uSkyColor");
        horizonColor = u("uHorizonColor");
        groundColor = u("uGroundColor");
        tint = u("uTint");
        exposure = u("uExposure");
        sunDisc = u("uSunDisc");
        sunDiscColor = u("uSunDiscColor");
        fogHorizon = u("uFogHorizon");
        outline = u("uOutline");
        lightmap = u("uLightmap");
        lightmapST = u("uLightmapST");
    }
};

GLuint Compile(GLenum type, const std::string& src, const char* what) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("[Render] shader ") + what + " failed: " + log);
    }
    return s;
}

bool Build(Program& prog, const char* vs, const char* fs, const char* what, const shaders::Features& feat = {}) {
    const std::string head = shaders::Header(false, feat);
    GLuint v = Compile(GL_VERTEX_SHADER, head + shaders::Common + vs, what);
    GLuint f = Compile(GL_FRAGMENT_SHADER, head + shaders::Common + fs, what);
    prog.id = glCreateProgram();
    glAttachShader(prog.id, v);
    glAttachShader(prog.id, f);
    glLinkProgram(prog.id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(prog.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(prog.id, sizeof log, nullptr, log);
        Log::Error(std::string("[Render] program ") + what + " failed to link: " + log);
        return false;
    }
    prog.Locate();
    return true;
}

// Six planes (normal, d) from a view-projection matrix; a point p is inside when dot(n,p)+d >= 0.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes) p /= glm::length(Vec3(p));
    }
    bool Intersects(const Bounds& b) const {
        for (auto& p : planes) {
            Vec3 n(p);
            float r = glm::dot(b.extents, glm::abs(n));
            if (glm::dot(n, b.center) + p.w < -r) return false;
        }
        return true;
    }
    bool Intersects(const Vec3& c, float radius) const {
        for (auto& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -radius) return false;
        return true;
    }
};

struct Item {
    const Mesh* mesh;
    Material* mat;
    Texture* tex;
    int sub;
    int queue;
    int sortingOrder;
    float dist;
    uint32_t first, count; // instance range in the scratch array
    bool mirrored;
    // Wholly beyond the shadow distance, where shadows have faded out: drawn by the program
    // without shadow lookups, which looks the same and costs a software rasteriser less.
    bool pastShadows = false;
    // Out of reach of every point and spot light of the picture: drawn by the program
    // without the light loop (the lights add nothing there).
    bool pastLights = false;
};

struct Overlay {
    int handle;
    int order;
    std::function<void()> fn;
};

struct PendingShot {
    std::string path;
    std::function<void(bool, const std::string&)> done;
};

struct QueuedInstanced {
    MeshPtr mesh;
    int sub;
    MaterialPtr mat;
    std::vector<Mat4> matrices;
};

class Pipeline : public ISystem {
public:
    int Order() const override { return Graphics::SystemOrder; }
    void SceneUnloading() override { RenderSettings::Reset(); }
    void Render() override;
    // lodDetail: the scale the camera's target is drawn at against the window (below 1 a
    // world drawn smaller picks levels of detail as if its objects were that much smaller).
    bool RenderCamera(Camera* cam, bool explicitCall, float lodDetail = 1.f);
    bool Blit(Texture* src, RenderTexture* dst, const Material* mat);

    Graphics::Stats stats;
    std::vector<Overlay> overlays;
    int nextOverlay = 0;
    std::vector<PendingShot> shots;
    std::vector<QueuedInstanced> queued;
    std::string cliShot;
    int framesRendered = 0;
    bool cliShotRequested = false;

private:
    bool EnsureInit();
    void UploadMesh(const Mesh& mesh);
    void PrepareMaterial(Material* m);
    void Gather(Camera* cam, const Frustum& fr, const Mat4& vp, const Vec3& camPos, const Vec3& camFwd, bool shadows,
                const Mat4& lightView, float lightRadius, float lodDetail);
    void GatherParticles(Camera* cam, const Vec3& camPos, const Vec3& camFwd);
    void DrawItems(std::vector<Item>& list, bool transparent);
    // The toon materials' outlines over the opaque items just drawn.
    void DrawOutlines(const std::vector<Item>& list);
    struct ShadowTarget {
        GLuint tex = 0, fbo = 0;
        int res = 0;
    };
    void DrawShadowMap(ShadowTarget& target, int res, std::vector<Item>& list,
                       const std::vector<InstanceData>& data, const Mat4& lightVP, int band = -1);
    void SetPassUniforms(Program& p, const Mat4& vp, const Vec3& camPos);
    void SetupLights(const Frustum& fr, const Vec3& camPos);

    int generation = -1;
    bool ok = false;
    Program shadowProg, sky, present, outlineProg;
    // Mesh programs by feature set, built on first use.
    std::map<int, Program> meshPrograms;
    Program& MeshProgram(bool lit, const shaders::Features& f);
    uint64_t passCounter = 0;
    Mat4 passVP{1.f};
    Vec3 passCamPos{0};
    shaders::Features frameFeatures;
    GLuint instVbo = 0, shadowInstVbo = 0, skyVao = 0, skyVbo = 0, skyIbo = 0, emptyVao = 0;
    std::vector<uint16_t> skyIndices;
    static constexpr int SkyColumns = 24, SkyRows = 16;
    // The opaque world goes to the rasteriser in this many parts, when each has this many triangles.
    static constexpr int SubmitParts = 4, MinPartTriangles = 500;
    // Sun shadows come from two maps over the same box: one of everything that stands still,
    // drawn again only when the box, the sun or the set of still casters changes, and a
    // smaller one of whatever moved lately, drawn every frame. When the camera's move
    // shifts the box, the next still map is drawn a band a frame into the spare target
    // while the current one, which still covers the camera, stays in use.
    static constexpr int ShadowBands = 4;
    ShadowTarget staticShadow[2], movingShadow;
    int activeStatic = 0;
    int buildBand = -1; // next band of the spare map, -1 when none is being drawn
    Mat4 activeLightVP{1.f}, activeLightView{1.f};
    struct StaticKey {
        Vec3 snap{0}, sunDir{0};
        float radius = 0;
        int res = 0;
        uint64_t casters = 0;
        // Same sun and same map size and reach: the maps' pictures can stand in for each other.
        bool SameLight(const StaticKey& o) const { return sunDir == o.sunDir && radius == o.radius && res == o.res; }
        bool SameBox(const StaticKey& o) const { return SameLight(o) && snap == o.snap; }
    };
    StaticKey staticKey, buildKey;
    // A camera's picture worked out on the CPU, waiting to be drawn.
    struct CameraPrep {
        Camera* cam = nullptr;
        Vec3 camPos{0};
        Mat4 vp{1.f}, lightView{1.f}, lightProj{1.f};
        StaticKey key;
        int res = 0;
        // Cells of the sky's grid wholly behind what the occlusion buffer drew (ground, big
        // boxes): not drawn. Empty when nothing is known.
        std::vector<uint8_t> skyHidden;
    };
    void PrepareCamera(Camera* cam, CameraPrep& prep, float lodDetail);
    bool DrawCamera(CameraPrep& prep);

    // Screen cameras draw into this (at renderScale of the window, full size included), which
    // is then put onto the window under the interface. At the window's size or a whole
    // fraction of it (1/2, 1/3...) each of its pixels becomes a square of the window's,
    // copied as it is, which a software rasteriser does at well under half the cost of
    // filtering; between those the picture is filtered.
    // There are two, so that with frames overlapped (Graphics::overlapFrames) one can be
    // drawn while the other, finished a frame earlier, is put on the window.
    struct SceneTarget {
        GLuint fbo = 0, color = 0, depth = 0;
        int w = 0, h = 0;
        int factor = 1; // whole factor from scene to window pixels, 0 when filtered
        GLint filter = 0;
        int winW = 0, winH = 0; // the window it was sized for
    };
    SceneTarget scenes[2];
    int sceneCur = 0;    // the one screen cameras draw into
    int sceneLatest = -1; // the one holding the latest picture, -1 when that is stale
    bool offscreen = false; // screen cameras draw into the scene target this frame
    bool sceneFailed = false;
    // Overlapped frames: the screen camera worked out this frame, drawn once the window has
    // shown the last picture, so that the rasteriser draws it while the game's next update
    // and culling run.
    CameraPrep deferred;
    std::vector<QueuedInstanced> deferredQueued; // keeps what the prepared camera points at
    bool deferredPending = false;
    bool afterPresentHooked = false;
    float deferredScale = 1.f;
    void SubmitDeferred();
    void DropDeferred() {
        deferredPending = false;
        deferredQueued.clear();
        deferred.cam = nullptr;
    }
    float dynamicScale = 1.f;
    double smoothedFrameMs = 0;
    int framesSinceScaleChange = 0;
    double lastRenderMs = -1; // when the last frame's Render began, on the frame clock
    bool EnsureSceneTarget(int w, int h);
    bool BeginScene(float scale);
    void PresentScene(int target);
    void BindScreenTarget() { glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? scenes[sceneCur].fbo : 0); }
    float ChooseScale();
    bool staticValid = false;
    bool movingOn = false;
    uint64_t frameNo = 0;

    // Per pass scratch.
    std::vector<InstanceData> scratch, upload;
    std::vector<Item> opaque, transparent, casters, movingCasters;
    std::vector<InstanceData> casterScratch, movingScratch;
    uint64_t casterSignature = 0;
    OcclusionBuffer occlusion;
    struct OccluderPick {
        float score;
        const Mat4* world;
    };
    std::vector<OccluderPick> occluderPicks;
    void DrawOccluders(Camera* cam, const Frustum& fr, const Mat4& vp, const Vec3& camPos, const Vec3& camFwd,
                       float lodScale);
    std::vector<uint32_t> particleOrder;

    // Frame lighting.
    Light* sun = nullptr;
    Vec3 sunDir{0, 1, 0}, sunColor{0};
    int lightCount = 0;
    Vec4 lightPos[Graphics::MaxLights], lightColor[Graphics::MaxLights], lightDir[Graphics::MaxLights];
    bool shadowsOn = false;
    Mat4 shadowMatrix{1.f};
    float shadowNormalOffset = 0;
};

Pipeline& P() {
    static Pipeline p;
    return p;
}

struct AutoRegister {
    AutoRegister() { Engine::AddSystem(&P()); }
} gAutoRegister;

Program& Pipeline::MeshProgram(bool lit, const shaders::Features& f) {
    int key = (lit ? 1 : 0) | (f.alphaTest ? 2 : 0) | (f.lights ? 4 : 0) | (f.shadows << 3) | (f.fog << 5) |
              (f.texture ? 128 : 0) | (f.specular ? 256 : 0) | (f.toon ? 512 : 0) | (f.lightmap ? 1024 : 0);
    auto it = meshPrograms.find(key);
    if (it != meshPrograms.end()) return it->second;
    Program& p = meshPrograms[key];
    std::string name = std::string(lit ? "Standard" : "Unlit") + " #" + std::to_string(key);
    if (!Build(p, shaders::MeshVS, lit ? shaders::LitFS : shaders::UnlitFS, name.c_str(), f)) p.id = 0;
    p.lit = lit;
    return p;
}

bool Pipeline::EnsureInit() {
    if (!gl::Available()) return false;
    int g = gl::Generation();
    if (g == generation) return ok;
    generation = g;
    meshPrograms.clear();
    ok = MeshProgram(true, {}).id && MeshProgram(false, {}).id &&
         Build(shadowProg, shaders::ShadowVS, shaders::ShadowFS, "Shadow") &&
         Build(sky, shaders::SkyVS, shaders::SkyFS, "Skybox") &&
         Build(present, shaders::PresentVS, shaders::PresentFS, "Present") &&
         Build(outlineProg, shaders::OutlineVS, shaders::OutlineFS, "Outline");
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instVbo);
    glGenBuffers(1, &shadowInstVbo);
    glGenVertexArrays(1, &skyVao);
    glGenBuffers(1, &skyVbo);
    glGenBuffers(1, &skyIbo);
    glBindVertexArray(skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
    std::vector<float> grid;
    for (int y = 0; y < SkyRows; ++y)
        for (int x = 0; x < SkyColumns; ++x) {
            float x0 = -1.f + 2.f * x / SkyColumns, x1 = -1.f + 2.f * (x + 1) / SkyColumns;
            float y0 = -1.f + 2.f * y / SkyRows, y1 = -1.f + 2.f * (y + 1) / SkyRows;
            for (float v : {x0, y0, 0.f, x1, y0, 0.f, x1, y1, 0.f, x0, y0, 0.f, x1, y1, 0.f, x0, y1, 0.f})
                grid.push_back(v);
        }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glBindVertexArray(0);
    staticShadow[0] = staticShadow[1] = movingShadow = ShadowTarget();
    buildBand = -1;
    scenes[0] = scenes[1] = SceneTarget();
    sceneCur = 0;
    sceneLatest = -1;
    DropDeferred();
    sceneFailed = false;
    staticValid = false;
    return ok;
}

void Pipeline::UploadMesh(const Mesh& cm) {
    Mesh& m = const_cast<Mesh&>(cm);
    auto& g = m.gpu;
    if (g.generation != generation) {
        g = Mesh::Gpu();
        g.generation = generation;
    }
    if (g.vao && g.version == m.version()) return;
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
        for (GLuint loc = 4; loc <= 9; ++loc) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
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
        Vec3 nn = i < n.size() ? n[i] : Vec3(0, 1, 0);
        std::memcpy(o.normal, &nn, 12);
        Vec2 t = i < uv.size() ? uv[i] : Vec2(0);
        std::memcpy(o.uv, &t, 8);
        Color col = i < c.size() ? c[i] : Color::White();
        o.color[0] = uint8_t(std::lround(math::Clamp01(col.r) * 255));
        o.color[1] = uint8_t(std::lround(math::Clamp01(col.g) * 255));
        o.color[2] = uint8_t(std::lround(math::Clamp01(col.b) * 255));
        o.color[3] = uint8_t(std::lround(math::Clamp01(col.a) * 255));
    }
    GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    size_t vb = verts.size() * sizeof(Vertex);
    if (m.dynamic && vb == g.vboBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), verts.data());
    else glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb), verts.data(), usage);
    g.vboBytes = vb;
    std::vector<uint32_t> all;
    g.ranges.clear();
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        g.ranges.push_back({int(all.size()), int(t.size())});
        all.insert(all.end(), t.begin(), t.end());
    }
    size_t ib = all.size() * 4;
    if (ib != g.iboBytes || !m.dynamic) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ib), all.data(), usage);
        g.iboBytes = ib;
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), all.data());
    }
    g.version = m.version();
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

void Pipeline::SetupLights(const Frustum& fr, const Vec3& camPos) {
    sun = RenderSettings::sun.Get();
    if (sun && !sun->isActiveAndEnabled()) sun = nullptr;
    struct Cand {
        Light* l;
        float score;
    };
    std::vector<Cand> cands;
    for (Light* l : Light::All()) {
        if (l->DestroyRequested() || !l->isActiveAndEnabled() || l->intensity <= 0) continue;
        if (l->type == LightType::Directional) {
            if (!sun || (sun->shadows == LightShadows::None && l->shadows != LightShadows::None &&
                         !RenderSettings::sun.Get()))
                sun = l;
            continue;
        }
        Vec3 p = l->transform()->position();
        if (!fr.Intersects(p, l->range)) continue;
        cands.push_back({l, glm::distance(p, camPos) - l->range});
    }
    std::sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.score < b.score; });
    lightCount = std::min<int>(int(cands.size()), Graphics::MaxLights);
    for (int i = 0; i < lightCount; ++i) {
        Light* l = cands[size_t(i)].l;
        float r = std::max(l->range, 1e-3f);
        lightPos[i] = Vec4(l->transform()->position(), 1.f / (r * r));
        Vec3 c = LinearRGB(l->color) * l->intensity;
        float cosOuter = -2.f, cosInner = 1.f;
        if (l->type == LightType::Spot) {
            float half = math::Clamp(l->spotAngle, 1.f, 179.f) * 0.5f * Deg2Rad;
            cosOuter = std::cos(half);
            cosInner = std::cos(half * 0.8f);
        }
        lightColor[i] = Vec4(c, cosOuter);
        lightDir[i] = Vec4(l->transform()->forward(), cosInner);
    }
    if (sun) {
        sunDir = -sun->transform()->forward();
        sunColor = LinearRGB(sun->color) * sun->intensity;
    } else {
        sunDir = Vec3(0, 1, 0);
        sunColor = Vec3(0);
    }
}

void Pipeline::SetPassUniforms(Program& p, const Mat4& vp, const Vec3& camPos) {
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(p.camPos, 1, glm::value_ptr(camPos));
    Vec3 fogC = LinearRGB(RenderSettings::fogColor);
    glUniform4f(p.fog, fogC.x, fogC.y, fogC.z, RenderSettings::fogDensity);
    float mode = !RenderSettings::fog ? 0.f
                 : RenderSettings::fogMode == FogMode::Linear      ? 1.f
                 : RenderSettings::fogMode == FogMode::Exponential ? 2.f
                                                                   : 3.f;
    glUniform4f(p.fogMode, mode, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance, 0);
    glUniform1i(p.mainTex, 0);
    p.passStamp = passCounter;
    if (p.lit) {
        glUniform1i(p.shadowMap, 1);
        glUniform1i(p.shadowDyn, 2);
        glUniformMatrix4fv(p.shadowMat, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
        glUniform1f(p.shadowNormalOffset, shadowNormalOffset);
        glUniform3fv(p.sunDir, 1, glm::value_ptr(sunDir));
        glUniform3fv(p.sunColor, 1, glm::value_ptr(sunColor));
        float strength = sun ? math::Clamp01(sun->shadowStrength) : 0.f;
        float dist = Graphics::shadowDistance;
        glUniform4f(p.shadow, shadowsOn ? 1.f : 0.f, strength, 0.f, dist * 0.8f);
        glUniform1f(p.shadowFadeEnd, dist);
        float k = RenderSettings::ambientIntensity;
        bool flat = RenderSettings::ambientMode == AmbientMode::Flat;
        Vec3 s = LinearRGB(RenderSettings::ambientSkyColor) * k;
        Vec3 e = flat ? s : LinearRGB(RenderSettings::ambientEquatorColor) * k;
        Vec3 g = flat ? s : LinearRGB(RenderSettings::ambientGroundColor) * k;
        glUniform3fv(p.ambSky, 1, glm::value_ptr(s));
        glUniform3fv(p.ambEquator, 1, glm::value_ptr(e));
        glUniform3fv(p.ambGround, 1, glm::value_ptr(g));
        if (p.lightmap >= 0) {
            glUniform1i(p.lightmap, 3);
            glUniform4fv(p.lightmapST, 1, glm::value_ptr(LightmapSettings::worldToUV));
        }
        glUniform1i(p.lightCount, lightCount);
        if (lightCount > 0) {
            glUniform4fv(p.lightPos, lightCount, glm::value_ptr(lightPos[0]));
            glUniform4fv(p.lightColor, lightCount, glm::value_ptr(lightColor[0]));
            glUniform4fv(p.lightDir, lightCount, glm::value_ptr(lightDir[0]));
        }
    }
}

// The camera clears to the procedural sky (drawn after the opaque world).
static bool DrawsSky(const Camera* cam) {
    return cam->clearFlags == CameraClearFlags::Skybox && RenderSettings::skybox &&
           RenderSettings::skybox->kind() == ShaderKind::Sky;
}

// Fills the opaque, transparent and caster lists for one camera.
void Pipeline::Gather(Camera* cam, const Frustum& fr, const Mat4& vp, const Vec3& camPos, const Vec3& camFwd,
                      bool shadows, const Mat4& lightView, float lightRadius, float lodDetail) {
    opaque.clear();
    transparent.clear();
    casters.clear();
    movingCasters.clear();
    scratch.clear();
    casterScratch.clear();
    movingScratch.clear();
    casterSignature = 0;
    int mask = cam->cullingMask;
    // Screen height at distance 1 (for picking levels of detail).
    const float lodScale = cam->orthographic ? 1e6f : 2.f * std::tan(cam->fieldOfView * 0.5f * Deg2Rad);
    bool occlusionOn = Graphics::occlusionCulling && !cam->orthographic;
    if (occlusionOn) DrawOccluders(cam, fr, vp, camPos, camFwd, lodScale);
    auto push = [&](const Mesh* mesh, Material* mat, Texture* tex, int sub, const InstanceData& d, float dist,
                    bool mirrored, int sortingOrder, bool pastShadows = false, bool pastLights = false) {
        Item it{mesh, mat, tex, sub, mat->renderQueue, sortingOrder, dist, uint32_t(scratch.size()), 1, mirrored,
                pastShadows, pastLights};
        scratch.push_back(d);
        (mat->transparent() ? transparent : opaque).push_back(it);
    };
    for (Renderer* r : Renderer::All()) {
        if (r->DestroyRequested()) continue;
        GameObject* go = r->gameObject();
        if (!((mask >> (go->layer & 31)) & 1)) continue;
        Mat4 M;
        Mesh* mesh = r->RenderMesh(M);
        r->isVisible = false;
        if (!mesh || mesh->vertexCount() == 0) continue;
        auto& c = r->cache;
        uint64_t tv = r->transform()->version();
        if (c.tfVersion != tv || c.mesh != mesh || c.meshVersion != mesh->version() || mesh->dynamic) {
            // A renderer seen for the first time counts as still; later changes make it a mover.
            if (c.mesh) {
                c.movedFrame = frameNo;
                c.moved = true;
            }
            c.tfVersion = tv;
            c.mesh = mesh;
            c.meshVersion = mesh->version();
            c.world = M;
            c.worldBounds = mesh->bounds().Transformed(M);
            c.mirrored = glm::determinant(glm::mat3(M)) < 0;
        }
        bool castShadow = shadows && r->shadowCastingMode != ShadowCastingMode::Off;
        if (castShadow) {
            // Inside the light's box (around the camera's shadow range).
            Vec3 lc = Vec3(lightView * Vec4(c.worldBounds.center, 1));
            float rad = glm::length(c.worldBounds.extents);
            if (std::fabs(lc.x) <= lightRadius + rad && std::fabs(lc.y) <= lightRadius + rad) {
                const Mesh* coarse = mesh->ShadowMesh();
                bool moving = mesh->dynamic || (c.moved && frameNo - c.movedFrame < Graphics::shadowSettleFrames);
                // Movers are drawn every frame: only those whose shadow can fall within the
                // shadow distance (a shadow reaches about three times the caster's size).
                bool useful =
                    !moving || glm::distance(c.worldBounds.center, camPos) <= Graphics::shadowDistance + 3.f * rad;
                auto& list = moving ? movingCasters : casters;
                auto& data = moving ? movingScratch : casterScratch;
                auto cast = [&](int sub) {
                    list.push_back({coarse, nullptr, nullptr, sub, 0, 0, 0, uint32_t(data.size()), 1, false});
                    data.push_back({c.world, Vec4(1), Vec4(0)});
                    if (moving) return;
                    // Order-free fingerprint of the still casters: which renderer, which mesh.
                    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(r)) * 0x9E3779B97F4A7C15ull;
                    h ^= uint64_t(reinterpret_cast<uintptr_t>(coarse)) + uint64_t(sub) * 0x632BE59BD9B4E019ull +
                         c.tfVersion * 0xD6E8FEB86659FD93ull;
                    h ^= h >> 29;
                    casterSignature += h * 0xBF58476D1CE4E5B9ull;
                };
                auto casts = [&](int sub) {
                    Material* mat = r->MaterialFor(sub).get();
                    return !mat->transparent() && mat->kind() != ShaderKind::Sky;
                };
                if (useful) {
                    // Depth alone needs no materials: a mesh whose parts all cast goes in whole
                    // (sub -1), one draw instead of one per part.
                    int parts = coarse->subMeshCount(), casting = 0;
                    for (int sub = 0; sub < parts; ++sub) casting += casts(sub);
                    if (parts > 1 && casting == parts) cast(-1);
                    else
                        for (int sub = 0; sub < parts; ++sub)
                            if (casts(sub)) cast(sub);
                }
            }
        }
        if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
        if (!fr.Intersects(c.worldBounds)) {
            ++stats.culledRenderers;
            continue;
        }
        if (occlusionOn && occlusion.Hidden(c.worldBounds)) {
            ++stats.culledRenderers;
            ++stats.occludedRenderers;
            continue;
        }
        r->isVisible = true;
        ++stats.visibleRenderers;
        float dist = glm::dot(c.worldBounds.center - camPos, camFwd);
        const Mesh* drawn = mesh;
        if (!mesh->lods.empty()) {
            float size = 2.f * glm::length(c.worldBounds.extents);
            drawn = mesh->ForScreenHeight(size / (std::max(dist, 0.01f) * lodScale) * lodDetail);
        }
        const MaterialPropertyBlock* pb = r->HasPropertyBlock() ? &r->propertyBlock() : nullptr;
        bool pastShadows = shadows && glm::distance(c.worldBounds.center, camPos) - glm::length(c.worldBounds.extents) >
                                          Graphics::shadowDistance;
        bool pastLights = lightCount > 0;
        for (int i = 0; i < lightCount && pastLights; ++i) {
            float reach = 1.f / std::sqrt(std::max(lightPos[i].w, 1e-12f));
            Vec3 out = glm::max(glm::abs(Vec3(lightPos[i]) - c.worldBounds.center) - c.worldBounds.extents, Vec3(0.f));
            pastLights = glm::dot(out, out) > reach * reach;
        }
        for (int s = 0; s < drawn->subMeshCount(); ++s) {
            Material* mat = r->MaterialFor(s).get();
            if (mat->kind() == ShaderKind::Sky) continue;
            PrepareMaterial(mat);
            InstanceData d{c.world, mat->derived.color, mat->derived.emission};
            Texture* tex = mat->derived.mainTex;
            if (pb) {
                if (pb->HasColor("_Color")) d.color = Linear(pb->GetColor("_Color"));
                if (pb->HasColor("_EmissionColor")) d.emission = Vec4(LinearRGB(pb->GetColor("_EmissionColor")), 1);
                if (auto t = pb->GetTexture("_MainTex")) tex = t.get();
            }
            d.emission.w = r->receiveShadows ? 1.f : 0.f;
            push(drawn, mat, tex, s, d, dist, c.mirrored, r->sortingOrder, pastShadows, pastLights);
        }
    }
    for (auto& q : queued) {
        if (!q.mesh || !q.mat || q.mat->kind() == ShaderKind::Sky) continue;
        Material* mat = q.mat.get();
        PrepareMaterial(mat);
        const Bounds& lb = q.mesh->bounds();
        for (const Mat4& m : q.matrices) {
            Bounds wb = lb.Transformed(m);
            if (shadows && !mat->transparent()) {
                // Drawn by hand each frame: nothing says they stand still.
                Item it{q.mesh.get(), mat, nullptr, q.sub, 0, 0, 0, uint32_t(movingScratch.size()), 1, false};
                movingScratch.push_back({m, Vec4(1), Vec4(0)});
                movingCasters.push_back(it);
            }
            if (!fr.Intersects(wb)) continue;
            InstanceData d{m, mat->derived.color, mat->derived.emission};
            push(q.mesh.get(), mat, mat->derived.mainTex, q.sub, d, glm::dot(wb.center - camPos, camFwd),
                 glm::determinant(glm::mat3(m)) < 0, 0);
        }
    }
    GatherParticles(cam, camPos, camFwd);
}

// The biggest still boxes on screen go into the occlusion buffer. Their cached matrices are
// used only where the transform has not changed since, so nothing hides behind where a
// box was last frame.
void Pipeline::DrawOccluders(Camera* cam, const Frustum& fr, const Mat4& vp, const Vec3& camPos,
                             const Vec3& camFwd, float lodScale) {
    occlusion.Begin(vp, camPos);
    occluderPicks.clear();
    const Mesh* cube = Primitives::GetMesh(PrimitiveType::Cube).get();
    const Mesh* plane = Primitives::GetMesh(PrimitiveType::Plane).get();
    for (Renderer* r : Renderer::All()) {
        const auto& c = r->cache;
        if ((c.mesh != cube && c.mesh != plane) || r->DestroyRequested() ||
            r->shadowCastingMode == ShadowCastingMode::ShadowsOnly)
            continue;
        if (!((cam->cullingMask >> (r->gameObject()->layer & 31)) & 1)) continue;
        if (c.tfVersion != r->transform()->version()) continue;
        Material* mat = r->MaterialFor(0).get();
        if (mat->transparent() || mat->kind() == ShaderKind::Sky || !fr.Intersects(c.worldBounds)) continue;
        // A cut-out material (a fence, a sign with holes) lets what is behind show through.
        PrepareMaterial(mat);
        if (mat->derived.cutoff > 0.f) continue;
        if (c.mesh == plane) {
            // The ground: a one-sided square (the plane is 10 x 10), seen from above only.
            occlusion.AddSquare(c.world * glm::scale(Mat4(1.f), Vec3(10.f, 1.f, 10.f)));
            continue;
        }
        float dist = std::max(glm::dot(c.worldBounds.center - camPos, camFwd), 0.1f);
        float size = 2.f * glm::length(c.worldBounds.extents) / (dist * lodScale);
        if (size > 0.05f) occluderPicks.push_back({size, &c.world});
    }
    const size_t most = 128;
    if (occluderPicks.size() > most) {
        std::nth_element(occluderPicks.begin(), occluderPicks.begin() + most, occluderPicks.end(),
                         [](const OccluderPick& a, const OccluderPick& b) { return a.score > b.score; });
        occluderPicks.resize(most);
    }
    for (const auto& o : occluderPicks) occlusion.AddBox(*o.world);
    stats.occluders = occlusion.occluders();
}

// A sprite drawn as a thin strip along the particle's motion, turned to face the camera.
static Mat4 StretchedSprite(const ParticleSystem& ps, const ParticleSystem::Particle& p, const Vec3& at,
                            const Vec3& camPos, float size) {
    Vec3 v = p.velocity;
    if (ps.velocityOverLifetime.enabled)
        v += Vec3(ps.velocityOverLifetime.x.constant(), ps.velocityOverLifetime.y.constant(),
                  ps.velocityOverLifetime.z.constant());
    if (ps.main.simulationSpace == ParticleSystemSimulationSpace::Local ||
        ps.velocityOverLifetime.space == ParticleSystemSimulationSpace::Local)
        v = ps.transform()->rotation() * v;
    float speed = glm::length(v);
    Vec3 along = speed > 1e-4f ? v / speed : Vec3(0, 1, 0);
    Vec3 view = glm::normalize(camPos - at);
    Vec3 side = glm::cross(along, view);
    if (glm::dot(side, side) < 1e-8f) side = glm::cross(along, Vec3(1, 0, 0));
    side = glm::normalize(side);
    float len = size + speed * ps.renderer.velocityScale;
    Mat4 m(1.f);
    m[0] = Vec4(side * size, 0);
    m[1] = Vec4(along * len, 0);
    m[2] = Vec4(glm::cross(side, along), 0);
    m[3] = Vec4(at, 1);
    return m;
}

void Pipeline::GatherParticles(Camera* cam, const Vec3& camPos, const Vec3& camFwd) {
    Transform* ct = cam->transform();
    glm::mat3 billboard(ct->right(), ct->up(), ct->forward());
    const Mesh* quad = Primitives::GetMesh(PrimitiveType::Quad).get();
    for (ParticleSystem* ps : ParticleSystem::All()) {
        if (ps->DestroyRequested() || ps->particleCount() == 0) continue;
        if (!((cam->cullingMask >> (ps->gameObject()->layer & 31)) & 1)) continue;
        Material* mat = ps->material ? ps->material.get() : Material::DefaultParticle().get();
        PrepareMaterial(mat);
        const auto& parts = ps->Particles();
        particleOrder.resize(parts.size());
        std::vector<float> depth(parts.size());
        std::vector<Vec3> world(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            particleOrder[i] = uint32_t(i);
            world[i] = ps->WorldPosition(parts[i]);
            depth[i] = glm::dot(world[i] - camPos, camFwd);
        }
        // Far to near so that blending is right.
        std::sort(particleOrder.begin(), particleOrder.end(),
                  [&](uint32_t a, uint32_t b) { return depth[a] > depth[b]; });
        uint32_t first = uint32_t(scratch.size());
        float scaleK = ps->transform()->lossyScale().x;
        if (ps->main.simulationSpace == ParticleSystemSimulationSpace::World) scaleK = 1.f;
        uint32_t n = 0;
        float sum = 0;
        for (uint32_t i : particleOrder) {
            const auto& p = parts[i];
            if (depth[i] < cam->nearClipPlane * 0.5f) continue;
            float life = p.age / p.lifetime;
            Color col = p.color;
            float size = p.size * scaleK;
            if (ps->colorOverLifetime.enabled)
                col = col * Color::Lerp(ps->colorOverLifetime.start, ps->colorOverLifetime.end, life);
            if (ps->sizeOverLifetime.enabled)
                size *= math::LerpUnclamped(ps->sizeOverLifetime.start, ps->sizeOverLifetime.end, life);
            Mat4 m = glm::translate(Mat4(1.f), world[i]) * Mat4(billboard) * glm::scale(Mat4(1.f), Vec3(size));
            if (ps->renderer.velocityScale > 0) m = StretchedSprite(*ps, p, world[i], camPos, size);
            scratch.push_back({m, mat->derived.color * Linear(col), Vec4(0, 0, 0, 1)});
            sum += depth[i];
            ++n;
        }
        if (n == 0) continue;
        Item it{quad, mat, mat->derived.mainTex, 0, std::max(mat->renderQueue, RenderQueue::Transparent), 0,
                sum / float(n), first, n, false};
        transparent.push_back(it);
    }
}

void Pipeline::DrawItems(std::vector<Item>& list, bool transp) {
    if (list.empty()) return;
    if (!transp) {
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
            return a.dist < b.dist; // front to back inside a batch
        });
    } else {
        std::stable_sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            return a.dist > b.dist;
        });
    }
    upload.clear();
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
            same = p.mat == it.mat && p.tex == it.tex && p.mesh == it.mesh && p.sub == it.sub &&
                   p.mirrored == it.mirrored && p.pastShadows == it.pastShadows && p.pastLights == it.pastLights &&
                   p.mat->enableInstancing;
        }
        if (!same) batches.push_back({i, uint32_t(upload.size()), 0});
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
    glBindBuffer(GL_ARRAY_BUFFER, instVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload.size() * sizeof(InstanceData)), upload.data(), GL_STREAM_DRAW);

    // A software rasteriser starts drawing only when it is handed the commands, and building
    // them (vertices, triangle setup, binning) is the game thread's work. Handing the opaque
    // world over in a few parts lets its threads draw the nearest batches while the rest is
    // still being built, instead of waiting for the whole list.
    int64_t partTriangles = 0, builtTriangles = 0;
    if (!transp) {
        int64_t total = 0;
        for (const Batch& b : batches) {
            const Item& it = list[b.item];
            const auto& ranges = it.mesh->gpu.ranges;
            if (it.sub >= 0 && size_t(it.sub) < ranges.size()) total += int64_t(ranges[size_t(it.sub)].second / 3) * b.count;
        }
        if (total >= MinPartTriangles * SubmitParts) partTriangles = (total + SubmitParts - 1) / SubmitParts;
    }
    int64_t nextHandOver = partTriangles;
    const Material* curMat = nullptr;
    const Texture* curTex = nullptr;
    const Mesh* curMesh = nullptr;
    GLuint curProg = 0;
    int curCull = -1, curFront = -1, curBlend = -1;
    for (const Batch& b : batches) {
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
        if (it.pastShadows) f.shadows = 0;
        if (it.pastLights) f.lights = false;
        if (!isLit) {
            f.lights = false;
            f.shadows = 0;
            if (!mat->fog) f.fog = 0;
        }
        Program& prog = MeshProgram(isLit, f);
        if (!prog.id) continue;
        if (prog.id != curProg) {
            glUseProgram(prog.id);
            if (prog.passStamp != passCounter) SetPassUniforms(prog, passVP, passCamPos);
            curProg = prog.id;
            curMat = nullptr;
        }
        if (mat != curMat) {
            curMat = mat;
            glUniform4f(prog.mainST, mat->mainTextureScale.x, mat->mainTextureScale.y, mat->mainTextureOffset.x,
                        mat->mainTextureOffset.y);
            glUniform1f(prog.cutoff, mat->derived.cutoff);
            if (prog.specPow >= 0) {
                float gloss = math::Clamp01(mat->derived.gloss);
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
        if (it.sub < 0 || size_t(it.sub) >= ranges.size() || ranges[size_t(it.sub)].second == 0) continue;
        glBindBuffer(GL_ARRAY_BUFFER, instVbo);
        auto [firstIndex, count] = ranges[size_t(it.sub)];
        const int64_t perInstance = count / 3;
        // A batch that reaches past a hand-over is drawn in two or more runs of its
        // instances (nearest first), the world handed over in between.
        for (uint32_t done = 0; done < b.count;) {
            uint32_t n = b.count - done;
            if (partTriangles && perInstance > 0) {
                if (builtTriangles >= nextHandOver) {
                    glFlush();
                    ++stats.handOvers;
                    while (nextHandOver <= builtTriangles) nextHandOver += partTriangles;
                }
                int64_t room = (nextHandOver - builtTriangles + perInstance - 1) / perInstance;
                n = uint32_t(std::min<int64_t>(n, std::max<int64_t>(room, 1)));
            }
            size_t base = size_t(b.first + done) * sizeof(InstanceData);
            for (GLuint k = 0; k < 4; ++k)
                glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(base + k * 16));
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(base + 64));
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), (void*)(base + 80));
            glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)(size_t(firstIndex) * 4), GLsizei(n));
            ++stats.drawCalls;
            done += n;
            builtTriangles += perInstance * n;
        }
        ++stats.batches;
        stats.instances += int(b.count);
        stats.triangles += perInstance * b.count;
    }
    glFrontFace(GL_CW);
}

void Pipeline::DrawOutlines(const std::vector<Item>& list) {
    upload.clear();
    std::vector<const Item*> items;
    for (const Item& it : list)
        if (it.mat->kind() == ShaderKind::Toon && it.mat->derived.outline > 0.f) {
            items.push_back(&it);
            upload.insert(upload.end(), scratch.begin() + it.first, scratch.begin() + it.first + it.count);
        }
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
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)(size_t(firstIndex) * 4),
                                GLsizei(it->count));
        ++stats.drawCalls;
    }
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
}

void Pipeline::DrawShadowMap(ShadowTarget& target, int res, std::vector<Item>& list,
                             const std::vector<InstanceData>& data, const Mat4& lightVP, int band) {
    if (!target.tex || target.res != res) {
        if (target.tex) glDeleteTextures(1, &target.tex);
        if (!target.fbo) glGenFramebuffers(1, &target.fbo);
        glGenTextures(1, &target.tex);
        glBindTexture(GL_TEXTURE_2D, target.tex);
        // 16-bit depth: a few millimetres over the light's range is plenty for shadows, and a
        // software rasteriser samples the half-size texture noticeably faster.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     nullptr);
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
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, res, res);
    if (band >= 0) {
        // One horizontal band of the map: the clear and the drawing stay inside it.
        int y0 = res * band / ShadowBands, y1 = res * (band + 1) / ShadowBands;
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, y0, res, y1 - y0);
    }
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.f);
    glUseProgram(shadowProg.id);
    glUniformMatrix4fv(shadowProg.viewProj, 1, GL_FALSE, glm::value_ptr(lightVP));
    std::sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.sub < b.sub;
    });
    upload.clear();
    for (auto& c : list) upload.push_back(data[c.first]);
    glBindBuffer(GL_ARRAY_BUFFER, shadowInstVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload.size() * sizeof(InstanceData)), upload.data(), GL_STREAM_DRAW);
    size_t i = 0;
    while (i < list.size()) {
        size_t j = i;
        while (j < list.size() && list[j].mesh == list[i].mesh && list[j].sub == list[i].sub) ++j;
        const Mesh* mesh = list[i].mesh;
        UploadMesh(*mesh);
        glBindVertexArray(mesh->gpu.vao);
        const auto& ranges = mesh->gpu.ranges;
        int sub = list[i].sub;
        // Sub -1: every part, which the index buffer holds one after another.
        std::pair<int, int> range{0, 0};
        if (sub < 0 && !ranges.empty()) range = {ranges.front().first, ranges.back().first + ranges.back().second - ranges.front().first};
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
}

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
}

// Draws a prepared camera: shadow maps, then the picture into its target.
bool Pipeline::DrawCamera(CameraPrep& prep) {
    Camera* cam = prep.cam;
    RenderTexture* rt = cam->targetTexture.get();
    int fw = rt ? rt->width() : offscreen ? scenes[sceneCur].w : Screen::width();
    int fh = rt ? rt->height() : offscreen ? scenes[sceneCur].h : Screen::height();
    if (rt) {
        if (!rt->Bind()) return false;
    } else {
        BindScreenTarget();
    }
    const Vec3 camPos = prep.camPos;
    const Mat4& vp = prep.vp;
    const Mat4& lightView = prep.lightView;
    const Mat4& lightProj = prep.lightProj;
    StaticKey key = prep.key;
    int res = prep.res;
    movingOn = false;
    if (shadowsOn) {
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
            DrawShadowMap(staticShadow[1 - activeStatic], res, casters, casterScratch, lightVP, buildBand);
            if (++buildBand == ShadowBands) {
                activeStatic = 1 - activeStatic;
                adopt();
            }
        }
        Mat4 bias = glm::translate(Mat4(1.f), Vec3(0.5f)) * glm::scale(Mat4(1.f), Vec3(0.5f));
        shadowMatrix = bias * activeLightVP;
        if (!movingCasters.empty()) {
            DrawShadowMap(movingShadow, std::max(256, res / 2), movingCasters, movingScratch, activeLightVP);
            movingOn = true;
        }
        stats.shadowCasters = int(casters.size() + movingCasters.size());
        stats.movingCasters = int(movingCasters.size());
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
    // The shadow samplers need depth textures bound even when they go unread.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, staticShadow[activeStatic].tex);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, movingOn ? movingShadow.tex : staticShadow[activeStatic].tex);
    bool lightmapOn = LightmapSettings::Active();
    if (lightmapOn) {
        glActiveTexture(GL_TEXTURE3);
        LightmapSettings::lightmaps[0].lightmapColor->GLHandle();
    }
    glActiveTexture(GL_TEXTURE0);
    // Programs pick up this camera's uniforms when first used in the pass.
    ++passCounter;
    passVP = vp;
    passCamPos = camPos;
    frameFeatures = shaders::Features();
    frameFeatures.lights = lightCount > 0;
    frameFeatures.shadows = shadowsOn ? (movingOn ? 2 : 1) : 0;
    frameFeatures.lightmap = lightmapOn;
    frameFeatures.fog = !RenderSettings::fog                           ? 0
                        : RenderSettings::fogMode == FogMode::Linear      ? 1
                        : RenderSettings::fogMode == FogMode::Exponential ? 2
                                                                          : 3;
    DrawItems(opaque, false);
    DrawOutlines(opaque);

    if (drawSky) {
        Material* m = RenderSettings::skybox.get();
        glUseProgram(sky.id);
        Mat4 inv = glm::inverse(vp);
        glUniformMatrix4fv(sky.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(sky.sunDir, 1, glm::value_ptr(sunDir));
        Vec3 sc = sun ? LinearRGB(sun->color) * std::min(sun->intensity, 1.5f) : Vec3(0);
        glUniform3fv(sky.sunColor, 1, glm::value_ptr(sc));
        auto col = [&](GLint loc, const char* prop) {
            Vec3 c = LinearRGB(m->GetColor(prop));
            glUniform3fv(loc, 1, glm::value_ptr(c));
        };
        col(sky.skyColor, "_SkyColor");
        col(sky.horizonColor, "_HorizonColor");
        col(sky.groundColor, "_GroundColor");
        col(sky.tint, "_Tint");
        glUniform1f(sky.exposure, std::max(0.f, m->GetFloat("_Exposure")));
        float sunSize = std::max(0.002f, m->GetFloat("_SunSize"));
        glUniform2f(sky.sunDisc, std::cos(sunSize), std::cos(sunSize * 0.7f));
        // The disc's colour: the horizon under six times the sun, through the tint, to gamma.
        Vec3 tint = LinearRGB(m->GetColor("_Tint")) * std::max(0.f, m->GetFloat("_Exposure"));
        Vec3 disc = (LinearRGB(m->GetColor("_HorizonColor")) + sc * 6.f) * tint;
        disc = glm::pow(glm::clamp(disc, Vec3(0), Vec3(1)), Vec3(1.f / 2.2f));
        glUniform3fv(sky.sunDiscColor, 1, glm::value_ptr(disc));
        Vec3 fogC = LinearRGB(RenderSettings::fogColor);
        glUniform4f(sky.fog, fogC.x, fogC.y, fogC.z, RenderSettings::fogDensity);
        float hz = 0;
        if (RenderSettings::fog)
            hz = RenderSettings::fogMode == FogMode::Linear ? 0.6f
                                                            : math::Clamp01(RenderSettings::fogDensity * 45.f);
        glUniform1f(sky.fogHorizon, hz);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(skyVao);
        // Only the cells something may show through: a software rasteriser spends as much on
        // sky it tests and finds hidden as on sky it draws.
        skyIndices.clear();
        for (size_t i = 0; i < prep.skyHidden.size(); ++i)
            if (!prep.skyHidden[i])
                for (uint16_t k = 0; k < 6; ++k) skyIndices.push_back(uint16_t(i * 6 + k));
        stats.skyCellsHidden = 0;
        if (prep.skyHidden.empty()) {
            glDrawArrays(GL_TRIANGLES, 0, SkyRows * SkyColumns * 6);
        } else {
            stats.skyCellsHidden = SkyRows * SkyColumns - int(skyIndices.size() / 6);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(skyIndices.size() * sizeof(uint16_t)),
                         skyIndices.data(), GL_STREAM_DRAW);
            if (!skyIndices.empty()) glDrawElements(GL_TRIANGLES, GLsizei(skyIndices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        ++stats.drawCalls;
        glDepthMask(GL_TRUE);
    }

    if (!transparent.empty()) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        DrawItems(transparent, true);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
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

bool Pipeline::EnsureSceneTarget(int w, int h) {
    SceneTarget& t = scenes[sceneCur];
    if (t.fbo && t.w == w && t.h == h) return true;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        glGenRenderbuffers(1, &t.depth);
    }
    glBindTexture(GL_TEXTURE_2D, t.color);
    // Eight bits a channel in the order the driver picks for BGRA bytes, the window's own:
    // a software rasteriser puts it up cheaper than RGBA (an eighth of a half-size frame).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    // Float depth without stencil (nothing draws with stencil): as precise as 24 bits over
    // the view's range, and a software rasteriser tests and writes it without masking out
    // stencil bits, a tenth less work a frame.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        if (!sceneFailed)
            Log::Error("[Render] the driver refused the world's own target; drawing straight onto the window, "
                       "which has no depth buffer");
        sceneFailed = true;
        return false;
    }
    t.w = w;
    t.h = h;
    return true;
}

// Points screen cameras at a scene target for this frame, sized for scale, and clears it
// (screen cameras that only clear depth or nothing draw over what is there). With frames
// overlapped it is the one not holding the picture on show.
bool Pipeline::BeginScene(float scale) {
    if (sceneFailed) return false; // a driver that refused the target once will again
    sceneCur = Graphics::overlapFrames && sceneLatest >= 0 ? 1 - sceneLatest : 0;
    int W = std::max(1, Screen::width()), H = std::max(1, Screen::height());
    // Near a whole fraction the target is rounded up to it, so that its pixels land on whole
    // squares of the window's (the last row and column may hang over the edge).
    float inv = 1.f / std::max(scale, 0.01f);
    int k = int(std::lround(inv));
    int factor = k >= 1 && std::fabs(inv - float(k)) < 0.02f ? k : 0;
    int sw = factor ? (W + factor - 1) / factor : std::max(1, int(std::lround(W * scale)));
    int sh = factor ? (H + factor - 1) / factor : std::max(1, int(std::lround(H * scale)));
    offscreen = EnsureSceneTarget(sw, sh);
    if (!offscreen) return false;
    scenes[sceneCur].factor = factor;
    scenes[sceneCur].winW = W;
    scenes[sceneCur].winH = H;
    BindScreenTarget();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(Graphics::noCameraColor.r, Graphics::noCameraColor.g, Graphics::noCameraColor.b, 1.f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Puts a scene target onto the window.
void Pipeline::PresentScene(int target) {
    SceneTarget& t = scenes[target];
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (t.factor) glViewport(0, 0, t.w * t.factor, t.h * t.factor);
    else glViewport(0, 0, Screen::width(), Screen::height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(present.id);
    glUniform1i(present.mainTex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.color);
    GLint filter = t.factor ? GL_NEAREST : GL_LINEAR;
    if (filter != t.filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        t.filter = filter;
    }
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

// The scale the world is drawn at this frame. With dynamicResolution the scale follows the
// frame time: down a step as soon as frames run late, up a step after a while of headroom.
static std::function<double()> gFrameClock; // seconds; tests put in their own

float Pipeline::ChooseScale() {
    double now = gFrameClock ? gFrameClock() * 1000.0
                             : std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    double ms = lastRenderMs < 0 ? 0.0 : now - lastRenderMs;
    lastRenderMs = now;
    float lo = std::clamp(Graphics::minRenderScale, 0.25f, 1.f);
    if (!Graphics::dynamicResolution) return std::clamp(Graphics::renderScale, lo, 1.f);
    ++framesSinceScaleChange;
    // Long gaps (loading, a paused window) say nothing about drawing.
    if (ms <= 0.0 || ms > 250.0) return dynamicScale;
    smoothedFrameMs = smoothedFrameMs <= 0 ? ms : smoothedFrameMs * 0.85 + ms * 0.15;
    // A window capped below the target (to save power) is not a slow machine.
    int fps = Graphics::targetFrameRate;
    if (Window::targetFrameRate > 0) fps = std::min(fps, int(Window::targetFrameRate));
    double target = 1000.0 / std::max(1, fps);
    if (framesSinceScaleChange >= 8 && smoothedFrameMs > target * 1.12 && dynamicScale > lo) {
        // Pixels go with the square of the scale: aim straight at the target, at most halving.
        float want = dynamicScale * float(std::sqrt(target / smoothedFrameMs));
        dynamicScale = std::max(lo, std::min(dynamicScale - 0.05f, std::max(want, dynamicScale * 0.7f)));
        framesSinceScaleChange = 0;
        smoothedFrameMs = 0;
    } else if (framesSinceScaleChange >= 120 && smoothedFrameMs < target * 0.75 && dynamicScale < 1.f) {
        dynamicScale = std::min(1.f, dynamicScale + 0.05f);
        framesSinceScaleChange = 0;
        smoothedFrameMs = 0;
    }
    return std::min(dynamicScale, std::clamp(Graphics::renderScale, lo, 1.f));
}

// Draws the camera an overlapped frame worked out, into the scene target not on show, and
// hands it to the rasteriser at once.
void Pipeline::SubmitDeferred() {
    if (!deferredPending) return;
    deferredPending = false;
    auto t0 = std::chrono::steady_clock::now();
    bool drawn = gl::Available() && generation == gl::Generation() && BeginScene(deferredScale);
    if (drawn) {
        DrawCamera(deferred);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFlush();
    }
    offscreen = false;
    sceneLatest = drawn ? sceneCur : -1;
    DropDeferred();
    stats.cpuMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Pipeline::Render() {
    auto t0 = std::chrono::steady_clock::now();
    // A prepared camera that never got drawn (no present since) is out of date now: the game
    // has run an update, and what it points at may be gone.
    if (deferredPending) {
        DropDeferred();
        sceneLatest = -1;
    }
    stats = Graphics::Stats();
    if (!EnsureInit()) return;
    gl::BeginFrame();

    std::vector<Camera*> cams;
    for (Camera* c : Camera::allCameras())
        if (!c->DestroyRequested() && c->isActiveAndEnabled()) cams.push_back(c);
    // Texture cameras first (the screen may show their pictures), then by depth.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
        bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) return ta;
        return a->depth < b->depth;
    });
    // --screenshot: asked before the cameras so that the shot shows this frame.
    if (!cliShot.empty() && !cliShotRequested && framesRendered >= 4) {
        cliShotRequested = true;
        Graphics::RequestScreenshot(cliShot, [](bool ok, const std::string& msg) {
            if (ok) std::fprintf(stdout, "screenshot %s\n", msg.c_str());
            else std::fprintf(stderr, "tovrin: %s\n", msg.c_str());
            Engine::Quit();
        });
    }
    bool screenCams = false;
    for (Camera* c : cams) screenCams |= !c->targetTexture;
    float scale = ChooseScale();
    stats.renderScale = scale;
    offscreen = false;
    // Overlapped: this frame's camera is worked out now, while the rasteriser finishes the
    // last picture, which goes on the window under this frame's interface; the camera is
    // drawn once the window has shown it (SubmitDeferred). One screen camera only, and not
    // while a screenshot waits, so that shots show the frame they were asked in.
    if (!afterPresentHooked) {
        Window::AddAfterPresentHook([] { P().SubmitDeferred(); });
        afterPresentHooked = true;
    }
    if (Graphics::overlapFrames && cams.size() == 1 && !cams[0]->targetTexture && scale < 0.999f && !sceneFailed &&
        sceneLatest >= 0 && shots.empty() && scenes[sceneLatest].winW == Screen::width() &&
        scenes[sceneLatest].winH == Screen::height()) {
        PrepareCamera(cams[0], deferred, scale);
        deferredScale = scale;
        deferredQueued.swap(queued);
        PresentScene(sceneLatest);
        deferredPending = true;
    } else {
        for (Camera* c : cams) {
            if (!c->targetTexture && !offscreen && screenCams) BeginScene(scale);
            RenderCamera(c, false, offscreen && !c->targetTexture ? scale : 1.f);
        }
        if (offscreen) {
            PresentScene(sceneCur);
            sceneLatest = sceneCur;
            offscreen = false;
        } else {
            sceneLatest = -1;
        }
    }
    bool screenDrawn = screenCams;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, Screen::width(), Screen::height());
    if (!screenDrawn) {
        glDepthMask(GL_TRUE);
        const Color& c = Graphics::noCameraColor;
        glClearColor(c.r, c.g, c.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    queued.clear();

    // Overlays: screen space, no depth, alpha blending.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    auto ov = overlays;
    for (auto& o : ov)
        if (o.fn) o.fn();
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);

    ++framesRendered;
    if (Input::GetKeyDown(Key::F12)) {
        std::string dir = Graphics::ScreenshotFolder();
        time_t now = time(nullptr);
        char stamp[64];
        strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", localtime(&now));
        std::string path = dir + "/tovrin-" + stamp + "-" + std::to_string(framesRendered % 1000) + ".png";
        Graphics::RequestScreenshot(path, [](bool ok, const std::string& msg) {
            if (ok) Log::Info("[Render] screenshot saved: " + msg);
        });
    }
    stats.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void TakePendingShots() {
    auto& p = P();
    if (p.shots.empty()) return;
    auto shots = std::move(p.shots);
    p.shots.clear();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    bool ok = Graphics::ReadScreen(rgba, w, h);
    for (auto& s : shots) {
        bool written = ok && png::Write(s.path, w, h, rgba.data());
        std::string msg = written ? s.path : ok ? "could not write '" + s.path + "'" : "no picture to save";
        if (s.done) s.done(written, msg);
    }
}

struct PresentHookRegister {
    PresentHookRegister() { Window::AddPresentHook(&TakePendingShots); }
} gPresentHook;

} // namespace

int Graphics::AddOverlay(std::function<void()> draw, int order) {
    auto& p = P();
    int h = ++p.nextOverlay;
    p.overlays.push_back({h, order, std::move(draw)});
    std::stable_sort(p.overlays.begin(), p.overlays.end(),
                     [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    return h;
}

void Graphics::RemoveOverlay(int handle) {
    auto& o = P().overlays;
    o.erase(std::remove_if(o.begin(), o.end(), [&](const Overlay& x) { return x.handle == handle; }), o.end());
}

bool Graphics::Available() { return gl::Available(); }

bool Graphics::RenderCamera(Camera* camera) {
    if (!gl::Available()) return false;
    gl::BeginFrame();
    return P().RenderCamera(camera, true);
}

bool Graphics::Blit(const TexturePtr& source, RenderTexture* dest, const Material* material) {
    if (!gl::Available()) return false;
    gl::BeginFrame();
    return P().Blit(source.get(), dest, material);
}

void Graphics::DrawMeshInstanced(const MeshPtr& mesh, int subMesh, const MaterialPtr& material,
                                 const std::vector<Mat4>& matrices) {
    if (!mesh || !material || matrices.empty()) return;
    P().queued.push_back({mesh, subMesh, material, matrices});
}

void Graphics::RequestScreenshot(const std::string& path, std::function<void(bool, const std::string&)> done) {
    if (!gl::Available()) {
        if (done) done(false, "screenshots need a window; this run is headless");
        return;
    }
    // Make the folder so that "Screenshots/x.png" works on a fresh data folder.
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        std::string dir = path.substr(0, slash);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    P().shots.push_back({path, std::move(done)});
}

bool Graphics::ReadScreen(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!gl::Available()) return false;
    w = Screen::width();
    h = Screen::height();
    std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    for (int y = 0; y < h; ++y) {
        std::memcpy(&rgba[size_t(h - 1 - y) * w * 4], &raw[size_t(y) * w * 4], size_t(w) * 4);
        for (int x = 0; x < w; ++x) rgba[(size_t(h - 1 - y) * w + x) * 4 + 3] = 255;
    }
    return true;
}

std::string Graphics::ScreenshotFolder() { return Paths::DataDir() + "/Screenshots"; }

const Graphics::Stats& Graphics::stats() { return P().stats; }

void Graphics::SetFrameClockForTests(std::function<double()> seconds) { gFrameClock = std::move(seconds); }

void Graphics::SetVSync(bool on) {
    if (gl::Available()) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

// Screenshots from the command line and the automation script.
namespace {
// What the last frame drew, for scripts and for finding out why a scene is slow. Absent
// headless (nothing is drawn there).
AutomationState gRenderState("render", [](nlohmann::json& j) {
    if (!gl::Available()) return;
    const Graphics::Stats& st = P().stats;
    j["render"] = {{"drawCalls", st.drawCalls},
         {"shadowDrawCalls", st.shadowDrawCalls},
         {"visible", st.visibleRenderers},
         {"occluded", st.occludedRenderers},
         {"triangles", st.triangles},
         {"shadowCasters", st.shadowCasters},
         {"movingCasters", st.movingCasters},
         {"scale", st.renderScale},
         {"cpuMs", st.cpuMs}};
});

bool gScaleChosen = false; // --render-scale given

CliRegistration gShotOption(CliOption{
    "--screenshot", 1, "FILE", "save a PNG of the window after the first frames, then quit",
    [](const std::vector<std::string>& args) -> int {
        if (!gl::Available()) {
            std::fprintf(stderr, "tovrin: --screenshot needs a window; it cannot be used with --headless\n");
            return 2;
        }
        P().cliShot = args[0];
        // The picture should not depend on how fast the first frames were.
        if (!gScaleChosen) Graphics::dynamicResolution = false;
        return -1;
    }});

CliRegistration gRenderScaleOption(CliOption{
    "--render-scale", 1, "X|auto",
    "draw the world at X (0.25 to 1) of the window's size, or follow the frame time (auto)",
    [](const std::vector<std::string>& args) -> int {
        gScaleChosen = true;
        if (args[0] == "auto") {
            Graphics::dynamicResolution = true;
            Graphics::renderScale = 1.f;
            return -1;
        }
        char* end = nullptr;
        float x = std::strtof(args[0].c_str(), &end);
        if (end == args[0].c_str() || *end || !(x >= 0.25f && x <= 1.f)) {
            std::fprintf(stderr, "tovrin: --render-scale wants a number from 0.25 to 1, or auto\n");
            return 2;
        }
        Graphics::dynamicResolution = false;
        Graphics::renderScale = x;
        Graphics::minRenderScale = std::min(Graphics::minRenderScale, x);
        return -1;
    }});

AutomationCommand gShotCommand("screenshot", [](const std::string& args, std::string& error) {
    if (args.empty()) return error = "screenshot needs a file name", false;
    if (!gl::Available()) return error = "screenshot needs a window; this run is headless (no GL)", false;
    bool ok = false;
    std::string msg;
    Graphics::RequestScreenshot(args, [&](bool o, const std::string& m) {
        ok = o;
        msg = m;
    });
    // One frame renders and presents the picture; the shot is taken just before presenting.
    Automation::RunFrame();
    if (!P().shots.empty()) {
        P().shots.clear();
        return error = "screenshot of '" + args + "' was not taken (no frame was presented)", false;
    }
    if (!ok) return error = "screenshot failed: " + msg, false;
    return true;
});
} // namespace

} // namespace eng
