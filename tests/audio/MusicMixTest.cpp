// Levels heard on the real output device (SDL's disk driver writes what the
// mixer queued to a file): the lesson level, both duckings, silence under the
// radio, the middle and end of a cross-fade; and the real loops and effects
// mixed together stay clear of clipping.
#include "tests/audio/AudioFixture.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Microphone.h"
#include "engine/platform/Paths.h"
#include "game/audio/CarRadio.h"
#include "game/car/SisterPilot.h"
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Tovrin;
using namespace Tovrin::Testing;
using eng::AudioMixer;

namespace {

class MusicMixTest : public AudioTest {
protected:
    std::string file;
    void SetUp() override {
        AudioTest::SetUp();
        eng::Microphone::SetBackend(nullptr); // let go of SDL audio so the driver is chosen again
        eng::AudioMixer::ReleaseAllSdlAudio();
        file = eng::Paths::DataDir() + "/mix-out.raw";
        std::filesystem::remove(file);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        ASSERT_TRUE(AudioMixer::OpenOutput());
        AudioMixer::SetMasterVolume(0.f); // silent between measurements
    }
    void TearDown() override {
        AudioMixer::CloseOutput();
        AudioMixer::SetMasterVolume(1.f);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        AudioTest::TearDown();
    }
    static void WaitQueueBelow(double seconds) {
        for (int i = 0; i < 3000 && AudioMixer::QueuedSeconds() > seconds; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One stretch of the mix as it is now, framed by silence in the file.
    static void Capture() {
        WaitQueueBelow(0.0);
        AudioMixer::SetMasterVolume(1.f);
        AudioMixer::Instance().Update(0.2);
        AudioMixer::SetMasterVolume(0.f);
        WaitQueueBelow(0.0);
        AudioMixer::Instance().Update(0.2); // a stretch of silence after it, whatever the machine's speed
    }
    // The left channel of every stretch that is not silence.
    std::vector<std::vector<float>> Stretches() {
        AudioMixer::CloseOutput();
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<float> frames(bytes.size() / sizeof(float));
        std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
        std::vector<std::vector<float>> out;
        std::vector<float> cur;
        int zeros = 0;
        for (size_t i = 0; i + 1 < frames.size(); i += 2) {
            float l = frames[i];
            if (l == 0.f && frames[i + 1] == 0.f) {
                if (++zeros >= 256 && !cur.empty()) {
                    out.push_back(cur);
                    cur.clear();
                }
                continue;
            }
            for (; zeros > 0 && !cur.empty(); --zeros) cur.push_back(0.f);
            zeros = 0;
            cur.push_back(l);
        }
        if (!cur.empty()) out.push_back(cur);
        return out;
    }
    // Amplitude of the hz component (a single-bin Fourier sum).
    static float Amplitude(const std::vector<float>& x, float hz) {
        std::complex<double> sum = 0;
        const double w = 2 * M_PI * hz / AudioMixer::OutputRate();
        for (size_t n = 0; n < x.size(); ++n) sum += double(x[n]) * std::polar(1.0, -w * double(n));
        return float(2.0 * std::abs(sum) / double(x.size()));
    }
};

TEST_F(MusicMixTest, DuckingRadioAndCrossFadeLevelsOnTheDevice) {
    RegisterStandIns(3.f); // 12 s a track: the first outlasts the level checks
    LevelManager* lm = Lesson();
    auto* sister = eng::GameObject::Create("Sister")->AddComponent<SisterPilot>();
    MusicPlayer* m = MusicPlayer::Ensure();
    Run(3.2f); // even the first track fades in over three seconds
    ASSERT_EQ(m->track, 2);
    CarRadio* radio = lm->GetComponent<CarRadio>();
    ASSERT_TRUE(radio);

    const float full = StandInAmp * 0.5f * MusicPlayer::LessonLevel; // MusicVolume 0.5
    struct Expect {
        const char* what;
        float hz, amp;
    };
    std::vector<std::vector<Expect>> expected;

    Capture();
    expected.push_back({{"lesson level", TrackHz(2), full}});
    MusicPlayer::TalkHeld = true;
    Run(0.5f);
    Capture();
    expected.push_back({{"talk held", TrackHz(2), full * 0.22f}});
    MusicPlayer::TalkHeld = false;
    sister->Say("等一下,我先看看后视镜,然后再慢慢地开出去.", 3.f);
    Run(0.5f);
    Capture();
    expected.push_back({{"sister talks", TrackHz(2), full * 0.55f}});
    Run(3.f); // she is done
    radio->NextStation();
    Run(0.5f);
    Capture();
    expected.push_back({{"music under the radio", TrackHz(2), 0.f},
                        {"radio", StationHz(0), StandInAmp * 0.5f * CarRadio::RadioLevel}});
    radio->NextStation();
    radio->station = 5; // straight to off
    radio->NextStation();
    ASSERT_EQ(radio->Station(), CarRadio::OffCaption);
    Run(0.5f);
    Capture();
    expected.push_back({{"music back", TrackHz(2), full}, {"radio off", StationHz(0), 0.f}});

    ASSERT_EQ(m->track, 2);
    for (int i = 0; i < 1200 && m->track != 3; ++i) Frame();
    ASSERT_EQ(m->track, 3);
    Run(1.5f);
    Capture();
    expected.push_back({{"fade: old half", TrackHz(2), full * 0.5f}, {"fade: new half", TrackHz(3), full * 0.5f}});
    Run(1.6f);
    Capture();
    expected.push_back({{"fade done: old gone", TrackHz(2), 0.f}, {"fade done: new", TrackHz(3), full}});

    auto got = Stretches();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_GT(got[i].size(), size_t(AudioMixer::OutputRate() / 20)) << "stretch " << i;
        for (const Expect& e : expected[i])
            if (std::getenv("TOVRIN_TEST_LOG"))
                std::printf("%-22s %7.4f (want %7.4f)\n", e.what, Amplitude(got[i], e.hz), e.amp);
        for (const Expect& e : expected[i])
            EXPECT_NEAR(Amplitude(got[i], e.hz), e.amp, 0.03f * full + 0.04f * e.amp) << e.what;
    }
}

TEST_F(MusicMixTest, RealLoopsAndEffectsStayUnderFullScale) {
    MusicLoops::Register();
    Lesson();
    MusicPlayer* m = MusicPlayer::Ensure();
    Run(1.f);
    ASSERT_EQ(m->track, 2);
    Run(20.f); // into the song
    Capture();
    Sfx::Play("Boom", 1.f, 1.f);
    Sfx::Play("CarHorn", 1.f, 1.f);
    Capture();
    auto got = Stretches();
    ASSERT_EQ(got.size(), 2u);
    auto stats = [](const std::vector<float>& x) {
        double sum = 0;
        float peak = 0;
        for (float v : x) {
            sum += double(v) * v;
            peak = std::max(peak, std::fabs(v));
        }
        return std::pair<float, float>(float(std::sqrt(sum / double(x.size()))), peak);
    };
    auto [musicRms, musicPeak] = stats(got[0]);
    auto [bothRms, bothPeak] = stats(got[1]);
    if (std::getenv("TOVRIN_TEST_LOG"))
        std::printf("music rms %.4f peak %.4f; with effects rms %.4f peak %.4f\n", musicRms, musicPeak, bothRms,
                    bothPeak);
    RecordProperty("music_rms", std::to_string(musicRms));
    RecordProperty("music_peak", std::to_string(musicPeak));
    RecordProperty("effects_peak", std::to_string(bothPeak));
    // The loop is levelled to about 0.09 RMS and 0.85 peak; the lesson plays it at 0.5 x 0.24.
    EXPECT_NEAR(musicRms, 0.09f * 0.12f, 0.006f);
    EXPECT_LE(musicPeak, 0.85f * 0.12f + 1e-3f);
    EXPECT_GT(bothRms, musicRms * 3.f) << "the effects stand well above the music";
    EXPECT_LT(bothPeak, 0.95f) << "nothing clips";
}

} // namespace
