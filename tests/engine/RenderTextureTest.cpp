// In-process drawing into render textures with a hidden window (needs an X display).
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

using namespace eng;

namespace {

// Each test starts with one camera that clears to blue and draws into its own 64 x 48 texture. The
// tests then read the pixels back and compare the colours at points projected with that same
// camera.
class RenderTexture_ : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!Ready()) return;
        GameObject* g = GameObject::Create("Cam");
        cam = g->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(0, 0, 1, 1);
        cam->targetTexture = std::make_shared<RenderTexture>(64, 48);
    }
    // Objects given the same material pointer go on sharing it. The batching test depends on this:
    // its cubes must have mesh and material in common.
    static GameObject* Unlit(PrimitiveType t, const Vec3& pos, const MaterialPtr& m) {
        GameObject* g = Primitives::Create(t);
        g->transform()->SetPosition(pos);
        g->GetComponent<MeshRenderer>()->SetSharedMaterial(m);
        return g;
    }
    // Reads one RGBA pixel, four bytes each, from a tightly packed 64 x 48 picture: (5, 5) starts
    // at byte (5 * 64 + 5) * 4 = 1300.
    Color Pixel(const std::vector<uint8_t>& px, int x, int y) const {
        // Rows come top first.
        EXPECT_TRUE(x >= 0 && x < 64 && y >= 0 && y < 48) << x << "," << y;
        // A failed EXPECT does not stop the test, so the clamp keeps the index inside a full
        // picture when a projected point falls outside it.
        x = std::clamp(x, 0, 63);
        y = std::clamp(y, 0, 47);
        const uint8_t* p = &px[(size_t(y) * 64 + x) * 4];
        return Color::FromBytes(p[0], p[1], p[2], p[3]);
    }
    Camera* cam = nullptr;
};

// Makes a new material on each call, so callers that want objects batched must keep the result and
// pass it on.
MaterialPtr UnlitColor(const Color& c) {
    auto m = Material::Create("Unlit/Color");
    m->SetColor(c);
    return m;
}

TEST_F(RenderTexture_, CameraRendersIntoItsTextureAndReadsBack) {
    Unlit(PrimitiveType::Cube, {1.2f, 0, 4}, UnlitColor(Color(1, 0, 0)));
    ASSERT_TRUE(cam->Render());
    std::vector<uint8_t> px;
    ASSERT_TRUE(cam->targetTexture->ReadPixels(px));
    ASSERT_EQ(px.size(), 64u * 48u * 4u);
    // The cube is centred at z = 4 and one unit wide, so z = 3.5 is the middle of the face turned
    // to the camera.
    Vec3 s = cam->WorldToScreenPoint({1.2f, 0, 3.5f});
    EXPECT_GT(s.x, 32.f) << "+X is on the right of the picture";
    // Screen points count y up from the bottom while the rows in px come top first, hence 47 - y:
    // screen y 24 is row 23.
    Color cube = Pixel(px, int(s.x), 47 - int(s.y));
    EXPECT_GT(cube.r, 0.9f);
    EXPECT_LT(cube.b, 0.1f);
    Color bg = Pixel(px, 5, 5);
    EXPECT_GT(bg.b, 0.9f);
    EXPECT_LT(bg.r, 0.1f);

    // Starts at 1 x 1 to show that reading back resizes the texture to the picture's size.
    Texture2D copy(1, 1);
    ASSERT_TRUE(cam->targetTexture->ReadPixels(copy));
    EXPECT_EQ(copy.width(), 64);
    // Texture rows run bottom-up.
    EXPECT_GT(copy.GetPixel(int(s.x), int(s.y)).r, 0.9f);
}

