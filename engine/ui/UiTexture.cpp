/*
 * Holds pixels in memory and brings the GL copy up to date only when drawing asks for its name.
 * Edits widen one pending row range and take a new revision; GlName then uploads the whole image,
 * sends that range or just binds. Code that writes through pixels() must call MarkDirty, or the
 * change is not uploaded.
 */
#include "engine/ui/UiTexture.h"
#include "engine/core/Log.h"
#include "engine/render/PngCodec.h"
#include "engine/render/detail/GL.h"
#include <algorithm>
#include <cstring>

namespace eng {

namespace {
uint64_t gRevision = 0;
}

UiTexture::UiTexture(int w_, int h_, Format f) : w(w_), h(h_), fmt(f) {
    data.assign(size_t(w) * h * channels(), 0);
    MarkAllDirty();
}

UiTexture::~UiTexture() { gl::DeleteTexture(glName, glContextGen); }

void UiTexture::Resize(int nw, int nh) {
    w = nw;
    h = nh;
    data.assign(size_t(w) * h * channels(), 0);
    // Forces a full upload, so a pending range reaching past a smaller new height is never sent.
    sizeChanged = true;
    MarkAllDirty();
}

void UiTexture::MarkDirty(int y0, int y1) {
    y0 = std::clamp(y0, 0, h);
    y1 = std::clamp(y1, 0, h);
    if (y0 >= y1) return;
    rev = ++gRevision;
    if (dirty0 >= dirty1) {
        dirty0 = y0;
        dirty1 = y1;
    } else {
        // One range covers all edits: [2, 4) then [10, 12) becomes [2, 12), resending the
        // untouched rows between.
        dirty0 = std::min(dirty0, y0);
        dirty1 = std::max(dirty1, y1);
    }
}

unsigned UiTexture::GlName() {
    if (!gl::Available()) return 0;
    if (glContextGen != gl::Generation()) {
        glName = 0; // the old context took its names with it
        glContextGen = gl::Generation();
        sizeChanged = true;
    }
    const gl::PixelFormat f = fmt == Format::RGBA8 ? gl::PixelFormat::RGBA8 : gl::PixelFormat::R8;
    if (!glName || sizeChanged) {
        glName = gl::UploadTexture(glName, w, h, f, data.data(),
                                   linearFilter ? gl::Filter::Linear : gl::Filter::Nearest, gl::Wrap::Clamp);
        sizeChanged = false;
        dirty0 = dirty1 = 0;
    } else if (dirty0 < dirty1) {
        gl::UpdateTextureRows(glName, w, dirty0, dirty1 - dirty0, f, data.data() + size_t(dirty0) * w * channels());
        dirty0 = dirty1 = 0;
    } else {
        gl::BindTexture(0, glName);
    }
    return glName;
}

std::shared_ptr<UiTexture> UiTexture::FromRGBA(int w, int h, const uint8_t* rgba) {
    auto t = std::make_shared<UiTexture>(w, h, Format::RGBA8);
    std::memcpy(t->data.data(), rgba, size_t(w) * h * 4);
    // The constructor marked the blank image; marking again gives the copied pixels their own
    // revision.
    t->MarkAllDirty();
    return t;
}

std::shared_ptr<UiTexture> UiTexture::LoadPng(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!png::Read(path, w, h, px)) return nullptr; // the reader says why
    return FromRGBA(w, h, px.data());
}

} // namespace eng
