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
#include "engine/render/SkinnedMeshRenderer.h"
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

// Two fingers side by side, closer than a cell: a strip of quads each along x, 12 cm wide and
// 1 cm apart.
struct Fingers {
    std::vector<Vec3> v;
    std::vector<uint32_t> idx, bone;
    Fingers() {
        for (uint32_t f = 0; f < 2; ++f) {
            const uint32_t base = uint32_t(v.size());
            for (int i = 0; i <= 8; ++i) {
                v.push_back(Vec3(0.02f * float(i), 0.f, 0.01f * float(f)));
                v.push_back(Vec3(0.02f * float(i), 0.12f, 0.01f * float(f)));
                bone.push_back(f);
                bone.push_back(f);
            }
            for (uint32_t i = 0; i < 8; ++i) {
                const uint32_t a = base + 2 * i;
                idx.insert(idx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
            }
        }
    }
};

TEST(ShadowProxy, ASkinnedMeshsStandInMergesOnlyWithinABoneAndSoFollowsItsBones) {
    Fingers f;
    const float cell = 0.05f;
    // The surface of the stand-in's triangles that lie wholly on one bone: what moves with it.
    auto onBone = [&](const std::vector<Vec3>& v, const std::vector<uint32_t>& t, uint32_t bone) {
        std::vector<uint32_t> own;
        for (size_t k = 0; k + 2 < t.size(); k += 3)
            if (f.bone[t[k]] == bone && f.bone[t[k + 1]] == bone && f.bone[t[k + 2]] == bone)
                own.insert(own.end(), {t[k], t[k + 1], t[k + 2]});
        return shadowproxy::Area(v, own);
    };
    const double finger = shadowproxy::Area(f.v, f.idx) / 2.0;
    // Without the bones the second finger folds onto the first: when it bends away, its
    // shadow stays behind with the first.
    const std::vector<uint32_t> merged = shadowproxy::Cluster(f.v, f.idx, cell);
    EXPECT_LT(onBone(f.v, merged, 1), 0.1 * finger);
    // By bone each finger keeps its own stand-in, which moves with it.
    const std::vector<uint32_t> byBone = shadowproxy::Cluster(f.v, f.idx, cell, &f.bone);
    EXPECT_LT(byBone.size(), f.idx.size());
    std::vector<Vec3> bent = f.v;
    for (size_t i = 0; i < bent.size(); ++i)
        if (f.bone[i] == 1) bent[i] += Vec3(0, 0.3f, 0.2f);
    for (uint32_t bone : {0u, 1u}) {
        EXPECT_GT(onBone(bent, byBone, bone), 0.9 * finger) << "bone " << bone;
        EXPECT_LE(onBone(bent, byBone, bone), finger + 1e-6) << "bone " << bone;
    }
    EXPECT_NEAR(shadowproxy::Area(bent, byBone), onBone(bent, byBone, 0) + onBone(bent, byBone, 1), 1e-9);
    // Groups that do not match the vertices are not used.
    std::vector<uint32_t> shortGroups(3, 0);
    EXPECT_EQ(shadowproxy::Cluster(f.v, f.idx, cell, &shortGroups), merged);
}

TEST(ShadowProxy, AStandInLosesTheSurfaceOfPartsThinnerThanACell) {
    const MeshPtr sphere = Primitives::GetMesh(PrimitiveType::Sphere); // diameter 1
    const std::vector<Vec3>& v = sphere->vertices();
    const std::vector<uint32_t>& full = sphere->GetTriangles(0);
    EXPECT_NEAR(shadowproxy::Area(v, full), 3.14159, 0.1); // about pi d^2
    // A ball thicker than its cells keeps nearly all its surface; one thinner than a cell
    // (a ball of 1 cm in the middle of a 2 cm cell) folds away.
    EXPECT_GT(shadowproxy::Area(v, shadowproxy::Cluster(v, full, 0.15f)), 0.9 * shadowproxy::Area(v, full));
    std::vector<Vec3> small(v.size());
    std::transform(v.begin(), v.end(), small.begin(), [](const Vec3& p) { return p * 0.01f + Vec3(0.01f); });
    EXPECT_LT(shadowproxy::Area(small, shadowproxy::Cluster(small, full, 0.02f)), 0.1 * shadowproxy::Area(small, full));
    EXPECT_EQ(shadowproxy::Area(v, {}), 0.0);
}

class ShadowProxyDrawn_ : public WindowTest {};

TEST_F(ShadowProxyDrawn_, AMoverDrawnThroughItsStandInStillShadesTheGround) {
    if (!Ready()) return;
    sunscene::Ground(3);
    sunscene::Sun(90); // straight down
    Camera* cam = sunscene::View(64, 64, Vec3(0, 3, -4), Vec3(0));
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

TEST_F(ShadowProxyDrawn_, ASkinnedMoversStandInShadowFollowsItsBonesAfterAPoseChange) {
    if (!Ready()) return;
    sunscene::Ground(4);
    sunscene::Sun(90); // straight down
    Camera* cam = sunscene::View(96, 96, Vec3(0, 3, -4), Vec3(0));
    // Two balls of 60 cm, one on each bone, 1.5 m over the ground (the camera sees under them).
    GameObject* root = GameObject::Create("Two balls");
    GameObject* left = GameObject::Create("Left", root->transform());
    GameObject* right = GameObject::Create("Right", root->transform());
    left->transform()->SetPosition(Vec3(-1, 1.5f, 0));
    right->transform()->SetPosition(Vec3(1, 1.5f, 0));
    const Mesh& ball = *Primitives::GetMesh(PrimitiveType::Sphere);
    auto mesh = std::make_shared<Mesh>("two balls");
    std::vector<Vec3> v, n;
    std::vector<uint32_t> idx;
    for (int b = 0; b < 2; ++b) {
        const uint32_t base = uint32_t(v.size());
        for (size_t i = 0; i < ball.vertices().size(); ++i) {
            v.push_back(ball.vertices()[i] * 0.6f + Vec3(b ? 1.f : -1.f, 1.5f, 0));
            n.push_back(ball.normals()[i]);
            BoneWeight w;
            w.boneIndex0 = b;
            mesh->boneWeights.push_back(w);
        }
        for (uint32_t k : ball.GetTriangles(0)) idx.push_back(base + k);
    }
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetTriangles(idx);
    mesh->bindposes = {left->transform()->worldToLocalMatrix(), right->transform()->worldToLocalMatrix()};
    auto* smr = root->AddComponent<SkinnedMeshRenderer>();
    smr->sharedMesh = mesh;
    smr->bones = {left->transform(), right->transform()};
    smr->SetSharedMaterial(sunscene::Matte(Color(0.9f, 0.3f, 0.3f)));

    // The shadows: the darkest pixels (the balls' own shading stays above a quarter), counted
    // with their mean row, in the left and the right half of the picture.
    struct Dark {
        int count = 0;
        float row = 0;
    };
    auto shadows = [&] {
        std::vector<uint8_t> px;
        EXPECT_TRUE(cam->Render());
        EXPECT_TRUE(cam->targetTexture->ReadPixels(px));
        std::array<Dark, 2> d;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                const uint8_t* p = &px[(size_t(y) * 96 + size_t(x)) * 4];
                if (0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2] < 0.25f * 255.f) {
                    Dark& h = d[x < 48 ? 0 : 1];
                    h.row += float(y);
                    ++h.count;
                }
            }
        for (Dark& h : d) h.row /= float(std::max(h.count, 1));
        return d;
    };
    const std::array<Dark, 2> before = shadows();
    ASSERT_GT(before[0].count, 10);
    ASSERT_GT(before[1].count, 10);
    // The right ball's bone swings back 1.5 m: the stand-in made in the first pose is kept
    // (only the vertices move), and its shadow goes along, about as big; the left one stays.
    right->transform()->SetPosition(Vec3(1, 1.5f, 1.5f));
    const std::array<Dark, 2> after = shadows();
    EXPECT_NEAR(after[0].row, before[0].row, 0.5f);
    EXPECT_NEAR(float(after[0].count), float(before[0].count), 0.1f * float(before[0].count));
    EXPECT_GT(std::fabs(after[1].row - before[1].row), 5.f);
    EXPECT_GT(after[1].count, before[1].count / 3); // farther away, so smaller on screen
    Mat4 m;
    const Mesh* drawn = smr->RenderMesh(m);
    ASSERT_FALSE(drawn->gpu.shadowRanges.empty()); // cast through its stand-in
    EXPECT_LT(drawn->gpu.shadowRanges[0].second, drawn->gpu.ranges[0].second);
}

} // namespace
