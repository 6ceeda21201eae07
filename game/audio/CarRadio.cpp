#include "game/audio/CarRadio.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "game/audio/MusicPlayer.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/hud/GameHUD.h"
#include "game/voice/MusicSynth.h"

namespace Tovrin {

using eng::AudioClip;

CarRadio* CarRadio::Attach(LevelManager* game) {
    if (!game) return nullptr;
    if (auto* r = game->GetComponent<CarRadio>()) return r;
    return game->gameObject()->AddComponent<CarRadio>();
}

int CarRadio::StationCount() { return int(MusicSynth::Radio().size()); }

void CarRadio::Awake() {
    horn = gameObject()->AddComponent<eng::AudioSource>();
    horn->playOnAwake = false;
    radio = gameObject()->AddComponent<eng::AudioSource>();
    radio->playOnAwake = false;
    radio->loop = true;
    tone = AudioClip::Load("OriginalSfx/CarHorn");
    horn->clip = tone;
}

void CarRadio::Honk() {
    if (!horn || !tone) return;
    horn->volume = GameSettings::SoundVolume();
    horn->Play();
}

void CarRadio::NextStation() {
    station = (station + 1) % (StationCount() + 1);
    ++stationRequest;
    LoadStation();
}

void CarRadio::LoadStation() {
    if (radio) radio->Stop();
    MusicPlayer::RadioOn = false;
    if (song) song->UnloadAudioData();
    song.reset();
    tuning.reset(); // drops a load still pending (its worker is cancelled)
    StopAllRoutines();
    if (station != 0) StartRoutine(Tune(stationRequest, station));
}

// The clip being tuned lives in a member, not on the routine's frame.
eng::Routine CarRadio::Tune(int request, int which) {
    tuning = AudioClip::Load(MusicPlayer::MusicFolder + std::string("radio_") + std::to_string(which - 1));
    if (!tuning) {
        eng::Log::Error("Missing radio loop: " + std::to_string(which));
        co_return;
    }
    if (tuning->loadState() != AudioClip::LoadState::Loaded) {
        tuning->LoadAudioDataAsync();
        // A newer choice drops this one at once.
        co_await eng::Until{[this, request] {
            return request != stationRequest || tuning->PollLoad() != AudioClip::LoadState::Loading;
        }};
        if (request != stationRequest) co_return; // the newer choice has cancelled this clip's worker
        if (tuning->loadState() != AudioClip::LoadState::Loaded) {
            tuning.reset(); // a failed load leaves the radio silent
            co_return;
        }
    }
    if (!radio) co_return;
    song = std::move(tuning);
    radio->clip = song;
    radio->loop = true;
    radio->Play();
    MusicPlayer::RadioOn = true;
}

std::string CarRadio::Station() const {
    if (station <= 0 || station > StationCount()) return OffCaption;
    return CaptionPrefix + MusicSynth::Radio()[size_t(station - 1)].name;
}

bool CarRadio::OnAir() const { return radio && song && radio->isPlaying(); }

void CarRadio::Update() {
    LevelManager* lm = LevelManager::Instance;
    if (!lm || lm->State != LevelManager::GameState::Playing) {
        if (radio) radio->volume = 0.f;
        return;
    }
    if (!GameHUD::Typing) {
        if (eng::Input::GetKeyDown(eng::Key::H)) Honk();
        if (eng::Input::GetKeyDown(eng::Key::T)) {
            NextStation();
            lm->ShowToast(Station()); // the player sees what the key tuned to
        }
    }
    if (radio) radio->volume = GameSettings::MusicOn() ? GameSettings::MusicVolume() * RadioLevel : 0.f;
}

void CarRadio::OnDisable() {
    ++stationRequest; // a station still loading is dropped
    StopAllRoutines();
    MusicPlayer::RadioOn = false;
    if (radio) radio->Stop();
    // Switched back on later, it starts from off, as the caption then says.
    station = 0;
    if (song) song->UnloadAudioData();
    song.reset();
    tuning.reset();
}

void CarRadio::OnDestroy() {
    MusicPlayer::RadioOn = false;
    if (song) song->UnloadAudioData();
    if (tone) tone->UnloadAudioData();
    song.reset();
    tuning.reset();
    tone.reset();
}

} // namespace Tovrin
