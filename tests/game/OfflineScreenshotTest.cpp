// The offline game's garage and driving screens drawn at 1280 x 720 and read back.
#include "tests/TestSupport.h"
#include "engine/physics/Physics.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/render/PngCodec.h"
#include "game/offline/OfflineDriveCar.h"
#include "game/offline/OfflineRebuildBootstrap.h"
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <vector>

using namespace eng;
using Game = Tovrin::OfflineRebuildBootstrap;

namespace {

class OfflineScreenshot : public EngineTest {
protected:
    static constexpr int W = 1280, H = 720;
    void SetUp() override {
        EngineTest::SetUp();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        if (!Window::Open("Tovrin offline test", W, H)) GTEST_SKIP() << "no GL window";
        Screen::SetSize(W, H);
        Engine::SetHeadless(false);
        PlayerPrefs::DeleteAll();
        Input::SetMousePosition({-100, -100}); // nothing hovered
    }
    void TearDown() override {
        Window::Close();
        EngineTest::TearDown();
    }
    void Capture(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            Window::PumpEvents();
            // The shared X pointer may sit over this window (other windowed tests move
            // it): keep it off the layout so no button shows its hover tint.
            Input::SetMousePosition({-100, -100});
            Engine::Frame(1.f / 60.f);
        }
        // Top row first, read from the window's back buffer whatever the renderer left bound.
        int w = 0, h = 0;
        ASSERT_TRUE(Graphics::ReadScreen(px, w, h));
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
        Window::Present();
    }
    void Save(const std::string& name) {
        std::string dir = std::string(TOVRIN_BUILD_DIR) + "/screenshots";
        std::filesystem::create_directories(dir);
        png::Write(dir + "/" + name, W, H, px.data());
    }
    // The pixel at fractions of the screen, measured from the bottom-left as the layout is.
    Color At(float fx, float fy) const {
        int x = std::min(W - 1, int(fx * W)), y = std::min(H - 1, int(fy * H));
        const uint8_t* p = &px[(size_t(H - 1 - y) * W + x) * 4];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    }
    // Share of near-white pixels in a rectangle of fractions.
    float Ink(float x0, float y0, float x1, float y1) const {
        int on = 0, all = 0;
        for (int y = int(y0 * H); y < int(y1 * H); ++y)
            for (int x = int(x0 * W); x < int(x1 * W); ++x) {
                const uint8_t* p = &px[(size_t(H - 1 - y) * W + x) * 4];
                on += p[0] > 200 && p[1] > 200 && p[2] > 200;
                ++all;
            }
        return all ? float(on) / all : 0.f;
    }
    static void ExpectColor(const Color& got, const Color& want, float tol, const char* what) {
        EXPECT_NEAR(got.r, want.r, tol) << what;
        EXPECT_NEAR(got.g, want.g, tol) << what;
        EXPECT_NEAR(got.b, want.b, tol) << what;
    }
    // A rectangle inside a parent rectangle, both as fractions.
    static Vec2 In(const Vec4& parent, float fx, float fy) {
        return {parent.x + (parent.z - parent.x) * fx, parent.y + (parent.w - parent.y) * fy};
    }
    std::vector<uint8_t> px;
};

} // namespace

