// The light map read per vertex for small things drawn large: the same picture as read per
// pixel, within a few levels, and still lit by the map.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Lightmap.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include <cstdlib>

using namespace eng;

namespace {

class VertexLightmap_ : public WindowTest {
protected:
    void TearDown() override {
        Graphics::vertexLightmaps = true;
        LightmapSettings::Reset();
        WindowTest::TearDown();
    }
    // A map over 11 m round the origin: a gradient along x, brightness times k.
    static Texture2DPtr Map(float k) {
        auto map = std::make_shared<Texture2D>(8, 8);
        map->srgb = true;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                map->SetPixel(x, y, Color(k * (0.2f + 0.08f * x), k * (0.3f + 0.02f * y), k * 0.4f, 1.f));
        return map;
    }
    // The picture, and how many things in it read the map per vertex.
    static std::vector<uint8_t> Picture(Camera* cam, int* vertexLit = nullptr) {
        std::vector<uint8_t> px;
        const int before = Graphics::stats().vertexLitItems; // camera renders add to the frame's
        EXPECT_TRUE(cam->Render());
        if (vertexLit) *vertexLit = Graphics::stats().vertexLitItems - before;
        EXPECT_TRUE(cam->targetTexture->ReadPixels(px));
        return px;
    }
};

TEST_F(VertexLightmap_, ASmallThingDrawnLargeLooksAsLitPerPixel) {
    if (!Ready()) return;
    RenderSettings::fog = false;
    // No sun: the map is all the light there is.
    LightmapSettings::lightmaps = {LightmapData{Map(1.f), nullptr, nullptr}};
    LightmapSettings::worldToUV = {1.f / 11.f, 1.f / 11.f, 0.5f, 0.5f};
    GameObject* ball = Primitives::Create(PrimitiveType::Sphere);
    auto mat = Material::Create("Standard");
    mat->SetColor(Color(0.9f, 0.9f, 0.9f));
    mat->SetFloat("_Glossiness", 0.f);
    ball->GetComponent<MeshRenderer>()->SetSharedMaterial(mat);
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0, 0, 0, 1);
    cam->targetTexture = std::make_shared<RenderTexture>(96, 72);
    camGo->transform()->SetPosition(Vec3(0.3f, 0.4f, -1.f));
    camGo->transform()->LookAt(Vec3(0));

    int vertexLit = 0;
    const std::vector<uint8_t> perVertex = Picture(cam, &vertexLit);
    EXPECT_EQ(vertexLit, 1);
    Graphics::vertexLightmaps = false;
    const std::vector<uint8_t> perPixel = Picture(cam, &vertexLit);
    EXPECT_EQ(vertexLit, 0);
    ASSERT_EQ(perVertex.size(), perPixel.size());
    int covered = 0, worst = 0;
    double sumV = 0, sumP = 0;
    for (size_t i = 0; i < perPixel.size(); i += 4) {
        if (perPixel[i] + perPixel[i + 1] + perPixel[i + 2] == 0) continue; // background
        ++covered;
        for (size_t c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(int(perVertex[i + c]) - int(perPixel[i + c])));
            sumV += perVertex[i + c];
            sumP += perPixel[i + c];
        }
    }
    ASSERT_GT(covered, 96 * 72 / 4); // the ball fills a good part of the picture
    EXPECT_LE(worst, 10);
    EXPECT_NEAR(sumV / sumP, 1.0, 0.02);

    // Read per vertex, the map still lights it: a darker map, a darker ball.
    Graphics::vertexLightmaps = true;
    LightmapSettings::lightmaps = {LightmapData{Map(0.4f), nullptr, nullptr}};
    const std::vector<uint8_t> darker = Picture(cam);
    double sumD = 0;
    for (size_t i = 0; i < darker.size(); i += 4)
        if (perPixel[i] + perPixel[i + 1] + perPixel[i + 2] != 0) sumD += darker[i] + darker[i + 1] + darker[i + 2];
    EXPECT_LT(sumD, sumV * 0.8);
}

} // namespace
