#pragma once
#include "engine/detail/EngineOnly.h"
#include "engine/render/Graphics.h"
#include "engine/render/Occlusion.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shaders.h"
#include "engine/render/detail/GL.h"
#include "engine/scene/Engine.h"
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The world renderer's insides, shared by its files (engine/render/Pipeline*.cpp):
//   PipelinePrograms  the shader programs by feature set, the per-pass uniforms, set-up
//   PipelineUpload    meshes into vertex buffers, materials into what their draws need
//   PipelineGather    lights, frustum and occlusion culling, the draw and caster lists
//   PipelineDraw      the lists drawn in batches, toon outlines, the sky
//   PipelineShadows   the cached still-caster map and the movers' map
//   PipelineCamera    one camera's picture: worked out on the CPU, then drawn; Blit
//   PipelineFrame     a frame: the world's own target, dynamic resolution, overlapped frames
//   RenderCommands    screenshots, the command line and the automation script
//   PassTimes         where a frame's time goes, pass by pass (for tuning)
//   Graphics          the public facade (engine/render/Graphics.h) and the registration
namespace eng {
class Camera;
class Light;
class Material;
class Mesh;
class ParticleSystem;
class RenderTexture;
class Texture;
} // namespace eng

namespace eng::pipeline {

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

inline Vec3 LinearRGB(const Color& c) { return glm::pow(glm::max(Vec3(c.r, c.g, c.b), Vec3(0)), Vec3(2.2f)); }
// Instance colours go to the GPU already linear (alpha untouched): no pow() per vertex.
inline Vec4 Linear(const Color& c) { return Vec4(LinearRGB(c), c.a); }

struct Program {
    unsigned id = 0;
    bool lit = false;
    uint64_t passStamp = 0; // the camera pass whose uniforms it holds
    int viewProj = -1, mainST = -1, shadowMat = -1, shadowNormalOffset = -1, camPos = -1, fog = -1, fogMode = -1,
        mainTex = -1, shadowMap = -1, sunDir = -1, sunColor = -1, shadow = -1, shadowFadeEnd = -1, ambSky = -1,
        ambEquator = -1, ambGround = -1, lightCount = -1, lightPos = -1, lightColor = -1, lightDir = -1, cutoff = -1,
        specPow = -1, specScale = -1, additive = -1, invViewProj = -1, skyColor = -1, horizonColor = -1,
        groundColor = -1, tint = -1, exposure = -1, sunDisc = -1, sunDiscColor = -1, fogHorizon = -1, outline = -1,
        lightmap = -1, lightmapST = -1;
    // Looks up every uniform above (-1 for those the program lacks).
    void Locate();
};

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
    // Small and drawn large (many pixels to each vertex): reads the light map per vertex
    // (shaders::Features::vertexLightmap).
    bool vertexLight = false;
    // A shadow caster that casts from both faces (a double-sided material, or the renderer
    // says so); the others cast from the faces towards the light only.
    bool twoSided = false;
    // The renderer's box in the world (for ordering around the camera's room).
    Bounds bounds;
};

