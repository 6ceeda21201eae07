// Playlists by condition, the four-loop track length, the switch at a change of
// conditions with the remembered place, ducking, the radio's silence, failures.
#include "tests/audio/AudioFixture.h"
#include "engine/core/Time.h"
#include "game/car/SisterPilot.h"
#include <vector>

using namespace Tovrin;
using namespace Tovrin::Testing;

namespace {

class MusicPlayerTest : public AudioTest {
protected:
    struct Start {
        int track;
        float at;
    };
    // Runs frames for seconds and notes every track that starts.
    static std::vector<Start> Follow(float seconds, std::vector<Start> seen = {}) {
        for (float t = 0; t < seconds; t += 1.f / 60.f) {
            Frame();
            MusicPlayer* m = MusicPlayer::Instance;
            // A start is a new track number or a change of source, so a track that followed itself
            // on the other source would count too. With an empty list, the track already playing
            // is the first start.
            if (m && m->track >= 0 && (seen.empty() || m->current != lastCurrent || m->track != seen.back().track)) {
                seen.push_back({m->track, eng::Time::unscaledTime()});
            }
            lastCurrent = m ? m->current : -1;
        }
        return seen;
    }
    static std::vector<int> Tracks(const std::vector<Start>& s) {
        std::vector<int> v;
        for (auto& x : s) v.push_back(x.track);
        return v;
    }
    // Kept between calls, so a Follow that continues an earlier list does not note the playing
    // track again. Cases that begin with an empty list need no reset, as their first track is
    // noted anyway.
    static inline int lastCurrent = -1;
    void SetUp() override {
        AudioTest::SetUp();
        lastCurrent = -1;
    }
};

TEST_F(MusicPlayerTest, EachConditionPlaysItsPlaylistFourLoopsATrack) {
    struct Case {
        const char* name;
        bool lesson, rain, night;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"menu", false, false, false, {0, 1, 0, 1}},
        {"day", true, false, false, {2, 3, 2, 3}},
        {"rain", true, true, false, {3, 4, 3, 4}},
        {"night", true, true, true, {4, 5, 4, 5}}, // night wins over rain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Engine::ResetForTests();
        eng::SceneManager::LoadEmpty("test");
        RegisterStandIns(0.5f); // four loops: 2 s a track
        GameSettings::SetRainMode(c.rain);
        GameSettings::SetNightMode(c.night);
        if (c.lesson) Lesson();
        MusicPlayer::Ensure();
        // Starts fall at about 0, 2, 4 and 6 s; a fifth would come at 8 s, after the run has
        // ended.
        auto starts = Follow(7.5f);
        EXPECT_EQ(Tracks(starts), c.order);
        ASSERT_EQ(starts.size(), 4u);
        // The tolerance is two and a half frames, about 0.042 s, because starts are only seen once
        // a frame.
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i].at - starts[i - 1].at, 2.f, 2.5f / 60.f) << "track " << i;
    }
}

TEST_F(MusicPlayerTest, ConditionChangeSwitchesAtOnceAndEachPlaylistResumesWhereItWas) {
    // The whole test lasts about 4 s, so no track runs out and each start after the first comes
    // from a change of condition.
    RegisterStandIns(2.f); // 8 s a track
    Lesson();
    MusicPlayer::Ensure();
    auto starts = Follow(1.f);
    ASSERT_EQ(Tracks(starts), (std::vector<int>{2}));
    GameSettings::SetNightMode(true); // mid-track
    float changed = eng::Time::unscaledTime();
    starts = Follow(1.f, starts);
    ASSERT_EQ(Tracks(starts), (std::vector<int>{2, 4}));
    EXPECT_LE(starts[1].at - changed, 3.f / 60.f) << "seen within a couple of frames";
    GameSettings::SetNightMode(false);
    starts = Follow(1.f, starts);
    // Day had played track 2: its playlist carries on with 3, night's with 5 next.
    ASSERT_EQ(Tracks(starts), (std::vector<int>{2, 4, 3}));
    GameSettings::SetNightMode(true);
    starts = Follow(1.f, starts);
    EXPECT_EQ(Tracks(starts), (std::vector<int>{2, 4, 3, 5}));
    // Index 1 is day and 3 is night. The place is the entry to play next: day's went from 0 to 1
    // with track 2 and wrapped to 0 with track 3, and night's did the same with 4 and 5.
    EXPECT_EQ(MusicPlayer::Instance->place[1], 0);
    EXPECT_EQ(MusicPlayer::Instance->place[3], 0);
}

TEST_F(MusicPlayerTest, CrossFadeTakesThreeSecondsAndFreesTheOldTrack) {
    RegisterStandIns(1.f); // 4 s a track
    MusicPlayer* m = MusicPlayer::Ensure();
    // The second menu track is due after 4 s; 600 frames, or 10 s, bound the wait.
    for (int i = 0; i < 600 && m->track != 1; ++i) Frame();
    ASSERT_EQ(m->track, 1); // has just started
    // Two sources take turns, so the one fading out is 1 - current: 1 when the new track is on 0,
    // and 0 when it is on 1.
    const int now = m->current, old = 1 - now;
    // The source lets go of its clip when the fade ends, so the test keeps its own reference to
    // see that the samples were unloaded.
    eng::AudioClipPtr oldClip = m->sources[size_t(old)]->clip;
    ASSERT_TRUE(oldClip);
    // Halfway through the fade: 1.5 / 3 gives the new track a weight of 0.5, and the old one holds
    // the rest.
    Run(1.5f);
    EXPECT_NEAR(m->weights[size_t(now)], 0.5f, 0.02f);
    EXPECT_NEAR(m->weights[size_t(old)] + m->weights[size_t(now)], 1.f, 0.02f);
    EXPECT_GT(m->sources[size_t(old)]->volume, 0.f);
    // 1.5 + 1.55 = 3.05 s, just past the end of the fade.
    Run(1.55f);
    EXPECT_FLOAT_EQ(m->weights[size_t(now)], 1.f);
    EXPECT_FALSE(m->sources[size_t(old)]->clip) << "the faded track is stopped";
    EXPECT_FALSE(m->sources[size_t(old)]->isPlaying());
    EXPECT_EQ(oldClip->loadState(), eng::AudioClip::LoadState::Unloaded) << "and its samples freed";
}

