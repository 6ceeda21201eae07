#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Sampled audio: interleaved 32-bit float frames at a given rate. Clips are
// shared (std::shared_ptr); sources and the mixer keep them alive while playing.
class AudioClip {
public:
    enum class LoadState { Unloaded, Loaded, Failed };
    // Refills the samples of an unloaded clip (file reload, procedural generator).
    using Loader = std::function<bool(AudioClip& clip)>;

    // A zeroed clip of lengthSamples frames. Null for bad arguments.
    static std::shared_ptr<AudioClip> Create(const std::string& name, int lengthSamples, int channels,
                                             int frequency);

    // Procedural sounds register under a resource path ("sfx/horn").
    static void RegisterResource(const std::string& path, std::function<std::shared_ptr<AudioClip>()> make);
    // Loads by resource path: a registered generator, else <content dir>/<path>.wav.
    // Null (with a warning) when nothing matches. Each call gives a new clip that
    // its player owns and unloads.
    static std::shared_ptr<AudioClip> Load(const std::string& path);

    const std::string& name() const { return clipName; }
    int channels() const { return channelCount; }
    int frequency() const { return rate; }
    // Frames per channel.
    int samples() const { return frames; }
    float length() const { return rate > 0 ? float(frames) / float(rate) : 0.f; }

    // Copies count floats (count / channels frames) starting at frame offset.
    // Reads past the end wrap to the start, as a looping capture clip does.
    // False when unloaded or the offset is outside the clip.
    bool GetData(float* out, size_t count, int offsetFrames) const;
    // Writes count floats at frame offset (wrapping likewise).
    bool SetData(const float* in, size_t count, int offsetFrames);

    LoadState loadState() const { return state; }
    bool LoadAudioData();
    // Frees the samples; the clip keeps its format and can load them again.
    bool UnloadAudioData();
    void SetLoader(Loader l) { loader = std::move(l); }

    // Direct access for the mixer and generators (empty when unloaded).
    const std::vector<float>& Data() const { return data; }
    std::vector<float>& MutableData() { return data; }

private:
    std::string clipName;
    int channelCount = 1;
    int rate = 44100;
    int frames = 0;
    std::vector<float> data;
    LoadState state = LoadState::Loaded;
    Loader loader;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

} // namespace eng
