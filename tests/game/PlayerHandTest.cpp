// The player's arm: the two-bone solve lands the wrist exactly (dragging the
// shoulder along for a point out of reach), the timed reach / hold / return,
// requests while busy, callbacks that cancel, and the mirrored left arm.
#include "tests/TestSupport.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/sister/PlayerHand.h"

using namespace eng;
using namespace Tovrin;
using Motion = PlayerHand::Motion;

namespace {

class PlayerHandTest : public EngineTest {
protected:
    Transform* cam = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* c = GameObject::Create("Camera");
        c->transform()->SetPosition({1.f, 1.3f, 0.f});
        c->transform()->SetRotation(math::Euler(0, -30, 0));
        cam = c->transform();
    }
    PlayerHand* MakeHand(bool left) {
        GameObject* go = GameObject::Create(left ? "left" : "right", cam);
        go->SetActive(false);
        auto* h = go->AddComponent<PlayerHand>();
        h->leftHand = left;
        if (left) h->restLocal = {-0.35f, -0.45f, 0.5f};
        go->SetActive(true);
        return h;
    }
    static Vec3 Shoulder(PlayerHand* h) {
        return h->transform()->TransformPoint({h->leftHand ? -0.28f : 0.28f, -0.3f, -0.08f});
    }
    static void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
        EXPECT_LT(glm::length(a - b), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                           << ", " << b.y << ", " << b.z << ")";
    }
};

TEST_F(PlayerHandTest, TwoBoneSolveKeepsBoneLengthsAndStopsShortOfFullStretch) {
    const Vec3 s(0, 0, 0), hint(0, -1, 0);
    struct Case {
        Vec3 w;
        bool slides;
    } cases[] = {{{0.2f, 0.f, 0.3f}, false}, {{0.f, 0.f, 0.5f}, false}, {{0.f, 0.3f, 1.5f}, true}};
    for (auto& c : cases) {
        auto chain = PlayerHand::SolveTwoBone(s, c.w, 0.3f, 0.27f, hint);
        EXPECT_NEAR(glm::length(chain.elbow - chain.shoulder), 0.3f, 1e-4f);
        EXPECT_NEAR(glm::length(c.w - chain.elbow), 0.27f, 1e-4f);
        EXPECT_EQ(glm::length(chain.shoulder - s) > 1e-4f, c.slides);
        if (c.slides) {
            EXPECT_NEAR(glm::length(c.w - chain.shoulder), PlayerHand::MaxStretch * 0.57f, 1e-4f);
        }
        // The elbow bends toward the hint (down).
        EXPECT_LT(chain.elbow.y, (chain.shoulder.y + c.w.y) * 0.5f);
    }
}

TEST_F(PlayerHandTest, ArmModelHasItsBonesAndHidesWhileIdle) {
    PlayerHand* h = MakeHand(false);
    ASSERT_NE(h->Arm(), nullptr);
    EXPECT_EQ(h->Arm()->gameObject()->name, "PlayerArmRight");
    EXPECT_TRUE(h->upper && h->lower && h->wrist && h->middle);
    EXPECT_FALSE(h->Arm()->gameObject()->activeSelf());
    ASSERT_NE(h->fingers, nullptr);
    for (const char* s : {"Fist", "Hold", "Open"}) EXPECT_TRUE(h->fingers->Play(s)) << s;
    EXPECT_FALSE(h->Arm()->gameObject()->GetComponentsInChildren<SkinnedMeshRenderer>(true).empty());
}

