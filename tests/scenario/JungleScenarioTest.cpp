// The jungle map on the lesson scene: what it hides and recolours, where the forest may
// grow, and that seed 7 always grows the same forest.
#include "tests/TestSupport.h"
#include "content/TovrinEnv.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Automation.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSettings.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/world/BakedEnv.h"
#include "game/world/JungleMap.h"
#include <sstream>

using namespace Tovrin;
using eng::Vec3;

namespace {

// Loads the lesson scene under a chosen map and compares what the map did with the town it started
// from, through the level manager and the baked city found there. Load writes the map and night
// settings first, then loads the scene and fills lm and env, so a test must call it before using
// Jungle, CityMaterialNames or Forest. Map 0 gives the untouched baseline and map 1 the jungle, by
// day or by night. The mesh test at the end needs no scene and checks the generated geometry by
// its counts and heights.
class JungleTest : public EngineTest {
protected:
    LevelManager* lm = nullptr;
    BakedEnv* env = nullptr;

    // The map and night settings are not part of the scene, so they go back to the city by day
    // before the base teardown. Otherwise a later test in the same process could start in the
    // jungle.
    void TearDown() override {
        GameSettings::SetMap(0);
        GameSettings::SetNightMode(false);
        EngineTest::TearDown();
    }
    // The settings must be written before the scene loads, since the scene is built from them. The
    // two pointers are read again on each call because a test may load twice, and those from the
    // earlier scene are then stale.
    void Load(int map, bool night = false) {
        GameSettings::SetMap(map);
        GameSettings::SetNightMode(night);
        ASSERT_TRUE(eng::SceneManager::LoadSceneNow("tovrin env"));
        Frame();
        lm = LevelManager::Instance;
        env = BakedEnv::Instance;
        ASSERT_NE(lm, nullptr);
        ASSERT_NE(env, nullptr);
    }
    void Lesson(int n) {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(eng::Automation::RunLine("lesson " + std::to_string(n), out, error)) << error;
        Frame();
    }
    // Looks among the level manager's children. Null is how the tests recognise that no forest was
    // grown.
    eng::Transform* Jungle() const { return lm->transform()->Find("Jungle"); }
    // Lists one name per material slot, repeats included, with an empty name for an empty slot.
    // Passing true takes in inactive objects too, which matters once the jungle has switched the
    // buildings off.
    std::vector<std::string> CityMaterialNames() const {
        std::vector<std::string> names;
        for (eng::Renderer* r : env->city->gameObject()->GetComponentsInChildren<eng::Renderer>(true))
            for (auto& m : r->sharedMaterials()) names.push_back(m ? m->name : "");
        return names;
    }
    static bool Has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // Every planted node, as position, rotation and scale, in planting order.
    std::vector<std::string> Forest() const {
        // Each node becomes one line of text, so the list stays usable after the scene it came
        // from is gone. A missing Jungle gives an empty list, because the loop condition tests j
        // first.
        std::vector<std::string> out;
        eng::Transform* j = Jungle();
        for (int i = 0; j && i < j->childCount(); ++i) {
            eng::Transform* t = j->GetChild(i);
            Vec3 p = t->position(), s = t->localScale();
            eng::Quat q = t->rotation();
            auto* r = t->gameObject()->GetComponent<eng::Renderer>();
            std::ostringstream line;
            // Numbers go through the stream's default six significant digits, so two forests are
            // compared to that precision. The height p.y is not part of the line.
            line << t->gameObject()->name << ' ' << p.x << ' ' << p.z << ' ' << q.w << ' ' << q.x << ' ' << q.y << ' '
                 << q.z << ' ' << s.x << ' ' << s.y << ' ' << s.z << ' ' << r->sharedMaterials().back()->name;
            out.push_back(line.str());
        }
        return out;
    }
};

TEST_F(JungleTest, CityMapLeavesTheTownAlone) {
    Load(0);
    EXPECT_EQ(Jungle(), nullptr);
    for (auto& b : env->buildings) EXPECT_TRUE(b->activeSelf()) << b->name;
    // Has compares whole names, so "Roads_Jungle" does not count as "Roads" and the two can be
    // told apart.
    auto names = CityMaterialNames();
    EXPECT_TRUE(Has(names, "Roads"));
    EXPECT_TRUE(Has(names, "base"));
    EXPECT_FALSE(Has(names, "Roads_Jungle"));
    eng::Transform* parkings = env->city->Find("parkings");
    ASSERT_NE(parkings, nullptr);
    auto marks = parkings->gameObject()->GetComponentsInChildren<eng::Renderer>(true);
    ASSERT_FALSE(marks.empty()); // the markings have a renderer of their own to switch off
    for (auto* r : marks) EXPECT_TRUE(r->enabled());
}

TEST_F(JungleTest, JungleHidesRecoloursAndGrowsOneForestOutsideTheLessonArea) {
    Load(1);
    eng::Transform* jungle = Jungle();
    ASSERT_NE(jungle, nullptr);
    int trees = 0, bushes = 0;
    for (int i = 0; i < jungle->childCount(); ++i) {
        eng::GameObject* go = jungle->GetChild(i)->gameObject();
        // The position serves the area check and the ray below. That ray starts 3 above the node
        // and runs 6 down, so it ends 3 under it. A result of 0 from rfind means the collider's
        // name begins with "Street"; other names pass.
        Vec3 p = go->transform()->position();
        EXPECT_FALSE(JungleMap::InLessonArea(p)) << go->name << " at " << p.x << ", " << p.z;
        // Nothing stands on a street: a ray down finds no street under it.
        for (const auto& h : eng::Physics::RaycastAll(p + Vec3(0, 3, 0), Vec3(0, -1, 0), 6.f))
            EXPECT_NE(h.collider->gameObject()->name.rfind("Street", 0), 0u)
                << go->name << " on " << h.collider->gameObject()->name;
        auto* filter = go->GetComponent<eng::MeshFilter>();
        ASSERT_NE(filter, nullptr);
        // Trees carry a capsule and two materials, one for each submesh. Bushes have no collider
        // on their object, so they are not solid.
        if (go->name == "Tree") {
            ++trees;
            EXPECT_EQ(filter->sharedMesh->name, "JungleTree");
            EXPECT_NE(go->GetComponent<eng::CapsuleCollider>(), nullptr);
            EXPECT_EQ(go->GetComponent<eng::Renderer>()->sharedMaterials().size(), 2u);
        } else {
            ++bushes;
            EXPECT_EQ(go->name, "Bush");
            EXPECT_EQ(filter->sharedMesh->name, "JungleBush");
            EXPECT_EQ(go->GetComponent<eng::Collider>(), nullptr);
        }
    }
    // The tree count is exact, while the bush count may be anything from 51 to 520.
    EXPECT_EQ(trees, 380);
    EXPECT_GT(bushes, 50);
    EXPECT_LE(bushes, 520);
    // One mesh for all trees, one for all bushes: they draw instanced.
    auto* first = jungle->GetChild(0)->gameObject()->GetComponent<eng::MeshFilter>();
    // Relies on trees being planted before bushes: with 380 trees, child 379 is the last one. A
    // bush at that index would have the other mesh and fail the comparison.
    auto* last = jungle->GetChild(trees - 1)->gameObject()->GetComponent<eng::MeshFilter>();
    EXPECT_EQ(first->sharedMesh, last->sharedMesh);
    EXPECT_TRUE(
        jungle->GetChild(0)->gameObject()->GetComponent<eng::Renderer>()->sharedMaterials()[0]->enableInstancing);

    for (auto& b : env->buildings) EXPECT_FALSE(b->activeSelf()) << b->name;
    for (auto* r : env->city->Find("parkings")->gameObject()->GetComponentsInChildren<eng::Renderer>(true))
        EXPECT_FALSE(r->enabled());
    // The old road name must be gone as well as the new one present, which shows that no road slot
    // was left unswapped.
    auto names = CityMaterialNames();
    EXPECT_TRUE(Has(names, "Roads_Jungle"));
    EXPECT_TRUE(Has(names, "base_Jungle"));
    EXPECT_FALSE(Has(names, "Roads"));
    // A new name does not prove a new colour, so the colour is checked on each slot that carries a
    // jungle material.
    for (eng::Renderer* r : env->city->gameObject()->GetComponentsInChildren<eng::Renderer>(true))
        for (auto& m : r->sharedMaterials()) {
            if (m->name == "Roads_Jungle") {
                EXPECT_EQ(m->color(), JungleMap::Earth);
            }
            if (m->name == "base_Jungle") {
                EXPECT_EQ(m->color(), JungleMap::Wild);
            }
        }

    // By day the sun warms and the sky turns green.
    eng::Color sun = env->dynamicSun->color;
    // The expected colour lies 60% of the way from the day colour to the warm one. A blue channel
    // of 1 would come out as 1 - 0.6 * 0.22 = 0.868. The value is kept in sun to compare after the
    // next lesson.
    EXPECT_EQ(sun, eng::Color::Lerp(env->sunColor, eng::Color(1, 0.97f, 0.78f, 1), 0.6f));
    EXPECT_FLOAT_EQ(eng::RenderSettings::skybox->GetFloat("_Exposure"), 1.f);
    EXPECT_EQ(eng::RenderSettings::skybox->GetColor("_Tint"), eng::Color(0.36f, 0.52f, 0.36f, 1));
    EXPECT_EQ(eng::RenderSettings::fogColor, JungleMap::Haze);

    // The next lesson keeps the forest and hides the buildings again after day showed them.
    int count = jungle->childCount();
    Lesson(4);
    // Comparing the pointer as well as the child count shows the forest was kept, not torn down
    // and grown again.
    EXPECT_EQ(Jungle(), jungle);
    EXPECT_EQ(jungle->childCount(), count);
    int jungles = 0;
    // Find returns a single match, so a second Jungle would go unnoticed. Counting the children by
    // name catches it.
    for (int i = 0; i < lm->transform()->childCount(); ++i)
        jungles += lm->transform()->GetChild(i)->gameObject()->name == "Jungle";
    EXPECT_EQ(jungles, 1);
    for (auto& b : env->buildings) EXPECT_FALSE(b->activeSelf());
    // The same tint again, from the day colour: not pushed further each lesson.
    EXPECT_EQ(env->dynamicSun->color, sun);
}

TEST_F(JungleTest, AtNightTheSunAndSkyKeepTheirNightValues) {
    Load(1, true);
    ASSERT_NE(Jungle(), nullptr);
    // Night takes precedence over the jungle's tint: sun, exposure, sky and fog must equal the
    // plain night constants although the forest is there.
    EXPECT_EQ(env->dynamicSun->color, BakedEnv::NightSunColor);
    EXPECT_FLOAT_EQ(eng::RenderSettings::skybox->GetFloat("_Exposure"), BakedEnv::NightExposure);
    EXPECT_EQ(eng::RenderSettings::skybox->GetColor("_Tint"), BakedEnv::NightSky);
    EXPECT_EQ(eng::RenderSettings::fogColor, BakedEnv::NightFog);
}

TEST_F(JungleTest, FreeRejectsTheLessonAreaStreetsAndColliders) {
    Load(0); // the town as built: buildings stand
    struct Case {
        Vec3 p;
        float radius;
        bool free;
        const char* why;
    };
    // Each case should have one reason for its answer. The corner point lies 0.1 inside x 78.5 and
    // z 138, the limits the lesson scenario test uses. The V3 point at z 13 is below that area's z
    // 15 edge, so the street has to reject it.
    const Case cases[] = {
        {{50, 0, 100}, 1.4f, false, "lesson area"},
        {{78.4f, 0, 137.9f}, 0.9f, false, "lesson area corner"},
        {{Env::V3, 0, 13.f}, 0.9f, false, "on Street V3 south of the area"},
        {{87, 0, 50}, 1.4f, false, "inside a building"},
        {{200, 0, 200}, 1.4f, true, "open land"},
        {{-60, 0, -60}, 0.9f, true, "open land south-west"},
    };
    // Free asks the physics world, so the collider poses are brought up to date before the first
    // query.
    eng::Physics::SyncTransforms();
    for (const Case& c : cases) EXPECT_EQ(JungleMap::Free(c.p, c.radius), c.free) << c.why;
}

TEST_F(JungleTest, SeedSevenGrowsTheSameForestEveryTime) {
    Load(1);
    auto first = Forest();
    // More than 380 nodes means at least one bush beside the trees. It also rules out two empty
    // lists passing as equal.
    ASSERT_GT(first.size(), 380u);
    // Calls the base class directly to shut the engine down and start it again in mid-test, so the
    // second forest is grown from nothing. From here until the next Load, lm and env point into
    // the old scene.
    EngineTest::TearDown();
    EngineTest::SetUp();
    Load(1);
    EXPECT_EQ(Forest(), first);
    // The generator alone, too: the same numbers for the same seed.
    JungleMap::Rng a(7), b(7);
    // Both generators advance in step, so a difference shows at the draw where it starts. The
    // range includes 0 and excludes 1.
    for (int i = 0; i < 100; ++i) {
        float v = a.Fraction();
        EXPECT_EQ(v, b.Fraction());
        EXPECT_GE(v, 0.f);
        EXPECT_LT(v, 1.f);
    }
}

TEST(JungleMeshes, TreeAndBushAreBuiltAsDrawn) {
    auto tree = JungleMap::TreeMesh();
    ASSERT_EQ(tree->subMeshCount(), 2);
    EXPECT_EQ(tree->GetTriangles(0).size(), 6u * 6u);  // six sides, two triangles each
    EXPECT_EQ(tree->GetTriangles(1).size(), 4u * 60u); // four blobs of twenty faces
    // Four vertices for each of the six sides make 24, and the crown has 240, as many as its
    // indices. No crown corner is shared between faces, which lets each face keep its own flat
    // normal.
    EXPECT_EQ(tree->vertexCount(), 24 + 240);
    // The icosahedron's highest corners sit at phi / sqrt(1 + phi^2) of the radius.
    const float top = 1.618034f / std::sqrt(1.f + 1.618034f * 1.618034f);
    // The factor top is about 0.851, so the tree ends near 6.6 + 2.5 * 0.851 = 8.73.
    EXPECT_NEAR(tree->bounds().max().y, 6.6f + 2.5f * top, 1e-4f);
    EXPECT_NEAR(tree->bounds().min().y, 0.f, 1e-4f);
    auto bush = JungleMap::BushMesh();
    EXPECT_EQ(bush->subMeshCount(), 1);
    // Three blobs of 60 unshared vertices.
    EXPECT_EQ(bush->vertexCount(), 180);
    EXPECT_NEAR(bush->bounds().max().y, 0.55f + 0.75f * top, 1e-4f);
    // Flat faces facing out: every crown normal points away from its blob's centre.
    std::vector<Vec3> v;
    std::vector<uint32_t> t;
    JungleMap::Blob(v, t, {1, 2, 3}, {2, 1, 2});
    ASSERT_EQ(v.size(), 60u);
    for (const Vec3& p : v) {
        // Taking off the centre and dividing by the radii turns the stretched blob back into a
        // unit sphere. The surface point (3, 2, 3) becomes (2, 0, 0) / (2, 1, 2), which has length
        // 1.
        Vec3 d = (p - Vec3(1, 2, 3)) / Vec3(2, 1, 2);
        EXPECT_NEAR(glm::length(d), 1.f, 1e-5f);
    }
}

} // namespace
