/*
 * Keeps audio clips as interleaved float samples and moves them between unloaded, loading, loaded
 * and failed. Load tries the async registry first, then the generators, then a WAV file under the
 * content folder, and gives the clip it finds a loader that can refill it after an unload. For
 * clips with an async filler a detached thread writes only into a shared job, and the samples
 * reach the clip when PollLoad or a blocking LoadAudioData calls FinishJob. The registries have no
 * lock, while an atomic counter tracks the running threads.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/Engine.h"
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <chrono>
#include <thread>

namespace eng {

namespace {
// A function-local static is built on first use, so static objects in other files can register
// sounds during start-up whatever the initialisation order.
std::map<std::string, std::function<std::shared_ptr<AudioClip>()>>& Generators() {
    static std::map<std::string, std::function<std::shared_ptr<AudioClip>()>> m;
    return m;
}

// Resource paths are fixed strings of the game; still, keep them inside the content folder.
bool SafeResourcePath(const std::string& path) {
    if (path.empty()) return false;
    std::filesystem::path p(path);
    if (p.is_absolute()) return false;
    // Compares whole path parts, so "a/../b" is refused while "a..b" passes.
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}
} // namespace

// One worker making a clip's samples. The worker is detached and owns the job
// with the clip: a clip dropped or unloaded mid-way only raises `cancel` and lets
// go, so that the frame which drops it never waits for the worker.
struct AudioClip::Job {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false}; // release: samples and ok are written before
    bool ok = false;
    std::vector<float> samples;
};

// Counts the detached threads, both those making samples and those freeing them; WaitForWorkers
// has nothing else to wait on.
std::atomic<int> gWorkers{0};
// Counted in floats across all channels: 262144 floats of four bytes are 1 MiB, which a stereo
// clip reaches at 131072 frames.
constexpr size_t BigFree = 1 << 18; // samples

AudioClip::AudioClip() = default;

AudioClip::~AudioClip() { DropJob(); }

void AudioClip::DropJob() {
    // The flag must go up before the pointer is let go. The worker holds its own reference, so the
    // job stays valid until it ends and an unwanted result dies with it.
    if (job) job->cancel = true;
    job.reset();
}

struct AsyncResource {
    int frames, channels, rate;
    AudioClip::AsyncFill fill;
};
std::map<std::string, AsyncResource>& AsyncResources() {
    static std::map<std::string, AsyncResource> m;
    return m;
}

// Zero frames are allowed, and Load relies on that to get a clip with a checked format but no
// samples.
std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, int lengthSamples, int channels, int frequency) {
    if (lengthSamples < 0 || channels < 1 || channels > 8 || frequency <= 0) return nullptr;
    auto c = std::make_shared<AudioClip>();
    c->clipName = name;
    c->channelCount = channels;
    c->rate = frequency;
    c->frames = lengthSamples;
    c->data.assign(size_t(lengthSamples) * size_t(channels), 0.f);
    c->state = LoadState::Loaded;
    return c;
}

void AudioClip::RegisterResource(const std::string& path, std::function<std::shared_ptr<AudioClip>()> make) {
    // A path lives in one registry at a time. Load looks at the async one first, so an entry left
    // there would hide the new generator.
    AsyncResources().erase(path);
    Generators()[path] = std::move(make);
}

void AudioClip::RegisterAsyncResource(const std::string& path, int frames, int channels, int frequency,
                                      AsyncFill fill) {
    Generators().erase(path);
    AsyncResources()[path] = {frames, channels, frequency, std::move(fill)};
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    if (auto it = AsyncResources().find(path); it != AsyncResources().end()) {
        auto clip = Create(path, 0, it->second.channels, it->second.rate);
        if (!clip || it->second.frames <= 0) return nullptr;
        // The length is set without allocating samples; the Unloaded state set next keeps GetData
        // and SetData away from the empty buffer.
        clip->frames = it->second.frames;
        clip->state = LoadState::Unloaded;
        auto fill = it->second.fill;
        clip->SetAsyncFill(fill);
        // The blocking route runs the same filler on the calling thread, with a cancel flag that
        // stays false.
        clip->SetLoader([fill](AudioClip& c) {
            std::atomic<bool> never{false};
            return fill(c.data, never);
        });
        return clip;
    }
    auto& gens = Generators();
    if (auto it = gens.find(path); it != gens.end()) {
        auto make = it->second;
        auto clip = make();
        if (!clip) {
            Log::Warning("[Audio] sound '" + path + "' could not be generated");
            return nullptr;
        }
        // The generator is captured by value, so registering the path again leaves existing clips
        // with the one they were made by.
        clip->SetLoader([make](AudioClip& c) {
            auto fresh = make();
            // A reload replaces only the samples, so a result whose channels or length differ from
            // the clip's fixed format is refused.
            if (!fresh || fresh->channels() != c.channels() || fresh->samples() != c.samples()) return false;
            c.data = std::move(fresh->data);
            return true;
        });
        return clip;
    }
    if (!SafeResourcePath(path)) {
        Log::Warning("[Audio] bad sound resource path '" + path + "'");
        return nullptr;
    }
    std::string file = Paths::ContentDir() + "/" + path;
    // Any other ending is kept and extended: "a/b.ogg" becomes "a/b.ogg.wav".
    if (std::filesystem::path(file).extension() != ".wav") file += ".wav";
    // With an error code, a file system error counts as a missing file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Log::Warning("[Audio] no sound resource '" + path + "'");
        return nullptr;
    }
    auto r = WavReader::LoadFile(file, path);
    if (!r.clip) {
        Log::Warning("[Audio] sound resource '" + path + "': " + r.error);
        return nullptr;
    }
    // Captures the file name and not the clip, since a clip holding a shared pointer to itself
    // would never be freed.
    r.clip->SetLoader([file](AudioClip& c) {
        auto again = WavReader::LoadFile(file, c.name());
        if (!again.clip || again.clip->channels() != c.channels() || again.clip->samples() != c.samples()) return false;
        c.data = std::move(again.clip->data);
        return true;
    });
    return r.clip;
}

bool AudioClip::GetData(float* out, size_t count, int offsetFrames) const {
    if (state != LoadState::Loaded || !out) return false;
    // An empty clip has no valid offset, yet asking for nothing at offset 0 still succeeds.
    if (offsetFrames < 0 || offsetFrames >= frames) return count == 0 && offsetFrames == 0;
    const size_t total = data.size();
    size_t pos = size_t(offsetFrames) * size_t(channelCount);
    size_t done = 0;
    // For 10 stereo frames, offset 8 and count 12, pos is 16 of 20: the first pass copies 4
    // floats, the second 8 from the start. A count longer than the clip goes round repeatedly.
    while (done < count) {
        size_t n = std::min(count - done, total - pos);
        std::memcpy(out + done, data.data() + pos, n * sizeof(float));
        done += n;
        pos = 0;
    }
    return true;
}

bool AudioClip::SetData(const float* in, size_t count, int offsetFrames) {
    if (state != LoadState::Loaded || !in) return false;
    if (offsetFrames < 0 || offsetFrames >= frames) return count == 0 && offsetFrames == 0;
    const size_t total = data.size();
    size_t pos = size_t(offsetFrames) * size_t(channelCount);
    size_t done = 0;
    while (done < count) {
        size_t n = std::min(count - done, total - pos);
        std::memcpy(data.data() + pos, in + done, n * sizeof(float));
        done += n;
        pos = 0;
    }
    return true;
}

bool AudioClip::LoadAudioData() {
    // If the worker failed, the state is now Failed and the code below tries once more through the
    // loader.
    if (state == LoadState::Loading) FinishJob(true);
    if (state == LoadState::Loaded) return true;
    if (!loader) {
        // A clip built in code has nothing to reload from: it comes back silent.
        data.assign(size_t(frames) * size_t(channelCount), 0.f);
        state = LoadState::Loaded;
        return true;
    }
    // The size is checked as well as the result, because GetData and SetData wrap at the buffer's
    // real end.
    if (loader(*this) && data.size() == size_t(frames) * size_t(channelCount)) {
        state = LoadState::Loaded;
        return true;
    }
    data.clear();
    state = LoadState::Failed;
    Log::Warning("[Audio] could not reload the samples of '" + clipName + "'");
    return false;
}

namespace {
AudioClip::AsyncMode gAsyncMode = AudioClip::AsyncMode::Auto;
}

void AudioClip::SetAsyncMode(AsyncMode mode) { gAsyncMode = mode; }

bool AudioClip::WaitForWorkers(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (gWorkers > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return gWorkers == 0;
}

bool AudioClip::UsesWorker() {
    if (gAsyncMode == AsyncMode::Auto) return !Engine::Headless();
    return gAsyncMode == AsyncMode::Worker;
}

bool AudioClip::LoadAudioDataAsync() {
    if (state == LoadState::Loaded || state == LoadState::Loading) return true;
    // Without a filler or a worker the load happens here, before returning.
    if (!asyncFill || !UsesWorker()) return LoadAudioData();
    job = std::make_shared<Job>();
    // Raised before the thread starts, so WaitForWorkers can't read zero while one is about to
    // run.
    ++gWorkers;
    // Everything is captured by value and nothing refers to the clip, which may be destroyed while
    // the thread runs.
    std::thread([j = job, fill = asyncFill, want = size_t(frames) * size_t(channelCount)] {
        j->ok = fill(j->samples, j->cancel) && j->samples.size() == want;
        // Pairs with the acquire loads in PollLoad and FinishJob: whoever sees done also sees ok
        // and the samples.
        j->done.store(true, std::memory_order_release);
        --gWorkers;
    }).detach();
    state = LoadState::Loading;
    return true;
}

AudioClip::LoadState AudioClip::PollLoad() {
    if (state == LoadState::Loading && job && job->done.load(std::memory_order_acquire)) FinishJob(false);
    return state;
}

void AudioClip::FinishJob(bool wait) {
    if (!job) return;
    // A blocking load waits for the worker it started (LoadAudioData's contract).
    while (wait && !job->done.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Without waiting, an unfinished job stays in place for a later poll.
    if (!job->done.load(std::memory_order_acquire)) return;
    if (state == LoadState::Loading) {
        if (job->ok && !job->cancel) {
            data = std::move(job->samples);
            state = LoadState::Loaded;
        } else {
            data.clear();
            state = LoadState::Failed;
            Log::Warning("[Audio] could not make the samples of '" + clipName + "'");
        }
    }
    job.reset();
}

bool AudioClip::UnloadAudioData() {
    // Handing back megabytes of samples costs the frame a millisecond or more
    // (the pages are unmapped): with workers allowed, a worker does it.
    if (data.size() >= BigFree && UsesWorker()) {
        ++gWorkers;
        // Moving the vector hands its buffer to the thread without copying the samples.
        std::thread([big = std::move(data)]() mutable {
            big = {};
            --gWorkers;
        }).detach();
        data = {};
    }
    // Dropping the job keeps a late result from filling the clip again after the unload.
    DropJob();
    data.clear();
    data.shrink_to_fit();
    state = LoadState::Unloaded;
    return true;
}

} // namespace eng
