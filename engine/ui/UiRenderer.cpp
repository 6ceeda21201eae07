/*
 * Draws the UI mesh of a frame with OpenGL, either straight onto the window or through a cached
 * layer texture divided into square tiles. Draw sets up the window and the GL objects, uploads the
 * vertices once, then hands over to DrawLayered, or to DrawAll when the layer is off or cannot be
 * made. DrawLayered hashes what falls on each tile, redraws the tiles whose hash differs from the
 * one kept in gGl, and lays the layer over the window. Both paths keep the quads' order, since
 * blending depends on it, and both need the vertex array that Draw binds.
 */
#include "engine/ui/UiRenderer.h"
#include "engine/ui/Font.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiSystem.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/render/detail/GL.h"
#include "engine/scene/Engine.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <string>

namespace eng {

int UiRenderer::lastDrawCalls = 0;
int UiRenderer::lastBatches = 0;
int UiRenderer::lastTilesDrawn = 0;
int UiRenderer::lastTilesShown = 0;
bool UiRenderer::useLayer = true;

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

// The layer onto the window: premultiplied colour, so "over" once more.
const char* LayerVertexSrc = R"(
layout(location = 0) in vec2 aPos;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aPos / uScreen;
    gl_Position = vec4(vUv * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* LayerFragmentSrc = R"(
in vec2 vUv;
uniform sampler2D uLayer;
out vec4 fragColor;
void main() { fragColor = texture(uLayer, vUv); }
)";

// FragmentSrc's PAGE branches use the same numbering, with 2 taking the final #else. The count
// also sizes the per-page arrays in GlState, so a new page needs a branch there and another -1 in
// uScreen.
constexpr int Pages = 4; // sprite, glyph coverage, glyph distance, flat

// What the layer holds: a texture the window's size and, per tile, a digest of the quads
// that were drawn on it (0: nothing).
struct Layer {
    gl::ColorTarget target;
    int tilesX = 0, tilesY = 0;
    std::vector<uint64_t> digest;
    // Stops EnsureLayer from trying again each frame; cleared when Setup replaces GlState for a
    // new generation.
    bool failed = false;
};

// A frame's working lists, kept so that each frame does not allocate them anew.
struct LayerScratch {
    // Four ints per quad: first tile x and y, last tile x and y, inclusive; -1 for a quad on no
    // tile.
    std::vector<int> span;
    std::vector<UiTexture*> texOf;
    std::vector<uint64_t> digest;
    // One flag per tile: shown if some quad reaches it this frame, dirty if it must also be
    // redrawn.
    std::vector<uint8_t> shown, dirty;
    std::vector<uint32_t> idx;
    std::vector<float> pts;
};
LayerScratch gScratch;

struct GlState {
    int gen = -1; // the GL layer's generation these names belong to
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint programs[Pages] = {};
    GLint uScreen[Pages] = {-1, -1, -1, -1};
    // How many quads ibo already has indices for; EnsureIndices grows it and it does not shrink.
    size_t iboQuads = 0;
    bool failed = false;
    // The subset buffer takes a fresh index list whenever tiles are redrawn, while ibo keeps a
    // plain sequence that fits any mesh.
    GLuint layerProgram = 0, layerVao = 0, layerVbo = 0, subsetIbo = 0;
    GLint layerScreen = -1;
    Layer layer;
};
GlState gGl;

// The page's define ahead of the shared source.
std::string Source(const char* body, int page = 0) {
    // GLSL wants the version directive before anything else, so the define can only follow it.
    return std::string("#version 330 core\n#define PAGE ") + std::to_string(page) + "\n" + body;
}

// Builds the GL objects on first use and again when the GL layer's generation changes. Returns
// false if a page's program could not be built, in which case nothing of the interface is drawn.
bool Setup() {
    // The last page's program exists only once every page's was built.
    if (gGl.gen == gl::Generation() && gGl.programs[Pages - 1]) return true;
    // A failed build is remembered for its generation, so a broken shader is not compiled again
    // each frame.
    if (gGl.failed && gGl.gen == gl::Generation()) return false;
    // Starting from a blank state also forgets the layer and its digests, so nothing from an
    // earlier generation is taken as current.
    gGl = GlState{};
    gGl.gen = gl::Generation();
    // One vertex shader serves every page's program.
    GLuint vs = gl::CompileShader(gl::Stage::Vertex, Source(VertexSrc), "[UI]", "quads");
    for (int page = 0; page < Pages; ++page) {
        const std::string what = "page " + std::to_string(page);
        GLuint fs = gl::CompileShader(gl::Stage::Fragment, Source(FragmentSrc, page), "[UI]", what.c_str());
        GLuint prog = gl::LinkProgram(vs, fs, "[UI]", what.c_str());
        // A linked program no longer needs its shader object; the shared vertex shader has to last
        // until the final page is linked.
        glDeleteShader(fs);
        if (!prog) {
            gGl.failed = true;
            glDeleteShader(vs);
            return false;
        }
        gGl.programs[page] = prog;
        gGl.uScreen[page] = gl::UniformLocation(prog, "uScreen");
        gl::SetSampler(prog, "uSprite", 0);
        gl::SetSampler(prog, "uGlyphs", 1);
        gl::SetSampler(prog, "uDistance", 2);
    }
    glDeleteShader(vs);
    glGenVertexArrays(1, &gGl.vao);
    glGenBuffers(1, &gGl.vbo);
    glGenBuffers(1, &gGl.ibo);
    // The vertex array records the element buffer binding and, with each attribute pointer, the
    // array buffer bound at that moment, so both buffers are bound before the attributes are
    // described.
    glBindVertexArray(gGl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gGl.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gGl.ibo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, u));
    glEnableVertexAttribArray(2);
    // Normalised bytes: 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(UiVertex, r));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, page));
    glGenBuffers(1, &gGl.subsetIbo);

