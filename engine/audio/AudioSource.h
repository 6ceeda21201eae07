#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include <vector>

namespace eng {

// Plays clips through the mixer. Headless, nothing is heard but positions and
// the playing state advance in real time as they would with a device.
class AudioSource : public Component {
public:
    AudioClipPtr clip;
    float volume = 1.f;
    // Playback speed and pitch together (resampled); 0..3.
    float pitch = 1.f;
    bool loop = false;
    bool mute = false;
    // Plays clip at Start when set.
    bool playOnAwake = true;
    // Not scaled by the master volume (voice playback, menus that must stay audible).
    bool ignoreListenerVolume = false;

    ~AudioSource() override;
    void Awake() override;
    void Start() override;
    void OnDisable() override;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Fire-and-forget: overlaps freely with the main clip and other one-shots.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.f);

    // The main clip or a one-shot is sounding (false while paused).
    bool isPlaying() const;
    bool isPaused() const { return paused; }
    // Position of the main clip in seconds / in frames. Set while stopped, it is
    // where the next Play starts.
    float time() const;
    void SetTime(float seconds);
    int timeSamples() const;
    void SetTimeSamples(int frames);
    int OneShotCount() const { return int(oneShots.size()); }
    // Volume scale of one-shot i (0 when there is none).
    float OneShotGain(int i) const { return i >= 0 && i < OneShotCount() ? oneShots[size_t(i)].gain : 0.f; }

    // Mixer side: advances by seconds of output without producing sound.
    void Advance(double seconds);
    // Adds frames of interleaved stereo at outRate into out, advancing positions.
    void Mix(float* out, int frames, int outRate, float masterVolume);

private:
    struct Voice {
        AudioClipPtr clip;
        double pos = 0;   // frames into the clip
        float gain = 1.f; // one-shot volume scale
    };
    bool Step(Voice& v, double frames, bool looping);
    void MixVoice(Voice& v, float* out, int frames, int outRate, float gain, bool looping);

    Voice main;
    int startAt = 0; // position set while stopped: where the next Play begins
    bool playing = false;
    bool paused = false;
    std::vector<Voice> oneShots;
};

} // namespace eng
