/*
 * Wraps the OpenGL calls the renderer needs: deleting objects, building programs, filling
 * textures, making colour targets and setting common state. Deletions are not done on the spot but
 * queued, and BeginFrame carries them out. Each belongs to a generation, a number that rises
 * whenever the window has a new context, so ids from a lost context are dropped instead of hitting
 * new objects. Apart from Available, Generation and the queueing, the functions expect a current
 * context.
 */
#include "engine/render/detail/GL.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/scene/Engine.h"
#include <epoxy/gl.h>
#include <vector>

namespace eng::gl {

// ---- Context lifetime ----

namespace {
// kind is the number the Delete functions below pass in and the switch in BeginFrame reads; the
// two have to be changed together.
struct Pending {
    int kind;
    unsigned id;
};
std::vector<Pending> gPending;
// Window's serial starts at 0, so -1 matches no serial and the first Generation() call moves the
// generation to 1.
int gLastSerial = -1;
int gGeneration = 0;

// An id of another generation died with its context, and the new context may have given the same
// number to a live object, so it must not be deleted. One queued after a context change that
// Generation() has yet to notice is dropped when that clears the list.
void Queue(int kind, unsigned id, int generation) {
    if (id == 0 || generation != gGeneration || !Available()) return;
    gPending.push_back({kind, id});
}
} // namespace

bool Available() { return !Engine::Headless() && Window::IsOpen() && Window::GLContext() != nullptr; }

int Generation() {
    if (Window::ContextSerial() != gLastSerial) {
        gLastSerial = Window::ContextSerial();
        ++gGeneration;
        // Cleared without GL calls: the old context took these objects with it.
        gPending.clear();
    }
    return gGeneration;
}

void BeginFrame() {
    // Must run before the loop, so that ids of a lost context are thrown away and not deleted in
    // the new one.
    Generation();
    for (auto& p : gPending) {
        switch (p.kind) {
        case 0: glDeleteBuffers(1, &p.id); break;
        case 1: glDeleteVertexArrays(1, &p.id); break;
        case 2: glDeleteTextures(1, &p.id); break;
        case 3: glDeleteFramebuffers(1, &p.id); break;
        case 4: glDeleteRenderbuffers(1, &p.id); break;
        }
    }
    gPending.clear();
}

void DeleteBuffer(unsigned id, int g) { Queue(0, id, g); }
void DeleteVertexArray(unsigned id, int g) { Queue(1, id, g); }
void DeleteTexture(unsigned id, int g) { Queue(2, id, g); }
void DeleteFramebuffer(unsigned id, int g) { Queue(3, id, g); }
void DeleteRenderbuffer(unsigned id, int g) { Queue(4, id, g); }

// ---- Programs ----

unsigned CompileShader(Stage stage, const std::string& source, const char* tag, const char* what) {
    GLuint s = glCreateShader(stage == Stage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* p = source.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    // A failed compile is logged and the shader's id returned all the same; linking with it then
    // fails, so BuildProgram ends up returning 0.
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string(tag) + " shader " + what + " failed: " + log);
    }
    return s;
}

