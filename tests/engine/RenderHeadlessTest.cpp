// Renderer components without a GL context: meshes, primitives, materials, cameras,
// skinning, blend shapes and particles.
#include "tests/TestSupport.h"
#include "engine/platform/Automation.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/physics/Physics.h"
#include <sstream>

using namespace eng;

namespace {

// Adds nothing to EngineTest; the separate class gives these tests a suite name of their own.
class RenderHeadless : public EngineTest {};

Camera* MakeCamera(const Vec3& pos, const Vec3& target) {
    GameObject* g = GameObject::Create("Cam");
    auto* c = g->AddComponent<Camera>();
    g->transform()->SetPosition(pos);
    // LookAt works out the rotation from the current position, so the position has to be set
    // first; the other way round, the camera would aim along the wrong line.
    g->transform()->LookAt(target);
    return c;
}

TEST_F(RenderHeadless, PrimitivesHaveTheUsualSizesAndOutwardClockwiseTriangles) {
    struct Case {
        PrimitiveType type;
        Vec3 size;
    };
    // Sizes are full extents, not half extents: the cylinder and capsule are 1 across and 2 tall,
    // the plane is flat in y and the quad is flat in z.
    const Case cases[] = {{PrimitiveType::Cube, {1, 1, 1}},     {PrimitiveType::Sphere, {1, 1, 1}},
                          {PrimitiveType::Cylinder, {1, 2, 1}}, {PrimitiveType::Capsule, {1, 2, 1}},
                          {PrimitiveType::Plane, {10, 0, 10}},  {PrimitiveType::Quad, {1, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Primitives::Name(c.type));
        GameObject* g = Primitives::Create(c.type);
        ASSERT_NE(g->GetComponent<MeshRenderer>(), nullptr);
        MeshPtr m = g->GetComponent<MeshFilter>()->sharedMesh;
        ASSERT_TRUE(m);
        Vec3 size = m->bounds().size();
        // Round shapes are made of flat facets and may fall slightly short of their ideal extent,
        // which the 0.02 allows for.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(size[k], c.size[k], 0.02f);
        EXPECT_NEAR(glm::length(m->bounds().center), 0.f, 1e-4f);
        // Front faces are clockwise seen from outside: (b - a) x (c - a) agrees with the normals.
        const auto& v = m->vertices();
        const auto& n = m->normals();
        const auto& t = m->GetTriangles(0);
        // The loop below uses the triangle indices on the normals too, so a shorter normal list
        // has to stop the test here.
        ASSERT_EQ(n.size(), v.size());
        // With no triangles the loop would count nothing wrong and the shape would pass unseen.
        ASSERT_GT(t.size(), 0u);
        int wrong = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            Vec3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            // The sum of the three corner normals stands in for the outward direction of the face.
            // Zero counts as wrong as well, so a triangle without area, whose cross product is
            // zero, is caught.
            if (glm::dot(f, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
    // The quad faces a camera that looks along +Z; the plane faces up.
    EXPECT_NEAR(Primitives::GetMesh(PrimitiveType::Quad)->normals()[0].z, -1.f, 1e-5f);
    EXPECT_NEAR(Primitives::GetMesh(PrimitiveType::Plane)->normals()[0].y, 1.f, 1e-5f);
}

TEST_F(RenderHeadless, PrimitivesCarryTheMatchingCollider) {
    auto* box = Primitives::Create(PrimitiveType::Cube)->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, Vec3(1));
    auto* sphere = Primitives::Create(PrimitiveType::Sphere)->GetComponent<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_FLOAT_EQ(sphere->radius, 0.5f);
    // The cylinder is expected to carry a capsule collider, so its physical ends are round
    // although its mesh has the extents of a cylinder.
    for (auto t : {PrimitiveType::Capsule, PrimitiveType::Cylinder}) {
        auto* cap = Primitives::Create(t)->GetComponent<CapsuleCollider>();
        ASSERT_NE(cap, nullptr);
        EXPECT_FLOAT_EQ(cap->radius, 0.5f);
        EXPECT_FLOAT_EQ(cap->height, 2.f);
        EXPECT_EQ(cap->direction, 1);
    }
    for (auto t : {PrimitiveType::Plane, PrimitiveType::Quad})
        EXPECT_NE(Primitives::Create(t)->GetComponent<Collider>(), nullptr);

    // The colliders are where the meshes are, scaled with them.
    GameObject* ground = Primitives::Create(PrimitiveType::Plane);
    // Moved to x = 100 because the shapes made above still stand at the origin, where they could
    // take the hits meant for this pair.
    ground->transform()->SetPosition({100, 0, 0});
    // The 10 x 10 plane becomes 30 x 30 and covers x from 85 to 115 and z from -15 to 15. Unscaled
    // it would end at x = 105 and z = 5.
    ground->transform()->SetLocalScale({3, 1, 3});
    GameObject* cube = Primitives::Create(PrimitiveType::Cube);
    cube->transform()->SetPosition({100, 0.5f, 0});
    // The objects were moved after their colliders were made and no frame has run since, so the
    // new poses must be passed to physics before the raycasts.
    Physics::SyncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({100, 5, 0}, {0, -1, 0}, hit, 10.f));
    EXPECT_NEAR(hit.point.y, 1.f, 1e-3f) << "top of the cube";
    // The point (112, 12) is 12 from the centre on both axes: inside the scaled half size of 15,
    // outside the unscaled 5. A collider that ignored the scale would miss here.
    ASSERT_TRUE(Physics::Raycast({112, 5, 12}, {0, -1, 0}, hit, 10.f));
    EXPECT_NEAR(hit.point.y, 0.f, 1e-3f) << "the plane, 30 x 30 once scaled by 3";
    // x = 118 is 3 beyond the edge at 115, so a collider larger than the mesh would show up.
    EXPECT_FALSE(Physics::Raycast({118, 5, 0}, {0, -1, 0}, hit, 10.f));
}

TEST_F(RenderHeadless, MeshEditingNormalsSubMeshesAndBadIndices) {
    Mesh m("quad");
    // Clockwise as seen from -Z: the front faces the viewer at -Z.
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    // Makes room for sub-mesh 1 before its triangles are set.
    m.SetSubMeshCount(2);
    m.SetTriangles({0, 1, 2}, 0);
    m.SetTriangles({0, 2, 3}, 1);
    // For the first triangle, b - a = (0, 1, 0) and c - a = (1, 1, 0), whose cross product is (0,
    // 0, -1). The second gives the same direction, so the corners they share also keep a normal of
    // -Z.
    m.RecalculateNormals();
    for (const Vec3& n : m.normals()) EXPECT_NEAR(n.z, -1.f, 1e-5f);
    EXPECT_EQ(m.subMeshCount(), 2);
    EXPECT_EQ(m.indexCount(), 6);
    EXPECT_EQ(m.bounds().size(), Vec3(1, 1, 0));

    uint64_t v = m.version();
    m.EditVertices()[2].z = 2.f;
    m.MarkModified();
    // Just the growth of the version is checked, not its step, after both the edit and
    // MarkModified.
    EXPECT_GT(m.version(), v);

    // Four vertices allow indices 0 to 3, so the 9 is out of range. The whole list is refused, not
    // the one index, and the earlier triangles stay in place.
    m.SetTriangles({0, 1, 9}, 0);
    EXPECT_TRUE(Log::Contains("[Mesh]"));
    EXPECT_EQ(m.GetTriangles(0), (std::vector<uint32_t>{0, 1, 2})) << "a bad index list is ignored";
    // Asking for a sub-mesh beyond the two that exist gives an empty list.
    EXPECT_TRUE(m.GetTriangles(7).empty());
}

TEST_F(RenderHeadless, SubMeshesUseTheirOwnMaterialAndTheLastRepeats) {
    GameObject* g = GameObject::Create("multi");
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    mesh->SetSubMeshCount(3);
    g->AddComponent<MeshFilter>()->sharedMesh = mesh;
    auto* r = g->AddComponent<MeshRenderer>();
    auto a = Material::Create(), b = Material::Create("Unlit/Color");
    // Two materials for three sub-meshes: 0 takes a, 1 takes b, and 2 falls back to b as the last
    // in the list.
    r->SetSharedMaterials({a, b});
    EXPECT_EQ(r->MaterialFor(0), a);
    EXPECT_EQ(r->MaterialFor(1), b);
    EXPECT_EQ(r->MaterialFor(2), b);
    EXPECT_EQ(b->kind(), ShaderKind::Unlit);
}

TEST_F(RenderHeadless, RendererMaterialIsAPrivateCopyAndPropertyBlocksLeaveTheSharedOneAlone) {
    auto shared = Material::Create();
    shared->SetColor(Color(1, 1, 1));
    auto* r1 = Primitives::Create(PrimitiveType::Cube)->GetComponent<MeshRenderer>();
    auto* r2 = Primitives::Create(PrimitiveType::Cube)->GetComponent<MeshRenderer>();
    r1->SetSharedMaterial(shared);
    r2->SetSharedMaterial(shared);

    MaterialPropertyBlock pb;
    pb.SetColor("_Color", Color(1, 0, 0));
    pb.SetColor("_EmissionColor", Color(0, 0, 1));
    // The block belongs to r1 alone. The shared material stays white, and r2 has no block although
    // it uses the same material.
    r1->SetPropertyBlock(pb);
    EXPECT_EQ(shared->color(), Color(1, 1, 1));
    EXPECT_EQ(r1->propertyBlock().GetColor("_Color"), Color(1, 0, 0));
    EXPECT_FALSE(r2->HasPropertyBlock());

    // Asking r2 for material() swaps in its own copy, so the green set below reaches neither the
    // shared material nor r1.
    MaterialPtr own = r2->material();
    EXPECT_NE(own, shared);
    own->SetColor(Color(0, 1, 0));
    EXPECT_EQ(shared->color(), Color(1, 1, 1));
    EXPECT_EQ(r2->material(), own) << "the copy is made once";
    EXPECT_EQ(r1->sharedMaterial(), shared);
}

TEST_F(RenderHeadless, CameraProjectsLeftHandedAndRaysRoundTrip) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 10});
    // Screen is 1280 x 720 headless. A point ahead is in the centre; +X is right, +Y up.
    Vec3 c = cam->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(c.x, 640.f, 0.5f);
    EXPECT_NEAR(c.y, 360.f, 0.5f);
    // The z of a screen point is the distance ahead in world units, not a depth between 0 and 1.
    // ScreenToWorldPoint needs it further down to get back to the same point.
    EXPECT_NEAR(c.z, 10.f, 1e-3f);
    // Half the height, 360 pixels, matches a slope of tan(30), so a slope of 3 / 10 moves a point
    // about 187 pixels: to x = 827 here and to y = 547 in the next check. The limits are loose and
    // mainly test the direction.
    EXPECT_GT(cam->WorldToScreenPoint({3, 0, 10}).x, 700.f);
    EXPECT_GT(cam->WorldToScreenPoint({0, 3, 10}).y, 400.f);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -10}).z, 0.f) << "behind the camera";

    // Vertical field of view of 60 degrees: the top edge is at tan(30) x distance.
    Vec3 top = cam->WorldToScreenPoint({0, std::tan(30.f * Deg2Rad) * 10.f, 10});
    // tan(30) x 10 is about 5.77 m up, which lands on the top row because screen y grows upwards
    // from the bottom.
    EXPECT_NEAR(top.y, 720.f, 0.5f);

    // A turned and raised camera: the ray through a projected point passes through it.
    cam->transform()->SetPosition({4, 6, -8});
    cam->transform()->LookAt({-1, 0, 5});
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(2, 1, 3), Vec3(-3, 0.5f, 9)}) {
        Vec3 s = cam->WorldToScreenPoint(p);
        // Vec2 drops the depth, so the ray knows the pixel but not how far away the point was.
        Ray ray = cam->ScreenPointToRay(Vec2(s));
        EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-4f);
        // Projects p onto the ray. The dot product is a distance along the ray only because the
        // direction has length 1, as checked just above.
        Vec3 closest = ray.origin + ray.direction * glm::dot(p - ray.origin, ray.direction);
        EXPECT_LT(glm::distance(closest, p), 1e-3f);
        EXPECT_LT(glm::distance(cam->ScreenToWorldPoint(s), p), 1e-3f);
    }
    Ray centre = cam->ViewportPointToRay({0.5f, 0.5f});
    // A dot product of 0.9999 allows about 0.8 degrees between the two directions.
    EXPECT_GT(glm::dot(centre.direction, cam->transform()->forward()), 0.9999f);
}

