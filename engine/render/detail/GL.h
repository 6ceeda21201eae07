#pragma once
#include "engine/detail/EngineOnly.h"
#include <string>

// The engine's one GL layer, shared by the world renderer (render/) and the interface
// (ui/): context lifetime, deferred deletion, shader programs, texture upload, colour
// targets and the screen-space state. It is deliberately thin: each call does one GL job
// the same way for every caller, and the draw calls themselves stay with the code that
// knows what it draws. Image files are read and written by engine/render/PngCodec.h (the
// one copy of the image coders).
//
// Nothing here needs GL headers, so callers include <epoxy/gl.h> only where they issue GL
// calls of their own. Every function expects the window's context to be current and does
// nothing useful without one (check Available() first).
namespace eng::gl {

// ---- Context lifetime ----

// True when a window with a GL context is open (never when headless).
bool Available();
// Changes whenever a new context is made; GPU handles of an older one are stale.
int Generation();
// Called by the renderer at the start of each frame with the context current: deletes
// what was queued for deletion.
void BeginFrame();
// Deletion is deferred to the next frame so destructors may run without a context. A
// handle of another generation than the current one is dropped (its context took it).
void DeleteBuffer(unsigned id, int generation);
void DeleteVertexArray(unsigned id, int generation);
void DeleteTexture(unsigned id, int generation);
void DeleteFramebuffer(unsigned id, int generation);
void DeleteRenderbuffer(unsigned id, int generation);

// ---- Programs ----

enum class Stage { Vertex, Fragment };
// Compiles one stage; a failure is logged as "<tag> shader <what> failed: <driver's log>"
// (tag: "[Render]", "[UI]") and the returned shader then fails to link.
unsigned CompileShader(Stage stage, const std::string& source, const char* tag, const char* what);
// Links two compiled stages (left attached; the caller deletes them). 0 when linking
// failed, which is logged the same way.
unsigned LinkProgram(unsigned vertexShader, unsigned fragmentShader, const char* tag, const char* what);
// Both of the above: whole sources in, a linked program or 0 out.
unsigned BuildProgram(const std::string& vertexSource, const std::string& fragmentSource, const char* tag,
                      const char* what);
void DeleteProgram(unsigned program);
// -1 when the program has no such uniform (or the compiler removed it as unused).
int UniformLocation(unsigned program, const char* name);
// Points a sampler uniform at a texture unit (the program is left in use).
void SetSampler(unsigned program, const char* name, int unit);

// ---- Textures ----

enum class PixelFormat {
    RGBA8,  // colour as stored
    SRGBA8, // colour in sRGB, read back linear
    R8,     // one channel (glyph coverage, distance fields)
};
enum class Filter { Nearest, Linear, LinearMipNearest, LinearMipLinear };
enum class Wrap { Clamp, Repeat };
// Uploads a whole image (tightly packed; its first row lands at texture coordinate v = 0) into the
// texture, creating it when id is 0, and sets its sampling. Mipmaps are made when the
// filter asks for them. Returns the texture, which stays bound to the active unit.
unsigned UploadTexture(unsigned id, int width, int height, PixelFormat format, const void* pixels, Filter filter,
                       Wrap wrap);
// Replaces rows [y0, y0 + rows) of a texture of that width and format.
void UpdateTextureRows(unsigned id, int width, int y0, int rows, PixelFormat format, const void* pixels);
// Binds a 2D texture (0: none) to a texture unit and leaves unit 0 active.
void BindTexture(int unit, unsigned id);

// ---- Colour targets ----

// A framebuffer with a colour texture (eight bits a channel, BGRA order) and optionally a
// float depth buffer, for pictures kept between frames: the world at its drawing scale,
// the interface's layer.
struct ColorTarget {
    unsigned fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};
// Makes or resizes the target (contents undefined after a resize). False when the driver
// refuses it; the caller then draws straight onto the window.
bool EnsureColorTarget(ColorTarget& target, int width, int height, bool withDepth);

// ---- State ----

// The window's own framebuffer with a viewport over all of it.
void BindWindow(int width, int height);
// Clears colour and depth of what is bound (no scissor).
void ClearColorAndDepth(float r, float g, float b, float a);
// What screen-space drawing (overlays, the interface) expects: no depth test, no face
// culling, no scissor, "over" alpha blending (alpha kept for layers drawn once more).
void BeginScreenSpace();
// Back to the defaults the renderer starts a frame from: blending off, no program, no
// vertex array, unit 0 active.
void EndScreenSpace();

} // namespace eng::gl
