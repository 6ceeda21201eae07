// The lesson scene's pranks played through the HUD's prank buttons, headless:
// each prank's arms, contact, reactions, word, sound, traces and delayed line;
// three quick pranks bring the mom threat (and the strike when asked); a strike
// earns a payback prank; a restart, a failure and a new sister cancel at once.
#include "tests/TestSupport.h"
#include "engine/platform/Automation.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/audio/Sfx.h"
#include "game/car/CarRig.h"
#include "game/car/CockpitCamera.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/sister/Pranks.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/SisterMakeup.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include <map>
#include <sstream>

using namespace Tovrin;
using eng::Vec3;
using GameState = LevelManager::GameState;

namespace {

class PrankScenarioTest : public EngineTest {
protected:
    LevelManager* lm = nullptr;
    Pranks* pranks = nullptr;
    std::vector<std::string> lines, words, sounds;

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(eng::SceneManager::LoadSceneNow("tovrin env"));
        lm = LevelManager::Instance;
        ASSERT_NE(lm, nullptr);
        pranks = eng::FindObjectOfType<Pranks>();
        ASSERT_NE(pranks, nullptr);
        Line("lesson 0");
        Frame();
        lm->sister->OnLine.Subscribe([this](const std::string&, const std::string& t) { lines.push_back(t); });
        pranks->OnImpact().Subscribe([this](const std::string& w, const Vec3&) { words.push_back(w); });
    }
    void Line(const std::string& l) {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(eng::Automation::RunLine(l, out, error)) << l << ": " << error;
    }
    nlohmann::json State() {
        std::ostringstream out;
        std::string error;
        EXPECT_TRUE(eng::Automation::RunLine("state", out, error)) << error;
        return nlohmann::json::parse(out.str());
    }
    void Click(const char* name) {
        Line("click prankButton");
        Line(std::string("click ") + name);
    }
    SisterAvatar* Avatar() const { return pranks->Avatar(); }
    static void Collect(eng::Transform* t, std::vector<eng::Transform*>& out) {
        for (auto* c : t->Children()) {
            if (Pranks::HairParts.count(c->gameObject()->name) && c->gameObject()->activeInHierarchy())
                out.push_back(c);
            Collect(c, out);
        }
    }
    static std::vector<eng::Transform*> HairParts(SisterAvatar* av) {
        std::vector<eng::Transform*> out;
        Collect(av->transform(), out);
        return out;
    }
    bool Until(const std::function<bool()>& pred, float timeout) {
        for (float t = 0; t < timeout; t += 1.f / 60.f) {
            if (pred()) return true;
            Frame();
        }
        return pred();
    }
    eng::Transform* Trace(const char* name) const {
        for (auto* r : eng::FindObjectsOfType<eng::MeshRenderer>())
            if (r->gameObject()->name == name) return r->transform();
        return nullptr;
    }
    // A trace is a textured quad lying on her face: a ray back along its forward axis meets
    // the baked face just under it, and the face's normal there is its forward axis.
    void ExpectOnTheFace(eng::Transform* t, const eng::TexturePtr& picture) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->gameObject()->GetComponent<eng::MeshFilter>()->sharedMesh,
                  eng::Primitives::GetMesh(eng::PrimitiveType::Quad));
        EXPECT_EQ(t->gameObject()->GetComponent<eng::MeshRenderer>()->sharedMaterial()->mainTexture(), picture);
        Vec3 normal = t->forward(), hit;
        Pranks::Surface(Avatar(), t->position(), normal, hit);
        const float size = Pranks::Head(Avatar())->lossyScale().y;
        EXPECT_GT(glm::length(t->position() - hit), 0.f);
        EXPECT_LT(glm::length(t->position() - hit), Pranks::MarkLift * size * 1.5f) << t->gameObject()->name;
        EXPECT_GT(glm::dot(normal, t->forward()), 0.9f) << t->gameObject()->name;
    }
    bool Said(const std::string& l) const { return std::find(lines.begin(), lines.end(), l) != lines.end(); }
    int Count(const char* name) const {
        int n = 0;
        for (auto* r : eng::FindObjectsOfType<eng::MeshRenderer>(true)) n += r->gameObject()->name == name;
        return n;
    }
};

