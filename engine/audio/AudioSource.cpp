/*
 * Plays one main clip and a list of overlapping one-shots, each held as a voice with a fractional
 * frame position. Mix adds the voices to the output buffer and then calls Advance for the same
 * stretch of time, so playback moves on identically whether or not anything was heard. Awake
 * registers the source with the mixer and the destructor takes it out again. Play copies clip into
 * the main voice, so assigning clip later changes nothing that is sounding until the next Play.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioMixer.h"
#include <algorithm>
#include <cmath>

namespace eng {

AudioSource::~AudioSource() { AudioMixer::Unregister(this); }

void AudioSource::Awake() { AudioMixer::Register(this); }

void AudioSource::Start() {
    if (playOnAwake && clip && !playing) Play();
}

void AudioSource::OnDisable() {
    Stop();
    oneShots.clear();
}

void AudioSource::Play() {
    main.clip = clip;
    // A start position past the end lands on the last frame: 5000 in a clip of 1000 gives 999. It
    // serves one Play only, then returns to 0.
    main.pos = clip ? std::clamp(startAt, 0, std::max(0, clip->samples() - 1)) : 0;
    startAt = 0;
    main.gain = 1.f;
    paused = false;
    // While playing is true, main.clip is non-null and has frames; SetTimeSamples and Advance
    // dereference it on that ground.
    playing = clip && clip->samples() > 0;
    if (clip && clip->loadState() == AudioClip::LoadState::Unloaded) clip->LoadAudioData();
}

void AudioSource::Stop() {
    playing = false;
    paused = false;
    main.pos = 0;
    main.clip.reset();
}

void AudioSource::Pause() { paused = true; }
void AudioSource::UnPause() { paused = false; }

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (!oneShot || oneShot->samples() <= 0) return;
    if (oneShot->loadState() == AudioClip::LoadState::Unloaded) oneShot->LoadAudioData();
    oneShots.push_back({oneShot, 0.0, volumeScale});
}

bool AudioSource::isPlaying() const { return !paused && (playing || !oneShots.empty()); }

float AudioSource::time() const {
    const AudioClip* c = playing ? main.clip.get() : clip.get();
    if (!c || !playing) return 0.f;
    return float(main.pos / c->frequency());
}

void AudioSource::SetTime(float seconds) {
    AudioClip* c = playing ? main.clip.get() : clip.get();
    if (!c) return;
    SetTimeSamples(int(std::max(0.f, seconds) * float(c->frequency())));
}

int AudioSource::timeSamples() const { return playing ? int(main.pos) : 0; }

void AudioSource::SetTimeSamples(int frames) {
    if (!playing) {
        startAt = std::max(0, frames);
        return;
    }
    main.pos = std::clamp(frames, 0, std::max(0, main.clip->samples() - 1));
}

// Moves a voice on by frames of its clip; false when it has run off the end.
bool AudioSource::Step(Voice& v, double frames, bool looping) {
    if (!v.clip || v.clip->samples() <= 0) return false;
    v.pos += frames;
    double len = v.clip->samples();
    if (v.pos < len) return true;
    if (!looping) return false;
    // The remainder handles a step longer than the clip: 340 in a clip of 100 frames becomes 40.
    v.pos = std::fmod(v.pos, len);
    return true;
}

void AudioSource::Advance(double seconds) {
    if (paused || seconds <= 0) return;
    float p = std::clamp(pitch, 0.f, 3.f);
    // Seconds become clip frames here: 0.01 s at 44100 Hz and pitch 2 is 882 frames.
    if (playing && !Step(main, seconds * main.clip->frequency() * p, loop)) Stop();
    for (size_t i = 0; i < oneShots.size();) {
        Voice& v = oneShots[i];
        // After an erase the next voice slides into slot i, so i moves on only when the voice
        // stays.
        if (Step(v, seconds * v.clip->frequency() * p, false)) ++i;
        else oneShots.erase(oneShots.begin() + long(i));
    }
}

void AudioSource::MixVoice(Voice& v, float* out, int frames, int outRate, float gain, bool looping) {
    const AudioClip& c = *v.clip;
    const auto& d = c.Data();
    const int n = c.samples();
    const int ch = c.channels();
    if (d.size() < size_t(n) * size_t(ch)) return; // unloaded: silent, position still moves
    // Clip frames per output frame: a 22050 Hz clip at 44100 Hz output steps by 0.5, so every
    // second output frame falls midway between two clip frames.
    const double step = double(c.frequency()) / outRate * std::clamp(pitch, 0.f, 3.f);
    // A local copy, because Advance moves v.pos afterwards; writing it back here would count the
    // time twice.
    double pos = v.pos;
    for (int f = 0; f < frames; ++f) {
        if (pos >= n) {
            if (!looping) break;
            pos = std::fmod(pos, double(n));
        }
        int i0 = int(pos);
        float t = float(pos - i0);
        int i1 = i0 + 1;
        // The last frame blends towards the first when looping, otherwise towards itself, which
        // keeps the index in range.
        if (i1 >= n) i1 = looping ? 0 : i0;
        float l0 = d[size_t(i0) * ch], l1 = d[size_t(i1) * ch];
        float r0 = ch > 1 ? d[size_t(i0) * ch + 1] : l0, r1 = ch > 1 ? d[size_t(i1) * ch + 1] : l1;
        out[2 * f] += (l0 + (l1 - l0) * t) * gain;
        out[2 * f + 1] += (r0 + (r1 - r0) * t) * gain;
        pos += step;
    }
}

void AudioSource::Mix(float* out, int frames, int outRate, float masterVolume) {
    if (paused || frames <= 0 || outRate <= 0) return;
    float base = mute ? 0.f : volume * (ignoreListenerVolume ? 1.f : masterVolume);
    double seconds = double(frames) / outRate;
    if (playing) {
        if (base > 0) MixVoice(main, out, frames, outRate, base, loop);
    }
    for (auto& v : oneShots)
        if (base * v.gain > 0) MixVoice(v, out, frames, outRate, base * v.gain, false);
    // Runs for muted sources too, so they end on time.
    Advance(seconds);
}

} // namespace eng
