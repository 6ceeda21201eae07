/*
 * Runs SisterAvatar frame by frame on a hand-built rig and checks the bone rotations and blend
 * shape weights it produces. Each test builds the rig, then runs a frame so that the avatar maps
 * its shapes and records its base pose before anything is measured. Expressions, blinks and
 * talking depend on the engine clock, so the tests move time with Frame or Run and compare weights
 * before and after an effect should end.
 */
#include <utility>
#include "tests/TestSupport.h"
#include "engine/core/Random.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/car/SisterPilot.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/ToonGirl.h"
#include <string>
#include <vector>

using namespace eng;
using namespace Tovrin;
using Shape = SisterAvatar::Shape;

namespace {

// Stands in for a voice with a switch the test flips. It is also a Component, so it can be
// destroyed along with its object while the avatar still refers to it.
struct FakeVoice : Component, ISisterVoice {
    bool playing = false;
    bool IsPlaying() const override { return playing; }
};

// A small rig: spine and head bones, a face mesh with the blend shapes it is given,
// and a seated pose that turns the head, so that binding shows.
class AvatarTest : public EngineTest {
protected:
    // These point into the scene and are replaced by every Build; after a second Build they refer
    // to the new girl, while the earlier one stays in the scene.
    GameObject* root = nullptr;
    ToonGirl* rig = nullptr;
    SisterAvatar* av = nullptr;
    SkinnedMeshRenderer* face = nullptr;
    Transform *spine = nullptr, *head = nullptr;
    // Differs from the identity used for standing, so the head's rotation tells which of the two
    // poses was applied.
    Quat sitHead = math::Euler(5, 0, 0);

    void Build(const std::vector<std::string>& shapes) {
        // A fixed seed keeps the random timing, such as the gaps between blinks, the same on every
        // run.
        Random::Global().Seed(7);
        root = GameObject::Create("girl");
        rig = root->AddComponent<ToonGirl>();
        spine = GameObject::Create("spine", root->transform())->transform();
        spine->SetLocalPosition(Vec3(0, 0.5f, 0));
        head = GameObject::Create("head", spine)->transform();
        head->SetLocalPosition(Vec3(0, 0.3f, 0));
        rig->spine = spine;
        rig->head = head;
        // The three lists run in parallel: entry i of each rotation list belongs to bone i. The
        // spine is the same in both poses and only the head differs.
        rig->poseBones = {spine, head};
        rig->sitRotations = {Quat(1, 0, 0, 0), sitHead};
        rig->standRotations = {Quat(1, 0, 0, 0), Quat(1, 0, 0, 0)};
        auto mesh = std::make_shared<Mesh>("face");
        mesh->SetVertices({Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0)});
        mesh->SetTriangles({0, 1, 2});
        // One offset per vertex, so the count must match the three vertices above; only the last
        // vertex moves.
        for (auto& s : shapes) mesh->AddBlendShapeFrame(s, {Vec3(0), Vec3(0), Vec3(0, 0.1f, 0)});
        face = GameObject::Create("Face", root->transform())->AddComponent<SkinnedMeshRenderer>();
        face->sharedMesh = mesh;
        rig->face = face;
        // Added last, so the rig's bones, poses and face are in place before the avatar can read
        // them.
        av = root->AddComponent<SisterAvatar>();
    }
    void BuildAll(bool lower = false) {
        std::vector<std::string> names;
        for (const char* n : SisterAvatar::ShapeNames) {
            std::string s = n;
            if (lower)
                for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            names.push_back(s);
        }
        // Shuffled order: the mapping goes by name, not by position.
        std::rotate(names.begin(), names.begin() + 7, names.end());
        // After the rotation, the name from position 7 sits at index 0 and the first name at size
        // - 7, so a mapping by position would pick wrong shapes.
        Build(names);
    }
    // Valid only once the avatar has mapped its shapes and for a shape the face has, since an
    // unmapped one holds index -1.
    float W(Shape s) { return face->GetBlendShapeWeight(av->shapeIndex[size_t(s)]); }
    // Measures the whole angle away from the base the avatar recorded, whatever the axis.
    float HeadPitchFromBase() { return math::Angle(head->localRotation(), av->headBase); }
};

TEST_F(AvatarTest, MapsShapesByNameIgnoringCaseAndBindsTheSeatedPose) {
    BuildAll(true);
    Frame();
    ASSERT_TRUE(av->faceReady);
    for (int c = 0; c < SisterAvatar::ShapeCount; ++c) {
        int idx = av->shapeIndex[size_t(c)];
        // Stops the test here, because a negative index must not reach the mesh lookup below.
        ASSERT_GE(idx, 0) << SisterAvatar::ShapeNames[c];
        std::string got = face->sharedMesh->GetBlendShapeName(idx), want = SisterAvatar::ShapeNames[c];
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(),
                               [](char a, char b) { return std::tolower(a) == std::tolower(b); }));
    }
    // Bound to the seated pose: the head's base is the sit rotation.
    EXPECT_LT(math::Angle(av->headBase, sitHead), 0.01f);
}

