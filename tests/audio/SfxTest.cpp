// Named effects: the cache with its fallback, volume and pitch limits, the
// shared source, the effects themselves, and the lesson objects that play them.
#include "tests/audio/AudioFixture.h"
#include "tests/game/LessonFixture.h"
#include "content/sound/SoundEffects.h"
#include "game/core/FoamZone.h"
#include "game/core/Mine.h"
#include "game/world/Twist.h"
#include <cmath>

using namespace Tovrin;
using namespace Tovrin::Testing;

namespace {

// Follows named effects from lookup to playback, checks the generated samples on their own, and
// then drives a car past lesson objects that set effects off. Sfx::Get turns a name into a cached
// clip, and Sfx::Play adds it as a one-shot on the shared Sfx::simpleSource with a limited gain
// and pitch. The cache, the source and LastPlayed are static, so the tests can read the latest
// play from outside, and the lesson fixture clears the cache before and after its test.
class SfxTest : public AudioTest {};

TEST_F(SfxTest, AMissingEffectFallsBackToTheDefaultAndEveryAnswerIsCached) {
    EXPECT_FALSE(Sfx::Get(""));
    eng::AudioClipPtr d = Sfx::Get("NoSuchEffect");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name(), "OriginalSfx/Default");
    // Emptied after the first miss, so a line found below could only come from a second search.
    eng::Log::ClearCaptured();
    EXPECT_EQ(Sfx::Get("NoSuchEffect"), d) << "cached";
    EXPECT_TRUE(eng::Log::Captured().empty()) << "no second search";
    EXPECT_EQ(Sfx::Get("Splash")->name(), "OriginalSfx/Splash");

    // With the default gone too, the miss is cached as none and plays nothing.
    eng::AudioClip::RegisterResource("OriginalSfx/Default", [] { return eng::AudioClipPtr(); });
    EXPECT_FALSE(Sfx::Get("AlsoMissing"));
    // The cached clip is null, so only the presence of the key tells a known miss from a name not
    // yet asked for.
    EXPECT_TRUE(Sfx::simpleCache.count("AlsoMissing"));
    Sfx::Play("AlsoMissing");
    EXPECT_FALSE(Sfx::simpleSource) << "nothing to play, no source made";
    EXPECT_TRUE(Sfx::Get("NoSuchEffect")) << "earlier answers stay";
}

TEST_F(SfxTest, VolumeAndPitchAreClampedOnTheSharedSource) {
    struct Case {
        float volume, pitch, gain, sourcePitch;
    };
    // Volume is held to 0..1 and then scaled by the sound volume of 0.8: 2 becomes 1 and gives
    // 0.8, while -1 gives 0. Pitch is held to 0.4..2.5, so 5 becomes 2.5 and 0.1 becomes 0.4.
    const Case cases[] = {
        {2.f, 5.f, 0.8f, 2.5f}, {0.5f, 0.1f, 0.4f, 0.4f}, {-1.f, 1.f, 0.f, 1.f}, {0.25f, 1.4f, 0.2f, 1.4f}};
    for (const Case& c : cases) {
        Sfx::Play("Whoosh", c.volume, c.pitch);
        eng::AudioSource* s = Sfx::simpleSource.Get();
        ASSERT_TRUE(s);
        EXPECT_FLOAT_EQ(s->pitch, c.sourcePitch);
        // The newest one-shot is the last in the list. Each has its own gain, while the pitch is
        // set on the source they share.
        EXPECT_FLOAT_EQ(s->OneShotGain(s->OneShotCount() - 1), c.gain);
    }
    // No frame has run since the first play, so none has ended; the one with gain 0 counts as
    // well.
    EXPECT_EQ(Sfx::simpleSource->OneShotCount(), 4) << "effects overlap";
    EXPECT_EQ(Sfx::simpleSource->gameObject()->name, Sfx::SourceName);
    eng::SceneManager::LoadEmpty("next");
    Frame();
    EXPECT_TRUE(Sfx::simpleSource) << "the source survives scene changes";
    Run(2.f);
    EXPECT_EQ(Sfx::simpleSource->OneShotCount(), 0) << "and the one-shots end";
}

TEST(SoundEffectsTest, EveryEffectIsShortSoftEdgedAndFarFromClipping) {
    ASSERT_GE(SoundEffects::Names().size(), 18u);
    for (const std::string& name : SoundEffects::Names()) {
        SCOPED_TRACE(name);
        auto s = SoundEffects::Make(name);
        ASSERT_GT(s.size(), 100u);
        EXPECT_LE(s.size(), size_t(1.3 * SfxSynth::Rate));
        float peak = 0;
        double sum = 0;
        for (float v : s) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
            sum += double(v) * v;
        }
        EXPECT_LE(peak, 0.55f + 1e-4f);
        // The peak limit alone would let near-silence pass, so the RMS sets a floor.
        EXPECT_GT(std::sqrt(sum / double(s.size())), 0.02) << "audible";
        EXPECT_LT(std::fabs(s.front()), 0.01f) << "no click at the start";
        EXPECT_LT(std::fabs(s.back()), 0.01f) << "no click at the end";
        // Any noise in an effect has to be repeatable, as the two results are compared sample for
        // sample.
        EXPECT_EQ(SoundEffects::Make(name), s) << "the same every time";
    }
    EXPECT_TRUE(SoundEffects::Make("NoSuchEffect").empty());
}

class SfxHookTest : public LessonWorldTest {
protected:
    void SetUp() override {
        LessonWorldTest::SetUp();
        // At full volume the gains equal what the objects ask for, 0.25 for the splash. TearDown
        // puts back 0.8, which the clamping test counts on.
        GameSettings::SetSoundVolume(1.f);
        Sfx::ClearCache();
        MakeCar();
    }
    void TearDown() override {
        LessonWorldTest::TearDown();
        GameSettings::SetSoundVolume(0.8f);
        Sfx::ClearCache();
    }
    static float LastGain() {
        eng::AudioSource* s = Sfx::simpleSource.Get();
        // A gain can be 0 but not negative, so -1 clearly means that nothing is playing.
        return s && s->OneShotCount() ? s->OneShotGain(s->OneShotCount() - 1) : -1.f;
    }
};

TEST_F(SfxHookTest, LessonObjectsPlayTheirEffects) {
    // The boxes stand at z 8, 20 and 30, so the car meets foam, cow and mine in that order, and
    // each wait below relies on it.
    auto* foam = TriggerBox("Foam", {0, 1, 8}, {4, 2, 4})->AddComponent<FoamZone>();
    foam->every = 0.3f;
    auto* surprise = TriggerBox("Cow On The Road", {0, 1, 20}, {4, 2, 1})->AddComponent<Twist>();
    surprise->sound = "Moo";
    TriggerBox("Mine", {0, 1, 30}, {2, 2, 1})->AddComponent<Mine>();

    Drive(4);
    ASSERT_TRUE(Until(5, [] { return Sfx::LastPlayed == "Splash"; }));
    EXPECT_FLOAT_EQ(LastGain(), 0.25f);
    // Counted before driving on, because one-shots leave the source as they end.
    int splashes = Sfx::simpleSource->OneShotCount();
    ASSERT_TRUE(Until(6, [] { return Sfx::LastPlayed == "Moo"; }));
    EXPECT_GE(splashes, 1);
    EXPECT_FLOAT_EQ(LastGain(), 1.f);
    EXPECT_EQ(Sfx::simpleSource->pitch, 1.f);
    ASSERT_TRUE(Until(6, [] { return Sfx::LastPlayed == "Boom"; }));
}

} // namespace
