// Dynamic resolution: slow frames bring the world's drawing scale down to its floor, and
// frames with room to spare bring it back up, a step at a time.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Primitives.h"
#include <chrono>
#include <thread>

using namespace eng;

namespace {

class RenderScale_ : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!Ready()) return;
        Window::targetFrameRate = 0;
        Graphics::SetVSync(false);
        GameObject* g = GameObject::Create("Main Camera");
        g->tag = "MainCamera";
        g->AddComponent<Camera>();
        g->transform()->SetPosition(Vec3(0, 1, -5));
        Primitives::Create(PrimitiveType::Cube);
    }
    void TearDown() override {
        Graphics::dynamicResolution = false;
        Graphics::renderScale = 1.f;
        WindowTest::TearDown();
    }
    // Frames paced to take at least `ms` each; returns the last frame's scale.
    float Frames(int n, int ms) {
        for (int i = 0; i < n; ++i) {
            auto start = std::chrono::steady_clock::now();
            Engine::Frame(1.f / 60.f);
            Window::Present();
            std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
        }
        return Graphics::stats().renderScale;
    }
};

TEST_F(RenderScale_, SlowFramesShrinkTheWorldAndFastOnesGrowItBack) {
    Graphics::dynamicResolution = true;
    Graphics::minRenderScale = 0.5f;
    EXPECT_FLOAT_EQ(Frames(3, 0), 1.f);
    // 25 fps against a 60 fps target: down to the floor within a few adjustments.
    float low = Frames(60, 40);
    EXPECT_FLOAT_EQ(low, 0.5f);
    // Plenty of room: one step up after a couple of seconds' worth of frames, not at once.
    EXPECT_FLOAT_EQ(Frames(20, 0), low);
    float up = Frames(200, 0);
    EXPECT_GT(up, low);
    EXPECT_LE(up, 1.f);
    // A fixed scale wins over the controller.
    Graphics::dynamicResolution = false;
    Graphics::renderScale = 0.75f;
    EXPECT_FLOAT_EQ(Frames(2, 0), 0.75f);
}

} // namespace