TEST_F(PrankScenarioTest, ShakeReachesHerShouldersAndSheReacts) {
    SisterAvatar* av = Avatar();
    ASSERT_NE(av, nullptr);
    Click("prank_shake");
    ASSERT_TRUE(pranks->Busy());
    PlayerHand* right = pranks->hand.Get();
    ASSERT_NE(right, nullptr);
    eng::Transform* cam = ComponentOf(lm->cockpitCamera)->transform();
    EXPECT_EQ(right->transform()->parent(), cam);
    ASSERT_TRUE(Until([&] { return !words.empty(); }, 0.5f));
    EXPECT_EQ(words.front(), "摇摇摇!");
    // At contact the palm is at her shoulder.
    EXPECT_LT(glm::length(right->Tip()->position() - (av->rightShoulder->position() + av->transform()->up() * 0.035f)),
              0.05f);
    Frame();
    EXPECT_GT(av->GrabAmount(), 0.f);
    EXPECT_STREQ(av->CurrentExpression(), "frown");
    EXPECT_GT(lm->sister->ShakenLeft(), 1.f);
    EXPECT_GT(lm->car->swerveUntil, eng::Time::time());
    // The car turns by the amount as set; the view leans with it, the same way round.
    EXPECT_FLOAT_EQ(std::fabs(lm->car->swerveAmount), 0.35f);
    auto* view = ComponentOf(lm->cockpitCamera)->GetComponent<CockpitCamera>();
    EXPECT_GT(view->LeanDegrees() * lm->car->swerveAmount, 0.f);
    EXPECT_FALSE(pranks->hairRest.empty() && pranks->hairMeshes.empty());
    EXPECT_FALSE(Said("嘿!别摇我!"));
    Run(1.7f);
    EXPECT_TRUE(Said("嘿!别摇我!"));
    auto st = State()["pranks"];
    EXPECT_EQ(st["lastKind"], 0);
    EXPECT_EQ(st["recent"], 1);
    EXPECT_TRUE(Until([&] { return !pranks->Busy(); }, 1.f));
    EXPECT_FALSE(right->Arm()->gameObject()->activeSelf());
}

TEST_F(PrankScenarioTest, HairMessTouslesAndTheHairSettlesBackToItsRestPose) {
    SisterAvatar* av = Avatar();
    ASSERT_NE(av, nullptr);
    // Every hair part and hair mesh of her model as it rests.
    std::vector<std::pair<eng::Transform*, eng::Quat>> rest;
    for (auto* t : HairParts(av)) rest.push_back({t, t->localRotation()});
    std::vector<std::pair<eng::SkinnedMeshRenderer*, eng::Mesh*>> meshes;
    for (auto* r : av->GetComponentsInChildren<eng::SkinnedMeshRenderer>())
        if (r->gameObject()->name.rfind("TKGHair", 0) == 0) meshes.push_back({r, r->sharedMesh.get()});
    ASSERT_FALSE(rest.empty());
    ASSERT_FALSE(meshes.empty());

    Click("prank_hair");
    ASSERT_TRUE(Until([&] { return !words.empty(); }, 0.5f));
    EXPECT_EQ(words.front(), "揉揉揉!");
    EXPECT_TRUE(pranks->hand->Busy() && pranks->leftHand->Busy());
    Run(0.5f);
    int moved = 0;
    for (auto& [t, q] : rest) moved += eng::math::Angle(t->localRotation(), q) > 1.f;
    EXPECT_EQ(moved, int(rest.size()));
    for (auto& [r, m] : meshes) {
        EXPECT_NE(r->sharedMesh.get(), m);
        EXPECT_EQ(r->sharedMesh->name, "Prank tousled hair");
    }
    // Still messy well after the hands are gone, then settled within half a second.
    Run(1.7f + 4.5f);
    EXPECT_FALSE(pranks->Busy());
    EXPECT_EQ(pranks->hairRest.size(), rest.size());
    Run(1.2f);
    EXPECT_TRUE(pranks->hairRest.empty());
    for (auto& [t, q] : rest) {
        EXPECT_LT(eng::math::Angle(t->localRotation(), q), 0.01f) << t->gameObject()->name;
        EXPECT_NEAR(t->localScale().x, 1.f, 1e-4f);
    }
    for (auto& [r, m] : meshes) EXPECT_EQ(r->sharedMesh.get(), m);
    EXPECT_TRUE(Said("别弄头发!什么都可以,别弄头发!"));
}

