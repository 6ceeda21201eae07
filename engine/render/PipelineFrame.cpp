// A frame of the world: the cameras in order, the world's own target at its drawing scale,
// dynamic resolution, overlapped frames, then the overlays.
#include "engine/render/detail/Pipeline.h"
#include "engine/render/Camera.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace eng::pipeline {

bool Pipeline::EnsureSceneTarget(int w, int h) {
    if (gl::EnsureColorTarget(scenes[sceneCur].target, w, h, true)) return true;
    if (!sceneFailed)
        Log::Error("[Render] the driver refused the world's own target; drawing straight onto the window, "
                   "which has no depth buffer");
    sceneFailed = true;
    return false;
}

void Pipeline::BindScreenTarget() { glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? scenes[sceneCur].target.fbo : 0); }

// Points screen cameras at a scene target for this frame, sized for scale, and clears it
// (screen cameras that only clear depth or nothing draw over what is there). With frames
// overlapped it is the one not holding the picture on show.
bool Pipeline::BeginScene(float scale) {
    if (sceneFailed) return false; // a driver that refused the target once will again
    sceneCur = Graphics::overlapFrames && sceneLatest >= 0 ? 1 - sceneLatest : 0;
    int W = std::max(1, Screen::width()), H = std::max(1, Screen::height());
    // Near a whole fraction the target is rounded up to it, so that its pixels land on whole
    // squares of the window's (the last row and column may hang over the edge).
    float inv = 1.f / std::max(scale, 0.01f);
    int k = int(std::lround(inv));
    int factor = k >= 1 && std::fabs(inv - float(k)) < 0.02f ? k : 0;
    int sw = factor ? (W + factor - 1) / factor : std::max(1, int(std::lround(W * scale)));
    int sh = factor ? (H + factor - 1) / factor : std::max(1, int(std::lround(H * scale)));
    offscreen = EnsureSceneTarget(sw, sh);
    if (!offscreen) return false;
    scenes[sceneCur].factor = factor;
    scenes[sceneCur].winW = W;
    scenes[sceneCur].winH = H;
    BindScreenTarget();
    gl::ClearColorAndDepth(Graphics::noCameraColor.r, Graphics::noCameraColor.g, Graphics::noCameraColor.b, 1.f);
    return true;
}

