// Sun shadows while the camera travels: the cached map of still casters is redrawn band by
// band as the camera crosses cells, and no frame in between may lose a shadow.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "tests/engine/SunScene.h"

using namespace eng;

namespace {

class Shadow_ : public WindowTest {
protected:
    // Brightness of the picture's centre (a 5 x 5 block).
    static float CentreLuma(Camera* cam) {
        std::vector<uint8_t> px;
        EXPECT_TRUE(cam->targetTexture->ReadPixels(px));
        int w = cam->targetTexture->width(), h = cam->targetTexture->height();
        float sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const uint8_t* p = &px[(size_t(h / 2 + dy) * size_t(w) + size_t(w / 2 + dx)) * 4];
                sum += 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
            }
        return sum / 25.f / 255.f;
    }
};

TEST_F(Shadow_, ATowersShadowStaysWhileTheCameraBacksAwayAcrossCells) {
    sunscene::Ground(30);
    GameObject* tower = Primitives::Create(PrimitiveType::Cube);
    tower->transform()->SetPosition(Vec3(0, 10, 0));
    tower->transform()->SetLocalScale(Vec3(4, 20, 4));
    tower->GetComponent<MeshRenderer>()->SetSharedMaterial(sunscene::Matte(Color(0.5f, 0.5f, 0.5f)));
    sunscene::Sun(45); // shining towards +z, downwards

    // A ground point in the tower's shadow: the sun comes from -z at 45 degrees.
    const Vec3 shaded(0, 0, 8);
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->targetTexture = std::make_shared<RenderTexture>(160, 120);
    // The camera backs away from the point along a fixed line, so the point stays in the
    // centre of the picture while the shadow box moves under it.
    const Vec3 away = glm::normalize(Vec3(0.6f, 0.5f, 0.62f));
    auto place = [&](float d) {
        camGo->transform()->SetPosition(shaded + away * d);
        camGo->transform()->LookAt(shaded);
    };

    // Lit reference: the same views without the tower.
    tower->SetActive(false);
    place(10);
    ASSERT_TRUE(cam->Render());
    float lit = CentreLuma(cam);
    tower->SetActive(true);
    ASSERT_GT(lit, 0.3f);

    int rendersBefore = -1;
    for (float d = 10; d <= 44; d += 2.f) {
        place(d);
        ASSERT_TRUE(cam->Render());
        if (rendersBefore < 0) rendersBefore = Graphics::stats().shadowMapRenders;
        EXPECT_LT(CentreLuma(cam), lit * 0.75f) << "camera " << d << " m away";
    }
    // The box moved (the still map was drawn again) while the shadow stayed.
    EXPECT_GT(Graphics::stats().shadowMapRenders, rendersBefore);
}

// Shadow maps leave out the casters' faces turned away from the sun; whatever casts from its
// other side must still cast: a mirrored box (its faces wind the other way) and a sheet drawn
// from both sides whose back is to the sun.
TEST_F(Shadow_, MirroredAndDoubleSidedCastersStillCast) {
    sunscene::Ground(30);
    sunscene::Sun(45); // shining towards +z, downwards
    // Six metres up and six back from the point, so that its shadow falls on it.
    const Vec3 shaded(0, 0, 8), over(0, 6, 2);
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->targetTexture = std::make_shared<RenderTexture>(160, 120);
    camGo->transform()->SetPosition(shaded + glm::normalize(Vec3(0.6f, 0.5f, 0.62f)) * 10.f);
    camGo->transform()->LookAt(shaded);

    struct Case {
        const char* what;
        PrimitiveType shape;
        Vec3 scale, euler;
        bool doubleSided;
    };
    const Case cases[] = {
        {"a box", PrimitiveType::Cube, Vec3(3, 3, 3), Vec3(0), false},
        {"a mirrored box", PrimitiveType::Cube, Vec3(-3, 3, 3), Vec3(0), false},
        {"a double-sided sheet upside down", PrimitiveType::Plane, Vec3(0.4f, 1, 0.4f), Vec3(180, 0, 0), true},
    };
    std::vector<GameObject*> casters;
    for (const Case& c : cases) {
        GameObject* g = Primitives::Create(c.shape);
        g->transform()->SetPosition(over);
        g->transform()->SetRotation(math::Euler(c.euler.x, c.euler.y, c.euler.z));
        g->transform()->SetLocalScale(c.scale);
        g->GetComponent<MeshRenderer>()->SetSharedMaterial(sunscene::Matte(Color(0.5f, 0.5f, 0.5f), c.doubleSided));
        g->SetActive(false);
        casters.push_back(g);
    }
    ASSERT_TRUE(cam->Render());
    float lit = CentreLuma(cam);
    ASSERT_GT(lit, 0.3f);
    for (size_t i = 0; i < casters.size(); ++i) {
        for (size_t k = 0; k < casters.size(); ++k) casters[k]->SetActive(k == i);
        ASSERT_TRUE(cam->Render());
        EXPECT_LT(CentreLuma(cam), lit * 0.75f) << cases[i].what;
    }
}

} // namespace

// Movers are drawn into their map every frame: those far under one of its texels across (a
// finger) are left out, anything bigger casts.
TEST_F(Shadow_, MoversUnderHalfATexelAcrossCastNothing) {
    if (!Ready()) return;
    GameObject* sunGo = GameObject::Create("Sun");
    Light* sun = sunGo->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->shadows = LightShadows::Soft;
    sunGo->transform()->SetRotation(math::Euler(45, 0, 0));
    RenderSettings::sun = sun;
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->targetTexture = std::make_shared<RenderTexture>(64, 48);
    camGo->transform()->SetPosition(Vec3(0, 2, -6));
    camGo->transform()->LookAt(Vec3(0));
    // The movers' map spans the shadow box (a little over twice the shadow distance) in
    // half the still map's texels.
    const float texel = 2.f * (Graphics::shadowDistance * 1.4f) / float(Graphics::shadowResolution / 2);
    struct Case {
        float size; // metres across
        int casts;  // moving casters drawn
    } cases[] = {{texel * 0.1f, 0}, {texel * 0.4f, 0}, {texel * 0.7f, 1}, {1.f, 1}};
    for (const Case& c : cases) {
        GameObject* g = Primitives::Create(PrimitiveType::Cube);
        g->transform()->SetLocalScale(Vec3(c.size));
        ASSERT_TRUE(cam->Render()); // seen first: still
        g->transform()->SetPosition(Vec3(0.1f, 0, 0));
        ASSERT_TRUE(cam->Render()); // moved: a mover from now on
        EXPECT_EQ(Graphics::stats().movingCasters, c.casts) << c.size << " m across";
        Destroy(g);
        Engine::Frame(1.f / 60.f);
    }
}