TEST_F(RenderTexture_, OverridesTransparencyAndInstancedBatches) {
    auto shared = UnlitColor(Color(1, 1, 1));
    GameObject* left = Unlit(PrimitiveType::Cube, {-1.2f, 0, 4}, shared);
    Unlit(PrimitiveType::Cube, {1.2f, 0, 4}, shared);
    // The block changes the colour for the left renderer alone. The material stays white for the
    // other cubes, which is checked again further down.
    MaterialPropertyBlock pb;
    pb.SetColor("_Color", Color(0, 1, 0));
    left->GetComponent<MeshRenderer>()->SetPropertyBlock(pb);

    // The half-transparent pane stands nearer than the cubes and between them, so only the blue
    // background is behind its centre.
    auto glassy = UnlitColor(Color(1, 1, 1, 0.5f));
    glassy->SetTransparent(true);
    GameObject* pane = Unlit(PrimitiveType::Quad, {0, 0.5f, 2}, glassy);
    pane->transform()->SetLocalScale(Vec3(0.6f));

    // Many copies of one mesh and material draw in one instanced call.
    for (int i = 0; i < 200; ++i) {
        // Integer division lays the copies out in 10 rows of 20: i = 57 is column 17 of row 2, at
        // x = 14 and z = 34.
        GameObject* g = Unlit(PrimitiveType::Cube, {-20.f + (i % 20) * 2.f, -6.f, 30.f + (i / 20) * 2.f}, shared);
        g->transform()->SetLocalScale(Vec3(0.5f));
    }
    Frame(); // the frame draws every camera
    const auto& st = Graphics::stats();
    // The scene holds 203 objects: two cubes, the pane and 200 copies. Six batches at most means
    // that the copies cannot have been drawn one by one.
    EXPECT_GE(st.instances, 150);
    EXPECT_LE(st.batches, 6) << "copies sharing mesh and material are batched";

    std::vector<uint8_t> px;
    ASSERT_TRUE(cam->targetTexture->ReadPixels(px));
    Vec3 l = cam->WorldToScreenPoint({-1.2f, 0, 3.5f}), r = cam->WorldToScreenPoint({1.2f, 0, 3.5f});
    Color lc = Pixel(px, int(l.x), 47 - int(l.y)), rc = Pixel(px, int(r.x), 47 - int(r.y));
    EXPECT_GT(lc.g, 0.9f);
    EXPECT_LT(lc.r, 0.1f) << "override on the left cube";
    EXPECT_GT(rc.r, 0.9f);
    EXPECT_GT(rc.g, 0.9f) << "shared colour on the right cube";
    EXPECT_EQ(shared->color(), Color(1, 1, 1));

    Vec3 p = cam->WorldToScreenPoint({0, 0.5f, 2});
    Color pc = Pixel(px, int(p.x), 47 - int(p.y));
    // Alpha 0.5 gives red 0.5 * 1 + 0.5 * 0 = 0.5 and blue 0.5 * 1 + 0.5 * 1 = 1.
    EXPECT_NEAR(pc.r, 0.5f, 0.08f) << "half-transparent white over blue";
    EXPECT_NEAR(pc.b, 1.f, 0.08f);
}

TEST_F(RenderTexture_, PicturesOfOneCameraShowOnObjectsAndBlitTints) {
    // Camera one paints mid grey into its texture; a quad in camera two's view shows it.
    GameObject* g = GameObject::Create("Cam2");
    // Fifty units aside, so that the second camera looks at the textured quad and not at whatever
    // stands before the first.
    g->transform()->SetPosition({50, 0, 0});
    Camera* second = g->AddComponent<Camera>();
    second->clearFlags = CameraClearFlags::SolidColor;
    second->backgroundColor = Color(0, 0, 0, 1);
    second->targetTexture = std::make_shared<RenderTexture>(64, 48);
    cam->backgroundColor = Color(0.5f, 0.5f, 0.5f, 1);
    auto screenMat = Material::Create("Unlit/Texture");
    screenMat->SetMainTexture(cam->targetTexture);
    GameObject* screen = Unlit(PrimitiveType::Quad, {50, 0, 2}, screenMat);
    screen->transform()->SetLocalScale(Vec3(1.5f));
    // Only one frame is run, so the first camera must have painted its texture before the second
    // one samples it.
    Frame();
    std::vector<uint8_t> px;
    ASSERT_TRUE(second->targetTexture->ReadPixels(px));
    Color mid = Pixel(px, 32, 24);
    EXPECT_NEAR(mid.r, 0.5f, 0.03f) << "grey survives the trip through the texture (no gamma drift)";
    EXPECT_NEAR(mid.b, 0.5f, 0.03f);
    // The quad does not reach the corner, so the second camera's own black shows there.
    EXPECT_LT(Pixel(px, 1, 1).r, 0.05f);

    auto src = Texture2D::Solid(Color(0.8f, 0.6f, 0.4f));
    auto tint = Material::Create("Hidden/Tint");
    tint->SetColor("_Tint", Color(0.5f, 1.f, 1.f));
    RenderTexture out(8, 8);
    // The tint multiplies channel by channel: (0.8, 0.6, 0.4) by (0.5, 1, 1) gives (0.4, 0.6,
    // 0.4), so only red changes.
    ASSERT_TRUE(Graphics::Blit(src, &out, tint.get()));
    Texture2D back(1, 1);
    ASSERT_TRUE(out.ReadPixels(back));
    Color c = back.GetPixel(4, 4);
    EXPECT_NEAR(c.r, 0.4f, 0.03f);
    EXPECT_NEAR(c.g, 0.6f, 0.03f);
    EXPECT_NEAR(c.b, 0.4f, 0.03f);
}

} // namespace