TEST_F(PrankScenarioTest, ASecondHairPrankWhileSettlingStartsFromRest) {
    SisterAvatar* av = Avatar();
    std::map<eng::Transform*, eng::Quat> rest;
    for (auto* t : HairParts(av)) rest[t] = t->localRotation();
    Click("prank_hair");
    Run(0.27f + 1.8f + 5.f + 0.2f); // settling now
    ASSERT_FALSE(pranks->Busy());
    ASSERT_FALSE(pranks->hairRest.empty());
    Line("click prank_hair");
    ASSERT_TRUE(Until([&] { return words.size() == 2; }, 0.5f));
    for (auto& h : pranks->hairRest) EXPECT_LT(eng::math::Angle(h.rotation, rest[h.part.Get()]), 0.01f);
}

TEST_F(PrankScenarioTest, SlapGripsHitsTheCheekLeavesAFadingMarkAndTears) {
    SisterAvatar* av = Avatar();
    Click("prank_slap");
    ASSERT_TRUE(Until([&] { return !words.empty(); }, 0.5f));
    EXPECT_EQ(words[0], "抓住了!");
    EXPECT_TRUE(pranks->leftHand->Busy());
    EXPECT_FALSE(pranks->hand->Busy());
    ASSERT_TRUE(Until([&] { return words.size() == 2; }, 1.f));
    EXPECT_EQ(words[1], "啪!");
    EXPECT_EQ(Sfx::LastPlayed, "Slap");
    Frame();
    EXPECT_GT(av->smacked, 0.5f);
    ASSERT_EQ(Count("SlapMark"), 1);
    // The mark sits on the cheek that faces the player, on the face's surface.
    eng::Transform* mark = nullptr;
    for (auto* r : eng::FindObjectsOfType<eng::MeshRenderer>())
        if (r->gameObject()->name == "SlapMark") mark = r->transform();
    ASSERT_NE(mark, nullptr);
    Vec3 c, e;
    Pranks::FaceBox(av, c, e);
    const Vec3 right = Pranks::FaceFrame(av) * Vec3(1, 0, 0);
    const Vec3 toCam = ComponentOf(lm->cockpitCamera)->transform()->position() - c;
    EXPECT_GT(glm::dot(mark->position() - c, right) * glm::dot(toCam, right), 0.f);
    EXPECT_TRUE(e.x > 0 && glm::length(mark->position() - c) < glm::length(e) * 1.2f);
    ExpectOnTheFace(mark, Pranks::SlapMarkTexture());
    auto* markMat = mark->gameObject()->GetComponent<eng::MeshRenderer>()->sharedMaterial().get();
    EXPECT_NEAR(markMat->color().a, 0.5f, 1e-3f);
    // Tears and her sob come 0.4 s later.
    ASSERT_TRUE(Until([&] { return Count("Prank tear") == 2; }, 0.6f));
    for (auto* r : eng::FindObjectsOfType<eng::MeshRenderer>())
        if (r->gameObject()->name == "Prank tear") ExpectOnTheFace(r->transform(), Pranks::TearTexture());
    EXPECT_EQ(words.back(), "呜呜呜!");
    EXPECT_STREQ(av->CurrentExpression(), "sad");
    // 1.2 s before its end the mark starts to fade; then it is gone with its material.
    Run(2.6f);
    EXPECT_NEAR(markMat->color().a, 0.5f, 1e-3f);
    EXPECT_EQ(Count("Prank tear"), 0);
    Run(0.8f);
    EXPECT_LT(markMat->color().a, 0.3f);
    Run(0.8f);
    EXPECT_EQ(Count("SlapMark"), 0);
    EXPECT_TRUE(pranks->effects.empty());
    EXPECT_TRUE(pranks->effectMaterials.empty());
    EXPECT_TRUE(Said("哎哟!我要告诉妈妈!"));
}

