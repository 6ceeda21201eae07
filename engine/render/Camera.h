#pragma once
#include "engine/scene/Component.h"
#include "engine/render/Texture.h"
#include <vector>

namespace eng {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// Looks along its transform's forward (+Z) with +Y up and +X to the right of the
// picture. Screen points are pixels from the bottom-left; z is the distance along forward.
class Camera : public Component {
public:
    float fieldOfView = 60.f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    bool orthographic = false;
    float orthographicSize = 5.f; // half height
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.f};
    // Lower depth draws first; the picture of a higher one lies on top.
    float depth = 0.f;
    // Layers drawn (bit per layer).
    int cullingMask = -1;
    // Normalised viewport rectangle (x, y, width, height).
    Vec4 rect{0, 0, 1, 1};
    // Draws into this texture instead of the screen.
    RenderTexturePtr targetTexture;
    // Pixel size of what the camera draws into.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // GL-convention projection (looking down -Z) and the view that maps the world into it.
    Mat4 projectionMatrix() const;
    Mat4 worldToCameraMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    Vec3 WorldToScreenPoint(const Vec3& p) const;
    Vec3 WorldToViewportPoint(const Vec3& p) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Ray ScreenPointToRay(const Vec2& screen) const;
    Ray ScreenPointToRay(const Vec3& screen) const { return ScreenPointToRay(Vec2(screen)); }
    Ray ViewportPointToRay(const Vec2& viewport) const;

    // Renders this camera now into its target texture (or the screen). False headless.
    bool Render();

    // The enabled camera tagged "MainCamera"; else the first enabled camera; else none.
    static Camera* main();
    static const std::vector<Camera*>& allCameras();

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

private:
    bool registered = false;
};

} // namespace eng
