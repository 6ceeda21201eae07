/*
 * Holds back the deletion of GL objects until a frame starts with a context current. The Delete
 * functions queue a kind and an id in one shared list, and BeginFrame empties it. Generation
 * compares the window's context serial with the last one seen; on a change it counts up and drops
 * the list, since those ids belonged to the old context.
 */
#include "engine/render/GLResources.h"
#include "engine/platform/Window.h"
#include "engine/scene/Engine.h"
#include <epoxy/gl.h>
#include <vector>

namespace eng::gl {
namespace {
struct Pending {
    int kind;
    unsigned id;
};
std::vector<Pending> gPending;
int gLastSerial = -1;
int gGeneration = 0;

void Queue(int kind, unsigned id, int generation) {
    // An id from an older generation could by now name another object in the current context, so
    // it is dropped.
    if (id == 0 || generation != gGeneration || !Available()) return;
    gPending.push_back({kind, id});
}
} // namespace

bool Available() { return !Engine::Headless() && Window::IsOpen() && Window::GLContext() != nullptr; }

int Generation() {
    if (Window::ContextSerial() != gLastSerial) {
        gLastSerial = Window::ContextSerial();
        ++gGeneration;
        gPending.clear();
    }
    return gGeneration;
}

void BeginFrame() {
    // Has to come before the loop, so that ids queued under a previous context are cleared and not
    // deleted in this one.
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

} // namespace eng::gl
