/*
 * Drives the recording API through a scripted microphone and permission, so each outcome can be
 * provoked and timed exactly. The fixture installs both fakes and ties the runner's clock to
 * engine time; a test then starts a recording, runs frames, and reads which paths or error texts
 * reached the shared outcome lists. The fake microphone hands out samples in step with that same
 * time, so the length of a saved file follows from how long frames were run. File reading is the
 * exception: it finishes on a worker thread and is waited for in real time. The later tests work
 * on files directly, covering which paths are accepted, playback, deletion and size limits.
 */
#include "tests/TestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/MicrophonePermission.h"
#include "engine/audio/WavReader.h"
#include "engine/platform/Paths.h"
#include "game/recording/AndroidRecordRunner.h"
#include "game/recording/Recording.h"
#include "game/recording/Runtime/RecordingErrorMessages.h"
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

using namespace GameRecording;
namespace fs = std::filesystem;

namespace {

// A microphone that delivers samples at its rate in (engine) real time, or never.
class FakeMic : public eng::MicrophoneBackend {
public:
    std::vector<std::string> names{"Fake Mic"};
    // The range reported by GetDeviceCaps; a test sets it before Start, and
    // FrequencyFollowsTheDeviceRange shows which rate each pair leads to.
    int minFreq = 0, maxFreq = 0;
    bool failOpen = false;
    // Opens normally but yields no samples, which is how the startup timeout is provoked.
    bool silent = false;
    bool stopAfterOpen = false; // the device dies right away
    int openedFrequency = 0;
    int opens = 0;
    double openedAt = 0;
    // Samples handed out since the last Open. Read needs it both to work out what is still owed
    // and to keep the wave's phase.
    size_t delivered = 0;
    bool open = false;

    std::vector<std::string> Devices() override { return names; }
    void GetDeviceCaps(const std::string&, int& mn, int& mx) override {
        mn = minFreq;
        mx = maxFreq;
    }
    bool Open(const std::string&, int frequency, std::string& error) override {
        // Counted before the failure check, so refused attempts count too, and a zero proves that
        // capture was never tried.
        ++opens;
        if (failOpen) {
            error = "device busy";
            return false;
        }
        openedFrequency = frequency;
        openedAt = eng::Time::unscaledTime();
        delivered = 0;
        open = true;
        return true;
    }
    // Works out the total owed since opening and returns what has not been handed over yet. At
    // 16000 Hz, 0.5 s after opening, 8000 samples are due; with 7800 delivered the call gives 200,
    // or max if that is smaller, and the rest stays owed to the next call.
    size_t Read(float* out, size_t max) override {
        if (!open || silent) return 0;
        size_t due = size_t((eng::Time::unscaledTime() - openedAt) * openedFrequency);
        // The comparison comes first because both counts are unsigned: a plain subtraction would
        // wrap to a huge number if nothing new were due.
        size_t n = std::min(max, due > delivered ? due - delivered : 0);
        // A square wave of 25 samples at 0.25 and 25 at -0.25. Indexing from delivered keeps it
        // continuous across calls of different sizes.
        for (size_t i = 0; i < n; ++i) out[i] = 0.25f * float(((delivered + i) % 50) < 25 ? 1 : -1);
        delivered += n;
        return n;
    }
    // Follows the open flag alone, so a test that calls Close itself looks to the runner like a
    // device that went away in mid-recording.
    bool IsActive() override { return open; }
    void Close() override { open = false; }
};

// Asking only counts the request and never changes the answer. The test sets granted itself, which
// lets it choose when, or whether, the user replies.
class FakePermission : public eng::MicrophonePermission {
public:
    bool granted = false;
    bool throwOnRequest = false;
    int requests = 0;
    bool HasUserAuthorized(const std::string& p) override { return p == RecordAudio && granted; }
    void RequestUserPermission(const std::string&) override {
        ++requests;
        if (throwOnRequest) throw std::runtime_error("no activity");
    }
};

// Lists rather than flags, so a callback that fires twice, or a success and an error for the same
// recording, shows up in the counts.
struct Outcome {
    std::vector<std::string> paths, errors;
};

class RecordingTest : public EngineTest {
protected:
    std::shared_ptr<FakeMic> mic = std::make_shared<FakeMic>();
    std::shared_ptr<FakePermission> permission = std::make_shared<FakePermission>();
    Outcome out;

