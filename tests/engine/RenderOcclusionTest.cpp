// Occlusion culling: the CPU depth picture of big boxes, and the renderer's use of it.
#include "tests/TestSupport.h"
#include "engine/core/Random.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occlusion.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"

using namespace eng;

namespace {

class Occlusion_ : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* g = GameObject::Create("Cam");
        cam = g->AddComponent<Camera>();
        g->transform()->SetPosition(Vec3(0, 1, 0));
        g->transform()->LookAt(Vec3(0, 1, 10));
    }
    Mat4 ViewProj() const { return cam->projectionMatrix() * cam->worldToCameraMatrix(); }
    static Mat4 Box(const Vec3& centre, const Vec3& size) {
        return glm::scale(glm::translate(Mat4(1.f), centre), size);
    }
    Camera* cam = nullptr;
};

TEST_F(Occlusion_, AWallHidesWhatIsWhollyBehindItAndNothingElse) {
    OcclusionBuffer buf;
    buf.Begin(ViewProj(), Vec3(0, 1, 0));
    const Vec3 wallAt(0, 1, 10), wallSize(12, 8, 1);
    buf.AddBox(Box(wallAt, wallSize));
    struct Case {
        const char* what;
        Bounds bounds;
        bool hidden;
    };
    const Case cases[] = {
        {"small box straight behind", Bounds(Vec3(0, 1, 20), Vec3(2)), true},
        {"tall box behind, top above the wall", Bounds(Vec3(0, 6, 30), Vec3(2, 20, 2)), false},
        {"box behind but out to the side", Bounds(Vec3(14, 1, 20), Vec3(2)), false},
        {"box in front of the wall", Bounds(Vec3(0, 1, 5), Vec3(1)), false},
        {"the wall itself", Bounds(wallAt, wallSize), false},
        {"box around the camera", Bounds(Vec3(0, 1, 0), Vec3(4)), false},
        {"thin box just in front of the wall's face", Bounds(Vec3(0, 1, 9.4f), Vec3(0.15f)), false},
    };
    for (const Case& c : cases) EXPECT_EQ(buf.Hidden(c.bounds), c.hidden) << c.what;
}

TEST_F(Occlusion_, BoxesAroundTheCameraOccludeNothing) {
    OcclusionBuffer buf;
    buf.Begin(ViewProj(), Vec3(0, 1, 0));
    // A box the camera stands inside shows none of its faces, so it hides nothing.
    buf.AddBox(Box(Vec3(0, 1, 0), Vec3(3)));
    EXPECT_FALSE(buf.Hidden(Bounds(Vec3(0, 1, 20), Vec3(1))));
    // With nothing drawn nothing is hidden.
    OcclusionBuffer empty;
    empty.Begin(ViewProj(), Vec3(0, 1, 0));
    EXPECT_FALSE(empty.Hidden(Bounds(Vec3(0, 1, 20), Vec3(1))));
}