    // Without the layer's program the interface still draws, straight onto the window.
    gGl.layerProgram = gl::BuildProgram(Source(LayerVertexSrc), Source(LayerFragmentSrc), "[UI]", "layer");
    if (gGl.layerProgram) {
        gGl.layerScreen = gl::UniformLocation(gGl.layerProgram, "uScreen");
        gl::SetSampler(gGl.layerProgram, "uLayer", 0);
        glGenVertexArrays(1, &gGl.layerVao);
        glGenBuffers(1, &gGl.layerVbo);
        glBindVertexArray(gGl.layerVao);
        glBindBuffer(GL_ARRAY_BUFFER, gGl.layerVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 2, nullptr);
    } else {
        Log::Warning("[UI] layer program did not link; the interface is drawn anew each frame");
        // EnsureLayer then reports false and Draw falls back to DrawAll.
        gGl.layer.failed = true;
    }
    glBindVertexArray(0);
    return true;
}

// A quad's two triangles from its four corners (bl, tl, tr, br).
void AddQuadIndices(std::vector<uint32_t>& idx, size_t quad) {
    // Quad 2 has vertices 8 to 11 and gives 8, 9, 10 and 8, 10, 11.
    uint32_t b = uint32_t(quad * 4);
    for (uint32_t o : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(b + o);
}

// Makes ibo cover at least this many quads. The contents depend on the quad number alone, so they
// stay valid from mesh to mesh and are rebuilt only to grow.
void EnsureIndices(size_t quads) {
    if (quads <= gGl.iboQuads) return;
    // Growing by more than double keeps rebuilds rare: 100 quads make room for 1024, and a later
    // 1025 makes room for 3072.
    size_t n = std::max(quads, gGl.iboQuads * 2 + 1024);
    std::vector<uint32_t> idx;
    idx.reserve(n * 6);
    for (size_t q = 0; q < n; ++q) AddQuadIndices(idx, q);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gGl.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    gGl.iboQuads = n;
}

// Tells whether another system has already filled the window by the time the UI draws. The UI
// system's own order is above 1000 too, so it has to be left out or the window would never be
// cleared here.
bool WorldRendererPresent() {
    for (ISystem* s : Engine::Systems())
        if (s->Order() >= 1000 && s != &UiSystem::Instance()) return true;
    return false;
}

int PageOf(const MeshBuilder& mb, int quad) {
    // The first corner speaks for the whole quad, so its four vertices must agree on the page.
    // Adding a half rounds to the nearest page, and the clamp keeps the result a valid index into
    // the program array.
    return std::clamp(int(mb.verts[size_t(quad) * 4].page + 0.5f), 0, Pages - 1);
}

// Draws every quad, in order, with the bound framebuffer and state.
void DrawAll(MeshBuilder& mb, UiTexture* white) {
    EnsureIndices(size_t(mb.quadCount()));
    // DrawLayered leaves its subset buffer bound in this same vertex array, and EnsureIndices
    // binds nothing when it has room, so the buffer is bound here each time.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gGl.ibo);
    UiTexture* bound = nullptr;
    for (const UiBatch& b : mb.batches) {
        if (b.quadCount <= 0) continue;
        UiTexture* t = b.texture ? b.texture : white;
        if (t != bound) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, t->GlName());
            bound = t;
        }
        ++UiRenderer::lastBatches;
        // Runs of quads on one page, in order (blending needs it), each with its program.
        int q = b.firstQuad, end = b.firstQuad + b.quadCount;
        while (q < end) {
            int page = PageOf(mb, q);
            int run = q + 1;
            while (run < end && PageOf(mb, run) == page) ++run;
            glUseProgram(gGl.programs[page]);
            // With an element buffer bound, the last argument is a byte offset: quad 10 starts at
            // 10 * 6 * 4 = 240.
            glDrawElements(GL_TRIANGLES, (run - q) * 6, GL_UNSIGNED_INT, (void*)(uintptr_t(q) * 6 * sizeof(uint32_t)));
            ++UiRenderer::lastDrawCalls;
            q = run;
        }
    }
}