    void SetUp() override {
        EngineTest::SetUp();
        // The fakes go in before any test starts a recording. Permission is granted by default, so
        // only the tests about authorization have to deal with it.
        eng::Microphone::SetBackend(mic);
        permission->granted = true;
        eng::MicrophonePermission::SetCurrent(permission);
        // With the runner's clock on engine time, Run(119) passes through a permission wait in
        // simulated frames, and the limits can be checked just before and just after they fall
        // due.
        AndroidRecordRunner::SetClockForTests([] { return double(eng::Time::unscaledTime()); });
        fs::remove_all(Recording::RecordingDirectory());
    }
    void TearDown() override {
        // The base teardown runs while the fakes are still installed; only then are the backend,
        // the permission and the clock put back.
        EngineTest::TearDown();
        eng::Microphone::SetBackend(nullptr);
        eng::MicrophonePermission::SetCurrent(nullptr);
        AndroidRecordRunner::SetClockForTests(nullptr);
    }
    void Start(int seconds) {
        Recording::StartRecode(
            seconds, [this](const std::string& p) { out.paths.push_back(p); },
            [this](const std::string& e) { out.errors.push_back(e); });
    }
    static std::vector<fs::path> Files() {
        std::vector<fs::path> v;
        std::error_code ec;
        // The error code overload gives an empty list when the folder does not exist, as after a
        // test that saved nothing, where the plain one would throw.
        for (auto& e : fs::directory_iterator(Recording::RecordingDirectory(), ec)) v.push_back(e.path());
        return v;
    }
    // Takes off the 44-byte WAV header; what is left holds two bytes per frame, being 16-bit mono.
    // The file must exist and be at least 44 bytes long, since the result is unsigned.
    static uintmax_t DataBytes(const std::string& path) { return fs::file_size(path) - 44; }
    // Frames until pred holds, with real pauses for the worker thread (bounded).
    static bool RunUntil(const std::function<bool()>& pred, double realSeconds = 3) {
        // The limit is on the wall clock because the worker thread does not follow engine time.
        // The condition is tested before the first frame, so one that already holds costs no
        // frame.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Records to the full length, with 0.2 s to spare for saving. A failed count does not stop the
    // test here, so callers check that the returned path is not empty before using it.
    std::string RecordOne(int seconds = 1) {
        size_t before = out.paths.size();
        Start(seconds);
        Run(float(seconds) + 0.2f);
        EXPECT_EQ(out.paths.size(), before + 1) << (out.errors.empty() ? "" : out.errors[0]);
        return out.paths.empty() ? "" : out.paths.back();
    }
};

TEST_F(RecordingTest, DurationLimits) {
    // Each refusal arrives inside the call: no frame is run before the error is checked.
    for (int bad : {0, -3, 601}) {
        Start(bad);
        ASSERT_EQ(out.errors.size(), 1u) << bad;
        EXPECT_EQ(out.errors[0], "录音时长必须为 1～600 秒。");
        EXPECT_FALSE(Recording::IsRecording());
        out.errors.clear();
    }
    EXPECT_TRUE(eng::Log::Contains("[Recording] 录音时长必须为 1～600 秒。"));
    // Both ends of the range are allowed. Stopping after 0.2 s still saves a file, so each pass
    // adds one path without running 600 s.
    for (int good : {1, 600}) {
        Start(good);
        EXPECT_TRUE(Recording::IsRecording());
        Run(0.2f);
        Recording::StopRecode();
        EXPECT_TRUE(out.errors.empty()) << good;
    }
    EXPECT_EQ(out.paths.size(), 2u);
}

TEST_F(RecordingTest, FullRecordingSavesExactlyTheRequestedFrames) {
    // Equal bounds pin the rate to 8000 Hz, so the expected size is exact: 60 * 8000 = 480000
    // frames, or 960000 bytes. The 60.5 s run in total would yield more samples, so this also
    // checks that the surplus is cut off.
    mic->minFreq = mic->maxFreq = 8000;
    Start(60);
    EXPECT_TRUE(Recording::IsRecording());
    EXPECT_FALSE(Recording::IsListening()); // no sample yet
    Run(0.5f);
    EXPECT_TRUE(Recording::IsListening());
    Run(60.f);
    ASSERT_EQ(out.paths.size(), 1u) << (out.errors.empty() ? "" : out.errors[0]);
    EXPECT_FALSE(Recording::IsRecording());
    const std::string path = out.paths[0];
    EXPECT_EQ(Recording::LastRecodePath(), path);
    EXPECT_EQ(mic->openedFrequency, 8000);
    EXPECT_EQ(DataBytes(path), 60u * 8000 * 2);
    // Named from the UTC time and a GUID, inside the recordings folder, nothing else left.
    std::regex name(R"(\d{8}_\d{6}_[0-9a-f]{32}\.wav)");
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), name)) << path;
    EXPECT_EQ(fs::path(path).parent_path(), fs::weakly_canonical(Recording::RecordingDirectory()));
    // Just the finished recording may remain; a leftover temporary file would make this two.
    EXPECT_EQ(Files().size(), 1u);
    EXPECT_FALSE(mic->open);
}

