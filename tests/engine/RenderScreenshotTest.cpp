// Screenshots of the "render-test" scene taken by the real executable (needs an X display;
// scripts/test starts a virtual one with software OpenGL). The expected places come from
// the same scene built headless in this process.
#include "tests/TestSupport.h"
#include "content/RenderTestScene.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

using namespace eng;
using Tovrin::Kit::RenderTestScene;

namespace {

struct Image {
    int w = 0, h = 0;
    std::shared_ptr<Texture2D> tex;
    bool Load(const std::string& path) {
        tex = Texture2D::LoadPNG(path);
        if (!tex) return false;
        w = tex->width();
        h = tex->height();
        return true;
    }
    // Average of a 5 x 5 block around a screen point (origin bottom-left, like the engine).
    Vec3 At(const Vec3& screen) const {
        Vec3 sum(0);
        int n = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                Color c = tex->GetPixel(int(screen.x) + dx, int(screen.y) + dy);
                sum += Vec3(c.r, c.g, c.b);
                ++n;
            }
        return sum / float(n);
    }
};

bool HaveDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

struct RunResult {
    int code = -1;
    std::string output;
};

RunResult RunTovrin(const std::string& args, const std::string& script) {
    std::string dir = Paths::DataDir();
    std::string scriptPath = dir + "/render-script.txt";
    std::ofstream(scriptPath) << script;
    // The GL driver is unloaded at exit, so leak reports about its own allocations cannot be
    // told apart; leaks of ours are caught by the in-process and headless runs.
    std::string env = args.find("--headless") == std::string::npos ? "ASAN_OPTIONS=detect_leaks=0 " : "";
    std::string cmd = env + std::string(TOVRIN_EXE) + " --data-dir " + dir + "/run " + args +
                      (script.empty() ? "" : " --script " + scriptPath) + " 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    int st = pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// What the scene looks like at a given frame, computed headless.
struct Expected {
    Vec3 redCube, farGround, skyTop, shadowed, sunlit, spot, spotRef, point, pointRef, quad, burst;
    Vec3 benderTip, blobInner;
    float blobReach = 0; // world distance from the blob centre to its +X tip
};

Expected Measure(int frames) {
    Engine::ResetForTests();
    SceneManager::LoadSceneNow("render-test");
    Engine::Advance(frames / 60.f, 1.f / 60.f);
    Camera* cam = Camera::main();
    Expected e;
    auto s = [&](const Vec3& p) { return cam->WorldToScreenPoint(p); };
    e.redCube = s(RenderTestScene::RedCubePosition + Vec3(0, 0, -0.5f));
    e.farGround = s(Vec3(0, 0, 420));
    e.skyTop = Vec3(640, 700, 0);
    // A ground point whose way to the sun runs through the tower, and one beside it.
    Vec3 toSun = -GameObject::Find("Sun")->transform()->forward();
    Vec3 inside = RenderTestScene::TowerPosition + Vec3(0, -0.5f, 0);
    Vec3 ground = inside - toSun * (inside.y / toSun.y);
    e.shadowed = s(ground);
    // Sunlit open ground a little nearer (about the same fog).
    e.sunlit = s(ground + Vec3(0, 0, -2.5f));
    e.spot = s(RenderTestScene::SpotTarget);
    e.spotRef = s(RenderTestScene::SpotTarget + Vec3(0, 0, -5.f));
    e.point = s(Vec3(RenderTestScene::PointLightPosition.x, 0, RenderTestScene::PointLightPosition.z));
    e.pointRef = s(Vec3(RenderTestScene::PointLightPosition.x, 0, RenderTestScene::PointLightPosition.z - 4.5f));
    e.quad = s(RenderTestScene::QuadPosition);
    e.burst = s(RenderTestScene::BurstPosition);

    auto* bender = GameObject::Find("Bender")->GetComponent<SkinnedMeshRenderer>();
    Mesh baked;
    bender->BakeMesh(baked);
    Vec3 tip(0);
    int n = 0;
    for (const Vec3& v : baked.vertices())
        if (v.y > 0) {
            // The top ring's middle, a little below the top.
            if (std::fabs(v.y - baked.bounds().max().y) < 0.25f) {
                tip += v;
                ++n;
            }
        }
    tip /= float(std::max(n, 1));
    e.benderTip = s(bender->transform()->TransformPoint(tip - Vec3(0, 0.15f, 0)));

    auto* blob = GameObject::Find("Blob")->GetComponent<SkinnedMeshRenderer>();
    blob->BakeMesh(baked);
    float maxX = 0;
    for (const Vec3& v : baked.vertices()) maxX = std::max(maxX, v.x);
    e.blobReach = maxX * RenderTestScene::BlobScale;
    e.blobInner = RenderTestScene::BlobPosition;
    Engine::ResetForTests();
    return e;
}

float Luma(const Vec3& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

class RenderScreenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!HaveDisplay()) return;
        // Frame counts: "wait S" runs S x 60 frames and "screenshot" one more.
        std::string dir = Paths::DataDir();
        shotA = dir + "/a.png";
        shotB = dir + "/b.png";
        result = RunTovrin("--scene render-test",
                           "wait 0.7\nscreenshot " + shotA + "\nwait 1.2\nscreenshot " + shotB + "\nquit\n");
    }
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "no display: screenshot tests need X (scripts/test starts Xvfb)";
        ASSERT_EQ(result.code, 0) << result.output;
        ASSERT_TRUE(a.Load(shotA));
        ASSERT_TRUE(b.Load(shotB));
        ASSERT_EQ(a.w, 1280);
        ASSERT_EQ(a.h, 720);
    }
    static inline RunResult result;
    static inline std::string shotA, shotB;
    static constexpr int FramesA = 43, FramesB = 43 + 73;
    Image a, b;
};

