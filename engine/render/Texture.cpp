/*
 * Keeps RGBA8 images in memory and mirrors them on the GPU on demand, and manages off-screen
 * colour and depth targets that can be sampled or read back. Pixel edits touch the memory copy;
 * Apply() raises a version number, and GLHandle() uploads when that number differs from the one
 * last uploaded. Both kinds of texture remember the context generation their GL names belong to
 * and rebuild them when it changes. Memory rows run bottom-up while PNG files run top-down, so the
 * paths between them flip rows.
 */
#include "engine/render/Texture.h"
#include "engine/render/detail/GL.h"
#include "engine/render/PngCodec.h"
#include "engine/core/Log.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <cstring>

namespace eng {

namespace {
// Clamps before scaling, since 1.2 would become 306 and wrap to 50 in a byte. Rounds to nearest:
// 0.5 gives 127.5, stored as 128.
uint8_t ToByte(float v) { return uint8_t(std::lround(math::Clamp01(v) * 255.f)); }
} // namespace

// Sizes below 1 become 1, so the buffer is never empty and GetPixel's clamp range stays valid. The
// image starts opaque white.
Texture2D::Texture2D(int width, int height) : w(std::max(1, width)), h(std::max(1, height)) {
    pixels.assign(size_t(w) * size_t(h) * 4, 255);
}

Texture2D::~Texture2D() { gl::DeleteTexture(id, generation); }

void Texture2D::Reinitialize(int width, int height) {
    w = std::max(1, width);
    h = std::max(1, height);
    pixels.assign(size_t(w) * size_t(h) * 4, 255);
    Apply();
}

// Coordinates outside the image read the nearest edge pixel, whereas SetPixel ignores them.
Color Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

// Changes memory alone; once the texture has been uploaded, call Apply() after a batch of edits to
// make them visible.
void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

void Texture2D::SetPixels32(const std::vector<uint8_t>& rgba) {
    if (rgba.size() != pixels.size()) {
        Log::Warning("[Render] SetPixels32 on '" + name + "' needs width x height x 4 bytes");
        return;
    }
    // Rows are taken bottom first, as stored. The version is not raised here, so Apply() is left
    // to the caller.
    pixels = rgba;
}

std::shared_ptr<Texture2D> Texture2D::LoadPNG(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!png::Read(path, w, h, rgba)) return nullptr;
    // A new texture starts at version 1 with 0 uploaded, so the rows copied below reach the GPU at
    // first use without Apply().
    auto t = std::make_shared<Texture2D>(w, h);
    t->name = path;
    // Files store the top row first; texture rows run bottom-up.
    for (int y = 0; y < h; ++y)
        std::memcpy(&t->pixels[size_t(h - 1 - y) * w * 4], &rgba[size_t(y) * w * 4], size_t(w) * 4);
    return t;
}

bool Texture2D::SavePNG(const std::string& path) const {
    std::vector<uint8_t> flipped(pixels.size());
    for (int y = 0; y < h; ++y)
        std::memcpy(&flipped[size_t(h - 1 - y) * w * 4], &pixels[size_t(y) * w * 4], size_t(w) * 4);
    return png::Write(path, w, h, flipped.data());
}

std::shared_ptr<Texture2D> Texture2D::Solid(const Color& c, int size) {
    auto t = std::make_shared<Texture2D>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t->SetPixel(x, y, c);
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Checker(int size, int cells, const Color& a, const Color& b) {
    auto t = std::make_shared<Texture2D>(size, size);
    t->name = "Checker";
    // Whole pixels per cell, at least 1 so the divisions below are defined. Rounding down can give
    // more cells than asked: size 10 with 4 cells gives 2-pixel cells, five across.
    int cell = std::max(1, size / std::max(1, cells));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t->SetPixel(x, y, ((x / cell + y / cell) & 1) ? b : a);
    return t;
}

std::shared_ptr<Texture2D> Texture2D::SoftDot(int size) {
    auto t = std::make_shared<Texture2D>(size, size);
    t->name = "SoftDot";
    t->wrapMode = TextureWrapMode::Clamp;
    float r = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance from the pixel's centre to the image's centre, in radii: 0 in the middle, 1
            // at the rim, more in the corners, where the clamp makes alpha 0.
            float d = glm::length(Vec2(x + 0.5f - r, y + 0.5f - r)) / r;
            float a = math::Clamp01(1.f - d);
            // Smoothstep eases the falloff at both ends: a = 0.5 stays 0.5, while a = 0.25 drops
            // to about 0.16.
            t->SetPixel(x, y, Color(1, 1, 1, a * a * (3.f - 2.f * a)));
        }
    return t;
}