TEST_F(MusicPlayerTest, TalkAndSisterDuckTheMusicAndTheRadioSilencesIt) {
    RegisterStandIns(10.f);
    Lesson();
    auto* sister = eng::GameObject::Create("Sister")->AddComponent<SisterPilot>();
    MusicPlayer* m = MusicPlayer::Ensure();
    Run(4.f);
    const float full = 0.5f * MusicPlayer::LessonLevel;
    EXPECT_FLOAT_EQ(m->level, full);
    EXPECT_FLOAT_EQ(m->duck, 1.f);

    MusicPlayer::TalkHeld = true;
    Run(0.4f); // 1 -> 0.22 at 2 a second: under half a second
    EXPECT_FLOAT_EQ(m->duck, MusicPlayer::TalkDuck);
    // The duck multiplies the level and does not change it, so both have to be right for the
    // output to match.
    EXPECT_NEAR(m->Output(), full * MusicPlayer::TalkDuck, 1e-4f);
    MusicPlayer::TalkHeld = false;
    sister->Say("这是一句很长的话,她要说上好一会儿才能说完,真的很长很长很长.", 3.f);
    Run(0.3f);
    // With talk released while she speaks, the duck rises from TalkDuck to SisterDuck only, not
    // back to 1.
    EXPECT_FLOAT_EQ(m->duck, MusicPlayer::SisterDuck);
    Run(3.f); // she has finished
    EXPECT_FLOAT_EQ(m->duck, 1.f);

    // The player goes by this flag alone, so no station has to be playing.
    MusicPlayer::RadioOn = true;
    Run(0.2f);
    EXPECT_NEAR(m->level, full - 0.2f * MusicPlayer::LevelRate, 0.01f) << "fades, does not jump";
    Run(0.5f);
    EXPECT_FLOAT_EQ(m->Output(), 0.f);
    MusicPlayer::RadioOn = false;
    // Switched off with no frame since RadioOn was cleared, so the level gets no chance to rise in
    // between and its 0 is due to the setting.
    GameSettings::SetMusicOn(false);
    Run(1.f);
    EXPECT_FLOAT_EQ(m->level, 0.f) << "the music setting off keeps it silent";
    GameSettings::SetMusicOn(true);
    Run(1.f);
    EXPECT_FLOAT_EQ(m->level, full);
}

TEST_F(MusicPlayerTest, MenuLevelAndOnePlayerForTheWholeRun) {
    RegisterStandIns(10.f);
    MusicPlayer* m = MusicPlayer::Ensure();
    EXPECT_EQ(MusicPlayer::Ensure(), m);
    EXPECT_EQ(m->gameObject()->name, MusicPlayer::ObjectName);
    auto* extra = eng::GameObject::Create("Another")->AddComponent<MusicPlayer>();
    (void)extra;
    // The extra player removes its object during these frames, so its pointer must not be used
    // afterwards. The time also lets the level reach its menu value.
    Run(2.f);
    EXPECT_EQ(MusicPlayer::Instance, m);
    EXPECT_FALSE(eng::GameObject::Find("Another")) << "a second player removes itself";
    EXPECT_FLOAT_EQ(m->level, 0.5f * MusicPlayer::MenuLevel);
    eng::SceneManager::LoadEmpty("next");
    Frame();
    EXPECT_EQ(MusicPlayer::Instance, m) << "survives the scene change";
    EXPECT_TRUE(m->sources[size_t(m->current)]->isPlaying());
}

TEST_F(MusicPlayerTest, ABrokenLoopEndsTheSequencingForGood) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* log;
    };
    const Case cases[] = {
        {"missing", [] { eng::AudioClip::RegisterResource("OriginalMusic/bg_1", [] { return eng::AudioClipPtr(); }); },
         "Missing music loop: bg_1"},
        {"fails to load",
         [] {
             // This loop is found and has a valid format, but its fill reports failure, so the
             // error comes only while loading. In the case above there is no clip at all.
             eng::AudioClip::RegisterAsyncResource("OriginalMusic/bg_1", 1000, 1, 22050,
                                                   [](std::vector<float>&, const std::atomic<bool>&) { return false; });
         },
         "Music loop failed to load: OriginalMusic/bg_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Engine::ResetForTests();
        eng::SceneManager::LoadEmpty("test");
        eng::Log::ClearCaptured();
        RegisterStandIns(0.5f);
        // Has to follow RegisterStandIns, because a later registration replaces an earlier one
        // under the same path.
        c.breakIt();
        MusicPlayer* m = MusicPlayer::Ensure();
        // Track 0 lasts four loops of 0.5 s, so bg_1 is needed by 2 s and its failure falls within
        // this run.
        Run(2.5f);
        EXPECT_TRUE(Logged(c.log));
        // This ends the choice of further tracks, not the sound: track 0 goes on looping.
        EXPECT_TRUE(m->stopped);
        EXPECT_EQ(m->track, 0);
        Run(3.f);
        EXPECT_EQ(m->track, 0) << "no further track is loaded";
        EXPECT_TRUE(m->sources[size_t(m->current)]->isPlaying()) << "the one playing keeps looping";
    }
}

} // namespace
