#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GameRecording {

using PathCallback = std::function<void(const std::string& path)>;
using ErrorCallback = std::function<void(const std::string& message)>;
using BytesCallback = std::function<void(const std::vector<uint8_t>& bytes)>;
using DoneCallback = std::function<void()>;

// A file opened at the path check; closed when the last holder lets go.
struct OpenedFile {
    int fd = -1;
    explicit OpenedFile(int descriptor) : fd(descriptor) {}
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();
};
using OpenedFilePtr = std::shared_ptr<OpenedFile>;

// Microphone recordings as WAV files in the app's "Recordings" folder. Every
// failure ends in the operation's error callback with a short Chinese message;
// callbacks run on the main thread.
class Recording {
public:
    static constexpr int DefaultSeconds = 5;
    static constexpr int MaxSeconds = 600;

    // Full path of the last file saved; cleared when that file is deleted.
    static const std::string& LastRecodePath();
    static std::string RecordingDirectory();

    static bool Supported();
    static bool IsRecording();
    static bool IsListening();
    static bool IsPlaying();

    static void StartRecode(int durationSeconds, PathCallback onSuccess, ErrorCallback onError);
    static void StartRecode(PathCallback onSuccess, ErrorCallback onError);
    static void StartRecode();
    static void StopRecode();

    // An empty path means the last recording.
    static void PlayRecode(const std::string& filePath = "", ErrorCallback onError = nullptr);
    static void StopPlayRecode();

    static void ReadAudioFile(const std::string& filePath, BytesCallback onSuccess, ErrorCallback onError);
    static void ReadAudioFile(BytesCallback onSuccess, ErrorCallback onError);
    static void ReadAudioFile();

    static void DeleteRecodeFile(const std::string& filePath, DoneCallback onSuccess, ErrorCallback onError);
    static void DeleteRecodeFile(DoneCallback onSuccess, ErrorCallback onError);
    static void DeleteRecodeFile();

    // Shared by the runner: warn "[Recording] " + message, then tell the caller.
    // Throwing callbacks are caught and logged.
    static void ReportError(const ErrorCallback& onError, const std::string& message);
    static void Invoke(const std::function<void()>& fn);

    // Turns a caller's path (empty: the last recording) into the canonical path of
    // an existing .wav file inside the recordings folder. Anything that ends up
    // outside it (via "..", a symbolic link or an absolute path) is refused.
    static bool ResolvePath(const std::string& filePath, std::string& resolved, std::string& error);
    // Resolves and opens the file at once, so that what is played or read is
    // the file that was checked even when its name is pointed elsewhere a
    // moment later. Null with error set when refused.
    static OpenedFilePtr OpenResolved(const std::string& filePath, std::string& resolved, std::string& error);

private:
    friend class AndroidRecordRunner;
    static void SetLastRecodePath(const std::string& path);
};

} // namespace GameRecording