const std::shared_ptr<Texture2D>& Texture2D::white() {
    // Built once and shared by all callers, so an edit to it would show wherever it is used.
    static auto t = [] {
        auto w = Solid(Color::White());
        w->name = "White";
        return w;
    }();
    return t;
}

unsigned Texture2D::GLHandle() {
    if (!gl::Available()) return 0;
    int g = gl::Generation();
    if (g != generation) {
        // The old name means nothing in the new context. Zeroing it makes the upload create a
        // texture, and version 0 never equals ver, which starts at 1, so the upload is forced.
        id = 0;
        uploaded = 0;
        generation = g;
    }
    // Bound to the active unit, where the caller samples it.
    if (uploaded != ver) {
        // Filter, wrap, srgb and mipmaps are read during an upload, so changing them later has no
        // effect until the next one, for instance after Apply().
        bool mips = mipmaps && filterMode != FilterMode::Point;
        gl::Filter filter = filterMode == FilterMode::Point       ? gl::Filter::Nearest
                            : !mips                               ? gl::Filter::Linear
                            : filterMode == FilterMode::Trilinear ? gl::Filter::LinearMipLinear
                                                                  : gl::Filter::LinearMipNearest;
        id = gl::UploadTexture(id, w, h, srgb ? gl::PixelFormat::SRGBA8 : gl::PixelFormat::RGBA8, pixels.data(), filter,
                               wrapMode == TextureWrapMode::Repeat ? gl::Wrap::Repeat : gl::Wrap::Clamp);
        uploaded = ver;
    } else {
        glBindTexture(GL_TEXTURE_2D, id);
    }
    return id;
}

RenderTexture::RenderTexture(int width, int height, int depth)
    : w(std::max(1, width)), h(std::max(1, height)), depthBits(depth) {
    filterMode = FilterMode::Bilinear;
    wrapMode = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() { Release(); }

// Zeroed names make the next Bind() build new storage, and clearing rendered makes ReadPixels
// refuse until a new picture exists.
void RenderTexture::Release() {
    gl::DeleteFramebuffer(fbo, generation);
    gl::DeleteTexture(color, generation);
    gl::DeleteRenderbuffer(depthRb, generation);
    fbo = color = depthRb = 0;
    rendered = false;
}

void RenderTexture::Resize(int width, int height) {
    if (width == w && height == h) return;
    Release();
    w = std::max(1, width);
    h = std::max(1, height);
}

bool RenderTexture::Bind() {
    if (!gl::Available()) return false;
    int g = gl::Generation();
    if (g != generation) {
        // Names from a lost context are forgotten, not deleted: in the new one the same numbers
        // may belong to other objects.
        fbo = color = depthRb = 0;
        generation = g;
        rendered = false;
    }
    if (!fbo) {
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        // sRGB storage: our shaders write gamma-encoded colour (sRGB writes stay off on the
        // desktop), and sampling the picture later decodes it like any colour texture.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has one level, so the minifying filter must not ask for mipmaps; Trilinear
        // therefore falls back to linear.
        GLint f = filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        // depthBits acts as a switch: any positive value gets the same float format.
        if (depthBits > 0) {
            glGenRenderbuffers(1, &depthRb);
            glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
            // Float depth, no stencil: as the world's own targets (Graphics.cpp).
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("[Render] render texture '" + name + "' is incomplete");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return true;
}

unsigned RenderTexture::GLHandle() {
    if (!gl::Available()) return 0;
    if (gl::Generation() != generation || !fbo) {
        // Bind() changes the current framebuffer, but a caller asking for a texture to sample may
        // be drawing into another one, so its binding is restored.
        GLint prev = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
        Bind();
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prev));
    }
    glBindTexture(GL_TEXTURE_2D, color);
    return color;
}

bool RenderTexture::ReadPixels(std::vector<uint8_t>& rgba) const {
    // This class only clears rendered; the code that draws into the target sets it.
    if (!gl::Available() || !fbo || !rendered || generation != gl::Generation()) return false;
    GLint prev = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    std::vector<uint8_t> raw(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prev));
    rgba.resize(raw.size());
    // GL returns the bottom row first; with h = 3, raw row 0 becomes output row 2.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(h - 1 - y) * w * 4], &raw[size_t(y) * w * 4], size_t(w) * 4);
    return true;
}

bool RenderTexture::ReadPixels(Texture2D& into) const {
    std::vector<uint8_t> rgba;
    if (!ReadPixels(rgba)) return false;
    // Sizes must match before the row copies below, which write w x 4 bytes for each of h rows.
    if (into.width() != w || into.height() != h) into.Reinitialize(w, h);
    // Texture rows run bottom-up.
    auto& px = into.EditPixels32();
    for (int y = 0; y < h; ++y) std::memcpy(&px[size_t(y) * w * 4], &rgba[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
    into.Apply();
    return true;
}

} // namespace eng
