#pragma once
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Camera;

// The renderer. It is an engine system of order 1000 (Order() >= 1000 means "draws the
// frame"): each frame it draws every enabled camera by depth, then the overlays.
//
// Screen-space drawing of the world's own (debug views, effects over the picture) goes in
// overlays: AddOverlay(fn, order) runs fn after the world with the window's framebuffer
// bound, a full-window viewport, depth test, scissor and face culling off and alpha
// blending on. The interface (engine/ui) is not an overlay but an engine system of its
// own (order 2000) that draws after this one through the same GL layer. Screenshots are
// taken after everything, just before the picture is presented, so they include the
// overlays and the interface.
class Graphics {
public:
    static constexpr int SystemOrder = 1000;

    // Lower order draws first. Returns a handle for RemoveOverlay.
    static int AddOverlay(std::function<void()> draw, int order = 0);
    static void RemoveOverlay(int handle);

    // True when drawing is possible (a window with a GL context; never headless).
    static bool Available();

    // Renders one camera now into its target (used by Camera::Render). False headless.
    static bool RenderCamera(Camera* camera);

    // Draws mesh copies this frame in every camera (no renderers needed).
    static void DrawMeshInstanced(const MeshPtr& mesh, int subMesh, const MaterialPtr& material,
                                  const std::vector<Mat4>& matrices);

    // Draws source over the whole of dest (the screen when null) through material's colour
    // (_Color, times _Tint when it has one); a plain copy without a material. False headless.
    static bool Blit(const TexturePtr& source, RenderTexture* dest, const Material* material = nullptr);

    // Writes the next presented frame (world and overlays) as a PNG. done(ok, message)
    // is called once written or failed.
    static void RequestScreenshot(const std::string& path, std::function<void(bool, const std::string&)> done = {});
    // Reads the back buffer now (rows top first, RGBA). False without a context.
    static bool ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height);
    // Where the game's screenshot key (F12, handled by the app) puts its pictures:
    // "Screenshots/" in the data folder.
    static std::string ScreenshotFolder();

    // What the screen shows behind the overlays when no camera draws to it (menus).
    static inline Color noCameraColor{0.35f, 0.55f, 0.80f, 1.f};

    // Sun shadows reach this far from the camera (one cascade).
    static inline float shadowDistance = 60.f;
    static inline int shadowResolution = 2048;
    // Frames a caster must stand still before it joins the cached shadow map (long enough
    // that traffic waiting at a junction stays with the movers).
    static inline uint64_t shadowSettleFrames = 600;
    // The world is drawn at this fraction of the window's pixels and stretched onto it; the
    // interface always draws at full size. With dynamicResolution the scale moves between
    // minRenderScale and renderScale to keep targetFrameRate.
    static inline float renderScale = 1.f;
    static inline bool dynamicResolution = false;
    // Below full size, draw each frame's world while the next frame's update and culling
    // run: the window shows a picture one frame behind the interface over it, and a
    // software rasteriser's threads are kept busy instead of waiting for the game thread.
    // Needs Window::Present after each Engine::Frame; off, every frame is drawn and shown
    // before Render returns.
    static inline bool overlapFrames = false;
    // Skip renderers wholly hidden behind the biggest boxes on screen (drawn on the CPU).
    static inline bool occlusionCulling = true;
    static inline float minRenderScale = 0.5f;
    // Small things drawn large (many pixels to each vertex, the car's inside around the
    // camera) read the light map per vertex, which looks the same there and costs the
    // pixels a look-up; off, every pixel reads it.
    static inline bool vertexLightmaps = true;
    static inline int targetFrameRate = 60;
    // At most this many point and spot lights light a frame (the nearest ones).
    static constexpr int MaxLights = 8;

    struct Stats {
        int drawCalls = 0;
        int batches = 0;
        int instances = 0;
        int shadowDrawCalls = 0;
        int shadowCasters = 0;
        int movingCasters = 0;
        int shadowMapRenders = 0; // times the still casters' map was drawn again
        int visibleRenderers = 0;
        int culledRenderers = 0;
        int occludedRenderers = 0; // of the culled ones, those hidden behind big boxes
        int occluders = 0;
        int64_t triangles = 0;
        int skyCellsHidden = 0;  // of the sky's grid, cells left out as wholly hidden
        int handOvers = 0;       // parts of the opaque world handed to the rasteriser before the last
        int vertexLitItems = 0;  // drawn with the light map read per vertex
        double cpuMs = 0;        // CPU time spent in the last frame's Render
        float renderScale = 1.f; // the world's drawing scale in the last frame

        // Vertices sent to vertex buffers (meshes new or changed).
        int64_t uploadedVertices = 0;
    };
    static const Stats& stats();
    // The clock dynamic resolution reads frame times from (seconds; null: the real one).
    // Tests put in their own, so that a frame takes exactly what they say.
    static void SetFrameClockForTests(std::function<double()> seconds);

    static void SetVSync(bool on);

    // Where a frame's time goes, pass by pass, for tuning (the drawn benchmarks with
    // TOVRIN_PASS_TIMES=1). While on, every pass ends in glFinish, so that the rasteriser's threads do
    // its work before the next one starts: each pass's CPU time of all threads and its wall
    // time are then its own, and frames are no longer overlapped. Off, the frame pays one
    // test of a flag per pass.
    enum class Pass {
        Game,        // from the last present to the world's drawing: input, updates, physics
        Prepare,     // lights, culling, occlusion and the lists (CPU only)
        StillShadow, // the still casters' shadow map, when drawn again
        MoverShadow, // the movers' shadow map
        Opaque,      // the opaque world
        Outlines,    // the toon outlines
        Sky,
        Transparent,
        PutOnWindow, // the world's target onto the window
        Overlays,
        Interface, // everything drawn after the world (the interface's system)
        Swap,      // the window's present
        Count
    };
    struct PassTimes {
        double cpuMs[int(Pass::Count)] = {};
        double wallMs[int(Pass::Count)] = {};
        int frames = 0; // presents counted
    };
    static void SetPassTimings(bool on); // on: the totals start from zero; off: they stay
    static bool PassTimingsOn();
    static const PassTimes& passTimes();
    static const char* PassName(Pass pass);
};

} // namespace eng