TEST_F(AvatarTest, MissingShapesAreSkippedAndChangeNothing) {
    Build({"smile", "Jaw Open", "a"});
    // The only weight nothing should ever touch: "Jaw Open" is no channel of ours.
    face->SetBlendShapeWeight(1, 42.f);
    Frame();
    int mapped = 0;
    for (int idx : av->shapeIndex) mapped += idx >= 0;
    // "smile" and "a" match channels, while "Jaw Open" at index 1 does not.
    EXPECT_EQ(mapped, 2);
    av->Cheer(true);
    av->Cry(3);
    av->Flinch();
    // Six seconds outlast the three-second cry and also take in a blink, which this face has no
    // lid shapes for.
    Run(6.f);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(1), 42.f);

    // A face with none of the names: every channel unmapped, no weight written.
    Build({"Jaw Open"});
    // Index 0 is the slot that would be overwritten if a missing shape fell back to zero instead
    // of -1.
    face->SetBlendShapeWeight(0, 13.f);
    Frame();
    for (int idx : av->shapeIndex) EXPECT_EQ(idx, -1);
    av->SetShape(Shape::Smile, 100);
    Run(6.f);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(0), 13.f);
}

TEST_F(AvatarTest, BlinksFirstWithinOneAndAHalfToFourSecondsThenEveryFewSeconds) {
    BuildAll();
    std::vector<std::pair<float, float>> blinks; // start, length
    bool closed = false;
    float start = 0;
    // Even at the slowest pace, blinks start at about 4, 9.2 and 14.4 seconds, so 20 seconds hold
    // the three required below. The check on the first start also relies on the clock beginning
    // near zero.
    while (Time::time() < 20.f) {
        Frame();
        bool now = W(Shape::LidRDown) == 100.f;
        EXPECT_EQ(W(Shape::LidRDown), W(Shape::LidLDown));
        if (now && !closed) start = Time::time();
        if (!now && closed) blinks.push_back({start, Time::time() - start});
        closed = now;
    }
    ASSERT_GE(blinks.size(), 3u);
    EXPECT_GE(blinks[0].first, 1.5f);
    // Changes are only seen at frame boundaries, hence the slack of 1/30 second here and below.
    EXPECT_LE(blinks[0].first, 4.f + 1.f / 30.f);
    for (size_t i = 0; i < blinks.size(); ++i) {
        EXPECT_NEAR(blinks[i].second, 0.12f, 1.f / 30.f);
        if (i > 0) {
            // Measured from start to start, so it includes the time the lids stay closed.
            float gap = blinks[i].first - blinks[i - 1].first;
            EXPECT_GE(gap, 2.4f - 1.f / 30.f);
            EXPECT_LE(gap, 5.2f + 1.f / 30.f);
        }
    }
}

TEST_F(AvatarTest, MouthFollowsTalkUntilWithoutVoiceAndOnlyTheVoiceWithOne) {
    BuildAll();
    auto* pilot = GameObject::Create("pilot")->AddComponent<SisterPilot>();
    av->sister = pilot;
    Frame();
    // Advances time and reports whether the mouth opened at some point. It takes the peak, since a
    // talking mouth may be closed at the moment of any single frame.
    auto mouthMoves = [&](float seconds) {
        float most = 0;
        for (float t = 0; t < seconds; t += 1.f / 60.f) {
            Frame();
            most = std::max(most, W(Shape::A) + W(Shape::M));
        }
        return most > 1.f;
    };
    pilot->talkUntil = Time::time() + 1.f;
    EXPECT_TRUE(mouthMoves(0.5f));
    EXPECT_TRUE(av->IsTalking());
    // Together with the half second above this makes 1.1 seconds, just past the one second of
    // talking.
    Run(0.6f);
    EXPECT_FALSE(mouthMoves(0.5f));
    EXPECT_FALSE(av->IsTalking());
    EXPECT_EQ(W(Shape::A), 0.f);

    // With a voice, only whether it plays a clip counts.
    auto* voice = GameObject::Create("Voice")->AddComponent<FakeVoice>();
    av->voice = voice;
    // Her talking time is still running but the voice is silent, so the mouth must rest; further
    // down the reverse holds, with the time over and a clip playing.
    pilot->talkUntil = Time::time() + 5.f;
    EXPECT_FALSE(mouthMoves(0.5f));
    voice->playing = true;
    EXPECT_TRUE(mouthMoves(0.5f));
    pilot->talkUntil = 0;
    EXPECT_TRUE(mouthMoves(0.5f));

    // The voice's object goes: her talking time counts again (and the dead voice is not asked).
    Destroy(voice->gameObject());
    Frame();
    EXPECT_FALSE(av->voice);
    EXPECT_FALSE(mouthMoves(0.5f));
    pilot->talkUntil = Time::time() + 1.f;
    EXPECT_TRUE(mouthMoves(0.5f));
}

