#pragma once
// Internal to the renderer: GL object lifetime across headless runs and context changes.
namespace eng::gl {

// True when a window with a GL context is open (never when headless).
bool Available();
// Changes whenever a new context is made; GPU handles of an older one are stale.
int Generation();
// Called by the renderer at the start of each frame with the context current.
void BeginFrame();
// Deletion is deferred to the next frame so destructors may run without a context.
void DeleteBuffer(unsigned id, int generation);
void DeleteVertexArray(unsigned id, int generation);
void DeleteTexture(unsigned id, int generation);
void DeleteFramebuffer(unsigned id, int generation);
void DeleteRenderbuffer(unsigned id, int generation);

} // namespace eng::gl