TEST_F(Occlusion_, GroundAndWallsCoverOnlyWhatTheyWhollyFill) {
    // The camera stands 1 m above a ground square that runs from behind it to past the far
    // plane, looking along it at a wall; the sky's grid asks which screen rectangles are full.
    cam->farClipPlane = 200.f;
    OcclusionBuffer buf;
    buf.Begin(ViewProj(), Vec3(0, 1, 0));
    const Mat4 ground = Box(Vec3(0, 0, 0), Vec3(1000, 1, 1000));
    buf.AddSquare(ground);
    buf.AddBox(Box(Vec3(0, 4, 30), Vec3(10, 8, 1)));
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        bool covered;
    };
    const Case cases[] = {
        {"bottom of the picture: ground", -1.f, -1.f, 1.f, -0.5f, true},
        {"just below the horizon, across the picture", -1.f, -0.2f, 1.f, -0.1f, true},
        {"across the horizon", -1.f, -0.1f, 1.f, 0.1f, false},
        {"the sky above", -0.5f, 0.6f, 0.5f, 1.f, false},
        {"inside the wall", -0.05f, 0.05f, 0.05f, 0.15f, true},
        {"over the wall's side edge", -0.4f, 0.05f, 0.f, 0.1f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(buf.Covers(c.x0, c.y0, c.x1, c.y1), c.covered) << c.what;
    // From below, the ground is not seen and covers nothing; nothing drawn covers nothing.
    OcclusionBuffer below;
    cam->transform()->SetPosition(Vec3(0, -1, 0));
    below.Begin(ViewProj(), Vec3(0, -1, 0));
    below.AddSquare(ground);
    EXPECT_FALSE(below.Covers(-1.f, -1.f, 1.f, -0.5f));
    OcclusionBuffer empty;
    empty.Begin(ViewProj(), Vec3(0, -1, 0));
    EXPECT_FALSE(empty.Covers(-0.1f, -0.1f, 0.1f, 0.1f));
}

// The renderer with and without culling draws the same picture of a street, and culls.
class OcclusionDraw_ : public WindowTest {
protected:
    void TearDown() override {
        Graphics::occlusionCulling = true;
        WindowTest::TearDown();
    }
};

TEST_F(OcclusionDraw_, CullingLeavesThePictureUnchanged) {
    Random rng(3);
    auto material = [](Color c) {
        auto m = Material::Create("Standard");
        m->SetColor(c);
        return m;
    };
    MaterialPtr wall = material(Color(0.9f, 0.85f, 0.75f)), prop = material(Color(0.8f, 0.2f, 0.2f));
    // Two rows of houses along a street, with gaps, and small things scattered behind them.
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 12; ++i) {
            if (i % 4 == 3) continue;
            GameObject* h = Primitives::Create(PrimitiveType::Cube);
            h->transform()->SetPosition(Vec3(side * 9.f, rng.Range(3.f, 8.f), 8.f + i * 10.f));
            h->transform()->SetLocalScale(Vec3(8, rng.Range(6.f, 16.f), 9));
            h->GetComponent<MeshRenderer>()->SetSharedMaterial(wall);
        }
    for (int i = 0; i < 150; ++i) {
        GameObject* p = Primitives::Create(i % 2 ? PrimitiveType::Sphere : PrimitiveType::Cube);
        float x = rng.Range(13.f, 40.f) * (i % 3 ? 1.f : -1.f);
        p->transform()->SetPosition(Vec3(x, rng.Range(0.5f, 12.f), rng.Range(5.f, 120.f)));
        p->transform()->SetLocalScale(Vec3(rng.Range(0.5f, 3.f)));
        p->GetComponent<MeshRenderer>()->SetSharedMaterial(prop);
    }
    GameObject* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>()->type = LightType::Directional;
    sun->transform()->SetRotation(math::Euler(50, 30, 0));
    // Ground to the far plane and sky above: the sky behind the ground and the houses is
    // left out, and the picture must not tell.
    GameObject* ground = Primitives::Create(PrimitiveType::Plane);
    ground->transform()->SetLocalScale(Vec3(40, 1, 40));
    ground->GetComponent<MeshRenderer>()->SetSharedMaterial(material(Color(0.4f, 0.6f, 0.3f)));
    // A fence across the street, a cut-out plane with holes: it must hide nothing.
    auto holes = std::make_shared<Texture2D>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) holes->SetPixel(x, y, Color(1, 1, 1, (x / 4 + y / 4) % 2 ? 1.f : 0.f));
    holes->filterMode = FilterMode::Point;
    holes->Apply();
    auto fenceMat = material(Color(0.5f, 0.3f, 0.2f));
    fenceMat->SetTexture("_MainTex", holes);
    fenceMat->SetFloat("_Cutoff", 0.5f);
    GameObject* fence = Primitives::Create(PrimitiveType::Plane);
    fence->transform()->SetPosition(Vec3(0, 2, 4));
    fence->transform()->SetRotation(math::Euler(-90, 0, 0));
    fence->transform()->SetLocalScale(Vec3(2, 1, 0.6f));
    fence->GetComponent<MeshRenderer>()->SetSharedMaterial(fenceMat);
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::Skybox;
    cam->farClipPlane = 150.f;
    cam->targetTexture = std::make_shared<RenderTexture>(320, 240);
    camGo->transform()->SetPosition(Vec3(0, 1.6f, -4));
    camGo->transform()->LookAt(Vec3(0.4f, 2.f, 20));

    // Cameras rendered by hand add to the frame's counters.
    auto occluded = [&] {
        int before = Graphics::stats().occludedRenderers;
        EXPECT_TRUE(cam->Render());
        return Graphics::stats().occludedRenderers - before;
    };
    std::vector<uint8_t> culled, full;
    Graphics::occlusionCulling = true;
    occluded(); // the occluders' cached matrices exist from the second frame
    EXPECT_GT(occluded(), 20);
    EXPECT_GT(Graphics::stats().skyCellsHidden, 100);
    ASSERT_TRUE(cam->targetTexture->ReadPixels(culled));
    Graphics::occlusionCulling = false;
    EXPECT_EQ(occluded(), 0);
    ASSERT_TRUE(cam->targetTexture->ReadPixels(full));
    ASSERT_EQ(culled.size(), full.size());
    size_t differing = 0;
    for (size_t i = 0; i < full.size(); ++i) differing += std::abs(int(culled[i]) - int(full[i])) > 2;
    EXPECT_EQ(differing, 0u);
}

