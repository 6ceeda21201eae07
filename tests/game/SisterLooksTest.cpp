#include "tests/TestSupport.h"
#include "content/sister/Sisters.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/sister/GirlCatalog.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/ToonGirl.h"
#include "game/sister/Wardrobe.h"
#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

using namespace eng;
using namespace Tovrin;

namespace {

class SisterLooksTest : public EngineTest {};

TEST_F(SisterLooksTest, CatalogueClampsAndEmptyGivesNone) {
    GirlCatalog c;
    EXPECT_EQ(c.Get(0), nullptr);
    for (const char* n : {"A", "B", "C"}) c.girls.push_back(GirlStyle{n, "", {}, 1, 1, {}, {}});
    struct Case {
        int index;
        const char* name;
    } cases[] = {{-3, "A"}, {0, "A"}, {1, "B"}, {2, "C"}, {10, "C"}};
    for (auto& k : cases) {
        ASSERT_NE(c.Get(k.index), nullptr);
        EXPECT_EQ(c.Get(k.index)->name, k.name) << k.index;
    }
    GirlStyle unnamed;
    EXPECT_EQ(unnamed.ShownName(), "Sister");
    EXPECT_EQ(c.girls[1].ShownName(), "B");
}

TEST_F(SisterLooksTest, PoseAppliesOnlyWhatItHas) {
    GameObject* root = GameObject::Create("girl");
    auto* g = root->AddComponent<ToonGirl>();
    Transform* bones[3];
    for (int i = 0; i < 3; ++i) {
        bones[i] = GameObject::Create("b", root->transform())->transform();
        bones[i]->SetLocalPosition(Vec3(0, float(i), 0));
        g->poseBones.push_back(bones[i]);
    }
    g->poseBones.push_back(nullptr); // a missing bone is skipped
    Quat turned = math::Euler(0, 90, 0);
    // Fewer rotations than bones, no positions: the first two turn, nothing moves.
    g->Apply({turned, turned}, {});
    EXPECT_LT(math::Angle(bones[0]->localRotation(), turned), 0.01f);
    EXPECT_LT(math::Angle(bones[1]->localRotation(), turned), 0.01f);
    EXPECT_LT(math::Angle(bones[2]->localRotation(), Quat(1, 0, 0, 0)), 0.01f);
    EXPECT_EQ(bones[1]->localPosition(), Vec3(0, 1, 0));
    // Positions apply where they have an entry.
    g->Apply({Quat(1, 0, 0, 0), Quat(1, 0, 0, 0), Quat(1, 0, 0, 0), turned}, {Vec3(5, 0, 0)});
    EXPECT_EQ(bones[0]->localPosition(), Vec3(5, 0, 0));
    EXPECT_EQ(bones[1]->localPosition(), Vec3(0, 1, 0));
    EXPECT_LT(math::Angle(bones[1]->localRotation(), Quat(1, 0, 0, 0)), 0.01f);
    // No rotations: nothing at all, positions included.
    g->Apply({}, {Vec3(9, 9, 9)});
    EXPECT_EQ(bones[0]->localPosition(), Vec3(5, 0, 0));
}

std::string Lower(std::string s) {
    for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Every sister's model must carry what the avatar, the pranks and the car rig look for.
TEST_F(SisterLooksTest, EverySisterModelCarriesTheRig) {
    const GirlCatalog& cat = SisterCatalog();
    ASSERT_EQ(cat.girls.size(), 10u);
    const char* names[] = {"Sofia", "Mia", "Noor", "Aisha", "Maya", "Sana", "Lily", "Emma", "Zara", "Hira"};
    for (size_t i = 0; i < cat.girls.size(); ++i) {
        const GirlStyle& s = cat.girls[i];
        EXPECT_EQ(s.name, names[i]);
        EXPECT_FALSE(s.tagline.empty());
        ASSERT_TRUE(s.bodyModel) << s.name;
        GameObject* m = s.bodyModel(nullptr);
        ASSERT_NE(m, nullptr);
        auto* g = m->GetComponent<ToonGirl>();
        ASSERT_NE(g, nullptr) << s.name;
        Ref<Transform>* bones[] = {&g->pelvis,    &g->spine,     &g->chest,     &g->neck,      &g->head,
                                   &g->upperArmL, &g->foreArmL,  &g->handL,     &g->upperArmR, &g->foreArmR,
                                   &g->handR,     &g->calfL,     &g->footL,     &g->calfR,     &g->footR,
                                   &g->shoulderL, &g->shoulderR, &g->headAnchor};
        for (auto* b : bones) EXPECT_TRUE(*b) << s.name;
        EXPECT_FALSE(g->poseBones.empty());
        EXPECT_EQ(g->sitRotations.size(), g->poseBones.size());
        EXPECT_EQ(g->standRotations.size(), g->poseBones.size());
        ASSERT_TRUE(g->face) << s.name;
        ASSERT_TRUE(g->face->sharedMesh);
        for (const char* shape : SisterAvatar::ShapeNames) {
            int idx = g->face->sharedMesh->GetBlendShapeIndex(shape);
            ASSERT_GE(idx, 0) << s.name << " " << shape;
            // Each shape must move something by a few millimetres (a quarter of a percent
            // of her height at least), or it would not read on screen.
            float most = 0;
            for (const Vec3& d : g->face->sharedMesh->BlendShapes()[size_t(idx)].deltaVertices)
                most = std::max(most, glm::length(d));
            EXPECT_GT(most, 0.0025f) << s.name << " " << shape;
        }
        int hairMeshes = 0;
        for (auto* r : m->GetComponentsInChildren<SkinnedMeshRenderer>(false))
            if (Lower(r->gameObject()->name).rfind("tkghair", 0) == 0 && r->sharedMesh) ++hairMeshes;
        EXPECT_GE(hairMeshes, 1) << s.name;
        // Named hair pieces under the head, from the names the pranks look for.
        static const std::set<std::string> hairParts = {
            "HairCap",  "SideHair", "BobBack", "BobSide", "Bun",     "Curl",   "CurlsBack", "Braid",
            "LongBack", "LongLow",  "Pigtail", "Tail",    "TailTip", "Fringe", "Strand",    "Tuft"};
        int pieces = 0;
        std::function<void(Transform*)> walk = [&](Transform* t) {
            if (!t->gameObject()->activeInHierarchy()) return;
            pieces += hairParts.count(t->gameObject()->name) > 0;
            for (auto* c : t->Children()) walk(c);
        };
        walk(g->head);
        EXPECT_GE(pieces, 2) << s.name;
        Destroy(m);
    }
}

// The lineup scene stands every sister in her showroom pose with the idle motion on;
// seated, the idle motion stops and the seated pose holds still.
TEST_F(SisterLooksTest, LineupStandsThemAllAndOnlyTheShowroomMoves) {
    SceneManager::LoadSceneNow("sisters");
    Run(0.2f);
    auto avatars = FindObjectsOfType<SisterAvatar>();
    ASSERT_EQ(avatars.size(), 10u);
    SisterAvatar* a = avatars[0];
    ASSERT_TRUE(a->rig && a->rig->animator && a->head);
    EXPECT_TRUE(a->showroom);
    EXPECT_TRUE(a->rig->animator->enabled());
    Quat h0 = a->head->localRotation();
    Run(1.f);
    EXPECT_GT(math::Angle(a->head->localRotation(), h0), 0.5f);
    a->Showroom(false);
    EXPECT_FALSE(a->rig->animator->enabled());
    Run(0.1f);
    Quat seated = a->head->localRotation();
    Run(1.f);
    EXPECT_LT(math::Angle(a->head->localRotation(), seated), 0.01f);
    // Seated, the hips sit low and the thighs point forward.
    EXPECT_LT(a->rig->pelvis->localPosition().y, 0.3f);
    Vec3 knee = a->rig->calfL->position() - a->rig->thighL->position();
    EXPECT_GT(std::fabs(glm::dot(glm::normalize(knee), a->transform()->forward())), 0.8f);
}

} // namespace
