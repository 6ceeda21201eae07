/*
 * Checks the arguments of each recording operation and hands the lasting work to the shared
 * AndroidRecordRunner. Starting, playing and reading create the runner on demand, while stopping,
 * deleting and the state queries use it only if it exists. Paths from callers pass through
 * ResolvePath, and playing and reading also open the file there and then, so the runner gets a
 * descriptor and not just a name. The last saved path is shared state: an empty path argument
 * stands for it, and deleting that file clears it.
 */
#include "game/recording/Recording.h"
#include "game/recording/AndroidRecordRunner.h"
#include "engine/core/Log.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Paths.h"
#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace GameRecording {

namespace {
std::string gLastPath;

// Changes A to Z only and ignores the locale, so the bytes of UTF-8 names outside ASCII stay as
// they are.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}
// Scripts see the service's state under "recording".
eng::AutomationState gState("recording", [](nlohmann::json& state) {
    state["recording"] = {{"isRecording", Recording::IsRecording()},
                          {"isListening", Recording::IsListening()},
                          {"isPlaying", Recording::IsPlaying()},
                          {"lastPath", Recording::LastRecodePath()}};
});
} // namespace

const std::string& Recording::LastRecodePath() { return gLastPath; }
void Recording::SetLastRecodePath(const std::string& path) { gLastPath = path; }

std::string Recording::RecordingDirectory() { return (fs::path(eng::Paths::DataDir()) / "Recordings").string(); }

bool Recording::Supported() { return true; }
// With no runner the answer is false; asking does not create one.
bool Recording::IsRecording() { return AndroidRecordRunner::Current() && AndroidRecordRunner::Current()->Busy; }
bool Recording::IsListening() { return AndroidRecordRunner::Current() && AndroidRecordRunner::Current()->Listening(); }
bool Recording::IsPlaying() { return AndroidRecordRunner::Current() && AndroidRecordRunner::Current()->Playing(); }

// The message is logged even when there is no callback. Exceptions stop here, so a throwing
// callback cannot unwind through the operation that reports the error.
void Recording::ReportError(const ErrorCallback& onError, const std::string& message) {
    eng::Log::Warning("[Recording] " + message);
    if (!onError) return;
    try {
        onError(message);
    } catch (const std::exception& e) {
        eng::Log::Warning(std::string("[Recording] error callback threw: ") + e.what());
    } catch (...) {
        eng::Log::Warning("[Recording] error callback threw");
    }
}

void Recording::Invoke(const std::function<void()>& fn) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        eng::Log::Warning(std::string("[Recording] callback threw: ") + e.what());
    } catch (...) {
        eng::Log::Warning("[Recording] callback threw");
    }
}

void Recording::StartRecode(int durationSeconds, PathCallback onSuccess, ErrorCallback onError) {
    // Both ends are allowed: 1 and 600 pass, 0 and 601 are refused before a runner is created.
    if (durationSeconds < 1 || durationSeconds > MaxSeconds) {
        ReportError(onError, "录音时长必须为 1～600 秒。");
        return;
    }
    AndroidRecordRunner* runner = AndroidRecordRunner::Ensure();
    if (!runner) {
        ReportError(onError, "启动录音失败：无法创建录音管理器。");
        return;
    }
    // Only the new caller hears of the refusal. The recording under way keeps its own callbacks,
    // because Begin is not reached.
    if (runner->Busy) {
        ReportError(onError, "正在录音或等待授权，请勿重复开始。");
        return;
    }
    runner->Begin(durationSeconds, std::move(onSuccess), std::move(onError));
}

void Recording::StartRecode(PathCallback onSuccess, ErrorCallback onError) {
    StartRecode(DefaultSeconds, std::move(onSuccess), std::move(onError));
}
void Recording::StartRecode() { StartRecode(DefaultSeconds, nullptr, nullptr); }

void Recording::StopRecode() {
    if (AndroidRecordRunner* r = AndroidRecordRunner::Current()) r->StopRecording();
}

bool Recording::ResolvePath(const std::string& filePath, std::string& resolved, std::string& error) {
    // A copy is taken, and it is empty only when no path was given and nothing has been saved, or
    // the last file was deleted.
    const std::string p = filePath.empty() ? gLastPath : filePath;
    if (p.empty()) {
        error = "请先完成录音。";
        return false;
    }
    const std::string outside = "仅支持录音目录内的 WAV 文件。";
    std::error_code ec;
    // Canonical on both sides: "..", links and relative parts are resolved before comparing.
    fs::path full = fs::weakly_canonical(fs::absolute(fs::path(p), ec), ec);
    // A missing file is no error at this point, since weakly_canonical accepts a tail that does
    // not exist. It is reported further down with its own message.
    if (ec) {
        error = outside;
        return false;
    }
    fs::path dir = fs::weakly_canonical(fs::absolute(fs::path(RecordingDirectory()), ec), ec);
    if (ec) {
        error = outside;
        return false;
    }
    std::string prefix = dir.string();
    // The separator at the end makes the comparison stop at a folder boundary. Without it,
    // /data/Recordings2/a.wav would pass as being inside /data/Recordings.
    if (prefix.empty() || prefix.back() != fs::path::preferred_separator) prefix += fs::path::preferred_separator;
    const std::string s = full.string();
    // The length test refuses the folder itself. Subfolders are accepted, and so is an upper-case
    // ending such as .WAV.
    if (s.size() <= prefix.size() || s.compare(0, prefix.size(), prefix) != 0 ||
        LowerAscii(full.extension().string()) != ".wav") {
        error = outside;
        return false;
    }
    if (!fs::is_regular_file(full, ec)) {
        error = "录音文件不存在。";
        return false;
    }
    resolved = s;
    return true;
}

