/*
 * Keeps the list of enabled cameras and does the maths between world, viewport (0 to 1 within the
 * camera's rectangle) and screen pixels. Cameras enter and leave the list through OnEnable and
 * OnDisable, and main() picks from it. Towards the screen, points pass through the view and the
 * projection; the way back inverts their product. Drawing itself is left to Graphics.
 */
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/platform/Input.h"
#include "engine/scene/GameObject.h"
#include <algorithm>

namespace eng {

namespace {
// Plain pointers that own nothing, in the order the cameras were enabled, which decides main()'s
// fallback.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> v;
    return v;
}
} // namespace

const std::vector<Camera*>& Camera::allCameras() { return Registry(); }

void Camera::OnEnable() {
    if (registered) return;
    Registry().push_back(this);
    registered = true;
}

void Camera::OnDisable() {
    if (!registered) return;
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    registered = false;
}

// Keeps a dangling pointer out of the list when a camera dies without OnDisable; after a normal
// disable the registered flag makes this do nothing.
Camera::~Camera() { Camera::OnDisable(); }

Camera* Camera::main() {
    Camera* any = nullptr;
    for (Camera* c : Registry()) {
        // A camera can still be listed while it waits for destruction, so the list alone does not
        // prove it usable.
        if (c->DestroyRequested() || !c->isActiveAndEnabled()) continue;
        if (c->gameObject()->tag == "MainCamera") return c;
        if (!any) any = c;
    }
    return any;
}

int Camera::pixelWidth() const {
    int w = targetTexture ? targetTexture->width() : Screen::width();
    // Half of a 1920 wide target gives 960. At least 1 keeps aspect() from dividing by zero.
    return std::max(1, int(std::lround(w * rect.z)));
}
int Camera::pixelHeight() const {
    int h = targetTexture ? targetTexture->height() : Screen::height();
    return std::max(1, int(std::lround(h * rect.w)));
}
float Camera::aspect() const { return float(pixelWidth()) / float(pixelHeight()); }

Mat4 Camera::projectionMatrix() const {
    // Near stays above zero and far beyond near, since the projection divides by their distance.
    float n = std::max(1e-4f, nearClipPlane), f = std::max(n + 1e-3f, farClipPlane);
    if (orthographic) {
        // A size of 5 at aspect 16:9 shows 10 units in height and about 17.8 in width.
        float h = orthographicSize, w = h * aspect();
        return glm::ortho(-w, w, -h, h, n, f);
    }
    return glm::perspective(math::Clamp(fieldOfView, 0.1f, 179.f) * Deg2Rad, aspect(), n, f);
}

Mat4 Camera::worldToCameraMatrix() const {
    // The world is left-handed (+Z forward); GL cameras look down -Z, so flip Z after
    // taking the camera's pose out. Scale on the camera is ignored.
    Transform* t = transform();
    Mat4 pose = glm::translate(Mat4(1.f), t->position()) * glm::mat4_cast(t->rotation());
    return glm::scale(Mat4(1.f), Vec3(1, 1, -1)) * glm::inverse(pose);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& p) const {
    Vec4 view = worldToCameraMatrix() * Vec4(p, 1);
    Vec4 clip = projectionMatrix() * view;
    float w = std::fabs(clip.w) < 1e-8f ? 1e-8f : clip.w;
    Vec3 ndc = Vec3(clip) / w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, -view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& p) const {
    Vec3 v = WorldToViewportPoint(p);
    int fw = targetTexture ? targetTexture->width() : Screen::width();
    int fh = targetTexture ? targetTexture->height() : Screen::height();
    // With rect (0.5, 0, 0.5, 1) on 1920 pixels, viewport x = 0.5 lands at (0.5 + 0.25) · 1920 =
    // 1440.
    return {(rect.x + v.x * rect.z) * fw, (rect.y + v.y * rect.w) * fh, v.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
    // z is the distance along the camera's forward.
    Mat4 invVP = glm::inverse(viewProjectionMatrix());
    // Unprojects the same picture point on the near (-1) and far (1) plane; the answer lies on the
    // line through both.
    Vec4 nearP = invVP * Vec4(v.x * 2 - 1, v.y * 2 - 1, -1, 1);
    Vec4 farP = invVP * Vec4(v.x * 2 - 1, v.y * 2 - 1, 1, 1);
    Vec3 a = Vec3(nearP) / nearP.w, b = Vec3(farP) / farP.w;
    Vec3 fwd = transform()->forward();
    Vec3 camPos = transform()->position();
    float da = glm::dot(a - camPos, fwd), db = glm::dot(b - camPos, fwd);
    // With planes at 0.3 and 1000, z = 10 gives t = 9.7 / 999.7, about 0.0097.
    float t = std::fabs(db - da) < 1e-8f ? 0.f : (v.z - da) / (db - da);
    return a + (b - a) * t;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const {
    int fw = targetTexture ? targetTexture->width() : Screen::width();
    int fh = targetTexture ? targetTexture->height() : Screen::height();
    Vec3 v((s.x / fw - rect.x) / rect.z, (s.y / fh - rect.y) / rect.w, s.z);
    return ViewportToWorldPoint(v);
}

Ray Camera::ViewportPointToRay(const Vec2& v) const {
    Mat4 invVP = glm::inverse(viewProjectionMatrix());
    Vec4 nearP = invVP * Vec4(v.x * 2 - 1, v.y * 2 - 1, -1, 1);
    Vec4 farP = invVP * Vec4(v.x * 2 - 1, v.y * 2 - 1, 1, 1);
    Vec3 a = Vec3(nearP) / nearP.w, b = Vec3(farP) / farP.w;
    Ray r;
    // Starts on the near plane, not at the camera, so orthographic rays run side by side.
    r.origin = a;
    Vec3 d = b - a;
    float l = glm::length(d);
    r.direction = l > 0 ? d / l : transform()->forward();
    return r;
}

Ray Camera::ScreenPointToRay(const Vec2& s) const {
    int fw = targetTexture ? targetTexture->width() : Screen::width();
    int fh = targetTexture ? targetTexture->height() : Screen::height();
    return ViewportPointToRay(Vec2((s.x / fw - rect.x) / rect.z, (s.y / fh - rect.y) / rect.w));
}

bool Camera::Render() { return Graphics::RenderCamera(this); }

} // namespace eng
