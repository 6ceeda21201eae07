/*
 * Plays clips without an audio device and checks sources, mixer and microphone by their clocks and
 * sample values. Most timing tests advance the engine with Run or Frame and read the source's
 * position, while the mixing test calls Mix directly on a buffer and works out the expected
 * samples by hand. The microphone test swaps in a fake backend that hands out a set batch of
 * samples, then follows the write position. Master volume and the microphone backend are static
 * state, so they are put back after use.
 */
#include "tests/TestSupport.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"

using namespace eng;

namespace {

// Lasts frames / rate seconds; the channel count adds floats, not time.
AudioClipPtr Constant(float value, int frames, int rate, int channels = 1) {
    auto c = AudioClip::Create("c", frames, channels, rate);
    std::fill(c->MutableData().begin(), c->MutableData().end(), value);
    return c;
}

class AudioSourceTest : public EngineTest {
protected:
    // Automatic start is switched off, so playback begins where the test calls Play. A null clip
    // is allowed, for sources that play one-shots.
    AudioSource* MakeSource(AudioClipPtr clip) {
        auto* s = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return s;
    }
    void TearDown() override {
        // The volume is shared by the whole process, and one test leaves it at 0.
        AudioMixer::SetMasterVolume(1.f);
        EngineTest::TearDown();
    }
};

TEST_F(AudioSourceTest, HeadlessPlaybackKeepsTime) {
    ASSERT_FALSE(AudioMixer::OutputOpen());             // headless never opens a device
    auto* s = MakeSource(Constant(0.1f, 22050, 22050)); // one second
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Run(0.5f);
    EXPECT_NEAR(s->time(), 0.5f, 0.02f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    Run(0.3f);
    EXPECT_NEAR(s->time(), 0.5f, 0.02f);
    s->UnPause();
    s->pitch = 2.f; // twice as fast
    Run(0.2f);
    // 0.5 s, plus 0.2 s at double speed, is 0.9 s.
    EXPECT_NEAR(s->time(), 0.9f, 0.03f);
    // Another 0.2 s of clip would reach 1.1 s, past the end: playback stops and the position
    // returns to 0.
    Run(0.1f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.f);

    s->pitch = 1.f;
    s->loop = true;
    s->Play();
    Run(2.25f);
    EXPECT_TRUE(s->isPlaying());
    // 2.25 s over a clip of 1 s is two full loops and a quarter.
    EXPECT_NEAR(s->time(), 0.25f, 0.03f);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    // A position set while stopped is where playing starts.
    s->SetTime(0.75f);
    s->Play();
    EXPECT_NEAR(s->time(), 0.75f, 1e-3f);
    s->SetTime(0.1f);
    EXPECT_NEAR(s->time(), 0.1f, 1e-3f);
    // Disabling a source silences it.
    s->Play();
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndEnd) {
    auto* s = MakeSource(nullptr);
    auto shortClip = Constant(0.2f, 11025, 22050); // 0.5 s
    auto longClip = Constant(0.2f, 22050, 22050);  // 1 s
    s->PlayOneShot(shortClip);
    Run(0.2f);
    s->PlayOneShot(shortClip, 0.5f);
    s->PlayOneShot(longClip);
    // Ends are due at 0.5 s, 0.7 s and 1.2 s, so the checks at 0.6 s, 0.8 s and 1.3 s find two,
    // one and none.
    EXPECT_EQ(s->OneShotCount(), 3);
    EXPECT_TRUE(s->isPlaying());
    Run(0.4f);
    EXPECT_EQ(s->OneShotCount(), 2); // the first has ended
    Run(0.2f);
    EXPECT_EQ(s->OneShotCount(), 1);
    Run(0.5f);
    EXPECT_EQ(s->OneShotCount(), 0);
    EXPECT_FALSE(s->isPlaying());
    s->PlayOneShot(nullptr);
    EXPECT_EQ(s->OneShotCount(), 0);
}

TEST_F(AudioSourceTest, MixAppliesVolumesAndResamples) {
    auto* s = MakeSource(Constant(0.5f, 1000, 1000));
    s->volume = 0.5f;
    s->Play();
    std::vector<float> out(20, 0.f);
    s->Mix(out.data(), 10, 1000, 0.5f); // stereo frames
    // Sample 0.5 x source volume 0.5 x listener volume 0.5; the mono sample goes to both output
    // channels.
    EXPECT_FLOAT_EQ(out[0], 0.125f);
    EXPECT_FLOAT_EQ(out[1], 0.125f);
    s->ignoreListenerVolume = true;
    std::fill(out.begin(), out.end(), 0.f);
    s->Mix(out.data(), 10, 1000, 0.5f);
    // The listener factor drops out: 0.5 x 0.5.
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    s->mute = true;
    std::fill(out.begin(), out.end(), 0.f);
    s->Mix(out.data(), 10, 1000, 0.5f);
    EXPECT_EQ(out[0], 0.f);
    // Three calls of 10 frames at the clip's own rate.
    EXPECT_EQ(s->timeSamples(), 30); // muted sources still move on

    // A ramp: pitch 2 skips every other frame, half the output rate interpolates.
    auto ramp = AudioClip::Create("ramp", 100, 2, 100);
    for (int i = 0; i < 100; ++i)
        ramp->MutableData()[size_t(2 * i)] = ramp->MutableData()[size_t(2 * i + 1)] = -float(i);
    auto* r = MakeSource(ramp);
    r->pitch = 2.f;
    r->Play();
    std::fill(out.begin(), out.end(), 0.f);
    r->Mix(out.data(), 5, 100, 1.f);
    // The read position goes 0, 2, 4, 6, 8, and frame i holds -i.
    for (int f = 0; f < 5; ++f) EXPECT_FLOAT_EQ(out[size_t(2 * f)], -2.f * f) << f;
    r->pitch = 1.f;
    // Play on a source that is already playing starts it again at frame 0, which the expected
    // values below rely on.
    r->Play();
    std::fill(out.begin(), out.end(), 0.f);
    r->Mix(out.data(), 5, 200, 1.f);
    // 100 Hz data at 200 Hz output advances half a frame at a time: 0, -0.5, -1 and so on, the
    // halves blended from two neighbours.
    for (int f = 0; f < 5; ++f) EXPECT_FLOAT_EQ(out[size_t(2 * f + 1)], -0.5f * f) << f;
}

TEST_F(AudioSourceTest, MasterVolumeAndPlayOnStart) {
    AudioMixer::SetMasterVolume(3.f);
    EXPECT_EQ(AudioMixer::MasterVolume(), 1.f);
    AudioMixer::SetMasterVolume(-1.f);
    EXPECT_EQ(AudioMixer::MasterVolume(), 0.f);
    auto* s = GameObject::Create("Auto")->AddComponent<AudioSource>();
    s->clip = Constant(0.1f, 100, 1000);
    EXPECT_FALSE(s->isPlaying());
    Frame(); // Start runs before the first update
    EXPECT_TRUE(s->isPlaying());
    // A source is listed with the mixer while it lives; Destroy takes effect by the end of the
    // next frame and removes it.
    EXPECT_EQ(AudioMixer::Sources().size(), 1u);
    Destroy(s->gameObject());
    Frame();
    EXPECT_TRUE(AudioMixer::Sources().empty());
}

// Delivers a fixed number of samples per read.
class CountingMic : public MicrophoneBackend {
public:
    // Samples still to be delivered. Read sets it to 0, so the test must refill it before the next
    // batch.
    size_t perRead = 300;
    bool fail = false, open = false;
    std::vector<std::string> Devices() override { return {"m"}; }
    void GetDeviceCaps(const std::string&, int& a, int& b) override { a = b = 0; }
    bool Open(const std::string&, int, std::string& e) override {
        if (fail) e = "nope";
        return open = !fail;
    }
    size_t Read(float* out, size_t max) override {
        size_t n = open ? std::min(max, perRead) : 0;
        for (size_t i = 0; i < n; ++i) out[i] = 0.5f;
        perRead = 0; // one batch per frame
        return n;
    }
    bool IsActive() override { return open; }
    void Close() override { open = false; }
};

TEST_F(AudioSourceTest, MicrophoneFillsItsClip) {
    auto mic = std::make_shared<CountingMic>();
    Microphone::SetBackend(mic);
    auto clip = Microphone::Start("m", false, 1, 1000);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 1000);
    EXPECT_EQ(Microphone::GetPosition("m"), 300);
    EXPECT_TRUE(Microphone::IsRecording("m"));
    // The position goes 300, 600, 900, then 1000, where just 100 of the 300 fit; the fourth refill
    // finds the capture over.
    for (int i = 0; i < 4; ++i) {
        mic->perRead = 300;
        Microphone::Update();
    }
    // Full: capture ends by itself and keeps every sample.
    EXPECT_FALSE(Microphone::IsRecording("m"));
    EXPECT_EQ(Microphone::GetPosition("m"), 1000);
    EXPECT_FALSE(mic->open);
    EXPECT_FLOAT_EQ(clip->Data()[999], 0.5f);

    // Looping: the write head wraps.
    mic->perRead = 700;
    auto loop = Microphone::Start("m", true, 1, 1000);
    EXPECT_EQ(Microphone::GetPosition("m"), 700);
    mic->perRead = 700;
    // No Update runs in between, so asking for the position must itself fetch samples: (700 + 700)
    // mod 1000 = 400.
    EXPECT_EQ(Microphone::GetPosition("m"), 400);
    EXPECT_TRUE(Microphone::IsRecording("m"));
    Microphone::End("m");
    EXPECT_FALSE(Microphone::IsRecording("m"));
    // Ending by hand resets the position, whereas a capture that filled its clip kept it at 1000.
    EXPECT_EQ(Microphone::GetPosition("m"), 0);

    mic->fail = true;
    EXPECT_EQ(Microphone::Start("m", false, 1, 1000), nullptr);
    EXPECT_EQ(Microphone::LastError(), "nope");
    EXPECT_EQ(Microphone::Start("m", false, 0, 1000), nullptr);
    // Drops the fake, so later tests do not record from it.
    Microphone::SetBackend(nullptr);
}

} // namespace