// The slap's line comes late (she sobs first): a prank right after it says its own line
// instead, so that what she says fits what was done to her last; a waiting mom threat stays.
TEST_F(PrankScenarioTest, ANewerPrankReplacesTheLineStillWaiting) {
    const std::string slapLine = "哎哟!我要告诉妈妈!", hairLine = "别弄头发!什么都可以,别弄头发!";
    struct Case {
        int beforeMom;
        std::string said;
    } cases[] = {{100, hairLine}, {1, Pranks::MomLine}}; // 1: the slap itself brings the threat
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beforeMom);
        pranks->recent.clear();
        pranks->pranksBeforeMom = c.beforeMom;
        lines.clear();
        pranks->Do(Pranks::Kind::Slap);
        ASSERT_TRUE(Until([&] { return !pranks->Busy(); }, 4.f));
        ASSERT_TRUE(lines.empty()) << "the slap's line is still to come";
        words.clear();
        pranks->pranksBeforeMom = 100;
        pranks->Do(Pranks::Kind::HairMess);
        ASSERT_TRUE(Until([&] { return !words.empty(); }, 1.f));
        ASSERT_TRUE(Until([&] { return !lines.empty(); }, 2.5f));
        // At the hair's messiest, her line is this prank's.
        Run(0.5f);
        EXPECT_EQ(lines, std::vector<std::string>{c.said});
        EXPECT_EQ(lm->sister->LastLine(), c.said);
        ASSERT_TRUE(Until([&] { return pranks->hairRest.empty() && !pranks->Busy(); }, 8.f));
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_FALSE(Said(slapLine));
    }
}

// From the passenger seat she sits past the look limit: each prank turns the view onto her,
// with her head and the reaching palm in the picture, and gives the player's own look back.
TEST_F(PrankScenarioTest, EachPrankFramesHerAndTheViewComesBack) {
    auto* cam = ComponentOf(lm->cockpitCamera)->GetComponent<CockpitCamera>();
    auto* lens = ComponentOf(lm->cockpitCamera)->GetComponent<eng::Camera>();
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(lens, nullptr);
    pranks->pranksBeforeMom = 100;
    cam->AddLookDegrees(-25.f, 0.f);
    Run(1.f);
    auto inCar = [&] { return glm::inverse(lm->car->transform()->rotation()) * cam->transform()->rotation(); };
    const eng::Quat before = inCar();
    auto inPicture = [&](const Vec3& p) {
        Vec3 v = lens->WorldToViewportPoint(p);
        return v.z > lens->nearClipPlane && v.x > 0.05f && v.x < 0.95f && v.y > 0.05f && v.y < 0.95f;
    };
    for (auto kind : {Pranks::Kind::Shake, Pranks::Kind::HairMess, Pranks::Kind::Slap}) {
        words.clear();
        pranks->Do(kind);
        ASSERT_TRUE(pranks->Busy());
        // The slap's own contact is its second word.
        ASSERT_TRUE(Until([&] { return words.size() == (kind == Pranks::Kind::Slap ? 2u : 1u); }, 1.5f)) << int(kind);
        Frame();
        EXPECT_TRUE(cam->Framed()) << int(kind);
        // Turned further than the player may turn by hand...
        const Vec3 ahead = lm->car->transform()->forward(), f = cam->transform()->forward();
        EXPECT_LT(glm::dot(glm::normalize(Vec3(f.x, 0.f, f.z)), ahead), std::cos(glm::radians(65.f))) << int(kind);
        // ...and her head and the right palm are in the picture, the palm in front of the lens.
        EXPECT_TRUE(inPicture(Pranks::Head(Avatar())->position())) << int(kind);
        EXPECT_TRUE(inPicture(pranks->hand->Tip()->position())) << int(kind);
        EXPECT_NEAR(cam->viewYaw, -25.f, 0.1f);
        ASSERT_TRUE(Until([&] { return !pranks->Busy(); }, 4.f));
        EXPECT_TRUE(cam->Framed()) << int(kind); // a moment longer, to see her react
        ASSERT_TRUE(Until([&] { return cam->FrameWeight() == 0.f; }, 2.f)) << int(kind);
        Frame();
        EXPECT_LT(eng::math::Angle(inCar(), before), 0.5f) << int(kind);
    }
    // A prank started while the last one lingers keeps the view; cancelling lets go at once.
    pranks->Do(Pranks::Kind::Shake);
    ASSERT_TRUE(Until([&] { return !pranks->Busy(); }, 4.f));
    pranks->Do(Pranks::Kind::HairMess);
    ASSERT_TRUE(pranks->Busy());
    Run(Pranks::ShakeLinger + 0.2f);
    EXPECT_TRUE(cam->Framed());
    lm->Fail("测试", "");
    Frame();
    EXPECT_FALSE(cam->Framed());
}

