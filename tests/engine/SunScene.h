#pragma once
// What the shadow tests build their small worlds from: a matte material, a light grey ground
// plane and a sun that casts full-strength soft shadows, with fog off so that a pixel's
// brightness is light and shadow only.
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"
#include <memory>

namespace eng::sunscene {

inline std::shared_ptr<Material> Matte(Color c, bool doubleSided = false) {
    auto m = Material::Create("Standard");
    m->SetColor(c);
    m->SetFloat("_Glossiness", 0.f);
    m->doubleSided = doubleSided;
    return m;
}

// The ground plane at the origin, its primitive scaled by size along x and z.
inline GameObject* Ground(float size) {
    GameObject* ground = Primitives::Create(PrimitiveType::Plane);
    ground->transform()->SetLocalScale(Vec3(size, 1, size));
    ground->GetComponent<MeshRenderer>()->SetSharedMaterial(Matte(Color(0.8f, 0.8f, 0.8f)));
    return ground;
}

// The scene's sun, pitched down by pitchDegrees (shining towards +z; 90 is straight down).
inline Light* Sun(float pitchDegrees) {
    GameObject* sunGo = GameObject::Create("Sun");
    Light* sun = sunGo->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->shadows = LightShadows::Soft;
    sun->shadowStrength = 1.f;
    sunGo->transform()->SetRotation(math::Euler(pitchDegrees, 0, 0));
    RenderSettings::sun = sun;
    RenderSettings::fog = false;
    return sun;
}

// A camera drawing into a w x h texture from `from`, looking at `at`.
inline Camera* View(int w, int h, Vec3 from, Vec3 at) {
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->targetTexture = std::make_shared<RenderTexture>(w, h);
    camGo->transform()->SetPosition(from);
    camGo->transform()->LookAt(at);
    return cam;
}

} // namespace eng::sunscene