// The arm is one skinned mesh (sleeve, cuff, skin, nails): its pieces were weighted one by
// one and put together, so a vertex bound to the wrong piece's bones would show as a nail
// left behind when the fingers curl, or a sleeve that curls with them.
TEST_F(PlayerHandTest, ArmIsOneMeshWhosePiecesFollowTheirOwnBones) {
    PlayerHand* h = MakeHand(false);
    auto renderers = h->Arm()->gameObject()->GetComponentsInChildren<SkinnedMeshRenderer>(true);
    ASSERT_EQ(renderers.size(), 1u);
    SkinnedMeshRenderer* r = renderers[0];
    ASSERT_TRUE(r->sharedMesh);
    const Mesh& mesh = *r->sharedMesh;
    ASSERT_EQ(mesh.subMeshCount(), 4);
    ASSERT_EQ(r->sharedMaterials().size(), 4u);
    ASSERT_EQ(mesh.boneWeights.size(), mesh.vertices().size());
    for (int sub = 0; sub < 4; ++sub) {
        const auto& tris = mesh.GetTriangles(sub);
        EXPECT_FALSE(tris.empty()) << sub;
        for (uint32_t i : tris) ASSERT_LT(i, uint32_t(mesh.vertexCount()));
    }
    Mesh open, fist;
    h->fingers->Play("Open");
    r->BakeMesh(open);
    h->fingers->Play("Fist");
    r->BakeMesh(fist);
    // How far each part's vertices moved, at most.
    auto moved = [&](int sub) {
        float most = 0.f;
        for (uint32_t i : mesh.GetTriangles(sub))
            most = std::max(most, glm::length(fist.vertices()[i] - open.vertices()[i]));
        return most;
    };
    EXPECT_LT(moved(0), 1e-4f) << "sleeve";
    EXPECT_LT(moved(1), 1e-4f) << "cuff";
    // Curled fingertips travel centimetres (in the model's units, before its scale).
    EXPECT_GT(moved(2), 0.02f) << "skin";
    EXPECT_GT(moved(3), 0.02f) << "nails";
    for (uint32_t i : mesh.GetTriangles(3)) {
        // Every nail rides on a finger: none stays where it was.
        EXPECT_GT(glm::length(fist.vertices()[i] - open.vertices()[i]), 0.005f) << i;
        if (HasFailure()) break;
    }
}

// The palm arrives exactly: the wrist lies 6 cm short of the point along the reach,
// within reach from the fixed shoulder, beyond it from a shoulder dragged along.
TEST_F(PlayerHandTest, PalmArrivesExactlyWithinAndBeyondReach) {
    for (bool left : {false, true}) {
        PlayerHand* h = MakeHand(left);
        const Vec3 s = Shoulder(h);
        const Vec3 near = h->transform()->TransformPoint({left ? -0.1f : 0.1f, -0.15f, 0.35f});
        const Vec3 far = h->transform()->TransformPoint({left ? 0.6f : -0.6f, 0.1f, 0.9f});
        for (Vec3 target : {near, far}) {
            bool arrived = false;
            h->Play(Motion::Hold, target, 0.5f, [&] { arrived = true; });
            ASSERT_TRUE(h->Busy());
            Run(0.3f);
            ASSERT_TRUE(arrived);
            ExpectNear(h->Tip()->position(), target, 1e-5f, "tip");
            const Vec3 d = glm::normalize(target - s);
            ExpectNear(h->wrist->position(), target - d * PlayerHand::PalmBeyondWrist, 2e-3f, "wrist");
            const bool beyond = glm::length(target - d * 0.06f - s) > 0.98f * 0.57f * PlayerHand::ModelScale;
            EXPECT_EQ(glm::length(h->upper->position() - s) > 1e-3f, beyond) << (left ? "left" : "right");
            h->Cancel();
        }
    }
}

TEST_F(PlayerHandTest, ReachHoldReturnTimingAndRequestsWhileBusy) {
    PlayerHand* h = MakeHand(false);
    const Vec3 target = h->transform()->TransformPoint({-0.2f, 0.f, 0.45f});
    int calls = 0;
    h->Play(Motion::Shake, target, 0.5f, [&] { ++calls; });
    EXPECT_TRUE(h->Arm()->gameObject()->activeSelf());
    EXPECT_EQ(h->fingers->current, "Hold");
    // A second request changes nothing.
    h->Play(Motion::Jab, target + Vec3(1, 0, 0), 3.f, [&] { calls += 10; });
    EXPECT_EQ(h->motion, Motion::Shake);
    Run(0.2f);
    EXPECT_EQ(calls, 0);
    Run(0.1f);
    EXPECT_EQ(calls, 1);
    // Holding: shaking about the target along the camera's forward axis.
    Run(0.3f);
    EXPECT_LT(glm::length(h->Tip()->position() - target), 0.03f);
    Run(0.5f); // 1.1 s: on the way back
    EXPECT_TRUE(h->Busy());
    Run(0.15f); // past 0.65 + 0.5
    EXPECT_FALSE(h->Busy());
    EXPECT_FALSE(h->Arm()->gameObject()->activeSelf());
    EXPECT_EQ(calls, 1);
}