// Puts a scene target onto the window.
void Pipeline::PresentScene(int target) {
    SceneTarget& t = scenes[target];
    if (t.factor) gl::BindWindow(t.target.width * t.factor, t.target.height * t.factor);
    else gl::BindWindow(Screen::width(), Screen::height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(present.id);
    glUniform1i(present.mainTex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.target.color);
    GLint filter = t.factor ? GL_NEAREST : GL_LINEAR;
    if (filter != t.filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        t.filter = filter;
    }
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

// The scale the world is drawn at this frame. With dynamicResolution the scale follows the
// frame time: down a step as soon as frames run late, up a step after a while of headroom.
float Pipeline::ChooseScale() {
    double now =
        frameClock
            ? frameClock() * 1000.0
            : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    double ms = lastRenderMs < 0 ? 0.0 : now - lastRenderMs;
    lastRenderMs = now;
    float lo = std::clamp(Graphics::minRenderScale, 0.25f, 1.f);
    if (!Graphics::dynamicResolution) return std::clamp(Graphics::renderScale, lo, 1.f);
    ++framesSinceScaleChange;
    // Long gaps (loading, a paused window) say nothing about drawing.
    if (ms <= 0.0 || ms > 250.0) return dynamicScale;
    smoothedFrameMs = smoothedFrameMs <= 0 ? ms : smoothedFrameMs * 0.85 + ms * 0.15;
    // A window capped below the target (to save power) is not a slow machine.
    int fps = Graphics::targetFrameRate;
    if (Window::targetFrameRate > 0) fps = std::min(fps, int(Window::targetFrameRate));
    double target = 1000.0 / std::max(1, fps);
    if (framesSinceScaleChange >= 8 && smoothedFrameMs > target * 1.12 && dynamicScale > lo) {
        // Pixels go with the square of the scale: aim straight at the target, at most halving.
        float want = dynamicScale * float(std::sqrt(target / smoothedFrameMs));
        dynamicScale = std::max(lo, std::min(dynamicScale - 0.05f, std::max(want, dynamicScale * 0.7f)));
        framesSinceScaleChange = 0;
        smoothedFrameMs = 0;
    } else if (framesSinceScaleChange >= 120 && smoothedFrameMs < target * 0.75 && dynamicScale < 1.f) {
        dynamicScale = std::min(1.f, dynamicScale + 0.05f);
        framesSinceScaleChange = 0;
        smoothedFrameMs = 0;
    }
    return std::min(dynamicScale, std::clamp(Graphics::renderScale, lo, 1.f));
}

// Draws the camera an overlapped frame worked out, into the scene target not on show, and
// hands it to the rasteriser at once.
void Pipeline::SubmitDeferred() {
    if (!deferredPending) return;
    deferredPending = false;
    auto t0 = std::chrono::steady_clock::now();
    bool drawn = gl::Available() && generation == gl::Generation() && BeginScene(deferredScale);
    if (drawn) {
        DrawCamera(deferred);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFlush();
    }
    offscreen = false;
    sceneLatest = drawn ? sceneCur : -1;
    DropDeferred();
    stats.cpuMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Pipeline::Render() {
    auto t0 = std::chrono::steady_clock::now();
    // A prepared camera that never got drawn (no present since) is out of date now: the game
    // has run an update, and what it points at may be gone.
    if (deferredPending) {
        DropDeferred();
        sceneLatest = -1;
    }
    EndPass(Graphics::Pass::Game);
    stats = Graphics::Stats();
    if (!EnsureInit()) return;
    gl::BeginFrame();

    std::vector<Camera*> cams;
    for (Camera* c : Camera::allCameras())
        if (!c->DestroyRequested() && c->isActiveAndEnabled()) cams.push_back(c);
    // Texture cameras first (the screen may show their pictures), then by depth.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
        bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) return ta;
        return a->depth < b->depth;
    });
    RequestCliShot(); // before the cameras, so that --screenshot shows this frame
    bool screenCams = false;
    for (Camera* c : cams) screenCams |= !c->targetTexture;
    float scale = ChooseScale();
    stats.renderScale = scale;
    offscreen = false;
    // Overlapped: this frame's camera is worked out now, while the rasteriser finishes the
    // last picture, which goes on the window under this frame's interface; the camera is
    // drawn once the window has shown it (SubmitDeferred). One screen camera only, and not
    // while a screenshot waits, so that shots show the frame they were asked in.
    if (!afterPresentHooked) {
        Window::AddAfterPresentHook([] { P().SubmitDeferred(); });
        afterPresentHooked = true;
    }
    // Timed passes end in glFinish, which leaves nothing to overlap.
    if (Graphics::overlapFrames && !passTimingOn && cams.size() == 1 && !cams[0]->targetTexture && scale < 0.999f &&
        !sceneFailed && sceneLatest >= 0 && shots.empty() && scenes[sceneLatest].winW == Screen::width() &&
        scenes[sceneLatest].winH == Screen::height()) {
        PrepareCamera(cams[0], deferred, scale);
        deferredScale = scale;
        deferredQueued.swap(queued);
        PresentScene(sceneLatest);
        deferredPending = true;
    } else {
        for (Camera* c : cams) {
            if (!c->targetTexture && !offscreen && screenCams) BeginScene(scale);
            RenderCamera(c, false, offscreen && !c->targetTexture ? scale : 1.f);
        }
        if (offscreen) {
            PresentScene(sceneCur);
            EndPass(Graphics::Pass::PutOnWindow);
            sceneLatest = sceneCur;
            offscreen = false;
        } else {
            sceneLatest = -1;
        }
    }
    gl::BindWindow(Screen::width(), Screen::height());
    if (!screenCams) {
        const Color& c = Graphics::noCameraColor;
        gl::ClearColorAndDepth(c.r, c.g, c.b, 1.f);
    }
    queued.clear();

    // Overlays: screen space, no depth, alpha blending.
    gl::BeginScreenSpace();
    auto ov = overlays;
    for (auto& o : ov)
        if (o.fn) o.fn();
    gl::EndScreenSpace();
    EndPass(Graphics::Pass::Overlays);
    ++framesRendered;
    stats.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace eng::pipeline
