#pragma once
// Short stand-in loops for the music and radio tests: steady sines of known
// pitch and amplitude in place of the rendered songs, so that track changes
// come every few seconds and levels can be read off the mixed output. The real
// loops and effects are registered again after each test.
#include "tests/TestSupport.h"
#include "content/sound/MusicLoops.h"
#include "content/sound/SoundEffects.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "game/audio/MusicPlayer.h"
#include "game/audio/Sfx.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include <cmath>
#include <string>

namespace Tovrin::Testing {

constexpr float StandInAmp = 0.5f;
constexpr int StandInRate = 22050;

inline eng::AudioClipPtr Sine(const std::string& name, float seconds, float hz, float amp = StandInAmp) {
    int n = int(seconds * StandInRate);
    auto clip = eng::AudioClip::Create(name, n, 1, StandInRate);
    auto& d = clip->MutableData();
    for (int i = 0; i < n; ++i) d[size_t(i)] = amp * float(std::sin(2 * M_PI * hz * i / StandInRate));
    return clip;
}

// Track n of the stand-ins sounds at 220 + 110 n Hz; station i at 1100 + 110 i Hz.
inline float TrackHz(int n) { return 220.f + 110.f * float(n); }
inline float StationHz(int i) { return 1100.f + 110.f * float(i); }

inline void RegisterStandIns(float trackSeconds) {
    for (int n = 0; n < 6; ++n) {
        std::string path = MusicLoops::BackgroundPath(n);
        eng::AudioClip::RegisterResource(path, [=] { return Sine(path, trackSeconds, TrackHz(n)); });
    }
    for (int i = 0; i < 5; ++i) {
        std::string path = MusicLoops::RadioPath(i);
        eng::AudioClip::RegisterResource(path, [=] { return Sine(path, 1.f, StationHz(i)); });
    }
}

inline bool Logged(const std::string& text) {
    for (auto& e : eng::Log::Captured())
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

class AudioTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameSettings::SetNightMode(false);
        GameSettings::SetRainMode(false);
        GameSettings::SetMusicOn(true);
        GameSettings::SetMusicVolume(0.5f);
        GameSettings::SetSoundVolume(0.8f);
        GameSettings::RequestedLevel = 0;
        MusicPlayer::TalkHeld = false;
        MusicPlayer::RadioOn = false;
        eng::AudioClip::SetAsyncMode(eng::AudioClip::AsyncMode::AtOnce);
    }
    void TearDown() override {
        EngineTest::TearDown();
        MusicLoops::Register();
        SoundEffects::Register();
        Sfx::ClearCache();
        eng::AudioClip::SetAsyncMode(eng::AudioClip::AsyncMode::Auto);
        MusicPlayer::TalkHeld = false;
        MusicPlayer::RadioOn = false;
        GameSettings::SetNightMode(false);
        GameSettings::SetRainMode(false);
    }
    // A lesson controller with no lessons: enough for "a lesson is on".
    static LevelManager* Lesson() {
        LevelManager::AutoStart = false;
        auto* lm = eng::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
        LevelManager::AutoStart = true;
        return lm;
    }
};

} // namespace Tovrin::Testing