OpenedFile::~OpenedFile() {
    if (fd >= 0) close(fd);
}

OpenedFilePtr Recording::OpenResolved(const std::string& filePath, std::string& resolved, std::string& error) {
    if (!ResolvePath(filePath, resolved, error)) return nullptr;
    // The resolved path has no links left: one at the end now was put there since.
    int fd = open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // With O_NOFOLLOW, a link as the last path component fails with ELOOP and gets the
    // outside-the-folder message. Other open failures are reported as a missing file.
    if (fd < 0) {
        error = errno == ELOOP ? "仅支持录音目录内的 WAV 文件。" : "录音文件不存在。";
        return nullptr;
    }
    // The shared pointer owns the descriptor from here on, so the early returns below close it.
    auto file = std::make_shared<OpenedFile>(fd);
    struct stat st {};
    // The type is asked of the open descriptor, not the name. O_NONBLOCK keeps a pipe found under
    // that name from blocking the open, and this test then refuses it.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "录音文件不存在。";
        return nullptr;
    }
    // A folder on the way swapped for a link lands elsewhere: ask the system
    // where the opened file really is.
    char where[4096];
    // readlink writes no terminating zero, so the text is built from the returned length.
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), where, sizeof where - 1);
    if (n > 0 && std::string(where, size_t(n)) != resolved) {
        error = "仅支持录音目录内的 WAV 文件。";
        return nullptr;
    }
    return file;
}

void Recording::PlayRecode(const std::string& filePath, ErrorCallback onError) {
    std::string path, error;
    OpenedFilePtr file = OpenResolved(filePath, path, error);
    if (!file) {
        ReportError(onError, error);
        return;
    }
    AndroidRecordRunner* runner = AndroidRecordRunner::Ensure();
    if (!runner) {
        ReportError(onError, "播放录音失败：无法创建录音管理器。");
        return;
    }
    runner->Play(path, std::move(file), std::move(onError));
}

void Recording::StopPlayRecode() {
    if (AndroidRecordRunner* r = AndroidRecordRunner::Current()) r->StopPlayback();
}

void Recording::ReadAudioFile(const std::string& filePath, BytesCallback onSuccess, ErrorCallback onError) {
    std::string path, error;
    OpenedFilePtr file = OpenResolved(filePath, path, error);
    if (!file) {
        ReportError(onError, error);
        return;
    }
    AndroidRecordRunner* runner = AndroidRecordRunner::Ensure();
    if (!runner) {
        ReportError(onError, "读取录音失败：无法创建录音管理器。");
        return;
    }
    runner->Read(std::move(file), std::move(onSuccess), std::move(onError));
}

void Recording::ReadAudioFile(BytesCallback onSuccess, ErrorCallback onError) {
    ReadAudioFile("", std::move(onSuccess), std::move(onError));
}
void Recording::ReadAudioFile() { ReadAudioFile("", nullptr, nullptr); }

void Recording::DeleteRecodeFile(const std::string& filePath, DoneCallback onSuccess, ErrorCallback onError) {
    std::string path, error;
    if (!ResolvePath(filePath, path, error)) {
        ReportError(onError, error);
        return;
    }
    AndroidRecordRunner* runner = AndroidRecordRunner::Current();
    // Playback is stopped only when it is this file that plays; another recording plays on.
    if (runner && runner->Playing() && runner->playingPath == path) runner->StopPlayback();
    std::error_code ec;
    // remove returns false without an error code when the file vanished after the path check,
    // hence the separate text for that case.
    if (!fs::remove(path, ec) || ec) {
        ReportError(onError, "删除录音失败：" + (ec ? ec.message() : std::string("文件已不存在。")));
        return;
    }
    if (!gLastPath.empty()) {
        std::error_code ec2;
        // The stored path may be spelled differently from the canonical one. If /a links to /b, a
        // stored /a/Recordings/x.wav still matches /b/Recordings/x.wav, even though the file
        // itself is already gone.
        fs::path last = fs::weakly_canonical(fs::absolute(fs::path(gLastPath), ec2), ec2);
        if (gLastPath == path || (!ec2 && last.string() == path)) gLastPath.clear();
    }
    // Comes last, so the callback already sees the last path cleared and may start a new
    // recording.
    Invoke(onSuccess);
}

void Recording::DeleteRecodeFile(DoneCallback onSuccess, ErrorCallback onError) {
    DeleteRecodeFile("", std::move(onSuccess), std::move(onError));
}
void Recording::DeleteRecodeFile() { DeleteRecodeFile("", nullptr, nullptr); }

} // namespace GameRecording
