// Small things drawn large read the still casters' shadow per vertex (with the light map):
// the same shadow as read per pixel, within a grid cell at its edge, and still a shadow.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Lightmap.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "tests/engine/SunScene.h"
#include <cstdlib>

using namespace eng;

namespace {

class VertexShadow_ : public WindowTest {
protected:
    void TearDown() override {
        Graphics::vertexShadows = true;
        LightmapSettings::Reset();
        WindowTest::TearDown();
    }
};

TEST_F(VertexShadow_, AStillCastersShadowOnASmallThingLooksAsReadPerPixel) {
    if (!Ready()) return;
    // A dim even light map, so that the sun and its shadow decide the brightness.
    auto map = std::make_shared<Texture2D>(4, 4);
    map->srgb = true;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) map->SetPixel(x, y, Color(0.15f, 0.15f, 0.15f, 1.f));
    LightmapSettings::lightmaps = {LightmapData{map, nullptr, nullptr}};
    LightmapSettings::worldToUV = {1.f / 11.f, 1.f / 11.f, 0.5f, 0.5f};
    // A metre of ground (its 10 x 10 grid, 10 cm cells) under a straight-down sun; over its
    // half x < 0 a still box that only casts.
    sunscene::Sun(90);
    sunscene::Ground(0.1f);
    GameObject* box = Primitives::Create(PrimitiveType::Cube);
    box->transform()->SetPosition(Vec3(-0.5f, 0.5f, 0.f));
    box->transform()->SetLocalScale(Vec3(1.f, 0.1f, 2.f));
    box->GetComponent<MeshRenderer>()->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0, 0, 0, 1);
    cam->targetTexture = std::make_shared<RenderTexture>(64, 64);
    camGo->transform()->SetPosition(Vec3(0.f, 1.1f, -0.01f));
    camGo->transform()->LookAt(Vec3(0));

    // Each picture's lit ground, shaded ground and background, by brightness.
    struct Counts {
        int lit = 0, shaded = 0, covered = 0;
        double sum = 0;
        std::vector<uint8_t> px;
    };
    auto picture = [&](int* vertexLit) {
        Counts c;
        const int before = Graphics::stats().vertexLitItems;
        EXPECT_TRUE(cam->Render());
        *vertexLit = Graphics::stats().vertexLitItems - before;
        EXPECT_TRUE(cam->targetTexture->ReadPixels(c.px));
        for (size_t i = 0; i < c.px.size(); i += 4) {
            const int luma = (c.px[i] + c.px[i + 1] + c.px[i + 2]) / 3;
            if (luma == 0) continue; // background
            ++c.covered;
            c.sum += luma;
            if (luma > 150) ++c.lit;
            else if (luma < 110) ++c.shaded;
        }
        return c;
    };
    int vertexLit = 0;
    ASSERT_TRUE(cam->Render()); // the box first seen: a still caster from here on
    const Counts perVertex = picture(&vertexLit);
    EXPECT_EQ(vertexLit, 1);
    Graphics::vertexShadows = false;
    const Counts perPixel = picture(&vertexLit);
    EXPECT_EQ(vertexLit, 1); // the light map still per vertex: only the shadow moved

    ASSERT_GT(perPixel.covered, 64 * 64 / 3);
    // Both halves show, per pixel and per vertex alike.
    EXPECT_GT(perPixel.shaded, perPixel.covered / 4);
    EXPECT_GT(perPixel.lit, perPixel.covered / 4);
    EXPECT_NEAR(perVertex.shaded, perPixel.shaded, perPixel.covered / 10);
    EXPECT_NEAR(perVertex.lit, perPixel.lit, perPixel.covered / 10);
    EXPECT_NEAR(perVertex.sum / perPixel.sum, 1.0, 0.05);
    // Away from the edge's cell the two agree closely.
    int far = 0, worst = 0;
    for (size_t i = 0; i < perPixel.px.size(); i += 4) {
        const int x = int(i / 4 % 64);
        if (std::abs(x - 32) < 10) continue;
        ++far;
        for (size_t k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(perVertex.px[i + k]) - int(perPixel.px[i + k])));
    }
    ASSERT_GT(far, 0);
    EXPECT_LE(worst, 12);
}

} // namespace