TEST_F(RecordingTest, FrequencyFollowsTheDeviceRange) {
    struct {
        // The results fit a preferred 16000 Hz brought into the device's range, with a bound of
        // zero or less meaning no bound: 44100..48000 raises it to 44100, 0..8000 lowers it to
        // 8000, and 0..0 leaves it alone.
        int mn, mx, expect;
    } cases[] = {{44100, 48000, 44100}, {8000, 8000, 8000}, {0, 0, 16000},
                 {0, 8000, 8000},       {22050, 0, 22050},  {-1, 0, 16000}};
    for (auto c : cases) {
        mic->minFreq = c.mn;
        mic->maxFreq = c.mx;
        Start(1);
        EXPECT_EQ(mic->openedFrequency, c.expect) << c.mn << ".." << c.mx;
        Recording::StopRecode();
        Run(0.05f);
    }
}

TEST_F(RecordingTest, BusyRefusalAndEarlyStop) {
    Start(10);
    Run(0.5f);
    // The refusal goes to the second caller's error callback and must not disturb the recording
    // already running.
    Start(3);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0], "正在录音或等待授权，请勿重复开始。");
    EXPECT_TRUE(Recording::IsRecording()); // the first goes on
    Run(1.f);
    Recording::StopRecode();
    ASSERT_EQ(out.paths.size(), 1u);
    // Stopped after about 1.5 s at 16000 Hz.
    uintmax_t frames = DataBytes(out.paths[0]) / 2;
    // 24000 frames are expected, give or take 800 (0.05 s), because starting and stopping fall on
    // frame boundaries.
    EXPECT_NEAR(double(frames), 1.5 * 16000, 0.05 * 16000);
    EXPECT_FALSE(Recording::IsRecording());
    // After a failure or a completion the runner takes a new recording.
    EXPECT_EQ(RecordOne().empty(), false);
}

// Three failures in a row on the same runner, so each one must also leave it ready for the next
// Start. The first two are reported at once; the silent device is given up after about 5 s,
// bracketed by the checks at 4.9 s and 5.2 s.
TEST_F(RecordingTest, StartFailures) {
    mic->names.clear();
    Start(2);
    mic->names = {"Fake Mic"};
    mic->failOpen = true;
    Start(2);
    mic->failOpen = false;
    mic->silent = true;
    Start(2);
    Run(4.9f);
    EXPECT_EQ(out.errors.size(), 2u);
    EXPECT_TRUE(Recording::IsRecording());
    Run(0.3f);
    ASSERT_EQ(out.errors.size(), 3u);
    EXPECT_EQ(out.errors[0], "启动录音失败：未检测到麦克风。");
    EXPECT_EQ(out.errors[1], "启动录音失败：无法启动麦克风。");
    EXPECT_EQ(out.errors[2], "麦克风启动超时，请检查系统麦克风开关。");
    EXPECT_FALSE(Recording::IsRecording());
    EXPECT_FALSE(mic->open);
    EXPECT_TRUE(Files().empty());
}