TEST_F(RenderHeadless, MainCameraPrefersTheTaggedOneAndForgetsDestroyedCameras) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = MakeCamera({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(Camera::main(), a) << "an untagged camera when no camera is tagged";
    Camera* b = MakeCamera({0, 0, 0}, {0, 0, 1});
    b->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), b);
    // No frame runs between Destroy and the next check, so a destroyed camera must stop being the
    // main one at once.
    Destroy(b->gameObject());
    EXPECT_EQ(Camera::main(), a);
    // A camera on an inactive object does not count, even when it is the last one left.
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

// Two bones on a 2 m column; the upper bone turns 90 degrees about Z at half height.
struct Column {
    SkinnedMeshRenderer* smr;
    Transform* upper;
    static Column Make() {
        GameObject* root = GameObject::Create("Column");
        root->transform()->SetPosition({10, 0, 0});
        GameObject* lower = GameObject::Create("Lower", root->transform());
        GameObject* upper = GameObject::Create("Upper", lower->transform());
        upper->transform()->SetLocalPosition({0, 1, 0});
        auto mesh = std::make_shared<Mesh>("column");
        mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}});
        mesh->SetTriangles({0, 1, 2});
        BoneWeight low, mid, high;
        low.boneIndex0 = 0;
        mid.boneIndex0 = 0, mid.boneIndex1 = 1, mid.weight0 = 0.5f, mid.weight1 = 0.5f;
        high.boneIndex0 = 1;
        mesh->boneWeights = {low, mid, high};
        const Mat4& self = root->transform()->localToWorldMatrix();
        mesh->bindposes = {lower->transform()->worldToLocalMatrix() * self,
                           upper->transform()->worldToLocalMatrix() * self};
        mesh->AddBlendShapeFrame("Lean", {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
        auto* smr = root->AddComponent<SkinnedMeshRenderer>();
        smr->sharedMesh = mesh;
        smr->bones = {lower->transform(), upper->transform()};
        return {smr, upper->transform()};
    }
};