TEST_F(AvatarTest, ExpressionsShowForTheirTimeWithTheirWeights) {
    BuildAll();
    Frame();
    EXPECT_STREQ(av->CurrentExpression(), "neutral");
    av->Cheer(false);
    Frame();
    EXPECT_FLOAT_EQ(W(Shape::Smile), 75.f);
    EXPECT_STREQ(av->CurrentExpression(), "smile");
    Run(1.45f);
    EXPECT_FLOAT_EQ(W(Shape::Smile), 0.f);
    av->Angry(1.f);
    Frame();
    EXPECT_FLOAT_EQ(W(Shape::BrowRDown), 55.f);
    EXPECT_FLOAT_EQ(W(Shape::BrowLDown), 55.f);
    EXPECT_STREQ(av->CurrentExpression(), "frown");
    // Comes one frame into the one-second frown, and the reported expression must switch to sad
    // without waiting for it to end.
    av->Cry(2.f);
    Frame();
    EXPECT_FLOAT_EQ(W(Shape::Sad), 70.f);
    EXPECT_FLOAT_EQ(av->CryAmount(), 1.f);
    EXPECT_STREQ(av->CurrentExpression(), "sad");
    // Outlasts both the cry and what was left of the frown, so both weights must be back at zero.
    Run(2.1f);
    EXPECT_FLOAT_EQ(W(Shape::Sad), 0.f);
    EXPECT_FLOAT_EQ(W(Shape::BrowRDown), 0.f);
    EXPECT_FLOAT_EQ(av->CryAmount(), 0.f);
}

TEST_F(AvatarTest, FlinchDecaysAndTheFrownEnds) {
    BuildAll();
    Frame();
    av->Flinch();
    Frame();
    EXPECT_GT(HeadPitchFromBase(), 5.f);
    EXPECT_FLOAT_EQ(W(Shape::BrowRDown), 55.f);
    // The head is back after about 0.3 seconds while the frown still holds at full weight; the
    // frown ends by about 0.5 seconds.
    Run(0.29f);
    EXPECT_LT(HeadPitchFromBase(), 0.05f);
    EXPECT_FLOAT_EQ(W(Shape::BrowRDown), 55.f);
    Run(0.2f);
    EXPECT_FLOAT_EQ(W(Shape::BrowRDown), 0.f);
}

TEST_F(AvatarTest, GrabShakesAndResetPutsTheBonesBack) {
    BuildAll();
    Frame();
    av->Grabbed(1.f, 1.f, false);
    float most = 0;
    for (int i = 0; i < 30; ++i) {
        Frame();
        // Keeps the largest swing, because a shaking spine can pass through its base on any given
        // frame.
        most = std::max(most, math::Angle(spine->localRotation(), av->spineBase));
    }
    EXPECT_GT(most, 5.f);
    EXPECT_GT(av->GrabAmount(), 0.5f);
    // No frame runs between this call and the checks, so the reset must act at once.
    av->ResetPrankPose();
    EXPECT_EQ(av->GrabAmount(), 0.f);
    EXPECT_LT(math::Angle(spine->localRotation(), av->spineBase), 0.01f);
    EXPECT_LT(HeadPitchFromBase(), 0.01f);
}

TEST_F(AvatarTest, ShowroomStandsAndBlocksPrankPoses) {
    BuildAll();
    Frame();
    av->Showroom(true, -1.f);
    EXPECT_TRUE(av->showroom);
    EXPECT_LT(math::Angle(head->localRotation(), Quat(1, 0, 0, 0)), 0.01f);
    // Copies of the standing pose, compared after the grab and smack to show that neither moved a
    // bone.
    Quat s = spine->localRotation(), h = head->localRotation();
    av->Grabbed(1.f, 1.f, true);
    av->Smacked();
    Run(0.3f);
    EXPECT_LT(math::Angle(spine->localRotation(), s), 0.01f);
    EXPECT_LT(math::Angle(head->localRotation(), h), 0.01f);
    // Leaving the showroom must restore the seated head rotation immediately, again without a
    // frame in between.
    av->Showroom(false, 0.f);
    EXPECT_LT(math::Angle(head->localRotation(), sitHead), 0.01f);
}

} // namespace
