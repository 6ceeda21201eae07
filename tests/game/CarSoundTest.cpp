// The engine sound: the layer mix for the car's situations, the synthesised
// loops joining without a click, and the level on the real mixer output (SDL's
// disk driver) at rest, pulling away and braking.
#include "tests/TestSupport.h"
#include "content/CityModels.h"
#include "engine/audio/AudioMixer.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Paths.h"
#include "engine/render/Primitives.h"
#include "game/car/CarFX.h"
#include "game/car/DashDials.h"
#include "game/car/SisterCar.h"
#include "game/core/GameSettings.h"
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Tovrin;
namespace fs = std::filesystem;

namespace {

TEST(CarFXMix, LayersFollowSpeedThrottleBrakeAndSteering) {
    struct Case {
        const char* what;
        bool engine;
        float v, t, wheel, fx;
        float low, high, coast, tyres, lowPitch;
    };
    // veryFast 12 m/s: r = v / 12.
    const Case cases[] = {
        {"at rest", true, 0, 0, 0, 1, 0.42f, 0.04f, 0.1f, 0, 0.85f},
        {"at rest, effects at half", true, 0, 0, 0, 0.5f, 0.21f, 0.02f, 0.05f, 0, 0.85f},
        {"pulling away from rest", true, 0, 6, 0, 1, 0.42f, 0.04f, 0.03f, 0, 0.85f},
        {"braking at 6 m/s", true, 6, 0, 0, 1, 0.26f, 0.22f * 0.55f, 0.05f, 0, 1.0f},
        {"cruising at 6 m/s", true, 6, 6, 0, 1, 0.26f, 0.22f, 0.05f, 0, 1.0f},
        {"fast turn squeals", true, 6, 6, 0.5f, 1, 0.26f, 0.22f, 0.05f, 0.34f, 1.0f},
        {"slow turn is quiet", true, 5.4f, 5.4f, 1.f, 1, 0.276f, 0.202f, 0.055f, 0, 0.985f},
        {"gentle wheel is quiet", true, 8, 8, 0.4f, 1, 0.2067f, 0.28f, 0.0333f, 0, 1.05f},
        {"engine off", false, 6, 6, 1, 1, 0, 0, 0, 0, 1.0f},
        {"effects off", true, 6, 0, 1, 0, 0, 0, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        CarFX::Mix m = CarFX::Wanted(c.engine, c.v, c.t, c.wheel, 12.f, c.fx);
        EXPECT_NEAR(m.low, c.low, 1e-3f) << c.what;
        EXPECT_NEAR(m.high, c.high, 1e-3f) << c.what;
        EXPECT_NEAR(m.coast, c.coast, 1e-3f) << c.what;
        EXPECT_NEAR(m.tyres, c.tyres, 1e-3f) << c.what;
        EXPECT_NEAR(m.lowPitch, c.lowPitch, 1e-3f) << c.what;
    }
    // Full revs come at the very-fast speed, but never below 5 m/s.
    EXPECT_NEAR(CarFX::Wanted(true, 4, 4, 0, 2, 1).high, 0.04f + 0.36f * 0.8f, 1e-4f);
}

TEST(CarFXMix, PlayersFadeRatherThanJump) {
    eng::AudioSource s;
    s.volume = 0.f;
    s.pitch = 1.f;
    CarFX::Set(&s, 0.9f, 3.f, 0.1f);
    EXPECT_NEAR(s.volume, 0.25f, 1e-5f);
    EXPECT_NEAR(s.pitch, 1.2f, 1e-5f);
    for (int i = 0; i < 20; ++i) CarFX::Set(&s, 2.f, 3.f, 0.1f);
    EXPECT_FLOAT_EQ(s.volume, 1.f) << "volume is clamped to 1";
    EXPECT_FLOAT_EQ(s.pitch, 2.2f) << "pitch is clamped to 2.2";
    CarFX::Set(nullptr, 1.f, 1.f, 0.1f); // a missing player is skipped
}

TEST(EngineLoops, FourLoopsThatJoinWithoutAClick) {
    auto sounds = EngineSounds::Load();
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(EngineSounds::Load("NoSuchSounds"), nullptr);
    for (const eng::AudioClipPtr& clip : {sounds->lowPull, sounds->highPull, sounds->highCoast, sounds->skid}) {
        ASSERT_NE(clip, nullptr);
        const std::vector<float>& d = clip->Data();
        ASSERT_GT(d.size(), 1000u);
        double sum = 0, jump = 0;
        for (size_t i = 1; i < d.size(); ++i) {
            sum += double(d[i]) * d[i];
            jump = std::max(jump, double(std::fabs(d[i] - d[i - 1])));
        }
        double rms = std::sqrt(sum / double(d.size()));
        EXPECT_GT(rms, 0.1) << clip->name() << " is audible";
        // The seam from the last sample back to the first is no bigger than any step inside.
        EXPECT_LE(std::fabs(d.front() - d.back()), jump * 1.05) << clip->name() << " clicks where it loops";
    }
}

// The real output path: SDL's disk driver writes what the mixer queued to a file.
class CarSoundDeviceTest : public EngineTest {
protected:
    fs::path out;
    SisterCar* car = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        out = fs::path(eng::Paths::DataDir()) / "car-sound.raw";
        fs::remove(out);
        eng::AudioMixer::ReleaseAllSdlAudio();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        GameSettings::SetSoundVolume(1.f);
        eng::GameObject* ground = eng::Primitives::Create(eng::PrimitiveType::Cube, "Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->transform()->SetLocalScale({40, 1, 400});
        eng::GameObject* go = Models::PlayerCar(nullptr, {0, 0.02f, -150}, 0);
        car = go->GetComponent<SisterCar>();
        car->braking = 2.5f; // a long stop, to measure it
        car->engineOn = true;
        car->seatbelt = true;
        car->SetGear(Gear::Forward);
    }
    void TearDown() override {
        eng::AudioMixer::CloseOutput();
        EngineTest::TearDown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    // Frames paced to the wall clock, as the device plays.
    static void RunRealtime(double seconds) {
        using clock = std::chrono::steady_clock;
        auto next = clock::now(),
             end = next + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
        while (clock::now() < end) {
            Frame();
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
    }
    // Output written so far, in stereo frames.
    size_t Written() const { return fs::exists(out) ? size_t(fs::file_size(out)) / (2 * sizeof(float)) : 0; }
    // Loudness of the written output between two marks, skipping any silent gaps the device left.
    double Rms(size_t from, size_t to) const {
        std::ifstream in(out, std::ios::binary);
        std::vector<float> d((to - from) * 2);
        in.seekg(std::streamoff(from * 2 * sizeof(float)));
        in.read(reinterpret_cast<char*>(d.data()), std::streamsize(d.size() * sizeof(float)));
        d.resize(size_t(in.gcount()) / sizeof(float));
        double sum = 0;
        size_t n = 0;
        for (size_t b = 0; b + 960 <= d.size(); b += 960) {
            double s = 0;
            for (size_t i = b; i < b + 960; ++i) s += double(d[i]) * d[i];
            if (s / 960 < 1e-10) continue;
            sum += s;
            n += 960;
        }
        return n ? std::sqrt(sum / double(n)) : 0.0;
    }
};

TEST_F(CarSoundDeviceTest, EngineRisesWhenPullingAwayAndFallsWhenBraking) {
    ASSERT_TRUE(eng::AudioMixer::OpenOutput()) << "the disk driver opens an output";
    const size_t rate = size_t(eng::AudioMixer::OutputRate());
    RunRealtime(0.3);
    ASSERT_EQ(eng::AudioMixer::Sources().size(), 4u) << "four engine layers play";

    // Each phase is measured away from its edges (the device queue and the 0.4 s fades).
    size_t a0 = Written();
    RunRealtime(1.6);
    size_t a1 = Written();
    car->SetSpeed(SpeedKind::Fast);
    RunRealtime(0.6);
    size_t b0 = Written();
    RunRealtime(1.4);
    size_t b1 = Written();
    ASSERT_GT(car->Speed(), 5.f) << "she is pulling away";
    car->SetGear(Gear::Stop);
    RunRealtime(0.3);
    size_t c0 = Written();
    RunRealtime(1.2);
    size_t c1 = Written();
    ASSERT_GT(c1, c0 + rate / 2) << "the device wrote the output as it played";

    double rest = Rms(a0 + rate / 2, a1), pull = Rms(b0, b1), brake = Rms(c0, c1);
    std::printf("engine rms: rest %.4f, pulling %.4f, braking %.4f\n", rest, pull, brake);
    EXPECT_GT(rest, 0.02) << "the idling engine is heard";
    EXPECT_GT(pull, rest * 1.2) << "the engine rises as she pulls away";
    EXPECT_LT(brake, pull * 0.8) << "and falls when she brakes";
}

} // namespace
