// Levels of detail of the kit's merged meshes: trees, heads and wheels drawn coarser when
// small on screen, with the same outline.
#include "tests/TestSupport.h"
#include "content/CityKit.h"
#include "content/CityModels.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Primitives.h"

using namespace Tovrin;
using eng::Vec3;

namespace {

const eng::Mesh* MeshOf(eng::GameObject* go) {
    auto* f = go ? go->GetComponent<eng::MeshFilter>() : nullptr;
    return f ? f->sharedMesh.get() : nullptr;
}

int Triangles(const eng::Mesh& m) { return m.indexCount() / 3; }

// Each stand-in is cheaper than the one before it, and where it starts to be drawn (its screen
// fraction of a 1080-line picture) its box is within a pixel of the full mesh's on every side:
// the outline does not visibly shrink, grow or shift as the level changes.
void ExpectSameOutline(const eng::Mesh& full) {
    ASSERT_EQ(full.lods.size(), 3u) << full.name;
    const float across = 2.f * glm::length(full.bounds().extents);
    int before = Triangles(full);
    for (const auto& l : full.lods) {
        ASSERT_TRUE(l.mesh);
        EXPECT_LT(Triangles(*l.mesh), before) << l.mesh->name;
        before = Triangles(*l.mesh);
        EXPECT_EQ(l.mesh->subMeshCount(), full.subMeshCount());
        const float pixelsPerUnit = l.screenHeight * 1080.f / across;
        const Vec3 lo = (l.mesh->bounds().min() - full.bounds().min()) * pixelsPerUnit;
        const Vec3 hi = (l.mesh->bounds().max() - full.bounds().max()) * pixelsPerUnit;
        for (int a = 0; a < 3; ++a) {
            EXPECT_LT(std::fabs(lo[a]), 1.f) << l.mesh->name << " axis " << a;
            EXPECT_LT(std::fabs(hi[a]), 1.f) << l.mesh->name << " axis " << a;
        }
    }
}

class CityKitLodTest : public EngineTest {};

TEST_F(CityKitLodTest, TreesGetTheirOwnMeshWithStandIns) {
    Kit::BeginScene();
    eng::GameObject* town = eng::GameObject::Create("Town");
    eng::GameObject* tree = nullptr;
    {
        // Even inside the town's merge, as the streets plant them.
        Kit::MergeInto furniture(town->transform());
        Kit::Block("Kerb", town->transform(), {0, 0, 0}, {2, 0.2f, 60}, Kit::Paints::Kerb, Kit::Solid::None);
        tree = Models::Tree(town->transform(), {3, 0, 5}, 5.f);
    }
    Kit::FinishScene();
    const eng::Mesh* mesh = MeshOf(tree);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->subMeshCount(), 2); // trunk and crown
    ExpectSameOutline(*mesh);
    // The town keeps only its kerb, too big to be small on screen: no stand-ins.
    const eng::Mesh* townMesh = MeshOf(town);
    ASSERT_NE(townMesh, nullptr);
    EXPECT_EQ(townMesh->subMeshCount(), 1);
    EXPECT_TRUE(townMesh->lods.empty());
    // Far off (a 5 m tree 2% of the picture high) the coarsest is drawn.
    EXPECT_EQ(mesh->ForScreenHeight(0.01f), mesh->lods.back().mesh.get());
    EXPECT_EQ(mesh->ForScreenHeight(0.5f), mesh);
    // Its shadow keeps the full crown: the round patch on the road stays the same.
    EXPECT_EQ(mesh->ShadowMesh(), mesh);
}

TEST_F(CityKitLodTest, PiecesTakeTheLevelTheyWouldPickAlone) {
    Kit::BeginScene();
    eng::GameObject* root = eng::GameObject::Create("Root");
    eng::GameObject* ped = Models::Pedestrian("Walker", root->transform(), nullptr, 0.f, 1.f, false, Kit::Paints::Wall);
    eng::GameObject* boxes = Kit::Node("Boxes", root->transform(), {0, 0, 0});
    Kit::Part("Crate", boxes->transform(), {0, 0, 0}, {1, 1, 1}, Kit::Paints::Wall);
    eng::GameObject* lone = Kit::Node("Lone", root->transform(), {0, 0, 0});
    Kit::Part("Ball", lone->transform(), {0, 0, 0}, Vec3(4.f), Kit::Paints::Leaves, Kit::Shape::Sphere);
    Kit::Part("Bead", lone->transform(), {1, 0, 0}, Vec3(0.2f), Kit::Paints::Cone, Kit::Shape::Sphere);
    Kit::FinishScene();

    const auto sphere = eng::Primitives::GetMesh(eng::PrimitiveType::Sphere);
    // A head is one ball: its stand-ins are the ball's own, at the ball's own sizes.
    eng::Transform* head = ped->transform()->Find("Head");
    ASSERT_NE(head, nullptr);
    const eng::Mesh* face = MeshOf(head->gameObject());
    ASSERT_NE(face, nullptr);
    ExpectSameOutline(*face);
    for (size_t k = 0; k < sphere->lods.size(); ++k) {
        EXPECT_FLOAT_EQ(face->lods[k].screenHeight, sphere->lods[k].screenHeight);
        EXPECT_EQ(Triangles(*face->lods[k].mesh), Triangles(*sphere->lods[k].mesh));
    }
    // Boxes have nothing coarser.
    ASSERT_NE(MeshOf(boxes), nullptr);
    EXPECT_TRUE(MeshOf(boxes)->lods.empty());
    // A bead a twentieth of the whole is already at its coarsest at the first level; the big
    // ball beside it steps down one level at a time.
    const eng::Mesh* both = MeshOf(lone);
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->lods.size(), 3u);
    const int coarsest = Triangles(*sphere->lods.back().mesh);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(Triangles(*both->lods[k].mesh), Triangles(*sphere->lods[k].mesh) + coarsest) << k;
}

} // namespace