TEST_F(RenderHeadless, SkinningBendsWithBonesAndBakesInLocalSpace) {
    Column col = Column::Make();
    Mesh baked;
    col.smr->BakeMesh(baked);
    ASSERT_EQ(baked.vertexCount(), 3);
    EXPECT_LT(glm::distance(baked.vertices()[2], Vec3(0, 2, 0)), 1e-4f) << "bind pose gives the mesh back";

    // A positive turn about Z swings +Y towards -X.
    col.upper->SetLocalRotation(math::Euler(0, 0, 90));
    col.smr->BakeMesh(baked);
    EXPECT_LT(glm::distance(baked.vertices()[0], Vec3(0, 0, 0)), 1e-4f);
    EXPECT_LT(glm::distance(baked.vertices()[2], Vec3(-1, 1, 0)), 1e-4f);
    // The middle vertex is at the joint: both bones agree.
    EXPECT_LT(glm::distance(baked.vertices()[1], Vec3(0, 1, 0)), 1e-4f);
    // Drawn in world space with the bones.
    Mat4 m;
    Mesh* drawn = col.smr->RenderMesh(m);
    ASSERT_NE(drawn, nullptr);
    EXPECT_LT(glm::distance(Vec3(m * Vec4(drawn->vertices()[2], 1)), Vec3(9, 1, 0)), 1e-4f);
    EXPECT_EQ(col.smr->sharedMesh->vertices()[2], Vec3(0, 2, 0)) << "the shared mesh is untouched";
}

