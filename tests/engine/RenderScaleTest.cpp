// Dynamic resolution: slow frames bring the world's drawing scale down to its floor, and
// frames with room to spare bring it back up, a step at a time. Overlapped frames: each
// world picture reaches the window one frame late, screenshots show their own frame.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace eng;

namespace {

class RenderScale_ : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!Ready()) return;
        Window::targetFrameRate = 0;
        Graphics::SetVSync(false);
        Graphics::SetFrameClockForTests([this] { return clock; });
        GameObject* g = GameObject::Create("Main Camera");
        g->tag = "MainCamera";
        g->AddComponent<Camera>();
        g->transform()->SetPosition(Vec3(0, 1, -5));
        cube = Primitives::Create(PrimitiveType::Cube);
    }
    void TearDown() override {
        Graphics::SetFrameClockForTests(nullptr);
        Graphics::overlapFrames = false;
        Graphics::dynamicResolution = false;
        Graphics::renderScale = 1.f;
        WindowTest::TearDown();
    }
    // Frames that take `ms` each on the frame clock, whatever the machine does;
    // returns the last frame's scale.
    float Frames(int n, double ms) {
        for (int i = 0; i < n; ++i) {
            clock += ms / 1000.0;
            Engine::Frame(1.f / 60.f);
            Window::Present();
        }
        return Graphics::stats().renderScale;
    }
    double clock = 100.0;
    GameObject* cube = nullptr;
};

TEST_F(RenderScale_, SlowFramesShrinkTheWorldAndFastOnesGrowItBack) {
    Graphics::dynamicResolution = true;
    Graphics::minRenderScale = 0.5f;
    const double fast = 5; // ms: 200 fps, plenty of room against 60
    EXPECT_FLOAT_EQ(Frames(3, fast), 1.f);
    // 25 fps against a 60 fps target: down to the floor within a few adjustments.
    float low = Frames(60, 40);
    EXPECT_FLOAT_EQ(low, 0.5f);
    // A long gap (loading, a paused window) says nothing about drawing.
    EXPECT_FLOAT_EQ(Frames(1, 2000), low);
    // Plenty of room: one step up after a couple of seconds' worth of frames, not at once.
    EXPECT_FLOAT_EQ(Frames(20, fast), low);
    float up = Frames(200, fast);
    EXPECT_GT(up, low);
    EXPECT_LE(up, low + 0.1f + 1e-4f); // 0.05 at a time, at most every 120 frames
    // Frames right at the target neither shrink nor grow it.
    EXPECT_FLOAT_EQ(Frames(300, 1000.0 / 60), up);
    // A fixed scale wins over the controller.
    Graphics::dynamicResolution = false;
    Graphics::renderScale = 0.75f;
    EXPECT_FLOAT_EQ(Frames(2, 0), 0.75f);
}

TEST_F(RenderScale_, AWorldDrawnSmallerPicksCoarserLevelsOfDetail) {
    if (!Ready()) return;
    // A sphere far enough down the view to be drawn as a simpler stand-in at full size, and
    // as a simpler one still when the world is drawn at half the window's size.
    GameObject* ball = Primitives::Create(PrimitiveType::Sphere);
    ball->transform()->SetPosition(Vec3(0, 1, 25));
    auto triangles = [&](float scale) {
        Graphics::renderScale = scale;
        Frames(2, 0);
        return Graphics::stats().triangles;
    };
    int64_t full = triangles(1.f), half = triangles(0.5f);
    EXPECT_LT(half, full);
    EXPECT_GT(half, 12); // the sphere is still drawn
    EXPECT_EQ(triangles(1.f), full);
}

TEST_F(RenderScale_, AWorldHandedOverInPartsKeepsItsDepthOrder) {
    if (!Ready()) return;
    // A red cube near the camera (drawn first, nearest first) in front of a wall of green
    // spheres, enough of them that the world goes to the rasteriser in parts: the spheres
    // drawn in later parts stay hidden where the cube stands and show beside it.
    Graphics::occlusionCulling = false;
    auto red = Material::Create("Standard"), green = Material::Create("Standard");
    for (auto [m, c] : {std::pair{red, Color(1, 0, 0)}, std::pair{green, Color(0, 1, 0)}}) {
        m->SetColor(Color(0, 0, 0));
        m->SetColor("_EmissionColor", c);
    }
    cube->GetComponent<MeshRenderer>()->SetSharedMaterial(red);
    cube->transform()->SetPosition(Vec3(0, 1, 0));
    cube->transform()->SetLocalScale(Vec3(2));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            GameObject* s = Primitives::Create(PrimitiveType::Sphere);
            s->GetComponent<MeshRenderer>()->SetSharedMaterial(green);
            s->transform()->SetPosition(Vec3(-6.6f + 1.2f * float(x), -2.f + 1.2f * float(y), 6));
            s->transform()->SetLocalScale(Vec3(1.2f));
        }
    Frames(3, 0);
    Graphics::occlusionCulling = true;
    EXPECT_EQ(Graphics::stats().handOvers, 3);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(Graphics::ReadScreen(px, w, h));
    auto at = [&](const Vec3& world) {
        Vec3 p = Camera::main()->WorldToScreenPoint(world);
        int x = std::clamp(int(p.x), 0, w - 1), y = std::clamp(h - 1 - int(p.y), 0, h - 1);
        size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        return Color(px[i] / 255.f, px[i + 1] / 255.f, px[i + 2] / 255.f);
    };
    Color front = at(Vec3(0, 1, -1)), beside = at(Vec3(-6.6f + 1.2f * 10, -2.f + 1.2f * 3, 5.4f));
    EXPECT_TRUE(front.r > 0.6f && front.g < 0.3f) << front.r << " " << front.g << " " << front.b;
    EXPECT_TRUE(beside.g > 0.6f && beside.r < 0.3f) << beside.r << " " << beside.g << " " << beside.b;
}