// Makes the layer match the window's size. False means this frame must be drawn straight onto the
// window.
bool EnsureLayer(int w, int h) {
    Layer& L = gGl.layer;
    if (L.failed) return false;
    if (L.target.fbo && L.target.width == w && L.target.height == h) return true;
    if (!gl::EnsureColorTarget(L.target, w, h, false)) {
        Log::Warning("[UI] no framebuffer for the interface layer; it is drawn anew each frame");
        L.failed = true;
        return false;
    }
    // Rounded up so that a partial tile at the edge counts: 800 by 600 gives 25 by 19 tiles, the
    // last row being only 24 pixels high.
    L.tilesX = (w + UiRenderer::TileSize - 1) / UiRenderer::TileSize;
    L.tilesY = (h + UiRenderer::TileSize - 1) / UiRenderer::TileSize;
    // The new target holds none of the old drawing, so zero digests make each tile that has quads
    // count as changed.
    L.digest.assign(size_t(L.tilesX) * L.tilesY, 0);
    return true;
}

struct TileRect {
    int x0, y0, x1, y1; // tiles, inclusive
};

// Marked tiles as few rectangles: runs along each row, stacked where rows repeat them.
std::vector<TileRect> Rects(const std::vector<uint8_t>& mark, int tx, int ty) {
    std::vector<TileRect> out;
    std::vector<size_t> open; // rectangles that reached the row before
    for (int y = 0; y < ty; ++y) {
        std::vector<size_t> next;
        for (int x = 0; x < tx;) {
            if (!mark[size_t(y) * tx + x]) {
                ++x;
                continue;
            }
            int x1 = x;
            while (x1 + 1 < tx && mark[size_t(y) * tx + x1 + 1]) ++x1;
            bool grown = false;
            // A run joins a rectangle from the row above only if both ends match. Runs 0-1, 0-1
            // and 0-2 on three rows give one rectangle two rows high and another of one row. No
            // tile lands in two rectangles, so none is cleared or drawn twice.
            for (size_t r : open)
                if (out[r].x0 == x && out[r].x1 == x1) {
                    out[r].y1 = y;
                    next.push_back(r);
                    grown = true;
                    break;
                }
            if (!grown) {
                out.push_back({x, y, x1, y});
                next.push_back(out.size() - 1);
            }
            x = x1 + 1;
        }
        open.swap(next);
    }
    return out;
}

