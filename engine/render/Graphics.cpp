// The renderer's public face (engine/render/Graphics.h) over the one pipeline, which it
// registers as an engine system at start-up.
#include "engine/render/Graphics.h"
#include "engine/render/detail/Pipeline.h"
#include <SDL.h>
#include <epoxy/gl.h>
#include <algorithm>

namespace eng {

namespace pipeline {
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

const Graphics::Stats& Graphics::stats() { return P().stats; }

bool Graphics::TakeWorldPicture(WorldPicture& out) {
    auto& p = P();
    if (p.pendingWorld < 0 || !gl::Available() || p.generation != gl::Generation()) return false;
    auto& t = p.scenes[p.pendingWorld];
    p.pendingWorld = -1;
    out.texture = t.target.color;
    out.width = t.target.width;
    out.height = t.target.height;
    out.factor = t.factor;
    // Whole squares copied as they are, else filtered (as PresentScene sets it).
    const int filter = t.factor ? GL_NEAREST : GL_LINEAR;
    if (filter != t.filter) {
        glBindTexture(GL_TEXTURE_2D, t.target.color);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        t.filter = filter;
    }
    return true;
}

void Graphics::PutWorldOnWindow() { P().FlushWorld(); }

void Graphics::SetFrameClockForTests(std::function<double()> seconds) { P().frameClock = std::move(seconds); }

void Graphics::SetVSync(bool on) {
    if (gl::Available()) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

} // namespace eng
