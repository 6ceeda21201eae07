#include "engine/ui/UiTexture.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace eng {

namespace {
uint64_t gCtxGen = 1;
uint64_t gRevision = 0;
}
uint64_t UiGlContextGeneration() { return gCtxGen; }
void UiBumpGlContextGeneration() { ++gCtxGen; }

UiTexture::UiTexture(int w_, int h_, Format f) : w(w_), h(h_), fmt(f) {
    data.assign(size_t(w) * h * channels(), 0);
    MarkAllDirty();
}

UiTexture::~UiTexture() {
    // Only names of the live context are ours to delete.
    if (glName && glContextGen == gCtxGen && Window::IsOpen()) glDeleteTextures(1, &glName);
}

void UiTexture::Resize(int nw, int nh) {
    w = nw;
    h = nh;
    data.assign(size_t(w) * h * channels(), 0);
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
        dirty0 = std::min(dirty0, y0);
        dirty1 = std::max(dirty1, y1);
    }
}

unsigned UiTexture::GlName() {
    if (glContextGen != gCtxGen) {
        glName = 0; // the old context took its names with it
        glContextGen = gCtxGen;
        sizeChanged = true;
    }
    GLenum f = fmt == Format::RGBA8 ? GL_RGBA : GL_RED;
    GLenum internal = fmt == Format::RGBA8 ? GL_RGBA8 : GL_R8;
    if (!glName) {
        glGenTextures(1, &glName);
        glBindTexture(GL_TEXTURE_2D, glName);
        GLint filter = linearFilter ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        sizeChanged = true;
    } else {
        glBindTexture(GL_TEXTURE_2D, glName);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (sizeChanged) {
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, f, GL_UNSIGNED_BYTE, data.data());
        sizeChanged = false;
        dirty0 = dirty1 = 0;
    } else if (dirty0 < dirty1) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirty0, w, dirty1 - dirty0, f, GL_UNSIGNED_BYTE,
                        data.data() + size_t(dirty0) * w * channels());
        dirty0 = dirty1 = 0;
    }
    return glName;
}

std::shared_ptr<UiTexture> UiTexture::FromRGBA(int w, int h, const uint8_t* rgba) {
    auto t = std::make_shared<UiTexture>(w, h, Format::RGBA8);
    std::memcpy(t->data.data(), rgba, size_t(w) * h * 4);
    t->MarkAllDirty();
    return t;
}

std::shared_ptr<UiTexture> UiTexture::LoadPng(const std::string& path) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) {
        Log::Warning("[UI] could not read image '" + path + "'");
        return nullptr;
    }
    auto t = FromRGBA(w, h, px);
    stbi_image_free(px);
    return t;
}

} // namespace eng
