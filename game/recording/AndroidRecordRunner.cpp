/*
 * Records from the microphone into WAV files, plays such files back and reads their bytes on
 * worker threads. A recording goes from Begin, through the permission wait if there is one, to
 * StartCapture; Update then polls it until StopRecording saves the file or FailRecording gives up.
 * Playback is a routine that StopPlayback can cut short, and recording and playback exclude each
 * other. Reads run independently of both, and PollReads hands over their results from Update.
 * Callbacks are moved out of the shared state before they are called, so they can start new work.
 */
#include "game/recording/AndroidRecordRunner.h"
#include "game/recording/WavUtility.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/MicrophonePermission.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Automation.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace GameRecording {

namespace {

// Claimed in Awake and cleared in OnDestroy by the same runner. It is a raw pointer, so Ensure and
// Awake also ask IsAlive before relying on it.
AndroidRecordRunner* gCurrent = nullptr;
std::function<double()> gClock;

// Follows nested exceptions down to the first cause. rethrow_if_nested does nothing when there is
// no nested exception, so the innermost one reaches the last line; a nested object that is not a
// std::exception leaves the outer message in use.
std::string InnermostMessage(const std::exception& e) {
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return InnermostMessage(inner);
    } catch (...) {
    }
    return e.what();
}

// "yyyyMMdd_HHmmss" in UTC + "_" + a random GUID as 32 hex digits.
std::string NewFileName() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    // Writes 15 characters and a terminator, well within the buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &utc);
    // Not the game's seeded generator: two runs with one seed must not collide.
    std::random_device rd;
    std::mt19937_64 rng((uint64_t(rd()) << 32) ^ rd() ^
                        uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    uint64_t hi = rng(), lo = rng();
    // Clears bits 12 to 15 and sets them to 4, which makes the 13th hex digit a 4. The next line
    // sets the top two bits of lo to binary 10, so the 17th digit is 8, 9, a or b.
    hi = (hi & ~0xF000ull) | 0x4000ull;                 // version 4
    lo = (lo & ~(0xC000ull << 48)) | (0x8000ull << 48); // variant 1
    char guid[40];
    std::snprintf(guid, sizeof guid, "%016llx%016llx", (unsigned long long)hi, (unsigned long long)lo);
    return std::string(stamp) + "_" + guid + ".wav";
}

