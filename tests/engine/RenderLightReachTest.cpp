// Point lights and what they reach: objects beyond every light's range are drawn
// without the light loop, and the picture must not tell; a long object whose middle
// is out of range but whose end is near the light must still be lit there.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"

using namespace eng;

namespace {

class LightReach_ : public WindowTest {};

TEST_F(LightReach_, FarObjectsLookTheSameAndANearEndStaysLit) {
    auto grey = Material::Create("Standard");
    grey->SetColor(Color(0.6f, 0.6f, 0.6f));
    // A long slab along z: its middle is 20 m from the light, its near end 1 m below it.
    GameObject* slab = Primitives::Create(PrimitiveType::Cube);
    slab->transform()->SetPosition(Vec3(0, 0, 20));
    slab->transform()->SetLocalScale(Vec3(4, 0.2f, 40));
    slab->GetComponent<MeshRenderer>()->SetSharedMaterial(grey);
    // A box far beyond the light's reach.
    GameObject* far = Primitives::Create(PrimitiveType::Cube);
    far->transform()->SetPosition(Vec3(6, 1, 30));
    far->GetComponent<MeshRenderer>()->SetSharedMaterial(grey);
    GameObject* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>()->type = LightType::Directional;
    sun->transform()->SetRotation(math::Euler(50, 30, 0));
    GameObject* lamp = GameObject::Create("Lamp");
    lamp->transform()->SetPosition(Vec3(0, 1.2f, 1));
    auto* point = lamp->AddComponent<Light>();
    point->type = LightType::Point;
    point->range = 6.f;
    point->intensity = 3.f;
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->targetTexture = std::make_shared<RenderTexture>(160, 120);
    camGo->transform()->SetPosition(Vec3(0, 4, -4));
    camGo->transform()->LookAt(Vec3(2, 0, 12));

    std::vector<uint8_t> on, off;
    ASSERT_TRUE(cam->Render());
    ASSERT_TRUE(cam->targetTexture->ReadPixels(on));
    lamp->SetActive(false);
    ASSERT_TRUE(cam->Render());
    ASSERT_TRUE(cam->targetTexture->ReadPixels(off));
    ASSERT_EQ(on.size(), off.size());
    auto pixel = [&](const std::vector<uint8_t>& img, const Vec3& world) {
        Vec3 s = cam->WorldToScreenPoint(world);
        int x = std::clamp(int(s.x), 0, 159), y = std::clamp(119 - int(s.y), 0, 119);
        return int(img[(size_t(y) * 160 + x) * 4]);
    };
    EXPECT_GT(pixel(on, Vec3(0, 0.1f, 1.5f)), pixel(off, Vec3(0, 0.1f, 1.5f)) + 20)
        << "the slab's end under the lamp is lit although its middle is out of range";
    EXPECT_NEAR(pixel(on, Vec3(6, 1.5f, 29.5f)), pixel(off, Vec3(6, 1.5f, 29.5f)), 2) << "the far box is unchanged";
    EXPECT_NEAR(pixel(on, Vec3(0, 0.1f, 30)), pixel(off, Vec3(0, 0.1f, 30)), 2) << "the slab's far end is unchanged";
}

} // namespace
