// The renderer's public face (engine/render/Graphics.h) over the one pipeline, which it
// registers as an engine system at start-up.
#include "engine/render/Graphics.h"
#include "engine/render/detail/Pipeline.h"
#include <SDL.h>
#include <algorithm>

namespace eng {

namespace pipeline {
// Built on first use, so that gAutoRegister, which runs while statics are still being set up,
// finds a finished pipeline whatever the order of the source files.
Pipeline& P() {
    static Pipeline p;
    return p;
}
} // namespace pipeline

namespace {
using pipeline::Overlay;
using pipeline::P;

struct AutoRegister {
    AutoRegister() { Engine::AddSystem(&P()); }
} gAutoRegister;
} // namespace

int Graphics::AddOverlay(std::function<void()> draw, int order) {
    auto& p = P();
    // The counter only goes up, so a removed overlay's handle is not given out again.
    int h = ++p.nextOverlay;
    p.overlays.push_back({h, order, std::move(draw)});
    // Stable, so overlays of equal order keep the order they were added in: adding orders 0, 5, 0
    // draws the first 0, then the second 0, then 5.
    std::stable_sort(p.overlays.begin(), p.overlays.end(),
                     [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    return h;
}

void Graphics::RemoveOverlay(int handle) {
    auto& o = P().overlays;
    // A handle that is not in the list removes nothing.
    o.erase(std::remove_if(o.begin(), o.end(), [&](const Overlay& x) { return x.handle == handle; }), o.end());
}

bool Graphics::Available() { return gl::Available(); }

bool Graphics::RenderCamera(Camera* camera) {
    if (!gl::Available()) return false;
    // A camera can be rendered outside the usual frame, so the context check and the pending
    // deletions are done here too.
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
    // Nothing is drawn here, so no context is needed; the request waits in the pipeline's queue.
    if (!mesh || !material || matrices.empty()) return;
    P().queued.push_back({mesh, subMesh, material, matrices});
}

const Graphics::Stats& Graphics::stats() { return P().stats; }

void Graphics::SetFrameClockForTests(std::function<double()> seconds) { P().frameClock = std::move(seconds); }

void Graphics::SetVSync(bool on) {
    // The swap interval belongs to the current GL context, so a call made without one is dropped,
    // not remembered.
    if (gl::Available()) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

} // namespace eng