TEST_F(RecordingTest, DeviceThatStopsByItselfEndsTheRecording) {
    // The device delivers half a second, then goes away.
    Start(3);
    Run(0.5f);
    // Ends as a success with the half second captured so far, although 3 s were asked for.
    mic->Close();
    Run(0.1f);
    ASSERT_EQ(out.paths.size(), 1u);
    EXPECT_NEAR(double(DataBytes(out.paths[0]) / 2), 0.5 * 16000, 0.05 * 16000);
    // Gone before any sample: nothing to save.
    Start(3);
    // No frame has run since Start, so engine time has not moved and the microphone has delivered
    // nothing.
    mic->Close();
    Run(0.1f);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0], "保存录音失败：没有有效录音数据。");
}

TEST_F(RecordingTest, PermissionWaitAndFocusRules) {
    permission->granted = false;
    // Answered "yes" while the dialog is up: capture starts.
    Start(1);
    EXPECT_EQ(permission->requests, 1);
    eng::Engine::SetFocus(false);
    // Far longer than the 1 s after which a refusal is assumed, yet no error: that countdown does
    // not apply while the dialog holds the focus.
    Run(3.f);
    EXPECT_TRUE(out.errors.empty());
    permission->granted = true;
    eng::Engine::SetFocus(true);
    // Leaves time to notice the grant and then record the full second.
    Run(1.5f);
    ASSERT_EQ(out.paths.size(), 1u);

    // Refused with the dialog never taking focus: refused 1 s after the request.
    permission->granted = false;
    Start(1);
    Run(0.9f);
    EXPECT_TRUE(out.errors.empty());
    Run(0.2f);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0], "麦克风权限未授权，请在系统设置中开启。");

    // Refused in a dialog that took the focus: looked at 0.5 s after focus returns.
    Start(1);
    eng::Engine::SetFocus(false);
    Run(10.f);
    EXPECT_EQ(out.errors.size(), 1u);
    eng::Engine::SetFocus(true);
    // 0.4 s and then 0.6 s after focus returns, one on either side of the 0.5 s delay. The 10 s
    // spent in the dialog do not count towards it.
    Run(0.4f);
    EXPECT_EQ(out.errors.size(), 1u);
    Run(0.2f);
    ASSERT_EQ(out.errors.size(), 2u);
    EXPECT_EQ(out.errors[1], "麦克风权限未授权，请在系统设置中开启。");

    // No answer at all within 120 s.
    Start(1);
    eng::Engine::SetFocus(false);
    // Focus never comes back here, so neither refusal rule applies and only the overall limit can
    // end the wait: nothing at 119 s, the timeout by 120.5 s.
    Run(119.f);
    EXPECT_EQ(out.errors.size(), 2u);
    Run(1.5f);
    ASSERT_EQ(out.errors.size(), 3u);
    EXPECT_EQ(out.errors[2], "等待麦克风授权超时。");
    eng::Engine::SetFocus(true);

    // Asking threw.
    permission->throwOnRequest = true;
    Start(1);
    ASSERT_EQ(out.errors.size(), 4u);
    // The exception's own text is appended to the message, and the runner is free again
    // afterwards.
    EXPECT_EQ(out.errors[3], "申请麦克风权限失败：no activity");
    EXPECT_FALSE(Recording::IsRecording());
}

TEST_F(RecordingTest, StopWhileWaitingForPermissionCancels) {
    permission->granted = false;
    Start(5);
    eng::Engine::SetFocus(false);
    Run(0.5f);
    Recording::StopRecode();
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0], "录音已取消。");
    // The microphone is opened only once permission is there, so a cancelled wait never touches it
    // and leaves no file.
    EXPECT_EQ(mic->opens, 0);
    EXPECT_TRUE(Files().empty());
    EXPECT_FALSE(Recording::IsRecording());
    eng::Engine::SetFocus(true);
}