TEST_F(OfflineScreenshot, GarageMenuLayout) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("offline"));
    Capture();
    Save("offline_menu.png");
    const float tol = 3.f / 255;
    ExpectColor(At(0.02f, 0.5f), {0.025f, 0.045f, 0.08f}, tol, "menu background");
    ExpectColor(At(0.05f, 0.65f), {0.06f, 0.16f, 0.27f}, tol, "header glow");
    const Vec4 garage(0.06f, 0.1f, 0.33f, 0.63f), sister(0.35f, 0.1f, 0.62f, 0.63f);
    const Vec4 footer(0.06f, 0.025f, 0.94f, 0.095f);
    // Cards are 97 % opaque over the background.
    Color card = Color::Lerp({0.025f, 0.045f, 0.08f, 1}, {0.055f, 0.075f, 0.12f, 1}, 0.97f);
    Vec2 p = In(garage, 0.5f, 0.06f), q;
    ExpectColor(At(p.x, p.y), card, tol, "garage card");
    p = In(garage, 0.5f, 0.215f);
    ExpectColor(At(p.x, p.y), Game::Cars[0].color, tol, "car swatch");
    // The passenger card stands whole beside the garage card, its portrait and
    // both arrows on it; the lesson card and the drive buttons have the column
    // to its right, with the background showing between.
    p = In(sister, 0.5f, 0.215f);
    ExpectColor(At(p.x, p.y), Game::Sisters[0].color, tol, "sister portrait");
    for (float fx : {0.1f, 0.8f, 0.9f}) { // near the arrows' edges, clear of the glyphs
        p = In(sister, fx, 0.17f);
        ExpectColor(At(p.x, p.y), {0.13f, 0.2f, 0.29f}, tol, "passenger arrow");
    }
    ExpectColor(At(0.63f, 0.3f), {0.025f, 0.045f, 0.08f}, tol, "between the passenger card and the column");
    ExpectColor(At(0.93f, 0.5f), {0.05f, 0.1f, 0.16f}, 4.f / 255, "lesson card");
    p = In(sister, 0.02f, 0.5f);
    ExpectColor(At(p.x, p.y), card, tol, "sister card edge");
    p = In(sister, 0.08f, 0.64f);
    q = In(sister, 0.6f, 0.8f);
    EXPECT_GT(Ink(p.x, p.y, q.x, q.y), 0.03f) << "passenger name";
    ExpectColor(At(0.645f, 0.3f), {0.11f, 0.63f, 0.75f}, tol, "start button");
    ExpectColor(At(0.645f, 0.18f), {0.18f, 0.25f, 0.35f}, tol, "free drive button");
    p = In(footer, 0.64f, 0.5f);
    ExpectColor(At(p.x, p.y), {0.03f, 0.05f, 0.09f}, tol, "footer");
    p = In(footer, 0.67f, 0.5f);
    ExpectColor(At(p.x, p.y), {0.11f, 0.16f, 0.23f}, tol, "sound button");
    // Text where the tables put it, none where they do not.
    EXPECT_GT(Ink(0.4f, 0.75f, 0.6f, 0.9f), 0.05f) << "title";
    EXPECT_EQ(Ink(0.05f, 0.62f, 0.95f, 0.66f), 0.f) << "between header and cards";
    p = In(garage, 0.08f, 0.64f);
    q = In(garage, 0.6f, 0.8f);
    EXPECT_GT(Ink(p.x, p.y, q.x, q.y), 0.03f) << "car name";
    EXPECT_EQ(Ink(0.07f, 0.105f, 0.48f, 0.175f), 0.f) << "below the car buttons";
    EXPECT_GT(Ink(0.66f, 0.27f, 0.92f, 0.34f), 0.02f) << "START LESSON caption";
}