TEST_F(RenderHeadless, BlendShapesByNameWithClampedWeights) {
    Column col = Column::Make();
    int lean = col.smr->GetBlendShapeIndex("Lean");
    EXPECT_EQ(lean, 0);
    EXPECT_EQ(col.smr->GetBlendShapeIndex("Smile"), -1);
    col.smr->SetBlendShapeWeight(lean, 50.f);
    Mesh baked;
    col.smr->BakeMesh(baked);
    EXPECT_NEAR(baked.vertices()[2].x, 0.5f, 1e-4f);
    col.smr->SetBlendShapeWeight(lean, 250.f);
    EXPECT_FLOAT_EQ(col.smr->GetBlendShapeWeight(lean), 100.f);
    col.smr->BakeMesh(baked);
    EXPECT_NEAR(baked.vertices()[0].x, 1.f, 1e-4f);
    col.smr->SetBlendShapeWeight(-1, 40.f);
    col.smr->SetBlendShapeWeight(5, 40.f);
    EXPECT_FLOAT_EQ(col.smr->GetBlendShapeWeight(5), 0.f);
    // Shapes must match the vertex count.
    col.smr->sharedMesh->AddBlendShapeFrame("Short", {{1, 0, 0}});
    EXPECT_EQ(col.smr->sharedMesh->GetBlendShapeIndex("Short"), -1);
    EXPECT_TRUE(Log::Contains("[Mesh]"));
}

ParticleSystem* MakeParticles(const Vec3& at) {
    GameObject* g = GameObject::Create("Particles");
    g->transform()->SetPosition(at);
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->emission.rateOverTime = 0.f;
    return ps;
}