// A rectangle of texels, x0 and y0 included, x1 and y1 not.
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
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

    // What Graphics hands in and reads out.
    Graphics::Stats stats;
    std::vector<Overlay> overlays;
    int nextOverlay = 0;
    std::vector<QueuedInstanced> queued;
    // The clock dynamic resolution reads (seconds); empty: the steady clock.
    std::function<double()> frameClock;

    // ---- Screenshots (RenderCommands.cpp) ----
    // Asks for --screenshot's picture once the first frames are drawn.
    void RequestCliShot();
    // Writes the pictures asked for, just before the window shows them.
    void TakePendingShots();
    std::vector<PendingShot> shots;
    std::string cliShot;
    int framesRendered = 0;
    bool cliShotRequested = false;

    // Everything below is the pipeline's own working state, shared only by its files.

    // ---- Programs and set-up (PipelinePrograms.cpp) ----
    bool EnsureInit();
    // A mesh program for a feature set, built on first use (id 0 when it failed).
    Program& MeshProgram(bool lit, const shaders::Features& f);
    // The camera's uniforms, the lights' and the fog's, set once per pass and program.
    void SetPassUniforms(Program& p, const Mat4& vp, const Vec3& camPos);
    int generation = -1;
    bool ok = false;
    Program shadowProg, sky, present, outlineProg;
    Program skyPlain; // the sky where the sun's disc cannot show
    std::map<int, Program> meshPrograms;
    uint64_t passCounter = 0;
    Mat4 passVP{1.f};
    Vec3 passCamPos{0};
    shaders::Features frameFeatures;
    unsigned instVbo = 0, shadowInstVbo = 0, skyVao = 0, skyVbo = 0, skyIbo = 0, emptyVao = 0;
    static constexpr int SkyColumns = 24, SkyRows = 16;

    // ---- Mesh and material upload (PipelineUpload.cpp) ----
    void UploadMesh(const Mesh& mesh);
    void PrepareMaterial(Material* m);

    // ---- Culling and gathering (PipelineGather.cpp) ----
    // The sun and the nearest point and spot lights in the frustum.
    void SetupLights(const Frustum& fr, const Vec3& camPos);
    // Fills the opaque, transparent and caster lists for one camera.
    void Gather(Camera* cam, const Frustum& fr, const Mat4& vp, const Vec3& camPos, const Vec3& camFwd, bool shadows,
                const Mat4& lightView, float lightRadius, float lodDetail);
    void DrawOccluders(Camera* cam, const Frustum& fr, const Mat4& vp, const Vec3& camPos, const Vec3& camFwd,
                       float lodScale);
    void GatherParticles(Camera* cam, const Vec3& camPos, const Vec3& camFwd);
    std::vector<InstanceData> scratch, upload;
    std::vector<Item> opaque, transparent, casters, movingCasters;
    std::vector<InstanceData> casterScratch, movingScratch;
    uint64_t casterSignature = 0;
    uint64_t frameNo = 0;
    OcclusionBuffer occlusion;
    struct OccluderPick {
        float score;
        Mat4 world; // the unit cube's local-to-world matrix
    };
    std::vector<OccluderPick> occluderPicks;
    std::vector<uint32_t> particleOrder;
    // Things at most this big across (metres) may read the light map per vertex (Item::vertexLight).
    static constexpr float VertexLightmapSize = 6.f;
    // A box at most this big across (metres) with the camera inside is a room (a car's
    // inside): drawn after what stands wholly in it and before what lies around it.
    static constexpr float RoomSize = 20.f;
    // Frame lighting.
    Light* sun = nullptr;
    Vec3 sunDir{0, 1, 0}, sunColor{0};
    int lightCount = 0;
    Vec4 lightPos[Graphics::MaxLights], lightColor[Graphics::MaxLights], lightDir[Graphics::MaxLights];

    // ---- Drawing the gathered lists (PipelineDraw.cpp) ----
    void DrawItems(std::vector<Item>& list, bool transparent);
    // The toon materials' outlines over the opaque items just drawn.
    void DrawOutlines(const std::vector<Item>& list);
    // The procedural sky behind the opaque world, leaving out the cells known hidden.
    void DrawSky(const std::vector<uint8_t>& skyHidden, const Mat4& vp);
    std::vector<uint16_t> skyIndices, skyDiscIndices;
    // Which of the sky's cells the sun's disc may reach (1) for the inverse view-projection.
    void SkyDiscCells(const Mat4& inv, float sunSize, std::vector<uint8_t>& out) const;
    std::vector<uint8_t> skyDiscCell;
    // The opaque world goes to the rasteriser in this many parts, when each has this many triangles.
    static constexpr int SubmitParts = 4, MinPartTriangles = 500;

    // ---- Shadow maps (PipelineShadows.cpp) ----
    // Sun shadows come from one map over a box around the camera, which the receivers read
    // with one look-up. It is the still map in use with whatever moved lately drawn over it:
    // the still map, of everything that stands still, is drawn again only when the box, the
    // sun or the set of still casters changes; each frame the combined map gets back the
    // still map's texels where the movers were drawn last frame and the movers are drawn
    // over it where they are now (the depth test keeps the nearer). When the camera's move
    // shifts the box, the next still map is drawn a band a frame into the spare target while
    // the current one, which still covers the camera, stays in use.
    struct ShadowTarget {
        unsigned tex = 0, fbo = 0;
        int res = 0;
    };
    struct StaticKey {
        Vec3 snap{0}, sunDir{0};
        float radius = 0;
        int res = 0;
        uint64_t casters = 0;
        // Same sun and same map size and reach: the maps' pictures can stand in for each other.
        bool SameLight(const StaticKey& o) const { return sunDir == o.sunDir && radius == o.radius && res == o.res; }
        bool SameBox(const StaticKey& o) const { return SameLight(o) && snap == o.snap; }
    };
    struct CameraPrep;
    // A depth texture of res x res texels with its framebuffer, made (again) when missing or
    // of another size.
    void EnsureShadowTarget(ShadowTarget& target, int res);
    // clip, when given, is all of the map that is cleared and drawn; keep leaves what is
    // there (drawn over with the depth test) instead of clearing it. slopeOffset: the
    // casters' depth offset along their slope (glPolygonOffset's factor). With proxyCell (metres)
    // the meshes cast through their clustered stand-ins (ShadowProxy.h), skinned ones merged
    // by bone; a part whose stand-in lost a tenth of its surface casts whole.
    void DrawShadowMap(ShadowTarget& target, int res, std::vector<Item>& list, const std::vector<InstanceData>& data,
                       const Mat4& lightVP, const TexelRect* clip = nullptr, float proxyCell = 0.f, bool keep = false,
                       float slopeOffset = 1.5f);
    // Brings the maps up to date for a prepared camera and sets shadowMatrix and the map the
    // receivers read. Leaves a shadow map's framebuffer bound.
    void UpdateShadowMaps(const CameraPrep& prep);
    // The movers into the combined map, over the still map in use.
    void UpdateCombinedMap(int res, float radius);
    static constexpr int ShadowBands = 4;
    // A map of half the still map's texels across (res), 256 at least: movers under half its
    // texel across cast nothing, and movers keep the depth offset they would have there.
    static int MoversResolution(int res) { return std::max(256, res / 2); }
    ShadowTarget staticShadow[2], combinedShadow;
    std::vector<Item> clippedCasters;
    int activeStatic = 0;
    int buildBand = -1; // next band of the spare map, -1 when none is being drawn
    Mat4 activeLightVP{1.f}, activeLightView{1.f};
    StaticKey staticKey, buildKey;
    bool staticValid = false;
    // The combined map equals the still map in use outside moverTexels (false: it must be
    // copied whole first, as after the still map in use changed).
    bool combinedValid = false;
    // The receivers read the combined map this frame (else the still map in use).
    bool combinedOn = false;
    bool shadowsOn = false;
    Mat4 shadowMatrix{1.f};
    float shadowNormalOffset = 0;
    // Where the combined map holds movers: the texels to give back to the still map's next frame.
    std::vector<TexelRect> moverTexels;

    // ---- One camera (PipelineCamera.cpp) ----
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

    // ---- The frame (PipelineFrame.cpp) ----
    // Screen cameras draw into this (at renderScale of the window, full size included), which
    // is then put onto the window under the interface. At the window's size or a whole
    // fraction of it (1/2, 1/3...) each of its pixels becomes a square of the window's,
    // copied as it is, which a software rasteriser does at well under half the cost of
    // filtering; between those the picture is filtered.
    // There are two, so that with frames overlapped (Graphics::overlapFrames) one can be
    // drawn while the other, finished a frame earlier, is put on the window.
    struct SceneTarget {
        gl::ColorTarget target;
        int factor = 1;         // whole factor from scene to window pixels, 0 when filtered
        int filter = 0;         // the GL filter its texture was last set to
        int winW = 0, winH = 0; // the window it was sized for
    };
    bool EnsureSceneTarget(int w, int h);
    bool BeginScene(float scale);
    void PresentScene(int target);
    void BindScreenTarget();
    float ChooseScale();
    void SubmitDeferred();
    void DropDeferred() {
        deferredPending = false;
        deferredQueued.clear();
        deferred.cam = nullptr;
    }
    SceneTarget scenes[2];
    int sceneCur = 0;       // the one screen cameras draw into
    int sceneLatest = -1;   // the one holding the latest picture, -1 when that is stale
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
    float dynamicScale = 1.f;
    double smoothedFrameMs = 0;
    int framesSinceScaleChange = 0;
    double lastRenderMs = -1; // when the last frame's Render began, on the frame clock
};

// The one pipeline, registered as an engine system at start-up.
Pipeline& P();

// Pass timing (PassTimes.cpp, Graphics::SetPassTimings): EndPass gives the time since the last
// mark to the pass just ended, after a glFinish; off, it is a test of one flag.
extern bool passTimingOn;
void EndPassTimed(Graphics::Pass pass);
inline void EndPass(Graphics::Pass pass) {
    if (passTimingOn) EndPassTimed(pass);
}

// Where the opaque world's pixels go (PixelCounts.cpp, TOVRIN_PIXEL_COUNTS=1): queries
// around each batch and a table printed at exit; off, nothing is queried.
extern const bool pixelCountsOn;
std::string PixelCountLabel(const std::string& mesh, const std::string& mat, const shaders::Features& f, bool lit);
void PixelCountBegin();
// owned: the depth-EQUAL pass that finds the pixels the batch kept.
void PixelCountEnd(const std::string& label, bool owned, double triangles, double instances);
void PixelCountOutlines(const std::string& mesh, bool end, double triangles);
void PixelCountSky(bool end, double triangles);
void PixelCountFrame();

// The camera clears to the procedural sky (drawn after the opaque world).
bool DrawsSky(const Camera* cam);

} // namespace eng::pipeline
