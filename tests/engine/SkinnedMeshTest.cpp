// Skinning done once per pose: a renderer whose bones did not move hands back the vertices it
// has, and one whose bones moved deforms in place without touching its triangles.
#include "tests/TestSupport.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"

using namespace eng;

namespace {

class SkinnedMesh : public EngineTest {};

TEST_F(SkinnedMesh, AnUnchangedPoseIsNotSkinnedAgainAndAMovedOneLandsWhereItShould) {
    // A 2 m column on two bones, the joint at 1 m; the top vertex hangs on the upper bone at
    // half weight only (normalised away), the middle one is shared.
    GameObject* root = GameObject::Create("Column");
    root->transform()->SetPosition({10, 0, 0});
    GameObject* lower = GameObject::Create("Lower", root->transform());
    GameObject* upper = GameObject::Create("Upper", lower->transform());
    upper->transform()->SetLocalPosition({0, 1, 0});
    auto mesh = std::make_shared<Mesh>("column");
    mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}});
    mesh->SetNormals({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    mesh->SetTriangles({0, 1, 2});
    BoneWeight low, mid, high;
    mid.boneIndex1 = 1, mid.weight0 = 0.5f, mid.weight1 = 0.5f;
    high.boneIndex0 = 1, high.weight0 = 0.5f;
    mesh->boneWeights = {low, mid, high};
    const Mat4& self = root->transform()->localToWorldMatrix();
    mesh->bindposes = {lower->transform()->worldToLocalMatrix() * self,
                       upper->transform()->worldToLocalMatrix() * self};
    auto* smr = root->AddComponent<SkinnedMeshRenderer>();
    smr->sharedMesh = mesh;
    smr->bones = {lower->transform(), upper->transform()};

    Mat4 m;
    Mesh* drawn = smr->RenderMesh(m);
    ASSERT_NE(drawn, nullptr);
    const int64_t skinned = SkinnedMeshRenderer::skinnedVertices;
    const uint64_t version = drawn->version(), topology = drawn->topologyVersion();
    auto world = [&](int i) { return Vec3(m * Vec4(drawn->vertices()[size_t(i)], 1)); };
    EXPECT_LT(glm::distance(world(2), Vec3(10, 2, 0)), 1e-4f);

    // Same pose: the same vertices, not deformed again, nothing for the renderer to upload.
    EXPECT_EQ(smr->RenderMesh(m), drawn);
    EXPECT_EQ(SkinnedMeshRenderer::skinnedVertices, skinned);
    EXPECT_EQ(drawn->version(), version);

    // The upper bone turns 90 degrees about Z: +Y swings towards -X, and so do its normals.
    upper->transform()->SetLocalRotation(math::Euler(0, 0, 90));
    EXPECT_EQ(smr->RenderMesh(m), drawn);
    EXPECT_EQ(SkinnedMeshRenderer::skinnedVertices, skinned + 3);
    EXPECT_NE(drawn->version(), version);
    EXPECT_EQ(drawn->topologyVersion(), topology) << "the triangles, and their index buffer, stand";
    EXPECT_LT(glm::distance(world(0), Vec3(10, 0, 0)), 1e-4f);
    EXPECT_LT(glm::distance(world(1), Vec3(10, 1, 0)), 1e-4f);
    EXPECT_LT(glm::distance(world(2), Vec3(9, 1, 0)), 1e-4f);
    const Vec3 n2 = glm::mat3(m) * drawn->normals()[2], n1 = glm::mat3(m) * drawn->normals()[1];
    EXPECT_LT(glm::distance(n2, Vec3(0, 1, 0)), 1e-4f);
    EXPECT_LT(glm::distance(n1, glm::normalize(Vec3(1, 1, 0))), 1e-4f) << "the shared vertex turns half way";

    // The whole column moved as one (the car drove on): deformed again, to the new place.
    root->transform()->SetPosition({12, 0, 0});
    smr->RenderMesh(m);
    EXPECT_EQ(SkinnedMeshRenderer::skinnedVertices, skinned + 6);
    EXPECT_LT(glm::distance(world(2), Vec3(11, 1, 0)), 1e-4f);
    EXPECT_EQ(mesh->vertices()[2], Vec3(0, 2, 0)) << "the shared mesh is untouched";
}

} // namespace