TEST_F(RenderHeadless, ParticleBurstsLiveTheirLifetimeAndRespectTheCap) {
    ParticleSystem* ps = MakeParticles({0, 5, 0});
    ps->main.startLifetime = 1.f;
    ps->main.maxParticles = 50;
    ps->Emit(80);
    EXPECT_EQ(ps->particleCount(), 50);
    Run(0.5f);
    EXPECT_EQ(ps->particleCount(), 50);
    Run(0.6f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(RenderHeadless, ParticleRateGravityAndVelocityOverLifetime) {
    ParticleSystem* ps = MakeParticles({0, 10, 0});
    ps->main.startLifetime = 10.f;
    ps->main.startSpeed = 0.f;
    ps->main.gravityModifier = 1.f;
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->emission.rateOverTime = 100.f;
    ps->shape.enabled = false;
    ps->Play();
    Run(1.f);
    EXPECT_NEAR(ps->particleCount(), 100, 2);
    // The oldest particle fell about g t^2 / 2.
    float lowest = 10.f;
    for (auto& p : ps->Particles()) lowest = std::min(lowest, p.position.y);
    EXPECT_NEAR(lowest, 10.f - 0.5f * 9.81f, 0.3f);
    ps->Stop();
    int n = ps->particleCount();
    Run(0.5f);
    EXPECT_EQ(ps->particleCount(), n) << "stopping ends emission, not the living particles";

    ParticleSystem* wind = MakeParticles({0, 0, 0});
    wind->main.startSpeed = 0.f;
    wind->main.startLifetime = 5.f;
    wind->shape.enabled = false;
    wind->velocityOverLifetime.enabled = true;
    wind->velocityOverLifetime.x = 2.f;
    wind->Emit(1);
    Run(1.f);
    EXPECT_NEAR(wind->WorldPosition(wind->Particles()[0]).x, 2.f, 0.05f);
}

TEST_F(RenderHeadless, CircleShapeEmitsFromItsBandAndLocalParticlesFollowTheEmitter) {
    ParticleSystem* ps = MakeParticles({0, 9, 5});
    ps->main.startSpeed = 0.f;
    ps->main.startLifetime = 5.f;
    ps->main.maxParticles = 500;
    ps->shape.shapeType = ParticleSystemShapeType::Circle;
    ps->shape.radius = 17.f;
    ps->shape.radiusThickness = 0.812f;
    ps->shape.rotation = Vec3(90, 0, 0); // a horizontal ring
    ps->Emit(400);
    float minR = 1e9f, maxR = 0, maxY = 0;
    for (auto& p : ps->Particles()) {
        float r = glm::length(Vec2(p.position.x, p.position.z));
        minR = std::min(minR, r);
        maxR = std::max(maxR, r);
        maxY = std::max(maxY, std::fabs(p.position.y));
    }
    EXPECT_GE(minR, 17.f * (1.f - 0.812f) - 1e-3f);
    EXPECT_LE(maxR, 17.f + 1e-3f);
    EXPECT_LT(maxY, 1e-3f);
    EXPECT_LT(minR, 5.f);

    // Local simulation: moving the emitter carries its particles.
    Vec3 before = ps->WorldPosition(ps->Particles()[0]);
    ps->transform()->SetPosition({100, 9, 5});
    EXPECT_NEAR(ps->WorldPosition(ps->Particles()[0]).x - before.x, 100.f, 1e-3f);
}

TEST_F(RenderHeadless, SceneLoadsResetTheLightingEnvironment) {
    RenderSettings::fog = true;
    RenderSettings::fogDensity = 0.5f;
    RenderSettings::skybox->SetFloat("_Exposure", 0.2f);
    RenderSettings::SetAmbientLight(Color(0.07f, 0.09f, 0.17f));
    SceneManager::LoadEmpty("other");
    EXPECT_FALSE(RenderSettings::fog);
    EXPECT_FLOAT_EQ(RenderSettings::skybox->GetFloat("_Exposure"), 1.f);
    EXPECT_TRUE(RenderSettings::skybox->HasProperty("_Tint"));
    EXPECT_GT(RenderSettings::ambientLight().r, 0.3f);
}

TEST_F(RenderHeadless, ScreenshotsAreRefusedClearlyWithoutAWindow) {
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(Automation::RunLine("screenshot shot.png", out, error));
    EXPECT_NE(error.find("headless"), std::string::npos) << error;
    bool called = false, okFlag = true;
    Graphics::RequestScreenshot("x.png", [&](bool ok, const std::string&) {
        called = true;
        okFlag = ok;
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(okFlag);
    auto* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    cam->targetTexture = std::make_shared<RenderTexture>(32, 32);
    EXPECT_FALSE(cam->Render());
    std::vector<uint8_t> px;
    EXPECT_FALSE(cam->targetTexture->ReadPixels(px));
}

} // namespace