TEST_F(RecordingTest, PauseSavesAndDestroyCancels) {
    Start(5);
    Run(0.5f);
    // The file is saved within the pause call itself; no frame is run before the path is checked.
    eng::Engine::SetPaused(true);
    ASSERT_EQ(out.paths.size(), 1u);
    EXPECT_FALSE(Recording::IsRecording());
    eng::Engine::SetPaused(false);

    // The runner survives a scene change...
    Start(5);
    eng::SceneManager::LoadSceneNow("test");
    Run(0.2f);
    EXPECT_TRUE(Recording::IsRecording());
    // ...but not its own destruction.
    eng::Destroy(AndroidRecordRunner::Current()->gameObject());
    // The destruction takes effect during this frame. The pending recording must then report an
    // error, not vanish silently, and release the microphone.
    Frame();
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0], "录音管理器已销毁，录音已取消。");
    EXPECT_EQ(AndroidRecordRunner::Current(), nullptr);
    EXPECT_FALSE(Recording::IsRecording());
    EXPECT_FALSE(mic->open);
}

// Covers both kinds of throw: a standard exception, whose text is logged, and a bare int, which
// has none. The zero duration in the second call is the quickest way to reach the error callback.
// Either way the runner must not be left recording.
TEST_F(RecordingTest, ThrowingCallbacksAreContained) {
    Recording::StartRecode(
        1, [](const std::string&) { throw std::runtime_error("boom"); }, nullptr);
    Run(1.2f);
    EXPECT_TRUE(eng::Log::Contains("[Recording] callback threw: boom"));
    Recording::StartRecode(0, nullptr, [](const std::string&) { throw 42; });
    EXPECT_TRUE(eng::Log::Contains("[Recording] error callback threw"));
    EXPECT_FALSE(Recording::IsRecording());
}

