// The light-map tint pass: a full-target triangle that multiplies every texel by _Tint.
#include "engine/render/Lightmap.h"
#include "engine/core/Log.h"
#include "engine/render/detail/GL.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace eng {

namespace {

// Needs no vertex buffer: ids 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), one triangle
// that covers the whole target. The part inside the target gets vUV from 0 to 1.
const char* TintVS = R"(
out vec2 vUV;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUV = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Light maps are data: no colour-space conversion on the way in or out. The tint's colour
// is kept, but dark tints are lifted part of the way back (night stays deep blue, not
// black: the real-time lights do the rest); alpha passes as is.
const char* TintFS = R"(
in vec2 vUV;
vec4 LiftedTint(vec4 t) {
    float lum = dot(t.rgb, vec3(0.299, 0.587, 0.114));
    return vec4(t.rgb * (2.0 - lum), t.a);
}
uniform sampler2D uSource;
uniform vec4 uTint;
layout(location = 0) out vec4 fragColor;
// The source is sampled as sRGB (decoded); the target stores what is written, so encode.
vec3 Encode(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
void main() {
    vec4 src = texture(uSource, vUV);
    vec4 k = LiftedTint(uTint);
    fragColor = vec4(Encode(src.rgb * k.rgb), clamp(src.a * k.a, 0.0, 1.0));
}
)";

struct TintProgram {
    GLuint id = 0, vao = 0;
    GLint tint = -1, source = -1;
    int generation = -1;
    // Builds the program once per context generation and says whether it can be used. The
    // generation is stored before the build, so a failed build leaves id at 0 and is not tried
    // again until the context changes.
    bool Ensure() {
        if (!gl::Available()) return false;
        if (generation == gl::Generation()) return id != 0;
        generation = gl::Generation();
        // The old id belonged to an earlier context, so it is forgotten, not deleted.
        id = 0;
        // Desktop GL or the phones' GLES, as the rest of the renderer.
        const std::string head =
            epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
        GLuint p = gl::BuildProgram(head + TintVS, head + TintFS, "[Render]", "light-map tint");
        if (!p) return false;
        id = p;
        tint = gl::UniformLocation(id, "uTint");
        source = gl::UniformLocation(id, "uSource");
        // Stays empty, but a core profile refuses to draw without a vertex array bound.
        glGenVertexArrays(1, &vao);
        return true;
    }
};

TintProgram& Program() {
    static TintProgram p;
    return p;
}

// Does the shader's sum texel by texel. Both textures must have the same size, because out is
// written at the indices of in.
void TintOnCpu(const Texture2D& source, const Vec4& tint, Texture2D& dest) {
    const auto& in = source.GetPixels32();
    auto& out = dest.EditPixels32();
    Vec4 k = LightmapTint::Lifted(tint);
    // Steps by whole RGBA texels; the fourth byte, c == 3, is alpha and skips the sRGB curve.
    for (size_t i = 0; i + 3 < in.size(); i += 4)
        for (int c = 0; c < 4; ++c) out[i + size_t(c)] = LightmapTint::Channel(in[i + size_t(c)], k[c], c == 3);
    dest.Apply();
}

} // namespace

// Only 256 inputs exist, so the curve is worked out once, on the first call, and then looked up.
float LightmapTint::Decode(uint8_t v) {
    static const auto table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            float c = float(i) / 255.f;
            t[size_t(i)] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        return t;
    }();
    return table[v];
}

uint8_t LightmapTint::Encode(float c) {
    c = std::clamp(c, 0.f, 1.f);
    float e = c < 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.f / 2.4f) - 0.055f;
    // Adding 0.5 before the cut to int rounds to the nearest step.
    return uint8_t(std::clamp(int(e * 255.f + 0.5f), 0, 255));
}

// Colour is decoded, multiplied and encoded again, so halving the light does not halve the byte:
// 188 with k = 0.5 decodes to about 0.503, becomes 0.251 and encodes to 137. As alpha, 188 gives
// 94.
uint8_t LightmapTint::Channel(uint8_t v, float k, bool alpha) {
    if (alpha) return uint8_t(std::clamp(int(float(v) * k + 0.5f), 0, 255));
    return Encode(Decode(v) * k);
}

bool LightmapTint::ShaderExists(const std::string& name) { return name == ShaderName; }

// Tries the GPU first and falls back to the CPU when there is no context or program, when the
// target cannot be bound, or when the read-back fails. Only a size mismatch returns false, and
// dest is then untouched.
bool LightmapTint::Render(const Texture2D& source, const Vec4& tint, Texture2D& dest) {
    if (dest.width() != source.width() || dest.height() != source.height()) return false;
    TintProgram& prog = Program();
    if (!prog.Ensure()) {
        TintOnCpu(source, tint, dest);
        return true;
    }
    RenderTexture target(source.width(), source.height(), 0);
    target.name = "LightmapTintTarget";
    target.filterMode = FilterMode::Point;
    // Read before the target is bound, so that the framebuffer, program and viewport in use can be
    // put back after the pass.
    GLint prevFbo = 0, prevProg = 0, viewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glGetIntegerv(GL_CURRENT_PROGRAM, &prevProg);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!target.Bind()) {
        TintOnCpu(source, tint, dest);
        return true;
    }
    glViewport(0, 0, source.width(), source.height());
    // The triangle has to replace every texel, so tests that could reject pixels and blending with
    // the old contents are turned off.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(prog.id);
    glUniform4f(prog.tint, tint.x, tint.y, tint.z, tint.w);
    glUniform1i(prog.source, 0);
    glActiveTexture(GL_TEXTURE0);
    // Called for its effect, not its result; unit 0 is made active first because uSource reads
    // from it.
    const_cast<Texture2D&>(source).GLHandle();
    glBindVertexArray(prog.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    target.rendered = true;
    // The pixels are fetched before the previous framebuffer is bound again.
    bool ok = target.ReadPixels(dest);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFbo));
    glUseProgram(GLuint(prevProg));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (!ok) TintOnCpu(source, tint, dest);
    return true;
}

} // namespace eng