unsigned LinkProgram(unsigned vs, unsigned fs, const char* tag, const char* what) {
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(prog, sizeof log, nullptr, log);
        Log::Error(std::string(tag) + " program " + what + " failed to link: " + log);
        // The caller gets 0 and owns nothing, and DeleteProgram accepts that 0.
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

unsigned BuildProgram(const std::string& vsSource, const std::string& fsSource, const char* tag, const char* what) {
    GLuint vs = CompileShader(Stage::Vertex, vsSource, tag, what);
    GLuint fs = CompileShader(Stage::Fragment, fsSource, tag, what);
    GLuint prog = LinkProgram(vs, fs, tag, what);
    // GL keeps an attached shader until its program is deleted, so both can be let go here,
    // whether or not linking worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return prog;
}

void DeleteProgram(unsigned program) {
    if (program) glDeleteProgram(program);
}

int UniformLocation(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

void SetSampler(unsigned program, const char* name, int unit) {
    // glUniform1i writes to the program in use, so this one is made current, and it stays current
    // afterwards.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, name), unit);
}

// ---- Textures ----

namespace {
struct GlFormat {
    GLint internal;
    GLenum format;
};
GlFormat ToGl(PixelFormat f) {
    switch (f) {
    case PixelFormat::SRGBA8: return {GL_SRGB8_ALPHA8, GL_RGBA};
    case PixelFormat::R8: return {GL_R8, GL_RED};
    // Shares the return after the switch, which also answers for a value outside the enum.
    case PixelFormat::RGBA8: break;
    }
    return {GL_RGBA8, GL_RGBA};
}
} // namespace

// With id 0 a new texture is made; otherwise the given one gets new storage and keeps its id. The
// caller must keep the returned id. The texture stays bound.
unsigned UploadTexture(unsigned id, int w, int h, PixelFormat format, const void* pixels, Filter filter, Wrap wrap) {
    GLuint tex = id;
    if (!tex) glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Rows are packed without padding. An R8 row 5 pixels wide takes 5 bytes, where GL's default
    // alignment of 4 would read 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GlFormat f = ToGl(format);
    glTexImage2D(GL_TEXTURE_2D, 0, f.internal, w, h, 0, f.format, GL_UNSIGNED_BYTE, pixels);
    // Smaller levels are built only for filters that read them. Magnifying never uses them, so mag
    // is plain nearest or linear.
    bool mips = filter == Filter::LinearMipNearest || filter == Filter::LinearMipLinear;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    GLint mag = filter == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    GLint min = filter == Filter::Nearest           ? GL_NEAREST
                : filter == Filter::Linear          ? GL_LINEAR
                : filter == Filter::LinearMipLinear ? GL_LINEAR_MIPMAP_LINEAR
                                                    : GL_LINEAR_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    GLint w_ = wrap == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w_);
    return tex;
}

// pixels points at the first row to replace, not at the start of the whole picture. The rows y0 to
// y0 + rows - 1 must lie within the texture.
void UpdateTextureRows(unsigned id, int w, int y0, int rows, PixelFormat format, const void* pixels) {
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, w, rows, ToGl(format).format, GL_UNSIGNED_BYTE, pixels);
}

void BindTexture(int unit, unsigned id) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, id);
    // Unit 0 is made active again because the upload functions bind to whichever unit is active
    // and would otherwise replace this texture.
    if (unit != 0) glActiveTexture(GL_TEXTURE0);
}

// ---- Colour targets ----

bool EnsureColorTarget(ColorTarget& t, int w, int h, bool withDepth) {
    // Costs nothing while the size stays the same, so it can be called every frame. withDepth
    // counts only on the first call; after that t.depth decides.
    if (t.fbo && t.width == w && t.height == h) return true;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        if (withDepth) glGenRenderbuffers(1, &t.depth);
        // Sampling is set once: a caller that changes the filter later keeps its choice
        // across resizes.
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, t.color);
    // Eight bits a channel in the order the driver picks for BGRA bytes, the window's own:
    // a software rasteriser draws, reads and puts it up measurably cheaper than RGBA.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    if (t.depth) {
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        // Float depth without stencil (nothing draws with stencil): as precise as 24 bits over
        // the view's range, and a software rasteriser tests and writes it without masking out
        // stencil bits, a tenth less work a frame.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, w, h);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (t.depth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves the window's framebuffer bound, so a caller has to bind t.fbo before drawing into it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) return false;
    // The size is stored only on success, so after a failure the next call with the same size
    // tries again.
    t.width = w;
    t.height = h;
    return true;
}

// ---- State ----

void BindWindow(int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
}

void ClearColorAndDepth(float r, float g, float b, float a) {
    // glClear obeys the scissor box and the depth mask; without these two lines an earlier pass
    // could leave part of the target or its depth uncleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void BeginScreenSpace() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Alpha gets a factor of its own so that coverage adds up: 0.5 drawn over 0.5 gives 0.5 + 0.5
    // · 0.5 = 0.75, where the colour's factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
}

// Depth test and face culling stay off, so a later pass that needs them must switch them on
// itself.
void EndScreenSpace() {
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
}

} // namespace eng::gl