// A house merged into a mesh of its own is no plain cube: the box it says is solid hides what
// stands behind it, only where it is this frame.
TEST_F(OcclusionDraw_, AnOccluderBoxHidesWhatIsBehindAMergedMesh) {
    auto house = GameObject::Create("House");
    house->AddComponent<MeshFilter>()->SetMesh(std::make_shared<Mesh>(*Primitives::GetMesh(PrimitiveType::Cube)));
    house->AddComponent<MeshRenderer>();
    house->transform()->SetPosition(Vec3(0, 3, 12));
    house->transform()->SetLocalScale(Vec3(10, 6, 4));
    auto walker = [](const char* name, Vec3 at) {
        GameObject* p = Primitives::Create(PrimitiveType::Sphere, name);
        p->transform()->SetPosition(at);
        p->transform()->SetLocalScale(Vec3(0.3f));
        return p->GetComponent<MeshRenderer>();
    };
    Renderer* behind = walker("Behind", Vec3(0, 1.7f, 20));
    Renderer* aside = walker("Aside", Vec3(13, 1.7f, 20));
    Renderer* before = walker("Before", Vec3(0, 1.7f, 6));
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->farClipPlane = 100.f;
    cam->targetTexture = std::make_shared<RenderTexture>(320, 240);
    camGo->transform()->SetPosition(Vec3(0, 1.2f, 0));
    camGo->transform()->LookAt(Vec3(0, 1.5f, 20));
    Graphics::occlusionCulling = true;
    auto frame = [&] {
        int occluded = Graphics::stats().occludedRenderers;
        EXPECT_TRUE(cam->Render());
        return Graphics::stats().occludedRenderers - occluded;
    };
    frame();
    EXPECT_EQ(frame(), 0) << "a mesh that is no cube hides nothing on its own";
    EXPECT_TRUE(behind->isVisible);
    house->AddComponent<OccluderBox>()->box = Bounds(Vec3(0), Vec3(1));
    EXPECT_EQ(frame(), 1);
    EXPECT_FALSE(behind->isVisible);
    EXPECT_TRUE(aside->isVisible);
    EXPECT_TRUE(before->isVisible);
    // Moved this frame, it hides from where it stands now: off to the side it uncovers what
    // it hid and covers what stood beside it, in that same frame.
    house->transform()->SetPosition(Vec3(13, 3, 12));
    EXPECT_EQ(frame(), 1);
    EXPECT_TRUE(behind->isVisible);
    EXPECT_FALSE(aside->isVisible);
    house->transform()->SetPosition(Vec3(0, 3, 12));
    EXPECT_EQ(frame(), 1);
    EXPECT_FALSE(behind->isVisible);
    EXPECT_TRUE(aside->isVisible);
    // Its renderer switched off, it is gone from the picture and hides nothing.
    house->GetComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_EQ(frame(), 0);
    EXPECT_TRUE(behind->isVisible);
}

// A box riding on a mover with the camera aboard (a car's dashboard seen from its seat): it
// covers the same part of the picture wherever the car goes, and hides what stands behind it
// where the car is this frame.
TEST_F(OcclusionDraw_, AnOccluderBoxOnAMoverHidesFromWhereItIsNow) {
    GameObject* car = GameObject::Create("Car");
    auto dash = GameObject::Create("Dash", car->transform());
    dash->AddComponent<MeshFilter>()->SetMesh(std::make_shared<Mesh>(*Primitives::GetMesh(PrimitiveType::Cube)));
    dash->AddComponent<MeshRenderer>();
    dash->transform()->SetLocalPosition(Vec3(0, 0.8f, 1.2f));
    dash->transform()->SetLocalScale(Vec3(1.f, 0.7f, 0.4f));
    dash->AddComponent<OccluderBox>()->box = Bounds(Vec3(0), Vec3(1));
    GameObject* camGo = GameObject::Create("Cam", car->transform());
    Camera* cam = camGo->AddComponent<Camera>();
    cam->farClipPlane = 100.f;
    cam->targetTexture = std::make_shared<RenderTexture>(320, 240);
    camGo->transform()->SetLocalPosition(Vec3(0, 1.2f, 0));
    camGo->transform()->LookAt(camGo->transform()->position() + Vec3(0, -0.3f, 1));
    // A dog on the road ahead, low enough for the dashboard to hide it from close by.
    GameObject* dog = Primitives::Create(PrimitiveType::Sphere, "Dog");
    dog->transform()->SetPosition(Vec3(0, 0.3f, 6));
    dog->transform()->SetLocalScale(Vec3(0.4f));
    Renderer* seen = dog->GetComponent<MeshRenderer>();
    Graphics::occlusionCulling = true;
    auto frame = [&] { EXPECT_TRUE(cam->Render()); };
    frame();
    EXPECT_FALSE(seen->isVisible) << "behind the dashboard";
    // Driving on, every frame a new place: past the dog it is seen again (over the
    // dashboard, far ahead), and right behind the dashboard once more when it comes close.
    car->transform()->SetPosition(Vec3(0, 0, -60));
    frame();
    EXPECT_TRUE(seen->isVisible) << "far ahead, over the dashboard";
    car->transform()->SetPosition(Vec3(0, 0, 0.5f));
    frame();
    EXPECT_FALSE(seen->isVisible) << "close, behind the dashboard";
    car->transform()->SetPosition(Vec3(3.5f, 0, 0.5f));
    frame();
    EXPECT_TRUE(seen->isVisible) << "beside the dashboard";
}

} // namespace