TEST_F(RenderScreenshot, ObjectsLightsFogAndSkyAppearWhereTheSceneSays) {
    Expected e = Measure(FramesA);
    Vec3 red = a.At(e.redCube);
    EXPECT_GT(e.redCube.x, 640.f) << "+X is on the right";
    EXPECT_GT(red.r, red.g + 0.3f) << "red cube";
    EXPECT_GT(red.r, red.b + 0.3f);

    Color fog = RenderTestScene::FogColor;
    Vec3 far = a.At(e.farGround);
    EXPECT_NEAR(far.r, fog.r, 0.06f) << "far ground is fogged";
    EXPECT_NEAR(far.g, fog.g, 0.06f);
    EXPECT_NEAR(far.b, fog.b, 0.06f);

    Vec3 sky = a.At(e.skyTop);
    EXPECT_GT(sky.b, sky.r + 0.1f) << "blue sky overhead";
    EXPECT_GT(Luma(sky), 0.4f);

    Vec3 shadow = a.At(e.shadowed), lit = a.At(e.sunlit);
    EXPECT_LT(Luma(shadow), Luma(lit) - 0.08f) << "the tower's shadow on the ground";
    EXPECT_GT(shadow.g, shadow.r) << "shadowed ground is still ground, lit by the sky";

    Vec3 spot = a.At(e.spot), spotRef = a.At(e.spotRef);
    EXPECT_GT(spot.g - spotRef.g, 0.08f) << "the green spot light";
    Vec3 point = a.At(e.point), pointRef = a.At(e.pointRef);
    EXPECT_GT((point.r + point.b) - (pointRef.r + pointRef.b), 0.1f) << "the magenta point light";

    // The checker quad has both light and dark cells.
    float hi = 0, lo = 1;
    for (int dy = -25; dy <= 25; dy += 5)
        for (int dx = -25; dx <= 25; dx += 5) {
            Color c = a.tex->GetPixel(int(e.quad.x) + dx, int(e.quad.y) + dy);
            float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
            hi = std::max(hi, l);
            lo = std::min(lo, l);
        }
    EXPECT_GT(hi - lo, 0.4f) << "checker texture";
}

TEST_F(RenderScreenshot, ParticleBurstShowsThenFades) {
    Expected e = Measure(FramesA);
    // Warm sprite pixels around the burst in the first shot that the second shot lacks.
    int warmA = 0, warmB = 0;
    for (int dy = -60; dy <= 60; dy += 3)
        for (int dx = -60; dx <= 60; dx += 3) {
            auto warm = [](const Color& c) { return c.r > 0.75f && c.g > 0.45f && c.b < 0.45f && c.r > c.b + 0.35f; };
            warmA += warm(a.tex->GetPixel(int(e.burst.x) + dx, int(e.burst.y) + dy));
            warmB += warm(b.tex->GetPixel(int(e.burst.x) + dx, int(e.burst.y) + dy));
        }
    EXPECT_GT(warmA, warmB + 15) << "particles at 0.72 s, none left at 1.93 s";
}

TEST_F(RenderScreenshot, SkinnedColumnBendsAndBlendShapeMoves) {
    Expected ea = Measure(FramesA), eb = Measure(FramesB);
    auto orange = [](const Vec3& c) { return c.r > c.g + 0.1f && c.r > c.b + 0.2f && c.r > 0.5f; };
    EXPECT_TRUE(orange(a.At(ea.benderTip))) << "tip where the bones put it at 0.72 s";
    EXPECT_TRUE(orange(b.At(eb.benderTip))) << "tip where the bones put it at 1.93 s";
    EXPECT_FALSE(orange(b.At(ea.benderTip))) << "the tip has moved away";
    EXPECT_GT(std::fabs(ea.benderTip.x - eb.benderTip.x), 20.f);

    // Between the two reaches of the bulge: the blob covers it only in the first shot.
    ASSERT_GT(ea.blobReach, eb.blobReach + 0.3f);
    Vec3 probe = RenderTestScene::BlobPosition + Vec3((ea.blobReach + eb.blobReach) * 0.5f, 0, 0);
    Engine::ResetForTests();
    SceneManager::LoadSceneNow("render-test");
    Vec3 sp = Camera::main()->WorldToScreenPoint(probe);
    Engine::ResetForTests();
    auto purple = [](const Vec3& c) { return c.b > c.g + 0.1f && c.r > c.g + 0.05f; };
    EXPECT_TRUE(purple(a.At(sp))) << "bulge out at weight " << RenderTestScene::BulgeWeight(FramesA / 60.f);
    EXPECT_FALSE(purple(b.At(sp))) << "bulge in at weight " << RenderTestScene::BulgeWeight(FramesB / 60.f);
}