// Folds a value into a running hash. The outcome depends on the order of the calls, so the same
// quads stacked differently give a tile another digest.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0x100000001b3ull;
}

// Works in three steps: find each quad's tiles and hash them, redraw the changed tiles into the
// layer, then put the occupied tiles on the window. Needs a layer from EnsureLayer, the vertices
// already uploaded and screen-space state begun.
void DrawLayered(MeshBuilder& mb, UiTexture* white, int w, int h) {
    Layer& L = gGl.layer;
    const int T = UiRenderer::TileSize, tx = L.tilesX, ty = L.tilesY;
    const int nq = mb.quadCount();
    // Each quad's tiles, and a digest per tile of everything drawn on it in order: its
    // corners, colours, texture and that texture's revision.
    LayerScratch& S = gScratch;
    std::vector<int>& span = S.span;
    std::vector<UiTexture*>& texOf = S.texOf;
    std::vector<uint64_t>& digest = S.digest;
    std::vector<uint8_t>&shown = S.shown, &dirty = S.dirty;
    span.assign(size_t(nq) * 4, -1);
    texOf.assign(size_t(nq), white);
    digest.assign(size_t(tx) * ty, 0);
    shown.assign(size_t(tx) * ty, 0);
    dirty.assign(size_t(tx) * ty, 0);
    const uint64_t glyphRev =
        Mix(GlyphAtlas::Coverage().texture().revision(), GlyphAtlas::Distance().texture().revision());
    for (const UiBatch& b : mb.batches) {
        UiTexture* t = b.texture ? b.texture : white;
        // The revision is part of the key so that new contents in the same texture object redraw
        // the tiles that use it.
        const uint64_t texKey = Mix(uint64_t(uintptr_t(t)), t->revision());
        for (int q = b.firstQuad; q < b.firstQuad + b.quadCount && q < nq; ++q) {
            texOf[size_t(q)] = t;
            const UiVertex* v = &mb.verts[size_t(q) * 4];
            float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
            for (int k = 1; k < 4; ++k) {
                x0 = std::min(x0, v[k].x);
                x1 = std::max(x1, v[k].x);
                y0 = std::min(y0, v[k].y);
                y1 = std::max(y1, v[k].y);
            }
            // Off the window, empty or not a number: on no tile.
            if (!(x0 < float(w) && y0 < float(h) && x1 > 0.f && y1 > 0.f && x0 < x1 && y0 < y1)) continue;
            int* sp = &span[size_t(q) * 4];
            // With 32-pixel tiles, a quad from x 30 to 70 covers columns 0 to 2. Limiting the
            // coordinates to the window before the cast also keeps huge values from overflowing an
            // int.
            sp[0] = std::clamp(int(std::max(x0, 0.f)) / T, 0, tx - 1);
            sp[1] = std::clamp(int(std::max(y0, 0.f)) / T, 0, ty - 1);
            sp[2] = std::clamp(int(std::min(x1, float(w - 1))) / T, 0, tx - 1);
            sp[3] = std::clamp(int(std::min(y1, float(h - 1))) / T, 0, ty - 1);
            uint64_t qd = texKey;
            // The raw bits of all four vertices are hashed, so even a sub-pixel move or a slight
            // colour change counts.
            const uint32_t* words = reinterpret_cast<const uint32_t*>(v);
            static_assert(sizeof(UiVertex) % 4 == 0, "vertex words");
            for (size_t k = 0; k < 4 * sizeof(UiVertex) / 4; ++k) qd = Mix(qd, words[k]);
            int page = PageOf(mb, q);
            // These pages read the glyph atlases rather than the batch's texture, so the atlases'
            // revisions must count as well. A change to either atlas therefore redraws each tile
            // that shows text.
            if (page == int(UiPage::Glyph) || page == int(UiPage::Distance)) qd = Mix(qd, glyphRev);
            for (int y = sp[1]; y <= sp[3]; ++y)
                for (int x = sp[0]; x <= sp[2]; ++x) {
                    size_t i = size_t(y) * tx + x;
                    digest[i] = Mix(digest[i], qd);
                    shown[i] = 1;
                }
        }
    }
    for (size_t i = 0; i < digest.size(); ++i) {
        if (shown[i]) digest[i] |= 1; // never 0, which stands for an empty tile
        // A tile that has just become empty is not redrawn: its old pixels stay in the layer but
        // it is left out of what goes onto the window. Its digest is now 0, so it is cleared and
        // drawn when quads return.
        dirty[i] = shown[i] && digest[i] != L.digest[i];
        UiRenderer::lastTilesDrawn += dirty[i];
        UiRenderer::lastTilesShown += shown[i];
    }
    // The layer takes this frame's digests; the scratch list gets the old ones, which the next
    // frame overwrites.
    L.digest.swap(digest);

    // Tiles that changed: cleared and drawn again, each rectangle with the quads that
    // reach it, scissored to it.
    std::vector<TileRect> redraw = Rects(dirty, tx, ty);
    if (!redraw.empty()) {
        std::vector<uint32_t>& idx = S.idx;
        idx.clear();
        struct Run {
            int rect;
            UiTexture* tex;
            int page;
            size_t first, count;
        };
        std::vector<Run> runs;
        for (size_t r = 0; r < redraw.size(); ++r) {
            const TileRect& R = redraw[r];
            // A quad reaching several rectangles is listed once for each, and the scissor cuts
            // each copy to its own. Going through the quads in mesh order keeps the blending right
            // within a rectangle.
            for (int q = 0; q < nq; ++q) {
                const int* sp = &span[size_t(q) * 4];
                if (sp[0] < 0 || sp[0] > R.x1 || sp[2] < R.x0 || sp[1] > R.y1 || sp[3] < R.y0) continue;
                UiTexture* t = texOf[size_t(q)];
                int page = PageOf(mb, q);
                // Runs come out grouped by rectangle in rising order, which lets the drawing loop
                // below go through them with a single index.
                if (runs.empty() || runs.back().rect != int(r) || runs.back().tex != t || runs.back().page != page)
                    runs.push_back({int(r), t, page, idx.size(), 0});
                AddQuadIndices(idx, size_t(q));
                runs.back().count += 6;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, L.target.fbo);
        glViewport(0, 0, w, h);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gGl.subsetIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STREAM_DRAW);
        glEnable(GL_SCISSOR_TEST);
        // Fully transparent, so the world shows through wherever no quad covers a redrawn tile.
        glClearColor(0.f, 0.f, 0.f, 0.f);
        UiTexture* bound = nullptr;
        auto scissor = [&](int r) {
            const TileRect& R = redraw[size_t(r)];
            int px = R.x0 * T, py = R.y0 * T;
            // The last column and row may reach past the window: tiles 2 to 3 at width 100 start
            // at 64 and are cut to 36 pixels wide.
            glScissor(px, py, std::min((R.x1 + 1) * T, w) - px, std::min((R.y1 + 1) * T, h) - py);
        };
        size_t ri = 0;
        for (int r = 0; r < int(redraw.size()); ++r) {
            scissor(r);
            // Clearing obeys the scissor, so neighbouring tiles keep their pixels.
            glClear(GL_COLOR_BUFFER_BIT);
            for (; ri < runs.size() && runs[ri].rect == r; ++ri) {
                const Run& run = runs[ri];
                if (run.tex != bound) {
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, run.tex->GlName());
                    bound = run.tex;
                    ++UiRenderer::lastBatches;
                }
                glUseProgram(gGl.programs[run.page]);
                glDrawElements(GL_TRIANGLES, GLsizei(run.count), GL_UNSIGNED_INT,
                               (void*)(uintptr_t(run.first) * sizeof(uint32_t)));
                ++UiRenderer::lastDrawCalls;
            }
        }
        // Must be off before the layer goes onto the window, or only the last rectangle's area
        // would be drawn.
        glDisable(GL_SCISSOR_TEST);
        gl::BindWindow(w, h);
    }

    // The layer onto the window, where it has anything.
    std::vector<TileRect> show = Rects(shown, tx, ty);
    std::vector<float>& pts = S.pts;
    pts.clear();
    for (const TileRect& R : show) {
        float ax = float(R.x0 * T), ay = float(R.y0 * T);
        float bx = float(std::min((R.x1 + 1) * T, w)), by = float(std::min((R.y1 + 1) * T, h));
        // Two triangles per rectangle: 12 floats, or 6 vertices. The same position also serves as
        // the texture coordinate once divided by the window size, so layer and window match pixel
        // for pixel.
        for (float f : {ax, ay, bx, ay, bx, by, ax, ay, bx, by, ax, by}) pts.push_back(f);
    }
    if (pts.empty()) return;
    // The layer's colours already carry their alpha; multiplying by it again would darken
    // translucent parts.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gGl.layerProgram);
    glUniform2f(gGl.layerScreen, float(w), float(h));
    glBindVertexArray(gGl.layerVao);
    glBindBuffer(GL_ARRAY_BUFFER, gGl.layerVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pts.size() * sizeof(float)), pts.data(), GL_STREAM_DRAW);
    gl::BindTexture(0, L.target.color);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(pts.size() / 2));
}
} // namespace

