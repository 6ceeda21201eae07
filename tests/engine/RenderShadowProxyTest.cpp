// The movers' shadow stand-ins: clustered triangles over the mesh's own vertices, fewer of
// them, none folded flat or repeated, wound as before (closing in about the same volume); a mover
// drawn through its stand-in still shades the ground under it.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShadowProxy.h"
#include "tests/engine/SunScene.h"
#include <algorithm>
#include <array>
#include <set>

using namespace eng;

namespace {

// The volume the triangles close in, signed by their winding.
double Volume(const std::vector<Vec3>& v, const std::vector<uint32_t>& idx) {
    double sum = 0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        sum += glm::dot(v[idx[t]], glm::cross(v[idx[t + 1]], v[idx[t + 2]])) / 6.0;
    return sum;
}

TEST(ShadowProxy, ClusteredTrianglesAreFewerOnTheSameVerticesAndFaceTheSameWay) {
    const MeshPtr sphere = Primitives::GetMesh(PrimitiveType::Sphere); // diameter 1
    const std::vector<Vec3>& v = sphere->vertices();
    const std::vector<uint32_t> full = sphere->GetTriangles(0);
    EXPECT_EQ(shadowproxy::Cluster(v, full, 0.f), full); // no cell: as it is

    const std::vector<uint32_t> coarse = shadowproxy::Cluster(v, full, 0.15f);
    ASSERT_FALSE(coarse.empty());
    ASSERT_EQ(coarse.size() % 3, 0u);
    EXPECT_LT(coarse.size(), full.size() / 2);
    std::set<std::array<uint32_t, 3>> seen;
    for (size_t t = 0; t < coarse.size(); t += 3) {
        uint32_t a = coarse[t], b = coarse[t + 1], c = coarse[t + 2];
        ASSERT_LT(std::max({a, b, c}), v.size());
        EXPECT_TRUE(a != b && b != c && a != c);
        std::array<uint32_t, 3> k{a, b, c};
        std::rotate(k.begin(), std::min_element(k.begin(), k.end()), k.end());
        EXPECT_TRUE(seen.insert(k).second) << "repeated triangle " << t / 3;
    }
    // Still a closed ball, wound the same way: corners on the surface, so a little smaller.
    const double whole = Volume(v, full), kept = Volume(v, coarse);
    EXPECT_GT(kept / whole, 0.75);
    EXPECT_LE(kept / whole, 1.0 + 1e-6);
}

class ShadowProxyDrawn_ : public WindowTest {};

TEST_F(ShadowProxyDrawn_, AMoverDrawnThroughItsStandInStillShadesTheGround) {
    if (!Ready()) return;
    sunscene::Ground(3);
    sunscene::Sun(90); // straight down
    GameObject* camGo = GameObject::Create("Cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->targetTexture = std::make_shared<RenderTexture>(64, 64);
    camGo->transform()->SetPosition(Vec3(0, 3, -4));
    camGo->transform()->LookAt(Vec3(0));
    auto centreLuma = [&] {
        std::vector<uint8_t> px;
        EXPECT_TRUE(cam->Render());
        EXPECT_TRUE(cam->targetTexture->ReadPixels(px));
        const uint8_t* p = &px[(size_t(32) * 64 + 32) * 4];
        return (0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]) / 255.f;
    };
    const float lit = centreLuma();
    // A finely made ball over the middle (the camera sees past it), moving: cast into the
    // movers' map through its stand-in.
    GameObject* ball = Primitives::Create(PrimitiveType::Sphere);
    auto fine = std::make_shared<Mesh>(*Primitives::GetMesh(PrimitiveType::Sphere));
    fine->lods.clear();
    ball->GetComponent<MeshFilter>()->sharedMesh = fine;
    ball->transform()->SetLocalScale(Vec3(0.6f));
    ball->transform()->SetPosition(Vec3(0.01f, 1.5f, 0));
    ASSERT_TRUE(cam->Render()); // first seen: still
    ball->transform()->SetPosition(Vec3(0, 1.5f, 0));
    const float shaded = centreLuma();
    EXPECT_EQ(Graphics::stats().movingCasters, 1);
    const Mesh& m = *fine;
    ASSERT_FALSE(m.gpu.shadowRanges.empty()); // the stand-in was made and drawn
    EXPECT_LT(m.gpu.shadowRanges[0].second, m.gpu.ranges[0].second);
    EXPECT_LT(shaded, lit * 0.75f);
}

} // namespace