TEST_F(RenderScale_, OverlappedFramesShowEachWorldPictureOneFrameLate) {
    if (!Ready()) return;
    // A bright cube over the middle of the picture; its colour tells which frame is on show.
    auto mat = Material::Create("Standard");
    cube->GetComponent<MeshRenderer>()->SetSharedMaterial(mat);
    cube->transform()->SetPosition(Vec3(0, 1, 0));
    cube->transform()->SetLocalScale(Vec3(3));
    auto paint = [&](Color c) {
        mat->SetColor(Color(0, 0, 0));
        mat->SetColor("_EmissionColor", c);
    };
    // What the window holds now (its back buffer, before the swap), in the middle.
    auto middle = [] {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(Graphics::ReadScreen(px, w, h));
        size_t i = (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4;
        return px.size() > i + 2 ? Color(px[i] / 255.f, px[i + 1] / 255.f, px[i + 2] / 255.f) : Color(0, 0, 0);
    };
    auto isRed = [](Color c) { return c.r > 0.6f && c.g < 0.3f && c.b < 0.3f; };
    auto isGreen = [](Color c) { return c.g > 0.6f && c.r < 0.3f && c.b < 0.3f; };
    auto isBlue = [](Color c) { return c.b > 0.6f && c.r < 0.3f && c.g < 0.3f; };
    Graphics::renderScale = 0.5f;
    Graphics::overlapFrames = true;
    paint(Color(1, 0, 0));
    Frames(3, 0);

    // Green from now on: the window still gets the red picture drawn during the last
    // present, and the green one a frame later.
    paint(Color(0, 1, 0));
    Engine::Frame(1.f / 60.f);
    Color late = middle();
    Window::Present();
    Engine::Frame(1.f / 60.f);
    Color next = middle();
    Window::Present();
    EXPECT_TRUE(isRed(late)) << late.r << " " << late.g << " " << late.b;
    EXPECT_TRUE(isGreen(next)) << next.r << " " << next.g << " " << next.b;

    // A screenshot shows the frame it was asked in.
    std::string shot = (std::filesystem::temp_directory_path() / "tovrin-overlap-shot.png").string();
    std::remove(shot.c_str());
    bool saved = false;
    Graphics::RequestScreenshot(shot, [&](bool ok, const std::string&) { saved = ok; });
    paint(Color(0, 0, 1));
    Engine::Frame(1.f / 60.f);
    Color asked = middle();
    Window::Present();
    EXPECT_TRUE(isBlue(asked)) << asked.r << " " << asked.g << " " << asked.b;
    EXPECT_TRUE(saved);
    std::remove(shot.c_str());

    // A camera drawn by hand into a texture from an overlay, between a frame and its
    // present, looking away from the cube: the window's world is still the one worked out
    // for the main camera.
    GameObject* side = GameObject::Create("Side Camera");
    auto* sideCam = side->AddComponent<Camera>();
    sideCam->targetTexture = std::make_shared<RenderTexture>(64, 64);
    sideCam->SetEnabled(false);
    side->transform()->SetPosition(Vec3(0, 1, -5));
    side->transform()->LookAt(Vec3(0, 1, -20));
    int overlay = Graphics::AddOverlay([&] { Graphics::RenderCamera(sideCam); });
    paint(Color(0, 1, 0));
    Engine::Frame(1.f / 60.f);
    Window::Present();
    Graphics::RemoveOverlay(overlay);
    Engine::Frame(1.f / 60.f);
    Color kept = middle();
    Window::Present();
    EXPECT_TRUE(isGreen(kept)) << kept.r << " " << kept.g << " " << kept.b;
    std::vector<uint8_t> sidePixels;
    EXPECT_TRUE(sideCam->targetTexture->ReadPixels(sidePixels));

    // Frames run without presenting in between (a caller that does not present): the
    // camera worked out for the window is dropped, not drawn after the game moved on, and
    // the next frame shows the world as it is.
    Frames(2, 0);
    Engine::Frame(1.f / 60.f);
    paint(Color(1, 0, 0));
    Destroy(cube);
    GameObject* other = Primitives::Create(PrimitiveType::Cube);
    other->GetComponent<MeshRenderer>()->SetSharedMaterial(mat);
    other->transform()->SetPosition(Vec3(0, 1, 0));
    other->transform()->SetLocalScale(Vec3(3));
    Engine::Frame(1.f / 60.f);
    Color now = middle();
    Window::Present();
    EXPECT_TRUE(isRed(now)) << now.r << " " << now.g << " " << now.b;
    // And back to one frame late after that.
    paint(Color(0, 1, 0));
    Engine::Frame(1.f / 60.f);
    late = middle();
    Window::Present();
    EXPECT_TRUE(isRed(late)) << late.r << " " << late.g << " " << late.b;
}

} // namespace
