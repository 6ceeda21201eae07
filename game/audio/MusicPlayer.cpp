/*
 * Two looping sources take turns. The Sequence routine loads a track, starts it at volume 0 on the
 * source that is not current, then waits for its end or a change of conditions. Mix runs once a
 * frame and sets the volumes, so the two meet in `current` and `weights`: Sequence says which
 * source should be heard, and Mix fades that one up and the other down, then releases the faded
 * one. Timing is unscaled, so a slowed or paused game clock does not hold the music up. Awake has
 * to settle which instance is the real one first, because Start and Update do nothing on a
 * duplicate.
 */
#include "game/audio/MusicPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include <algorithm>

namespace Tovrin {

using eng::AudioClip;

// Indexed by Now(). No list may be empty, since Sequence takes a remainder by its size. Day and
// rain share track 3, rain and night track 4, so a change of conditions can ask for a track that
// is still sounding.
const std::array<std::vector<int>, 4> MusicPlayer::Playlists = {{{0, 1}, {2, 3}, {3, 4}, {4, 5}}};

namespace {
// The min and max stop the value at the target, so a long frame cannot overshoot it.
float MoveTowards(float v, float target, float step) {
    if (v < target) return std::min(v + step, target);
    return std::max(v - step, target);
}
} // namespace

MusicPlayer* MusicPlayer::Ensure() {
    if (Instance) return Instance;
    eng::GameObject* go = eng::GameObject::Create(ObjectName);
    eng::DontDestroyOnLoad(go);
    return go->AddComponent<MusicPlayer>();
}

int MusicPlayer::Now() {
    if (!LevelManager::Instance) return 0;
    if (GameSettings::NightMode()) return 3;
    if (GameSettings::RainMode()) return 2;
    return 1;
}

void MusicPlayer::Awake() {
    if (Instance && Instance != this) {
        // Start, Update and OnDestroy test this flag, so the extra object neither plays nor tears
        // down anything before it is gone.
        duplicate = true;
        eng::Destroy(gameObject());
        return;
    }
    Instance = this;
    for (auto& s : sources) {
        s = gameObject()->AddComponent<eng::AudioSource>();
        s->loop = true;
        s->playOnAwake = false;
        s->volume = 0.f;
    }
}

void MusicPlayer::Start() {
    if (!duplicate) StartRoutine(Sequence());
}

bool MusicPlayer::OtherUses(int source, const eng::AudioClipPtr& clip) const {
    const auto& other = sources[size_t(1 - source)];
    return clip && other && other->clip == clip;
}

// Stops a source and frees its clip's samples unless the other source plays it too.
void MusicPlayer::Release(int i) {
    auto& s = sources[size_t(i)];
    if (!s) return;
    s->Stop();
    if (s->clip && !OtherUses(i, s->clip)) s->clip->UnloadAudioData();
    s->clip.reset();
}

// Locals live in members, not in the coroutine's loop: nothing with a destructor
// stays on the routine's frame across a wait.
eng::Routine MusicPlayer::Sequence() {
    while (!stopped) {
        const int c = Now();
        const auto& list = Playlists[size_t(c)];
        // For the day list {2, 3}, place 0 gives track 2, the step below makes it 1 for track 3,
        // and (1 + 1) % 2 brings it back to 0.
        const int t = list[size_t(place[size_t(c)]) % list.size()];
        loading = AudioClip::Load(MusicFolder + std::string("bg_") + std::to_string(t));
        if (!loading) {
            eng::Log::Error("Missing music loop: bg_" + std::to_string(t));
            // This ends the sequence but not the sound: a track already on the current source
            // keeps looping, and Mix goes on setting its volume.
            stopped = true;
            break;
        }
        if (loading->loadState() != AudioClip::LoadState::Loaded) {
            loading->LoadAudioDataAsync();
            co_await eng::Until{[this] { return loading->PollLoad() != AudioClip::LoadState::Loading; }};
            if (loading->loadState() != AudioClip::LoadState::Loaded) {
                eng::Log::Error("Music loop failed to load: " + loading->name());
                loading.reset();
                stopped = true;
                break;
            }
        }
        // `place` has not moved yet, so the track dropped here is the first choice when its
        // condition returns.
        if (Now() != c) {
            // The conditions changed while it loaded: start over with the new playlist.
            bool used = false;
            // A source may already hold this very clip, and unloading it would take the samples
            // from under that source.
            for (auto& s : sources) used = used || (s && s->clip == loading);
            if (!used) loading->UnloadAudioData();
            loading.reset();
        } else {
            place[size_t(c)] = (place[size_t(c)] + 1) % int(list.size());
            // The first track goes to source 0, later ones to whichever source is not current. Mix
            // has usually emptied that source, but if conditions change again within the fade,
            // Release cuts its old track short.
            const int next = current < 0 ? 0 : 1 - current;
            Release(next);
            auto& s = sources[size_t(next)];
            if (!s) break;
            s->clip = loading;
            weights[size_t(next)] = 0.f;
            s->volume = 0.f;
            s->Play();
            current = next;
            track = t;
            trackCondition = c;
            trackEnds = 0.f;
            // Read the length before `loading` is let go. A 30-second loop gives 4 x 30 = 120
            // seconds.
            const float loops = LoopsPerTrack * loading->length();
            loading.reset();

            co_await eng::NextFrame{};
            trackEnds = eng::Time::unscaledTime() + loops;
            // The next track is loaded only after this wait, so the old one loops on until its
            // successor starts.
            co_await eng::Until{[this] { return eng::Time::unscaledTime() >= trackEnds || Now() != trackCondition; }};
        }
    }
}

bool MusicPlayer::SisterTalking() {
    if (LevelManager* lm = LevelManager::Instance; lm && lm->sister) sister = lm->sister;
    if (!sister) {
        // A scene without a controller may still hold a sister; look now and then.
        float now = eng::Time::unscaledTime();
        if (now >= nextLookup) {
            // Searching the scene is limited to once per half second while no sister is known.
            nextLookup = now + 0.5f;
            sister = eng::FindObjectOfType<SisterPilot>();
        }
    }
    return sister && sister->isActiveAndEnabled() && sister->IsTalking();
}

void MusicPlayer::Mix(float dt) {
    // The held talk control outranks the sister. At 2 per second the drop from 1 to 0.22 takes
    // 0.39 seconds.
    float duckTarget = TalkHeld ? TalkDuck : SisterTalking() ? SisterDuck : 1.f;
    duck = MoveTowards(duck, duckTarget, DuckRate * dt);

    // With music off or the radio on, only the level falls to 0. Sequence runs on, so tracks keep
    // advancing in silence.
    float levelTarget = 0.f;
    if (GameSettings::MusicOn() && !RadioOn)
        levelTarget = GameSettings::MusicVolume() * (LevelManager::Instance ? LessonLevel : MenuLevel);
    level = MoveTowards(level, levelTarget, LevelRate * dt);

    for (int i = 0; i < 2; ++i) {
        auto& s = sources[size_t(i)];
        float& w = weights[size_t(i)];
        w = MoveTowards(w, i == current ? 1.f : 0.f, dt / FadeSeconds);
        if (!s) continue;
        s->volume = duck * level * w;
        // The test against `current` spares a track that has just begun and still has weight 0.
        if (i != current && w <= 0.f && s->clip) Release(i);
    }
}

float MusicPlayer::Output() const {
    float sum = 0.f;
    for (int i = 0; i < 2; ++i)
        if (sources[size_t(i)] && sources[size_t(i)]->isPlaying()) sum += sources[size_t(i)]->volume;
    return sum;
}

void MusicPlayer::Update() {
    if (!duplicate) Mix(eng::Time::unscaledDeltaTime());
}

void MusicPlayer::OnDestroy() {
    if (duplicate) return;
    if (Instance == this) Instance = nullptr;
    loading.reset();
    for (int i = 0; i < 2; ++i) Release(i);
}

} // namespace Tovrin
