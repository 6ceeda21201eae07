// The pass timings: while on, every present counts a frame and each pass's share of it lands
// in its own slot; the world's passes are drawn in order and nothing is counted twice.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include <chrono>

using namespace eng;

namespace {

class PassTimes_ : public WindowTest {
protected:
    void TearDown() override {
        Graphics::SetPassTimings(false);
        Graphics::overlapFrames = false;
        Graphics::renderScale = 1.f;
        WindowTest::TearDown();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Engine::Frame(1.f / 60.f);
            Window::Present();
        }
    }
};

TEST_F(PassTimes_, EachPassIsTimedOncePerFrameAndOnlyWhileOn) {
    if (!Ready()) return;
    GameObject* camGo = GameObject::Create("Cam");
    camGo->AddComponent<Camera>();
    camGo->transform()->SetPosition(Vec3(0, 1, -5));
    GameObject* sunGo = GameObject::Create("Sun");
    Light* sun = sunGo->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->shadows = LightShadows::Soft;
    sunGo->transform()->SetRotation(math::Euler(45, 30, 0));
    RenderSettings::sun = sun;
    Primitives::Create(PrimitiveType::Cube);
    // Overlapped frames at a reduced scale, as the game runs: timing draws them in line.
    Graphics::overlapFrames = true;
    Graphics::renderScale = 0.5f;
    Frames(3);
    EXPECT_EQ(Graphics::passTimes().frames, 0); // never on: nothing counted

    auto t0 = std::chrono::steady_clock::now();
    Graphics::SetPassTimings(true);
    Frames(4);
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const Graphics::PassTimes t = Graphics::passTimes();
    EXPECT_EQ(t.frames, 4);
    double wall = 0;
    for (int p = 0; p < int(Graphics::Pass::Count); ++p) {
        EXPECT_GE(t.wallMs[p], 0.0) << Graphics::PassName(Graphics::Pass(p));
        EXPECT_GE(t.cpuMs[p], 0.0) << Graphics::PassName(Graphics::Pass(p));
        wall += t.wallMs[p];
    }
    // The passes split the frames' time between them: together no more than it took.
    EXPECT_LE(wall, elapsed + 1e-6);
    EXPECT_GT(t.wallMs[int(Graphics::Pass::Opaque)], 0.0);
    EXPECT_GT(t.wallMs[int(Graphics::Pass::MoverShadow)] + t.wallMs[int(Graphics::Pass::StillShadow)], 0.0);
    EXPECT_GT(t.wallMs[int(Graphics::Pass::PutOnWindow)], 0.0); // drawn in line, not left for later

    Graphics::SetPassTimings(false);
    Frames(2);
    EXPECT_EQ(Graphics::passTimes().frames, 4); // off: kept as they were, to be read
    EXPECT_STREQ(Graphics::PassName(Graphics::Pass::Opaque), "opaque");
}

} // namespace