TEST_F(OfflineScreenshot, DrivingAndResultScreens) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("offline"));
    Capture(1);
    Game* g = Game::Instance();
    ASSERT_NE(g, nullptr);
    g->BeginDrive(false);
    Capture(30);
    Save("offline_drive.png");

    ExpectColor(At(0.5f, 0.99f), {0.38f, 0.6f, 0.78f}, 3.f / 255, "sky is the camera's background");
    // Hold buttons are 88 % opaque over the city, the pause button 85 %.
    auto overlay = [&](float fx, float fy, float bx, float by, const Color& c, float alpha, const char* what) {
        Color want = Color::Lerp(At(bx, by), c, alpha);
        ExpectColor(At(fx, fy), want, 4.f / 255, what);
    };
    const Color hold(0.06f, 0.12f, 0.19f, 1);
    overlay(0.045f, 0.17f, 0.035f, 0.17f, hold, 0.88f, "left button");
    overlay(0.255f, 0.17f, 0.265f, 0.17f, hold, 0.88f, "right button");
    overlay(0.645f, 0.17f, 0.635f, 0.17f, hold, 0.88f, "brake button");
    overlay(0.915f, 0.29f, 0.925f, 0.29f, hold, 0.88f, "go button");
    overlay(0.915f, 0.05f, 0.905f, 0.05f, {0.05f, 0.09f, 0.14f, 1}, 0.85f, "pause button");

    auto count = [&](float x0, float y0, float x1, float y1, auto pred) {
        int n = 0;
        for (int y = int(y0 * H); y < int(y1 * H); ++y)
            for (int x = int(x0 * W); x < int(x1 * W); ++x) {
                const uint8_t* p = &px[(size_t(H - 1 - y) * W + x) * 4];
                n += pred(p[0], p[1], p[2]);
            }
        return n;
    };
    EXPECT_GT(Ink(0.85f, 0.88f, 0.97f, 0.97f), 0.02f) << "speed";
    EXPECT_GT(Ink(0.03f, 0.9f, 0.3f, 0.97f), 0.02f) << "objective";
    EXPECT_GT(Ink(0.03f, 0.79f, 0.2f, 0.83f), 0.02f) << "gates and strikes";
    EXPECT_GT(Ink(0.85f, 0.82f, 0.97f, 0.86f), 0.01f) << "timer";
    EXPECT_GT(Ink(0.03f, 0.05f, 0.25f, 0.11f), 0.01f) << "sister's line";
    auto orange = [](int r, int gr, int b) { return r > 200 && gr > 150 && gr < 215 && b < 120; };
    EXPECT_GT(count(0.8f, 0.05f, 0.9f, 0.11f, orange), 20) << "next-gate distance in amber";
    EXPECT_EQ(count(0.905f, 0.04f, 0.975f, 0.13f, orange), 0) << "no text under the pause button";
    // Daylight: the road ahead and the ground beside it in a mid grey, not near black.
    for (auto [fx, fy, what] :
         {std::tuple{0.47f, 0.58f, "road"}, {0.15f, 0.58f, "ground"}, {0.3f, 0.35f, "road near"}}) {
        Color c = At(fx, fy);
        EXPECT_GT((c.r + c.g + c.b) / 3, 0.25f) << what << " " << c.r << " " << c.g << " " << c.b;
        EXPECT_LT((c.r + c.g + c.b) / 3, 0.6f) << what << " " << c.r << " " << c.g << " " << c.b;
    }
    auto gold = [](int r, int gr, int b) { return r > 200 && gr > 180 && b < 140; };
    EXPECT_GT(count(0.88f, 0.78f, 0.97f, 0.83f, gold), 20) << "coins in gold";
    EXPECT_EQ(Ink(0.3f, 0.3f, 0.45f, 0.75f), 0.f) << "the city between the texts is free of captions";
    // The player's blue hatch in the middle, the first gate lit ahead of it.
    auto blue = [](int r, int gr, int b) { return b > r + 80 && b > gr + 30; };
    EXPECT_GT(count(0.44f, 0.3f, 0.56f, 0.5f, blue), 500) << "player car";
    auto cyan = [](int r, int gr, int b) { return gr > r + 40 && b > r + 30; };
    EXPECT_GT(count(0.4f, 0.55f, 0.6f, 0.9f, cyan), 30) << "active gate";

    // Through the four gates: the result screen over the frozen drive.
    for (int i = 0; i < g->GateCount(); ++i) {
        g->player->transform()->SetPosition(g->route[i]);
        Physics::SyncTransforms();
        Capture(2);
    }
    ASSERT_TRUE(g->ResultShown());
    Capture(3);
    Save("offline_result.png");
    const Vec4 panel(0.27f, 0.23f, 0.73f, 0.78f);
    Vec2 p = In(panel, 0.04f, 0.5f);
    ExpectColor(At(p.x, p.y), {0.02f, 0.04f, 0.08f}, 0.025f, "result panel");
    p = In(panel, 0.11f, 0.24f);
    ExpectColor(At(p.x, p.y), {0.1f, 0.62f, 0.72f}, 3.f / 255, "NEXT LESSON button");
    p = In(panel, 0.11f, 0.095f);
    ExpectColor(At(p.x, p.y), {0.13f, 0.2f, 0.29f}, 3.f / 255, "BACK TO GARAGE button");
    // The title in the success colour, the body in white.
    int green = 0;
    Vec2 a = In(panel, 0.08f, 0.67f), b = In(panel, 0.92f, 0.88f);
    for (int y = int(a.y * H); y < int(b.y * H); ++y)
        for (int x = int(a.x * W); x < int(b.x * W); ++x) {
            const uint8_t* q = &px[(size_t(H - 1 - y) * W + x) * 4];
            green += q[1] > 200 && q[0] < 140 && q[2] > 160;
        }
    EXPECT_GT(green, 200) << "LESSON COMPLETE in green";
    a = In(panel, 0.1f, 0.39f);
    b = In(panel, 0.9f, 0.65f);
    EXPECT_GT(Ink(a.x, a.y, b.x, b.y), 0.01f) << "body";
}
