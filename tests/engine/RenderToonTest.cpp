// The toon material: light in bands whose shade keeps the colour, and an outline drawn
// as the inverted hull around the silhouette.
#include "tests/TestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"

using namespace eng;

namespace {

class Toon_ : public WindowTest {
protected:
    Camera* cam = nullptr;
    MeshRenderer* ball = nullptr;
    std::vector<uint8_t> px;
    int w = 160, h = 120;

    void SetUp() override {
        WindowTest::SetUp();
        if (!Ready()) return;
        ball = Primitives::Create(PrimitiveType::Sphere)->GetComponent<MeshRenderer>();
        GameObject* sunGo = GameObject::Create("Sun");
        Light* sun = sunGo->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->intensity = 1.2f;
        // From the camera's right: the ball's left half is in shade.
        sunGo->transform()->SetRotation(math::Euler(0, -90, 0));
        RenderSettings::sun = sun;
        RenderSettings::fog = false;
        GameObject* camGo = GameObject::Create("Cam");
        cam = camGo->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(1, 1, 1, 1);
        cam->targetTexture = std::make_shared<RenderTexture>(w, h);
        camGo->transform()->SetPosition(Vec3(0, 0, -3));
        camGo->transform()->LookAt(Vec3(0));
    }
    void Draw(const std::string& shader, float outline) {
        auto m = Material::Create(shader);
        m->SetColor(Color(0.95f, 0.62f, 0.5f));
        m->SetFloat("_Glossiness", 0.f);
        m->SetFloat("_Outline", outline);
        ball->SetSharedMaterial(m);
        ASSERT_TRUE(cam->Render());
        ASSERT_TRUE(cam->targetTexture->ReadPixels(px));
    }
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    int NotBackground() const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += At(x, y)[0] + At(x, y)[1] + At(x, y)[2] < 3 * 250;
        return n;
    }
    // Mean colour of a 5 x 5 block at a fraction of the ball's radius left or right of its centre.
    Vec3 Patch(float side) const {
        Vec3 sum(0);
        int cx = w / 2 + int(side * 0.33f * float(h) * 0.5f), cy = h / 2;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const uint8_t* p = At(cx + dx, cy + dy);
                sum += Vec3(p[0], p[1], p[2]) / 255.f;
            }
        return sum / 25.f;
    }
};

TEST_F(Toon_, ShadeKeepsTheColourWhereStandardLightingDarkens) {
    if (!Ready()) return;
    // Screen left is the ball's side away from the sun.
    Draw("Standard", 0);
    Vec3 stdLit = Patch(0.8f), stdShade = Patch(-0.8f);
    Draw("Toon", 0);
    Vec3 toonLit = Patch(0.8f), toonShade = Patch(-0.8f);
    ASSERT_GT(toonLit.x, 0.5f);
    EXPECT_GT(toonShade.x / toonLit.x, 0.7f);
    EXPECT_GT(toonShade.x / toonLit.x, stdShade.x / std::max(stdLit.x, 1e-3f));
    // Still warm in shade, not grey: red stays well above blue.
    EXPECT_GT(toonShade.x - toonShade.z, 0.2f);
}

TEST_F(Toon_, OutlineRingsTheSilhouetteOnlyWhenAsked) {
    if (!Ready()) return;
    Draw("Toon", 0);
    int plain = NotBackground();
    Draw("Toon", 6);
    int outlined = NotBackground();
    EXPECT_GT(outlined, plain + plain / 20);
    // The ring is darker than the ball's lit side.
    int x = w / 2, y = h / 2;
    while (x < w - 1 && At(x + 1, y)[0] + At(x + 1, y)[1] + At(x + 1, y)[2] < 3 * 250) ++x;
    EXPECT_LT(int(At(x, y)[0]), int(255 * Patch(0.8f).x) - 40);
    // Standard materials ignore the outline setting.
    Draw("Standard", 6);
    EXPECT_LT(NotBackground(), plain + plain / 40);
}

} // namespace
