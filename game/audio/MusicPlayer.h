#pragma once
// The background music of the whole run: one player on an object that survives
// scene changes. It picks the playlist by the conditions (menu, day, rain,
// night), plays each track for four loops, cross-fades over three seconds,
// remembers where each playlist was, and lowers the music while anyone talks or
// the car radio plays.
#include "engine/audio/AudioSource.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include <array>
#include <string>
#include <vector>

namespace Tovrin {

class SisterPilot;

class MusicPlayer : public eng::Component {
public:
    static constexpr const char* ObjectName = "Original Music";
    // Resource folder of the loops: "bg_" + n and "radio_" + i.
    static constexpr const char* MusicFolder = "OriginalMusic/";
    static constexpr float LoopsPerTrack = 4.f;
    static constexpr float FadeSeconds = 3.f;
    static constexpr float TalkDuck = 0.22f;    // the player holds the talk control
    static constexpr float SisterDuck = 0.55f;  // the sister is talking
    static constexpr float DuckRate = 2.f;      // per second
    static constexpr float LevelRate = 0.4f;    // per second
    static constexpr float LessonLevel = 0.24f; // x MusicVolume
    static constexpr float MenuLevel = 0.34f;

    static inline MusicPlayer* Instance = nullptr;
    // A radio station is playing: the music falls silent meanwhile.
    static inline bool RadioOn = false;
    // The talk control is held. Whoever owns it keeps this up to date: the HUD's
    // talk button does today; the voice input sets it for its talk key too, and
    // clears it whenever its capture ends.
    static inline bool TalkHeld = false;
    // By condition: 0 menu, 1 lesson by day, 2 in rain, 3 at night.
    static const std::array<std::vector<int>, 4> Playlists;

    std::array<int, 4> place{};
    std::array<eng::Ref<eng::AudioSource>, 2> sources;
    std::array<float, 2> weights{};
    int current = -1;
    float duck = 1.f;
    float level = 0.f;
    eng::Ref<SisterPilot> sister;

    // What plays now (the `state` line and tests): the newest track's number and
    // condition, -1 before the first; sequencing ended after a broken loop.
    int track = -1;
    int trackCondition = -1;
    bool stopped = false;

    // Creates the player if none exists; returns it.
    static MusicPlayer* Ensure();
    // The condition now: 0 without a lesson controller, else 3 at night, 2 in rain, 1 by day.
    static int Now();
    // What the music would be mixed at after ducking and cross-fade (both sources).
    float Output() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    eng::Routine Sequence();
    void Mix(float dt);
    bool SisterTalking();
    bool OtherUses(int source, const eng::AudioClipPtr& clip) const;
    void Release(int source);
    bool duplicate = false;
    eng::AudioClipPtr loading; // the track being loaded
    float trackEnds = 0.f;     // unscaled time the newest track has played out
    float nextLookup = 0.f;
};

} // namespace Tovrin
