// The town's ground: only the land nothing covers is drawn, and no point of the town is left
// without a surface.
#include "tests/TestSupport.h"
#include "content/CityKit.h"
#include "content/TovrinEnv.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

using namespace Tovrin;
using eng::Vec3;

namespace {

bool Inside(const Kit::Area& a, float x, float z) { return x > a.x0 && x < a.x1 && z > a.z0 && z < a.z1; }

TEST(CityGround, UncoveredPiecesFillExactlyWhatNoCoverHides) {
    const Kit::Area all{0, 20, 0, 10};
    struct Case {
        const char* what;
        std::vector<Kit::Area> covers;
        float margin;
    };
    const Case cases[] = {
        {"nothing on it", {}, 0.f},
        {"one cover inside", {{2, 5, 3, 7}}, 0.f},
        {"crossing covers and one past the edge", {{2, 18, 4, 6}, {8, 10, -3, 13}, {15, 25, 8, 12}}, 0.f},
        {"touching covers, kept in from their edges", {{2, 6, 2, 8}, {6, 12, 2, 8}, {12, 19, 1, 9}}, 0.5f},
        {"a cover thinner than its margins hides nothing", {{4, 4.6f, 0, 10}}, 0.4f},
    };
    for (const Case& c : cases) {
        const std::vector<Kit::Area> pieces = Kit::Uncovered(all, c.covers, c.margin);
        EXPECT_LT(pieces.size(), 4 * c.covers.size() + 2) << c.what << ": few pieces";
        // Every sample point lies in exactly one piece, or under a cover (counted from its margin).
        for (float z = 0.05f; z < 10.f; z += 0.1f)
            for (float x = 0.05f; x < 20.f; x += 0.1f) {
                bool hidden = false;
                for (const Kit::Area& k : c.covers)
                    hidden |= Inside({k.x0 + c.margin, k.x1 - c.margin, k.z0 + c.margin, k.z1 - c.margin}, x, z);
                int in = 0;
                for (const Kit::Area& p : pieces) in += Inside(p, x, z);
                ASSERT_EQ(in, hidden ? 0 : 1) << c.what << " at " << x << ", " << z;
            }
    }
}

class CityGroundTest : public EngineTest {};

// The built town: every point is under the top of the ground, a street or a pavement (under a
// building, the ground kept for a look that hides the buildings), and the ground's collider
// is still the one slab under all of it.
TEST_F(CityGroundTest, EveryPointOfTheTownHasASurface) {
    Kit::BeginScene();
    eng::GameObject* city = eng::GameObject::Create("City");
    auto* map = city->AddComponent<CityMap>();
    BuildCity(city->transform(), map);
    Kit::FinishScene();
    // The faces turned up of the ground, streets and pavements, by 4 m cells; the ground
    // under the buildings too, drawn or not.
    struct Top {
        glm::vec2 a, b, c;
    };
    const float x0 = -200, z0 = -150, cell = 4;
    const int nx = 130, nz = 110;
    std::vector<std::vector<Top>> cells(size_t(nx * nz));
    int groundTriangles = 0, underBuildings = 0, facing = 0, pavementFacing = 0;
    for (auto* renderer : city->GetComponentsInChildren<eng::MeshRenderer>(true)) {
        auto* filter = renderer->GetComponent<eng::MeshFilter>();
        if (!filter || !filter->sharedMesh) continue;
        const eng::Mesh& mesh = *filter->sharedMesh;
        const eng::Mat4 world = renderer->transform()->localToWorldMatrix();
        if (renderer->gameObject()->name.rfind("Ground Under ", 0) == 0) {
            ++underBuildings;
            EXPECT_FALSE(renderer->enabled()) << "hidden under its building";
        }
        for (int s = 0; s < mesh.subMeshCount(); ++s) {
            const std::string name = renderer->MaterialFor(s)->name;
            if (name != "base" && name != "Roads" && name != "Pavement") continue;
            const auto& idx = mesh.GetTriangles(s);
            if (name == "base") groundTriangles += int(idx.size() / 3);
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                Vec3 p[3];
                for (int k = 0; k < 3; ++k) p[k] = Vec3(world * eng::Vec4(mesh.vertices()[idx[i + k]], 1));
                const float up = glm::cross(p[1] - p[0], p[2] - p[0]).y;
                if (up == 0.f || std::min({p[0].y, p[1].y, p[2].y}) < -0.05f) continue;
                // Wound as the pavements' tops are, or it is seen from below only.
                if (name != "Pavement") facing += up > 0.f ? 1 : -1;
                else if (p[0].y > 0.1f) pavementFacing += up > 0.f ? 1 : -1; // its top, not its bottom
                Top t{{p[0].x, p[0].z}, {p[1].x, p[1].z}, {p[2].x, p[2].z}};
                const glm::vec2 lo = glm::min(t.a, glm::min(t.b, t.c)), hi = glm::max(t.a, glm::max(t.b, t.c));
                for (int j = std::max(0, int((lo.y - z0) / cell)); j <= std::min(nz - 1, int((hi.y - z0) / cell)); ++j)
                    for (int k = std::max(0, int((lo.x - x0) / cell)); k <= std::min(nx - 1, int((hi.x - x0) / cell));
                         ++k)
                        cells[size_t(j * nx + k)].push_back(t);
            }
        }
    }
    EXPECT_EQ(underBuildings, int(map->buildings.size()));
    ASSERT_NE(pavementFacing, 0);
    EXPECT_EQ(facing > 0, pavementFacing > 0) << "the ground's and streets' tops face up";
    ASSERT_GT(groundTriangles, 12) << "the ground is cut round what covers it";
    auto edge = [](glm::vec2 a, glm::vec2 b, glm::vec2 p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    };
    auto under = [&](float x, float z) {
        const glm::vec2 p(x, z);
        for (const Top& t : cells[size_t(int((z - z0) / cell) * nx + int((x - x0) / cell))]) {
            float e0 = edge(t.a, t.b, p), e1 = edge(t.b, t.c, p), e2 = edge(t.c, t.a, p);
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) return true;
        }
        return false;
    };
    // Finely over the town and its yard, coarsely out to the edge of the land.
    int bare = 0;
    for (float z = -149.9f; z < 290.f; z += 0.37f)
        for (float x = -199.9f; x < 320.f; x += (x > -90 && x < 110 && z > -10 && z < 160) ? 0.37f : 3.1f)
            if (!under(x, z) && ++bare < 5) ADD_FAILURE() << "nothing drawn at " << x << ", " << z;
    EXPECT_EQ(bare, 0);
    // Its collider: one slab under the whole land, its top 1 cm below the streets.
    eng::Transform* ground = city->transform()->Find("Ground");
    ASSERT_NE(ground, nullptr);
    auto* box = ground->gameObject()->GetComponent<eng::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, Vec3(520, 1, 440));
    EXPECT_NEAR(ground->position().y + box->center.y + box->size.y / 2, -0.01f, 1e-5f);
    // A building taken away shows the ground it stood on.
    ASSERT_FALSE(map->buildings.empty());
    eng::GameObject* gone = map->buildings.front().Get();
    gone->SetActive(false);
    Frame();
    eng::Transform* patch = city->transform()->Find("Ground Under " + gone->name);
    ASSERT_NE(patch, nullptr);
    EXPECT_TRUE(patch->gameObject()->GetComponent<eng::MeshRenderer>()->enabled());
    gone->SetActive(true);
    Frame();
    EXPECT_FALSE(patch->gameObject()->GetComponent<eng::MeshRenderer>()->enabled());
}

} // namespace