TEST(RenderCommandLine, ScreenshotOptionSavesAfterTheFirstFramesAndQuits) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    std::string file = Paths::DataDir() + "/cli.png";
    RunResult r = RunTovrin("--scene render-test --screenshot " + file, "");
    EXPECT_EQ(r.code, 0) << r.output;
    Image img;
    ASSERT_TRUE(img.Load(file)) << r.output;
    EXPECT_EQ(img.w, 1280);
}

// The screenshot key belongs to the game's window loop: each press saves the frame into
// Screenshots/ of the data folder under a name of its own, and nothing is saved unasked.
TEST(RenderCommandLine, F12SavesEachPressIntoTheScreenshotsFolder) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    namespace fs = std::filesystem;
    const fs::path shots = fs::path(Paths::DataDir()) / "run" / "Screenshots";
    RunResult r = RunTovrin("--scene render-test", "wait 0.2\npress F12\nwait 0.1\npress F12\nwait 0.1\nquit\n");
    ASSERT_EQ(r.code, 0) << r.output;
    std::vector<fs::path> saved;
    if (fs::exists(shots))
        for (auto& e : fs::directory_iterator(shots)) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 2u) << r.output;
    for (auto& p : saved) {
        EXPECT_EQ(p.extension(), ".png");
        Image img;
        ASSERT_TRUE(img.Load(p.string())) << p;
        EXPECT_EQ(img.w, 1280);
    }
    r = RunTovrin("--scene render-test", "wait 0.2\npress F10\nquit\n");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(std::distance(fs::directory_iterator(shots), fs::directory_iterator()), 2);
}

TEST(RenderCommandLine, HeadlessRunsRefuseScreenshotsWithAClearError) {
    RunResult r = RunTovrin("--headless --scene render-test", "wait 0.1\nscreenshot x.png\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("headless"), std::string::npos) << r.output;
    r = RunTovrin("--headless --screenshot x.png", "");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("--screenshot needs a window"), std::string::npos) << r.output;
}

} // namespace

namespace {

// Drawn smaller and put onto the window (pixel squares at a half, filtered at three
// quarters), the picture keeps the window's size and its colours where the scene puts them,
// out to the corners; bad scales are refused.
TEST(RenderCommandLine, RenderScaleDrawsTheWorldSmallerAndFillsTheWindow) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    std::string full = Paths::DataDir() + "/full.png", half = Paths::DataDir() + "/half.png";
    RunResult r = RunTovrin("--scene render-test --screenshot " + full, "");
    ASSERT_EQ(r.code, 0) << r.output;
    Image a;
    ASSERT_TRUE(a.Load(full));
    Expected e = Measure(5);
    for (const char* scale : {"0.5", "0.75"}) {
        SCOPED_TRACE(scale);
        r = RunTovrin(std::string("--scene render-test --render-scale ") + scale + " --screenshot " + half, "");
        ASSERT_EQ(r.code, 0) << r.output;
        Image b;
        ASSERT_TRUE(b.Load(half));
        ASSERT_EQ(b.w, a.w);
        ASSERT_EQ(b.h, a.h);
        Vec3 corners[] = {Vec3(2, 2, 0), Vec3(a.w - 3, 2, 0), Vec3(2, a.h - 3, 0), Vec3(a.w - 3, a.h - 3, 0)};
        for (const Vec3& at :
             {e.redCube, e.skyTop, e.farGround, e.sunlit, corners[0], corners[1], corners[2], corners[3]}) {
            Vec3 ca = a.At(at), cb = b.At(at);
            EXPECT_LT(glm::length(ca - cb), 0.08f) << "at " << at.x << "," << at.y;
        }
    }
    for (const char* bad : {"0.1", "2", "fast", "0.5x"}) {
        r = RunTovrin(std::string("--scene render-test --render-scale ") + bad + " --screenshot " + half, "");
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.output.find("--render-scale wants"), std::string::npos) << r.output;
    }
}

} // namespace

namespace {

// The "render" state block reports what the last frame drew; headless runs have none.
TEST(RenderCommandLine, StateReportsWhatTheLastFrameDrew) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    RunResult r = RunTovrin("--scene render-test", "wait 0.2\nstate\nquit\n");
    ASSERT_EQ(r.code, 0) << r.output;
    size_t at = r.output.find("\"render\":{");
    ASSERT_NE(at, std::string::npos) << r.output;
    std::string block = r.output.substr(at, r.output.find('}', at) - at);
    EXPECT_NE(block.find("\"scale\":1.0"), std::string::npos) << block;
    EXPECT_EQ(block.find("\"drawCalls\":0,"), std::string::npos) << block;
    EXPECT_EQ(block.find("\"visible\":0,"), std::string::npos) << block;
    r = RunTovrin("--headless --scene render-test", "wait 0.2\nstate\nquit\n");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("\"render\""), std::string::npos) << r.output;
}

} // namespace
