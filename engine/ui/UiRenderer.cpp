#include "engine/ui/UiRenderer.h"
#include "engine/ui/Font.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiSystem.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/scene/Engine.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <string>

namespace eng {

int UiRenderer::lastDrawCalls = 0;
int UiRenderer::lastBatches = 0;

namespace {

// GLSL that also compiles as ES 3.0 once the version line is swapped.
const char* VertexSrc = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aPage;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vPage;
void main() {
    vUv = aUv;
    vColor = aColor;
    vPage = aPage;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One program per page: a software rasteriser would run every branch of a shared one on
// every pixel, and the HUD covers much of the screen.
const char* FragmentSrc = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in float vPage;
uniform sampler2D uSprite;
uniform sampler2D uGlyphs;
uniform sampler2D uDistance;
out vec4 fragColor;
void main() {
#if PAGE == 0
    fragColor = texture(uSprite, vUv) * vColor;
#elif PAGE == 1
    fragColor = vec4(vColor.rgb, vColor.a * texture(uGlyphs, vUv).r);
#elif PAGE == 3
    fragColor = vColor;
#else
    float d = texture(uDistance, vUv).r;
    float w = max(fwidth(d) * 0.75, 0.01);
    fragColor = vec4(vColor.rgb, vColor.a * smoothstep(0.5 - w, 0.5 + w, d));
#endif
}
)";

constexpr int Pages = 4; // sprite, glyph coverage, glyph distance, flat

struct GlState {
    uint64_t gen = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint programs[Pages] = {};
    GLint uScreen[Pages] = {-1, -1, -1, -1};
    size_t iboQuads = 0;
    bool failed = false;
};
GlState gl;

GLuint Compile(GLenum type, const char* body, int page = 0) {
    std::string src = std::string("#version 330 core\n#define PAGE ") + std::to_string(page) + "\n" + body;
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("[UI] shader did not compile: ") + log);
    }
    return s;
}

bool Setup() {
    // The last page's program exists only once every page's was built.
    if (gl.gen == UiGlContextGeneration() && gl.programs[Pages - 1]) return true;
    if (gl.failed && gl.gen == UiGlContextGeneration()) return false;
    gl = GlState{};
    gl.gen = UiGlContextGeneration();
    // One vertex shader serves every page's program.
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexSrc);
    for (int page = 0; page < Pages; ++page) {
        GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentSrc, page);
        GLuint prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        glLinkProgram(prog);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(prog, GL_LINK_STATUS, &ok);
        if (!ok) {
            Log::Error("[UI] shader program did not link");
            gl.failed = true;
            glDeleteShader(vs);
            return false;
        }
        glUseProgram(prog);
        gl.programs[page] = prog;
        gl.uScreen[page] = glGetUniformLocation(prog, "uScreen");
        glUniform1i(glGetUniformLocation(prog, "uSprite"), 0);
        glUniform1i(glGetUniformLocation(prog, "uGlyphs"), 1);
        glUniform1i(glGetUniformLocation(prog, "uDistance"), 2);
    }
    glDeleteShader(vs);
    glGenVertexArrays(1, &gl.vao);
    glGenBuffers(1, &gl.vbo);
    glGenBuffers(1, &gl.ibo);
    glBindVertexArray(gl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.ibo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, u));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(UiVertex, r));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, page));
    glBindVertexArray(0);
    return true;
}

void EnsureIndices(size_t quads) {
    if (quads <= gl.iboQuads) return;
    size_t n = std::max(quads, gl.iboQuads * 2 + 1024);
    std::vector<uint32_t> idx(n * 6);
    for (size_t q = 0; q < n; ++q) {
        uint32_t b = uint32_t(q * 4);
        uint32_t* o = &idx[q * 6];
        o[0] = b; o[1] = b + 1; o[2] = b + 2; o[3] = b; o[4] = b + 2; o[5] = b + 3;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    gl.iboQuads = n;
}

bool WorldRendererPresent() {
    for (ISystem* s : Engine::Systems())
        if (s->Order() >= 1000 && s != &UiSystem::Instance()) return true;
    return false;
}

void* gLastContext = nullptr;
} // namespace

void UiRenderer::Draw(MeshBuilder& mb) {
    lastDrawCalls = 0;
    lastBatches = 0;
    if (!Window::IsOpen()) return;
    if (Window::GLContext() != gLastContext) {
        gLastContext = Window::GLContext();
        UiBumpGlContextGeneration();
    }
    const int w = Screen::width(), h = Screen::height();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    if (!WorldRendererPresent()) {
        const Color& bg = UiSystem::background;
        glClearColor(bg.r, bg.g, bg.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (mb.verts.empty() || !Setup()) return;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (int page = 0; page < Pages; ++page) {
        glUseProgram(gl.programs[page]);
        glUniform2f(gl.uScreen[page], float(w), float(h));
    }
    glBindVertexArray(gl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mb.verts.size() * sizeof(UiVertex)), mb.verts.data(), GL_STREAM_DRAW);
    EnsureIndices(size_t(mb.quadCount()));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.ibo);

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, GlyphAtlas::Coverage().texture().GlName());
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, GlyphAtlas::Distance().texture().GlName());
    UiTexture* white = Sprite::SharedAtlas().get();
    UiTexture* bound = nullptr;
    for (const UiBatch& b : mb.batches) {
        if (b.quadCount <= 0) continue;
        UiTexture* t = b.texture ? b.texture : white;
        if (t != bound) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, t->GlName());
            bound = t;
        }
        ++lastBatches;
        // Runs of quads on one page, in order (blending needs it), each with its program.
        auto pageOf = [&](int quad) { return std::clamp(int(mb.verts[size_t(quad) * 4].page + 0.5f), 0, Pages - 1); };
        int q = b.firstQuad, end = b.firstQuad + b.quadCount;
        while (q < end) {
            int page = pageOf(q);
            int run = q + 1;
            while (run < end && pageOf(run) == page) ++run;
            glUseProgram(gl.programs[page]);
            glDrawElements(GL_TRIANGLES, (run - q) * 6, GL_UNSIGNED_INT,
                           (void*)(uintptr_t(q) * 6 * sizeof(uint32_t)));
            ++lastDrawCalls;
            q = run;
        }
    }
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
}

} // namespace eng
