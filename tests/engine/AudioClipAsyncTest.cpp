// Clips whose samples are made on a worker: the format is known at once, the
// samples arrive through PollLoad, and unloading or dropping the clip cancels
// the worker and waits for it.
#include "tests/TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include <chrono>
#include <thread>

using eng::AudioClip;
using State = AudioClip::LoadState;

namespace {

// Loads clips whose samples are made by a fill function and checks the ways a load can end:
// loaded, cancelled, failed for a wrong length, or finished at once with no worker. GatedFill
// waits for gOpen, so a test can look at a clip that is certain to be still loading, and
// gCancelled counts the fills that gave up. Both are atomic because the worker and the test thread
// share them. LoadAudioDataAsync starts a fill, and polling from the test thread brings the clip
// to its final state.
std::atomic<bool> gOpen{false};
std::atomic<int> gCancelled{0};

// 1000 frames of 0.25, made only once the test opens the gate (or on cancel).
bool GatedFill(std::vector<float>& out, const std::atomic<bool>& cancel) {
    while (!gOpen && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Checked before any samples are made, so a cancel wins even if the gate has opened too.
    if (cancel) {
        ++gCancelled;
        return false;
    }
    out.assign(1000, 0.25f);
    return true;
}

class AudioClipAsyncTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Reset before any load, as a gate left open by an earlier test would let the fill finish
        // at once.
        gOpen = false;
        gCancelled = 0;
        AudioClip::SetAsyncMode(AudioClip::AsyncMode::Worker);
        AudioClip::RegisterAsyncResource("test/gated", 1000, 1, 22050, GatedFill);
        AudioClip::RegisterAsyncResource("test/short", 1000, 1, 22050,
                                         [](std::vector<float>& out, const std::atomic<bool>&) {
                                             out.assign(10, 1.f); // wrong length
                                             return true;
                                         });
    }
    void TearDown() override {
        AudioClip::SetAsyncMode(AudioClip::AsyncMode::Auto);
        EngineTest::TearDown();
    }

public:
    static State WaitLoaded(AudioClip& c) {
        // Calls PollLoad and not just loadState, since polling is what takes over the worker's
        // result. After 5000 tries it returns the state as it is, so a stuck load fails the
        // caller's check.
        for (int i = 0; i < 5000 && c.PollLoad() == State::Loading; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return c.loadState();
    }
};

TEST_F(AudioClipAsyncTest, FormatAtOnceSamplesLaterOnTheWorker) {
    auto clip = AudioClip::Load("test/gated");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->loadState(), State::Unloaded);
    // Both figures come from the registration, before any fill has run: 1000 / 22050 is about
    // 0.045 s.
    EXPECT_EQ(clip->samples(), 1000);
    EXPECT_FLOAT_EQ(clip->length(), 1000.f / 22050.f);
    EXPECT_TRUE(clip->LoadAudioDataAsync());
    EXPECT_EQ(clip->PollLoad(), State::Loading);
    EXPECT_TRUE(clip->Data().empty());
    gOpen = true;
    ASSERT_EQ(WaitLoaded(*clip), State::Loaded);
    ASSERT_EQ(clip->Data().size(), 1000u);
    EXPECT_FLOAT_EQ(clip->Data()[999], 0.25f);
    // Unloaded, it can be made again (synchronously here).
    clip->UnloadAudioData();
    // The gate is still open from above; with it shut, this call would wait on the test's own
    // thread with nobody to open it.
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->Data().size(), 1000u);
}

bool SeenCancels(int n) {
    // Waits for at least n, then asks for exactly n, so a surplus cancel fails too. The count
    // covers the whole test, hence 1 and then 2.
    for (int i = 0; i < 5000 && gCancelled < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return gCancelled == n;
}

TEST_F(AudioClipAsyncTest, UnloadingOrDroppingCancelsTheWorker) {
    auto a = AudioClip::Load("test/gated");
    a->LoadAudioDataAsync();
    // The gate is shut, so only a cancel can end this fill.
    a->UnloadAudioData();
    EXPECT_EQ(a->loadState(), State::Unloaded);
    EXPECT_TRUE(SeenCancels(1));
    auto b = AudioClip::Load("test/gated");
    b->LoadAudioDataAsync();
    b.reset();
    EXPECT_TRUE(SeenCancels(2));
    // Loading again after an unload starts a fresh worker.
    a->LoadAudioDataAsync();
    gOpen = true;
    EXPECT_EQ(WaitLoaded(*a), State::Loaded);
}

TEST_F(AudioClipAsyncTest, WrongLengthFailsAndHeadlessLoadsAtOnce) {
    auto bad = AudioClip::Load("test/short");
    bad->LoadAudioDataAsync();
    // The fill reports success but gives 10 samples where 1000 were registered, so it is the
    // length that fails the load.
    EXPECT_EQ(WaitLoaded(*bad), State::Failed);
    EXPECT_TRUE(bad->Data().empty());

    AudioClip::SetAsyncMode(AudioClip::AsyncMode::Auto); // headless: no worker
    EXPECT_FALSE(AudioClip::UsesWorker());
    // Opened before the load, because without a worker the fill runs inside the call and nothing
    // could open the gate later.
    gOpen = true;
    auto now = AudioClip::Load("test/gated");
    EXPECT_TRUE(now->LoadAudioDataAsync());
    EXPECT_EQ(now->loadState(), State::Loaded);
}

TEST_F(AudioClipAsyncTest, ASourceStartedOnALoadingClipIsSilentNotBlocked) {
    auto clip = AudioClip::Load("test/gated");
    clip->LoadAudioDataAsync();
    auto* s = eng::GameObject::Create("S")->AddComponent<eng::AudioSource>();
    s->clip = clip;
    s->Play();
    // 200 floats for 100 frames, as the mix is in stereo.
    std::vector<float> out(200, 0.f);
    // The gate is still shut, so a Mix that waited for samples would hang here.
    s->Mix(out.data(), 100, 22050, 1.f);
    for (float v : out) ASSERT_EQ(v, 0.f);
    gOpen = true;
    ASSERT_EQ(WaitLoaded(*clip), State::Loaded);
    // The same source now sounds without a second Play.
    s->Mix(out.data(), 100, 22050, 1.f);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
}

} // namespace