TEST_F(RecordingTest, PathsOutsideTheFolderAreRefused) {
    const std::string inside = RecordOne();
    ASSERT_FALSE(inside.empty());
    const fs::path dir = Recording::RecordingDirectory();
    const fs::path data = eng::Paths::DataDir();
    // Sets up one file or link for each way a path can look right and not be: a wrong place, a
    // wrong extension, links leading out of the folder, and a sibling folder whose name begins the
    // same.
    std::ofstream(data / "outside.wav") << "RIFF";
    std::ofstream(dir / "notes.txt") << "x";
    fs::copy_file(inside, dir / "upper.WAV");
    fs::create_directory_symlink(data, dir / "up");
    fs::create_symlink(data / "outside.wav", dir / "link.wav");
    fs::create_directories(data / "Recordings-evil");
    fs::copy_file(inside, data / "Recordings-evil" / "x.wav");

    const std::string refused = "仅支持录音目录内的 WAV 文件。";
    struct {
        std::string path, error;
    } cases[] = {
        {(data / "outside.wav").string(), refused},
        {(dir / ".." / "outside.wav").string(), refused},
        {(dir / "up" / "outside.wav").string(), refused},
        {(dir / "link.wav").string(), refused},
        {(dir / "notes.txt").string(), refused},
        {(data / "Recordings-evil" / "x.wav").string(), refused}, // a sibling with the same prefix
        {dir.string(), refused},
        {"/etc/passwd", refused},
        {(dir / "missing.wav").string(), "录音文件不存在。"},
        {(dir / "sub" / ".." / "missing.wav").string(), "录音文件不存在。"},
    };
    // ResolvePath, playing and deleting must all give the same verdict. Errors are cleared after
    // the first, so index 0 belongs to playing and index 1 to deleting.
    for (auto& c : cases) {
        std::string resolved, error;
        EXPECT_FALSE(Recording::ResolvePath(c.path, resolved, error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        out.errors.clear();
        Recording::PlayRecode(c.path, [this](const std::string& e) { out.errors.push_back(e); });
        Recording::DeleteRecodeFile(c.path, nullptr, [this](const std::string& e) { out.errors.push_back(e); });
        ASSERT_EQ(out.errors.size(), 2u) << c.path;
        EXPECT_EQ(out.errors[0], c.error);
        EXPECT_EQ(out.errors[1], c.error);
    }
    // A refused delete must leave its target untouched.
    EXPECT_TRUE(fs::exists(data / "outside.wav"));
    EXPECT_TRUE(fs::exists(data / "Recordings-evil" / "x.wav"));
    std::string resolved, error;
    // The extension is matched without regard to case. The next path leaves through the link and
    // comes back into the folder, and is accepted because the resolved location decides, not the
    // spelling.
    EXPECT_TRUE(Recording::ResolvePath((dir / "upper.WAV").string(), resolved, error)) << error;
    EXPECT_TRUE(Recording::ResolvePath((dir / "up" / "Recordings" / "upper.WAV").string(), resolved, error));
    EXPECT_EQ(resolved, fs::weakly_canonical(dir / "upper.WAV").string());
}

TEST_F(RecordingTest, ReadPlayAndDeleteTheLastRecording) {
    const std::string path = RecordOne();
    ASSERT_FALSE(path.empty());

    std::vector<uint8_t> bytes;
    bool read = false;
    Recording::ReadAudioFile(
        [&](const std::vector<uint8_t>& b) {
            bytes = b;
            read = true;
        },
        [&](const std::string& e) { out.errors.push_back(e); });
    EXPECT_FALSE(read); // handed over by polling, never inside the call
    // The worker's result is picked up by a later frame, so frames have to run until it arrives.
    ASSERT_TRUE(RunUntil([&] { return read; }));
    EXPECT_EQ(bytes.size(), fs::file_size(path));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");

    Recording::PlayRecode("", [&](const std::string& e) { out.errors.push_back(e); });
    // An empty path means the last recording. Playback counts as playing from the call on, before
    // a frame has loaded the clip.
    EXPECT_TRUE(Recording::IsPlaying());
    Run(0.1f);
    auto* runner = AndroidRecordRunner::Current();
    ASSERT_TRUE(runner->source);
    EXPECT_TRUE(runner->source->isPlaying());
    EXPECT_TRUE(runner->source->ignoreListenerVolume);
    Run(1.1f);
    EXPECT_FALSE(Recording::IsPlaying()); // one second of sound, played out
    Recording::PlayRecode();
    Run(0.1f);
    EXPECT_TRUE(Recording::IsPlaying());
    // Recording stops playback; playing is refused while recording.
    Start(2);
    EXPECT_FALSE(Recording::IsPlaying());
    Recording::PlayRecode(path, [&](const std::string& e) { out.errors.push_back(e); });
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0], "请在录音结束后播放。");
    Run(2.2f);
    // The second recording is now the last one, so path names the older file in the steps below.
    ASSERT_EQ(out.paths.size(), 2u);
    out.errors.clear();

    // Deleting the last recording (while it plays) stops it and forgets it.
    Recording::PlayRecode();
    Run(0.1f);
    bool deleted = false;
    Recording::DeleteRecodeFile([&] { deleted = true; }, [&](const std::string& e) { out.errors.push_back(e); });
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(Recording::IsPlaying());
    EXPECT_TRUE(Recording::LastRecodePath().empty());
    EXPECT_FALSE(fs::exists(out.paths[1]));
    EXPECT_TRUE(fs::exists(path)); // the older one stays
    // With the last recording forgotten, calls without a path fail instead of falling back to the
    // older file that still exists. Missing success callbacks are accepted.
    auto onError = [&](const std::string& e) { out.errors.push_back(e); };
    Recording::PlayRecode("", onError);
    Recording::ReadAudioFile(nullptr, onError);
    Recording::DeleteRecodeFile(nullptr, onError);
    ASSERT_EQ(out.errors.size(), 3u);
    for (auto& e : out.errors) EXPECT_EQ(e, "请先完成录音。");
    // A named file still works.
    Recording::DeleteRecodeFile(
        path, [&] { deleted = true; }, onError);
    EXPECT_FALSE(fs::exists(path));
}