// Her makeup and a prank both frame her: whichever starts later holds the view, each lets
// go of its own framing only, and the player's look comes back once neither holds it.
TEST_F(PrankScenarioTest, MakeupAndAPrankEachKeepTheirOwnFraming) {
    auto* cam = ComponentOf(lm->cockpitCamera)->GetComponent<CockpitCamera>();
    ASSERT_NE(cam, nullptr);
    pranks->pranksBeforeMom = 100;
    cam->AddLookDegrees(-25.f, 0.f);
    Run(1.f);
    auto inCar = [&] { return glm::inverse(lm->car->transform()->rotation()) * cam->transform()->rotation(); };
    const eng::Quat before = inCar();
    auto kitWorking = [&] {
        auto* kit = Avatar()->GetComponent<SisterMakeup>();
        return kit && kit->Working();
    };
    auto backToThePlayer = [&] {
        ASSERT_TRUE(Until([&] { return cam->FrameWeight() == 0.f; }, 2.f));
        Frame();
        EXPECT_LT(eng::math::Angle(inCar(), before), 0.5f);
    };

    // Makeup first, a prank on top: her makeup ends while the prank still holds the view.
    Line("makeup 0");
    const void* kit = Avatar()->GetComponent<SisterMakeup>();
    EXPECT_EQ(cam->FrameOwner(), kit);
    Run(0.5f);
    pranks->Do(Pranks::Kind::Shake);
    ASSERT_TRUE(pranks->Busy());
    EXPECT_EQ(cam->FrameOwner(), pranks);
    ASSERT_TRUE(Until([&] { return !kitWorking(); }, 2.5f));
    Frame();
    EXPECT_TRUE(pranks->Busy());
    EXPECT_EQ(cam->FrameOwner(), pranks) << "the makeup let go of the prank's framing";
    EXPECT_FLOAT_EQ(cam->FrameWeight(), 1.f);
    ASSERT_TRUE(Until([&] { return !cam->Framed(); }, 4.f));
    EXPECT_FALSE(pranks->Busy());
    backToThePlayer();

    // A prank first, makeup while it lingers: the prank lets go and the view stays on her
    // face, moving over to where she does her makeup, until she is done.
    pranks->Do(Pranks::Kind::HairMess);
    ASSERT_TRUE(Until([&] { return !pranks->Busy(); }, 4.f));
    ASSERT_EQ(cam->FrameOwner(), pranks);
    Line("makeup 1");
    EXPECT_EQ(cam->FrameOwner(), kit);
    Run(Pranks::MessLinger + 0.6f);
    ASSERT_TRUE(kitWorking());
    EXPECT_TRUE(cam->Framed()) << "the prank let go of the makeup's framing";
    EXPECT_FLOAT_EQ(cam->FrameWeight(), 1.f);
    EXPECT_LT(glm::length(cam->FramePoint() - Pranks::Head(Avatar())->position()), 0.3f);
    ASSERT_TRUE(Until([&] { return !kitWorking(); }, 2.5f));
    Frame();
    EXPECT_FALSE(cam->Framed());
    backToThePlayer();
}