// Reads the file opened at the check, no larger than the WAV reader takes.
std::vector<uint8_t> ReadAllBytes(const OpenedFilePtr& file, std::shared_ptr<std::atomic<bool>> cancel) {
    // Runs on a worker thread, so a throw here is kept in the future and comes out of get() in
    // PollReads. An empty file gives an empty vector, the same as a cancelled read; the caller
    // tells them apart by the cancel flag.
    struct stat st {};
    if (!file || fstat(file->fd, &st) != 0) throw WavIoError("无法读取录音文件。");
    if (uint64_t(st.st_size) > eng::WavReader::MaxFileBytes) throw WavIoError("录音文件过大。");
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    const size_t chunk = 1 << 20;
    for (size_t done = 0; done < bytes.size();) {
        if (cancel->load()) return {};
        // pread takes its own offset and leaves the descriptor's position alone. A result of 0
        // means the file is now shorter than fstat reported, which counts as an error.
        ssize_t n = pread(file->fd, bytes.data() + done, std::min(chunk, bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw WavIoError("读取录音文件时出错。");
        done += size_t(n);
    }
    return bytes;
}

} // namespace

AndroidRecordRunner* AndroidRecordRunner::Current() { return gCurrent; }

AndroidRecordRunner* AndroidRecordRunner::Ensure() {
    if (gCurrent && gCurrent->IsAlive()) return gCurrent;
    eng::GameObject* go = eng::GameObject::Create("AndroidRecordRunner");
    eng::DontDestroyOnLoad(go);
    auto* r = go->AddComponent<AndroidRecordRunner>();
    // Awake makes the claim on gCurrent, so this comparison shows whether the new runner got the
    // place; if not, the caller receives null.
    return gCurrent == r ? r : nullptr;
}

double AndroidRecordRunner::Now() { return gClock ? gClock() : eng::Time::realtimeSinceStartup(); }
void AndroidRecordRunner::SetClockForTests(std::function<double()> clock) { gClock = std::move(clock); }

void AndroidRecordRunner::Awake() {
    if (gCurrent && gCurrent != this && gCurrent->IsAlive()) {
        // Only one runner: a second one would fight over the microphone.
        eng::Destroy(gameObject());
        return;
    }
    gCurrent = this;
    auto* s = gameObject()->AddComponent<eng::AudioSource>();
    s->playOnAwake = false;
    s->ignoreListenerVolume = true;
    source = s;
}

// Counts the loading routine too, so it is already true before any sound is heard.
bool AndroidRecordRunner::Playing() const { return IsRoutineRunning(loading) || (source && source->isPlaying()); }

// Expects no recording under way, because it overwrites the stored callbacks and timing. Busy is
// set before the permission is examined, since Update polls only while it is true.
void AndroidRecordRunner::Begin(int durationSeconds, PathCallback onSuccess, ErrorCallback onError) {
    StopPlayback();
    seconds = durationSeconds;
    success = std::move(onSuccess);
    failure = std::move(onError);
    requestTime = Now();
    Busy = true;
    auto& permission = eng::MicrophonePermission::Current();
    if (permission.HasUserAuthorized(eng::MicrophonePermission::RecordAudio)) {
        StartCapture();
        return;
    }
    permissionLeftFocus = false;
    // Until this moment a missing permission is not taken as a refusal, which leaves the request
    // time to be answered.
    permissionCheckAt = Now() + PermissionAnswerDelay;
    try {
        permission.RequestUserPermission(eng::MicrophonePermission::RecordAudio);
    } catch (const std::exception& e) {
        FailRecording(std::string("申请麦克风权限失败：") + e.what());
    } catch (...) {
        FailRecording("申请麦克风权限失败：未知错误。");
    }
}

void AndroidRecordRunner::StartCapture() {
    try {
        std::vector<std::string> devices = eng::Microphone::devices();
        if (devices.empty()) {
            FailRecording("启动录音失败：未检测到麦克风。");
            return;
        }
        device = devices[0];
        int minFreq = 0, maxFreq = 0;
        eng::Microphone::GetDeviceCaps(device, minFreq, maxFreq);
        // The preferred rate is raised to the device's minimum and then cut to its maximum; a
        // bound of 0 or less is ignored. If the preferred rate were 44100, a device of 8000 to
        // 16000 would record at 16000.
        int frequency = minFreq <= 0 ? PreferredFrequency : std::max(minFreq, PreferredFrequency);
        if (maxFreq > 0) frequency = std::min(frequency, maxFreq);
        // One spare second keeps the non-looping clip from filling before the target is reached: 5
        // seconds at 16000 Hz gives a clip of 96000 frames and a target of 80000.
        recording = eng::Microphone::Start(device, false, seconds + 1, frequency);
        if (!recording) {
            FailRecording("启动录音失败：无法启动麦克风。");
            return;
        }
        // Set only once the clip exists: PollCapture dereferences recording without a check, and
        // ResetRecording ends the microphone only when this is true.
        capturing = true;
        lastPosition = 0;
        captureTime = Now();
    } catch (const std::exception& e) {
        FailRecording(std::string("启动录音失败：") + e.what());
    }
}

void AndroidRecordRunner::Update() {
    // The device and the reading thread work in real time; a script waits for them.
    eng::Automation::KeepToRealTime((Busy && capturing && !saving) || !reads.empty());
    // Comes before the Busy test so that reads also complete when nothing is being recorded.
    PollReads();
    if (!Busy || saving) return;
    if (capturing) PollCapture();
    else PollPermission();
}

void AndroidRecordRunner::PollCapture() {
    try {
        int p = eng::Microphone::GetPosition(device);
        if (p <= 0) {
            // The timeout applies only until the first sample arrives. A later position of 0 is
            // tolerated, and the last good one is used instead.
            if (lastPosition == 0 && Now() - captureTime > FirstSampleTimeout) {
                FailRecording("麦克风启动超时，请检查系统麦克风开关。");
                return;
            }
        } else {
            lastPosition = p;
        }
        const int position = p > 0 ? p : lastPosition;
        const int target = seconds * recording->frequency();
        if (position >= target) {
            StopRecording();
            return;
        }
        if (eng::Microphone::IsRecording(device)) return;
        // The device stopped on its own (unplugged, or its clip ran full).
        if (Now() - captureTime >= seconds && lastPosition > 0) lastPosition = std::min(target, recording->samples());
        // If the full time has passed, lastPosition now stands at the target, as the position may
        // read 0 once the device has stopped. A device that stopped after 3 of 5 seconds at 16000
        // Hz keeps the roughly 48000 frames last seen.
        StopRecording();
    } catch (const std::exception& e) {
        FailRecording(std::string("采集录音失败：") + e.what());
    }
}

// The grant is tested first, so a permission that arrives together with a deadline still starts
// the capture.
void AndroidRecordRunner::PollPermission() {
    const double now = Now();
    if (eng::MicrophonePermission::Current().HasUserAuthorized(eng::MicrophonePermission::RecordAudio)) {
        StartCapture();
    } else if (eng::Engine::Focused() && now >= permissionCheckAt) {
        FailRecording("麦克风权限未授权，请在系统设置中开启。");
    } else if (now - requestTime > PermissionTimeout) {
        // Counted from Begin whatever the focus, so it also bounds a wait whose permissionCheckAt
        // is infinite.
        FailRecording("等待麦克风授权超时。");
    }
}

void AndroidRecordRunner::OnApplicationFocus(bool focus) {
    if (!Busy || capturing) return;
    if (!focus) {
        // The system's permission dialog is up: wait for its answer however long it takes.
        permissionLeftFocus = true;
        permissionCheckAt = std::numeric_limits<double>::infinity();
    } else if (permissionLeftFocus) {
        // Restarts the refusal deadline after the dialog closes, giving the grant a moment to
        // show. Gaining focus without having lost it changes nothing.
        permissionCheckAt = Now() + PermissionRefocusDelay;
    }
}

void AndroidRecordRunner::OnApplicationPause(bool paused) {
    if (!paused) return;
    StopPlayback();
    // A capture is cut short and what it holds is saved. A wait for permission is left alone,
    // since the system dialog may itself pause the application.
    if (Busy && capturing) StopRecording();
}

void AndroidRecordRunner::StopRecording() {
    if (!Busy || saving) return;
    if (!capturing) {
        FailRecording("录音已取消。");
        return;
    }
    saving = true;
    std::string path, error;
    try {
        int p = eng::Microphone::GetPosition(device);
        // Read before End, while the device can still report a position; 0 keeps the last one
        // polled.
        if (p > 0) lastPosition = p;
        eng::Microphone::End(device);
        const int frames = std::min(lastPosition, seconds * recording->frequency());
        const fs::path dir = Recording::RecordingDirectory();
        std::error_code ec;
        fs::create_directories(dir, ec);
        // create_directories reports through ec, which is not consulted; what counts is whether
        // the directory is there afterwards.
        if (!fs::is_directory(dir)) throw WavIoError("无法创建录音目录。");
        fs::path file = dir / NewFileName();
        WavUtility::Save(file.string(), *recording, frames);
        path = fs::weakly_canonical(file, ec).string();
        if (ec || path.empty()) path = file.string();
    } catch (const std::exception& e) {
        error = std::string("保存录音失败：") + e.what();
    }
    PathCallback onSuccess = std::move(success);
    ErrorCallback onError = std::move(failure);
    // capturing is still true, so this ends the microphone again, which also covers an exception
    // thrown before End was reached. Resetting ahead of the callbacks lets them call Begin.
    ResetRecording();
    if (error.empty()) {
        Recording::SetLastRecodePath(path);
        Recording::Invoke([&] {
            if (onSuccess) onSuccess(path);
        });
    } else {
        Recording::ReportError(onError, error);
    }
}

// Drops the callbacks unanswered, so a caller that owes an answer must move them out first.
void AndroidRecordRunner::ResetRecording() {
    if (capturing) {
        try {
            eng::Microphone::End(device);
        } catch (...) {
        }
    }
    recording.reset();
    device.clear();
    success = nullptr;
    failure = nullptr;
    Busy = false;
    capturing = false;
    saving = false;
    permissionLeftFocus = false;
}

void AndroidRecordRunner::FailRecording(const std::string& message) {
    ErrorCallback onError = std::move(failure);
    ResetRecording();
    Recording::ReportError(onError, message);
}

void AndroidRecordRunner::Play(const std::string& resolvedPath, OpenedFilePtr file, ErrorCallback onError) {
    if (Busy) {
        Recording::ReportError(onError, "请在录音结束后播放。");
        return;
    }
    StopPlayback();
    // Set after StopPlayback, which clears it.
    playingPath = resolvedPath;
    loading = StartRoutine(LoadAndPlay(resolvedPath, std::move(file), std::move(onError)));
}

// Takes its arguments by value because it resumes after Play has returned. Waiting a frame also
// means Play has stored the handle in loading before the routine zeroes it.
eng::Routine AndroidRecordRunner::LoadAndPlay(std::string path, OpenedFilePtr file, ErrorCallback onError) {
    co_await eng::NextFrame{};
    auto request = std::make_shared<PlaybackRequest>();
    request->uri = eng::WavReader::FileUri(fs::absolute(path).string());
    playbackRequest = request;
    // The decode itself is quick (a few MB at most); it runs here, one frame after
    // the call, on the file opened when the path was checked.
    eng::WavReader::Result r = eng::WavReader::LoadDescriptor(file->fd, fs::path(path).stem().string());
    file.reset();
    request->clip = r.clip;
    request->error = r.error;
    request->done = true;
    // A request that was stopped or replaced ends quietly, without touching the source or
    // reporting an error.
    if (request->aborted || playbackRequest != request) co_return;
    playbackRequest.reset();
    loading = 0; // this routine ends here; StopPlayback below must not stop it twice
    if (!request->error.empty() || !request->clip) {
        StopPlayback();
        Recording::ReportError(onError, "播放录音失败：" +
                                            (request->error.empty() ? std::string("音频解码失败。") : request->error));
        co_return;
    }
    if (!source) {
        StopPlayback();
        Recording::ReportError(onError, "播放录音失败：播放器不可用。");
        co_return;
    }
    source->clip = request->clip;
    source->Play();
}

// Each step checks its own state, so calling this with nothing playing is harmless. The source is
// stopped before its clip's audio data is unloaded.
void AndroidRecordRunner::StopPlayback() {
    if (loading) StopRoutine(loading);
    loading = 0;
    if (playbackRequest) {
        playbackRequest->aborted = true;
        playbackRequest.reset();
    }
    if (source) {
        source->Stop();
        if (source->clip) source->clip->UnloadAudioData();
        source->clip.reset();
    }
    playingPath.clear();
}

void AndroidRecordRunner::Read(OpenedFilePtr file, BytesCallback onSuccess, ErrorCallback onError) {
    auto job = std::make_unique<ReadJob>();
    job->cancel = std::make_shared<std::atomic<bool>>(false);
    job->onSuccess = std::move(onSuccess);
    job->onError = std::move(onError);
    auto cancel = job->cancel;
    try {
        // The lambda holds its own shares of the file and flag and never touches the job or the
        // runner. launch::async matters: a deferred task would never become ready for the zero
        // wait in PollReads.
        job->result = std::async(std::launch::async, [file, cancel] { return ReadAllBytes(file, cancel); });
    } catch (const std::exception& e) {
        // No thread to be had: say so rather than never answering.
        Recording::ReportError(job->onError, std::string("读取录音失败：") + e.what());
        return;
    }
    reads.push_back(std::move(job));
}

void AndroidRecordRunner::PollReads() {
    for (size_t i = 0; i < reads.size();) {
        ReadJob& job = *reads[i];
        if (job.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++i;
            continue;
        }
        // Taken out of the list before its callback runs, because a callback that calls Read may
        // reallocate reads. Results therefore arrive in order of completion, not of request.
        std::unique_ptr<ReadJob> done = std::move(reads[i]);
        reads.erase(reads.begin() + long(i));
        try {
            std::vector<uint8_t> bytes = done->result.get();
            if (done->cancel->load()) {
                Recording::ReportError(done->onError, "读取录音已取消。");
            } else {
                Recording::Invoke([&] {
                    if (done->onSuccess) done->onSuccess(bytes);
                });
            }
        } catch (const std::exception& e) {
            Recording::ReportError(done->onError, "读取录音失败：" + InnermostMessage(e));
        }
        // callbacks may have added reads; the index still points at the next one
    }
}

void AndroidRecordRunner::OnDestroy() {
    // A surplus runner destroyed by Awake stops here and leaves the active one's state alone.
    if (gCurrent != this) return;
    // Pending reads end as cancelled; their threads finish on their own.
    std::vector<std::unique_ptr<ReadJob>> pending = std::move(reads);
    reads.clear();
    // All flags are raised before any wait below, so the threads wind down side by side.
    for (auto& job : pending) job->cancel->store(true);
    StopPlayback();
    // Remembered because ResetRecording clears Busy. The unfinished capture is discarded, not
    // saved.
    const bool wasBusy = Busy;
    ErrorCallback onError = std::move(failure);
    ResetRecording();
    gCurrent = nullptr;
    eng::Automation::KeepToRealTime(false);
    if (wasBusy) Recording::ReportError(onError, "录音管理器已销毁，录音已取消。");
    for (auto& job : pending) {
        // ReadAllBytes checks the flag before each 1 MiB chunk, so the wait lasts about one chunk
        // at most. get() is not called, so an exception held in the future is dropped and the read
        // is reported as cancelled.
        if (job->result.valid()) job->result.wait();
        Recording::ReportError(job->onError, "读取录音已取消。");
    }
}

} // namespace GameRecording
