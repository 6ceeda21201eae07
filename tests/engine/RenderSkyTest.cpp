// The procedural sky: the sun's disc is drawn only in the grid cells it can reach, and must
// stay whole wherever it falls on that grid.
#include "tests/TestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"

using namespace eng;

namespace {

class Sky_ : public WindowTest {
protected:
    Camera* cam = nullptr;
    Light* sun = nullptr;
    int w = 320, h = 240;

    void SetUp() override {
        WindowTest::SetUp();
        if (!Ready()) return;
        GameObject* sunGo = GameObject::Create("Sun");
        sun = sunGo->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->intensity = 1.f;
        RenderSettings::sun = sun;
        RenderSettings::fog = false;
        GameObject* camGo = GameObject::Create("Cam");
        cam = camGo->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::Skybox;
        cam->targetTexture = std::make_shared<RenderTexture>(w, h);
    }
    // The pixels the sun's disc changes with the sun at (yaw, pitch) degrees and the camera
    // looking at (lookYaw, lookPitch): the picture against one with a disc too small to see
    // (the glow around the sun does not depend on the disc's size).
    int Disc(float yaw, float pitch, float lookYaw, float lookPitch) {
        sun->transform()->SetRotation(math::Euler(pitch, yaw, 0));
        cam->transform()->SetRotation(math::Euler(-lookPitch, lookYaw + 180.f, 0));
        Material* sky = RenderSettings::skybox.get();
        float size = sky->GetFloat("_SunSize");
        std::vector<uint8_t> with, without;
        EXPECT_TRUE(cam->Render());
        EXPECT_TRUE(cam->targetTexture->ReadPixels(with));
        sky->SetFloat("_SunSize", 0.002f);
        EXPECT_TRUE(cam->Render());
        EXPECT_TRUE(cam->targetTexture->ReadPixels(without));
        sky->SetFloat("_SunSize", size);
        int n = 0;
        for (size_t i = 0; i + 3 < with.size() && i + 3 < without.size(); i += 4)
            n += std::abs(int(with[i]) - int(without[i])) + std::abs(int(with[i + 1]) - int(without[i + 1])) +
                     std::abs(int(with[i + 2]) - int(without[i + 2])) >
                 6;
        return n;
    }
};

TEST_F(Sky_, SunDiscStaysWholeAcrossTheGridsCells) {
    if (!Ready()) return;
    // The camera turns in steps of about a third of a cell: the disc crosses the lines
    // between cells, where a cell wrongly left without it would cut a straight edge off.
    int centred = Disc(0, 30, 0, 30);
    ASSERT_GT(centred, 100);
    for (int i = -6; i <= 6; ++i)
        for (int j = -3; j <= 3; ++j) {
            SCOPED_TRACE(testing::Message() << "turned " << i << ", " << j);
            EXPECT_NEAR(Disc(0, 30, 0.6f * float(i), 30.f + 0.6f * float(j)), centred, centred / 10);
        }
    // Looking away, no cell has it: nothing bright anywhere.
    EXPECT_EQ(Disc(0, 30, 180, 10), 0);
}

} // namespace