TEST_F(PrankScenarioTest, ThreeQuickPranksBringTheMomThreatInASlidingWindow) {
    auto prank = [&](const char* button) {
        Line(std::string("click ") + button);
        EXPECT_TRUE(pranks->Busy()) << button;
        EXPECT_TRUE(Until([&] { return !pranks->Busy(); }, 4.f));
    };
    Line("click prankButton");
    pranks->momWindow = 4.f;
    prank("prank_shake");
    prank("prank_hair");
    prank("prank_shake"); // the first was 4.9 s old at its contact: out of the window
    EXPECT_EQ(pranks->recent.size(), 2u);
    EXPECT_FALSE(Said(Pranks::MomLine));
    pranks->momWindow = 12.f;
    pranks->pranksCostStrikes = true;
    pranks->punishMistakes = true;
    prank("prank_hair");
    Run(2.f);
    EXPECT_TRUE(Said(Pranks::MomLine));
    // The fourth prank's own line gave way to the threat: only the second one's was said.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "别弄头发!什么都可以,别弄头发!"), 1);
    EXPECT_EQ(pranks->RecentCount(), 0);
    EXPECT_EQ(lm->Strikes, 1);
    EXPECT_EQ(lm->Toast, Pranks::MomStrike);
    // Its own strike brings no payback.
    Run(2.f);
    EXPECT_FALSE(pranks->Busy());
    EXPECT_EQ(pranks->punishAt, 0.f);
}

TEST_F(PrankScenarioTest, EveryPrankIsAMomThreatWhenTheLimitIsZeroOrOne) {
    for (int limit : {0, 1}) {
        lines.clear();
        pranks->pranksBeforeMom = limit;
        pranks->Do(Pranks::Kind::Shake);
        ASSERT_TRUE(Until([&] { return !pranks->Busy(); }, 4.f));
        EXPECT_TRUE(Said(Pranks::MomLine)) << limit;
        EXPECT_FALSE(Said("嘿!别摇我!")) << limit;
    }
}

TEST_F(PrankScenarioTest, AStrikeEarnsAPaybackThatNeitherSwervesNorCounts) {
    pranks->punishMistakes = true;
    lm->AddStrike("测试");
    Run(1.f);
    EXPECT_FALSE(pranks->Busy());
    ASSERT_TRUE(Until([&] { return pranks->Busy(); }, 0.5f));
    // Never the kind played last (a slap before any prank).
    EXPECT_NE(pranks->LastKind(), Pranks::Kind::Slap);
    ASSERT_TRUE(Until([&] { return !words.empty(); }, 0.5f));
    Frame();
    EXPECT_LE(lm->car->swerveUntil, eng::Time::time());
    EXPECT_FLOAT_EQ(ComponentOf(lm->cockpitCamera)->GetComponent<CockpitCamera>()->LeanDegrees(), 0.f);
    EXPECT_TRUE(Until([&] { return !pranks->Busy(); }, 4.f));
    EXPECT_EQ(pranks->RecentCount(), 0);
    EXPECT_GE(lines.size(), 1u);
    const Pranks::Kind first = pranks->LastKind();
    lm->AddStrike("测试");
    Run(1.3f);
    EXPECT_TRUE(pranks->Busy());
    EXPECT_NE(pranks->LastKind(), first);
}

TEST_F(PrankScenarioTest, ButtonsDoNothingWhileBusyPausedOrAfterTheLesson) {
    Click("prank_shake");
    ASSERT_TRUE(pranks->Busy());
    Line("click prank_slap");
    EXPECT_EQ(pranks->LastKind(), Pranks::Kind::Shake);
    ASSERT_TRUE(Until([&] { return !pranks->Busy(); }, 4.f));
    lm->TogglePause();
    pranks->Do(Pranks::Kind::Slap);
    EXPECT_FALSE(pranks->Busy());
    lm->TogglePause();
    pranks->Do(Pranks::Kind(5));
    EXPECT_FALSE(pranks->Busy());
    lm->CompleteLevel();
    pranks->Do(Pranks::Kind::Slap);
    EXPECT_FALSE(pranks->Busy());
}

