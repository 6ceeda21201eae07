#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Sampled audio: interleaved 32-bit float frames at a given rate. Clips are
// shared (std::shared_ptr); sources and the mixer keep them alive while playing.
class AudioClip {
public:
    // Loading: samples are being made on a worker thread (LoadAudioDataAsync).
    enum class LoadState { Unloaded, Loaded, Failed, Loading };
    // Refills the samples of an unloaded clip (file reload, procedural generator).
    using Loader = std::function<bool(AudioClip& clip)>;
    // Makes a clip's samples off the main thread. It must give frames x channels
    // floats and should give up soon once cancel reads true.
    using AsyncFill = std::function<bool(std::vector<float>& samples, const std::atomic<bool>& cancel)>;

    AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    // Cancels a worker still making samples; it ends on its own at its next check.
    ~AudioClip();

    // A zeroed clip of lengthSamples frames. Null for bad arguments.
    static std::shared_ptr<AudioClip> Create(const std::string& name, int lengthSamples, int channels, int frequency);

    // Procedural sounds register under a resource path ("sfx/horn").
    static void RegisterResource(const std::string& path, std::function<std::shared_ptr<AudioClip>()> make);
    // Loads by resource path: a registered generator, else <content dir>/<path>.wav.
    // Null (with a warning) when nothing matches. Each call gives a new clip that
    // its player owns and unloads.
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    // Long generated sounds (music loops): Load gives at once an unloaded clip of
    // the given format; its samples are made when first needed, on a worker when
    // asked through LoadAudioDataAsync, so that starting one never stalls a frame.
    static void RegisterAsyncResource(const std::string& path, int frames, int channels, int frequency, AsyncFill fill);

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
    // Blocking load (a worker still running is waited for).
    bool LoadAudioData();
    // Starts making the samples on a worker when the clip has an async filler;
    // other clips load at once. False when the clip failed.
    bool LoadAudioDataAsync();
    // Main thread, once a frame while Loading: takes finished samples in.
    LoadState PollLoad();
    // Whether LoadAudioDataAsync really uses a worker. By default it does with a
    // window and not headless, where a run must not depend on how fast the
    // machine is (a script's `wait` is game time); tests and benches may choose.
    enum class AsyncMode { Auto, Worker, AtOnce };
    static void SetAsyncMode(AsyncMode mode);
    static bool UsesWorker();
    // Waits up to `seconds` for every worker to end (cancelled ones end within a
    // step of their work); call before the process tears its statics down.
    static bool WaitForWorkers(double seconds);
    // Frees the samples; the clip keeps its format and can load them again.
    bool UnloadAudioData();
    void SetLoader(Loader l) { loader = std::move(l); }
    void SetAsyncFill(AsyncFill f) { asyncFill = std::move(f); }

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
    AsyncFill asyncFill;
    struct Job;
    std::shared_ptr<Job> job; // shared with its worker, which may outlive the clip
    void FinishJob(bool wait);
    void DropJob();
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

} // namespace eng