// The file is opened when its path is checked: a link put in its place before
// the loader runs a frame later plays nothing of the file it points at.
TEST_F(RecordingTest, PlaybackDecodesTheFileThatWasChecked) {
    // The two lengths tell the files apart: a clip of 1 s is the checked file, one of 2 s would be
    // the other.
    const std::string checked = RecordOne(1);
    const std::string other = RecordOne(2);
    ASSERT_FALSE(checked.empty());
    ASSERT_FALSE(other.empty());
    const fs::path outside = fs::path(eng::Paths::DataDir()) / "outside.wav";
    fs::rename(other, outside);
    Recording::PlayRecode(checked, [&](const std::string& e) { out.errors.push_back(e); });
    // Removing the name does not affect a file that is already open, so the loader can still
    // decode the original after the link has taken its place.
    fs::remove(checked);
    fs::create_symlink(outside, checked);
    Run(0.1f);
    auto* runner = AndroidRecordRunner::Current();
    ASSERT_TRUE(runner->source && runner->source->clip) << (out.errors.empty() ? "" : out.errors[0]);
    EXPECT_NEAR(runner->source->clip->length(), 1.f, 0.01f) << "the swapped-in file played";

    // Asked again now, the link is refused.
    out.errors.clear();
    Recording::PlayRecode(checked, [&](const std::string& e) { out.errors.push_back(e); });
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0], "仅支持录音目录内的 WAV 文件。");
}

// Reading and playing stop at the size the WAV reader takes (a sparse file:
// nothing of it is on the disk).
TEST_F(RecordingTest, FilesLargerThanTheReaderTakesAreRefused) {
    // No recording was made in this test, and SetUp removed the folder, so it has to be created
    // first.
    fs::create_directories(Recording::RecordingDirectory());
    const fs::path big = fs::path(Recording::RecordingDirectory()) / "big.wav";
    std::ofstream(big) << "RIFF";
    // One byte over the limit, the smallest size that must be refused.
    fs::resize_file(big, eng::WavReader::MaxFileBytes + 1);
    bool read = false;
    Recording::ReadAudioFile(
        big.string(), [&](const std::vector<uint8_t>&) { read = true; },
        [&](const std::string& e) { out.errors.push_back(e); });
    // Waits for either outcome, so a wrongly accepted file fails the next check instead of running
    // into the time limit.
    ASSERT_TRUE(RunUntil([&] { return read || !out.errors.empty(); }));
    EXPECT_FALSE(read);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0], "读取录音失败：录音文件过大。");
    out.errors.clear();
    Recording::PlayRecode(big.string(), [&](const std::string& e) { out.errors.push_back(e); });
    Run(0.1f);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0], "播放录音失败：WAV 文件过大。");
}

TEST_F(RecordingTest, UndecodableFileFailsPlayback) {
    fs::create_directories(Recording::RecordingDirectory());
    const fs::path bad = fs::path(Recording::RecordingDirectory()) / "bad.wav";
    // Location and extension are fine, so the path check passes and the failure comes from
    // decoding. Only the start of the message is compared, as the rest is the decoder's own
    // detail.
    std::ofstream(bad) << "not a wave file at all";
    Recording::PlayRecode(bad.string(), [&](const std::string& e) { out.errors.push_back(e); });
    Run(0.1f);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].rfind("播放录音失败：", 0), 0u) << out.errors[0];
    EXPECT_FALSE(Recording::IsPlaying());
}

// The short text is chosen when a known phrase occurs anywhere in the input, with English case
// ignored. The rest, including the empty string and "too  short" with two spaces, gets the general
// text.
TEST(RecordingErrorMessagesTest, TwoTextsOnly) {
    struct {
        std::string in, out;
    } cases[] = {
        {"Recording TOO SHORT", "录音过短"}, {"录音过短，请重试", "录音过短"}, {"x录音时间太短", "录音过短"},
        {"录音时长过短", "录音过短"},        {"", "录音失败，请重试"},         {"麦克风启动超时", "录音失败，请重试"},
        {"too  short", "录音失败，请重试"}};
    for (auto& c : cases) EXPECT_EQ(RecordingErrorMessages::ToUserMessage(c.in), c.out) << c.in;
}

} // namespace