// Failing, restarting or a new sister in the middle of a slap: everything goes at once.
TEST_F(PrankScenarioTest, FailureRestartOrANewSisterCancelsEverything) {
    for (int how = 0; how < 3; ++how) {
        if (how > 0) Line("lesson 0");
        Frame();
        SisterAvatar* av = Avatar();
        ASSERT_NE(av, nullptr);
        pranks->Do(Pranks::Kind::Slap);
        ASSERT_TRUE(pranks->Busy()) << how;
        ASSERT_TRUE(Until([&] { return Count("Prank tear") == 2; }, 2.f)) << how;
        if (how == 0) lm->Fail("测试", "");
        if (how == 1) Line("lesson 0");
        if (how == 2) lm->rig->Apply(0, 3);
        Frame();
        EXPECT_FALSE(pranks->Busy()) << how;
        EXPECT_FALSE(pranks->hand->Busy() || pranks->leftHand->Busy()) << how;
        EXPECT_TRUE(pranks->hairRest.empty() && pranks->hairMeshes.empty()) << how;
        EXPECT_TRUE(pranks->effects.empty() && pranks->effectMaterials.empty()) << how;
        EXPECT_EQ(pranks->RunningRoutineCount(), 0) << how;
        Frame();
        EXPECT_EQ(Count("Prank tear") + Count("SlapMark"), 0) << how;
        if (how < 2) {
            EXPECT_EQ(av->smacked, 0.f) << how;
            EXPECT_EQ(av->GrabAmount(), 0.f) << how;
        }
    }
}

TEST_F(PrankScenarioTest, MakeupFromTheScriptShowsItsToolAndTidiesUp) {
    struct Case {
        const char* arg;
        const char* tool;
    } cases[] = {{"7", "Powder"}, {"-1", "Lipstick"}, {"2", "Mascara"}};
    for (auto& c : cases) {
        lines.clear();
        Line(std::string("makeup ") + c.arg);
        EXPECT_EQ(Count(c.tool), 1) << c.arg;
        EXPECT_TRUE(Said(SisterMakeup::Line));
        std::ostringstream out;
        std::string error;
        EXPECT_FALSE(eng::Automation::RunLine("makeup 1", out, error));
        EXPECT_EQ(Count("Blush brush"), 0);
        auto* kit = Avatar()->GetComponent<SisterMakeup>();
        ASSERT_NE(kit, nullptr);
        EXPECT_TRUE(kit->Working());
        EXPECT_TRUE(kit->tools) << "the kit's beauty tools sit on her model";
        EXPECT_NE(kit->prop->transform()->Find("Model"), nullptr) << "and dressed the tool";
        // The view turns to her while she does it, and back when she is done.
        auto* cam = ComponentOf(lm->cockpitCamera)->GetComponent<CockpitCamera>();
        EXPECT_TRUE(cam->Framed());
        // In front of her face, close to it.
        SisterAvatar* av = Avatar();
        const Vec3 fromFace = kit->prop->transform()->position() - Pranks::Head(av)->position();
        EXPECT_GT(glm::dot(fromFace, av->head->forward()), 0.1f);
        EXPECT_LT(glm::length(fromFace), 0.35f);
        Run(2.45f);
        EXPECT_FALSE(kit->Working());
        Frame();
        EXPECT_EQ(Count(c.tool), 0);
        EXPECT_FALSE(cam->Framed());
        EXPECT_FALSE(kit->Interrupt());
    }
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(eng::Automation::RunLine("makeup", out, error));
    Line("makeup 3");
    EXPECT_TRUE(Avatar()->GetComponent<SisterMakeup>()->Interrupt());
    Frame();
    EXPECT_EQ(Count("Hairbrush"), 0);
}

// The look scene plays the pranks on its own seated sister by keys.
TEST(PrankLookScene, KeysPlayThePranksOnTheSeatedSister) {
    eng::Engine::ResetForTests();
    eng::Engine::SetHeadless(true);
    ASSERT_TRUE(eng::SceneManager::LoadSceneNow("prank-look"));
    Pranks* pranks = eng::FindObjectOfType<Pranks>();
    ASSERT_NE(pranks, nullptr);
    eng::Engine::Advance(0.2f, 1.f / 60.f);
    eng::Input::BeginFrame();
    eng::Input::SetKey(eng::Key::Alpha3, true);
    eng::Engine::Frame(1.f / 60.f);
    eng::Input::BeginFrame();
    eng::Input::SetKey(eng::Key::Alpha3, false);
    EXPECT_TRUE(pranks->Busy());
    EXPECT_EQ(pranks->LastKind(), Pranks::Kind::Slap);
    eng::Engine::Advance(1.2f, 1.f / 60.f);
    EXPECT_FALSE(pranks->effects.empty());
    eng::Engine::ResetForTests();
}

} // namespace
