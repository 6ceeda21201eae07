#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "game/recording/Recording.h"
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace GameRecording {

// The one long-lived object behind Recording: owns the microphone, the playback
// source and the per-frame polling. Created on demand, survives scene changes.
class AndroidRecordRunner : public eng::Component {
public:
    static AndroidRecordRunner* Current();
    // Creates "AndroidRecordRunner" when there is none.
    static AndroidRecordRunner* Ensure();

    bool Busy = false;
    eng::Ref<eng::AudioSource> source;
    eng::AudioClipPtr recording;
    std::string device;
    std::string playingPath;
    double requestTime = 0;
    double captureTime = 0;
    int seconds = 0;
    int lastPosition = 0;
    bool capturing = false;
    bool saving = false;
    PathCallback success;
    ErrorCallback failure;
    eng::RoutineId loading = 0;
    struct PlaybackRequest {
        std::string uri;
        bool done = false;
        bool aborted = false;
        eng::AudioClipPtr clip;
        std::string error;
    };
    std::shared_ptr<PlaybackRequest> playbackRequest;
    bool permissionLeftFocus = false;
    double permissionCheckAt = 0;

    bool Listening() const { return Busy && capturing && !saving && lastPosition > 0; }
    bool Playing() const;

    // Operations behind Recording (arguments already checked there).
    void Begin(int durationSeconds, PathCallback onSuccess, ErrorCallback onError);
    void StopRecording();
    // The file was opened when its path was checked; that file is what plays or is read.
    void Play(const std::string& resolvedPath, OpenedFilePtr file, ErrorCallback onError);
    void StopPlayback();
    void Read(OpenedFilePtr file, BytesCallback onSuccess, ErrorCallback onError);

    void Awake() override;
    void Update() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    // Real time in seconds; tests put in their own clock.
    static double Now();
    static void SetClockForTests(std::function<double()> clock);

    static constexpr double PermissionAnswerDelay = 1.0;
    static constexpr double PermissionRefocusDelay = 0.5;
    static constexpr double PermissionTimeout = 120.0;
    static constexpr double FirstSampleTimeout = 5.0;
    static constexpr int PreferredFrequency = 16000;

private:
    struct ReadJob {
        std::future<std::vector<uint8_t>> result;
        std::shared_ptr<std::atomic<bool>> cancel;
        BytesCallback onSuccess;
        ErrorCallback onError;
    };

    void StartCapture();
    void PollCapture();
    void PollPermission();
    void PollReads();
    void ResetRecording();
    // Resets, then reports message through the current error callback.
    void FailRecording(const std::string& message);
    eng::Routine LoadAndPlay(std::string path, OpenedFilePtr file, ErrorCallback onError);

    std::vector<std::unique_ptr<ReadJob>> reads;
};

} // namespace GameRecording