TEST_F(PlayerHandTest, NegativeHoldReturnsAtOnceAndCancellingCallbackHidesArm) {
    PlayerHand* h = MakeHand(false);
    const Vec3 target = h->transform()->TransformPoint({0.f, 0.f, 0.4f});
    h->Play(Motion::Place, target, -2.f, nullptr);
    EXPECT_EQ(h->hold, 0.f);
    Run(0.66f);
    EXPECT_FALSE(h->Busy());

    h->Play(Motion::Jab, target, 1.f, [h] { h->Cancel(); });
    EXPECT_EQ(h->fingers->current, "Fist");
    Run(0.3f);
    EXPECT_FALSE(h->Busy());
    EXPECT_FALSE(h->Arm()->gameObject()->activeSelf());
}

TEST_F(PlayerHandTest, GrabFollowsItsTargetAndGivesUpWhenItGoes) {
    PlayerHand* h = MakeHand(false);
    GameObject* t = GameObject::Create("target");
    t->transform()->SetPosition(h->transform()->TransformPoint({-0.3f, 0.f, 0.4f}));
    bool arrived = false;
    h->Grab(Motion::Grip, t->transform(), {0, 0.05f, 0}, 1.f, [&] { arrived = true; });
    Run(0.4f);
    ASSERT_TRUE(arrived);
    t->transform()->SetPosition(t->transform()->position() + Vec3(0, 0, 0.1f));
    Frame();
    ExpectNear(h->Tip()->position(), t->transform()->position() + Vec3(0, 0.05f, 0), 1e-4f, "follows");
    Destroy(t);
    Frame();
    Frame();
    EXPECT_FALSE(h->Busy());
    // A missing target is no request at all.
    h->Grab(Motion::Grip, nullptr, {}, 1.f, nullptr);
    EXPECT_FALSE(h->Busy());
}

TEST_F(PlayerHandTest, LeftArmIsMirroredWithShoulderAndElbowOnTheLeft) {
    PlayerHand* l = MakeHand(true);
    ASSERT_NE(l->Arm(), nullptr);
    EXPECT_EQ(l->Arm()->gameObject()->name, "PlayerArmLeft");
    EXPECT_LT(l->Arm()->localScale().x, 0.f);
    const Vec3 target = l->transform()->TransformPoint({-0.1f, -0.15f, 0.35f});
    l->Play(Motion::Hold, target, 1.f, nullptr);
    Run(0.3f);
    const Vec3 shoulderLocal = l->transform()->InverseTransformPoint(l->upper->position());
    const Vec3 elbowLocal = l->transform()->InverseTransformPoint(l->lower->position());
    const Vec3 wristLocal = l->transform()->InverseTransformPoint(l->wrist->position());
    EXPECT_NEAR(shoulderLocal.x, -0.28f, 1e-3f);
    // The elbow hangs down and out (to the left) of the line from shoulder to wrist.
    const Vec3 mid = (shoulderLocal + wristLocal) * 0.5f;
    EXPECT_LT(elbowLocal.x, mid.x);
    EXPECT_LT(elbowLocal.y, mid.y);
}

TEST_F(PlayerHandTest, WithoutTheModelNothingHappens) {
    auto saved = PlayerHand::Models();
    PlayerHand::Models().clear();
    PlayerHand* h = MakeHand(false);
    h->Play(Motion::Jab, {0, 0, 1}, 1.f, nullptr);
    EXPECT_FALSE(h->Busy());
    EXPECT_EQ(h->Arm(), nullptr);
    PlayerHand::Models() = saved;
}

} // namespace