void UiRenderer::Draw(MeshBuilder& mb) {
    // Reset before any early return, so a frame that draws nothing reports zeros.
    lastDrawCalls = 0;
    lastBatches = 0;
    lastTilesDrawn = 0;
    lastTilesShown = 0;
    if (!gl::Available()) return;
    const int w = Screen::width(), h = Screen::height();
    gl::BindWindow(w, h);
    if (!WorldRendererPresent()) {
        const Color& bg = UiSystem::background;
        gl::ClearColorAndDepth(bg.r, bg.g, bg.b, 1.f);
    }
    if (!Setup()) return;
    // The size is tested first, so no layer is asked for while the window has no area.
    bool layered = useLayer && w > 0 && h > 0 && EnsureLayer(w, h);
    // Drawn straight, or nothing drawn: what the layer holds is out of date from here on.
    if (!layered || mb.verts.empty()) std::fill(gGl.layer.digest.begin(), gGl.layer.digest.end(), 0);
    if (mb.verts.empty()) return;

    gl::BeginScreenSpace();
    for (int page = 0; page < Pages; ++page) {
        // Uniform values belong to a program, so each page's needs the window size.
        glUseProgram(gGl.programs[page]);
        glUniform2f(gGl.uScreen[page], float(w), float(h));
    }
    glBindVertexArray(gGl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gGl.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mb.verts.size() * sizeof(UiVertex)), mb.verts.data(), GL_STREAM_DRAW);

    // GlName uploads through unit 0; the atlases then go to the units their samplers read.
    gl::BindTexture(1, GlyphAtlas::Coverage().texture().GlName());
    gl::BindTexture(2, GlyphAtlas::Distance().texture().GlName());
    UiTexture* white = Sprite::SharedAtlas().get();
    if (layered) DrawLayered(mb, white, w, h);
    else DrawAll(mb, white);
    gl::EndScreenSpace();
}

} // namespace eng
