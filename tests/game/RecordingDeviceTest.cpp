// The real capture path: SDL's "disk" audio driver stands in for the microphone
// by reading prepared samples, and independent tools check the file we write.
#include "tests/TestSupport.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/MicrophonePermission.h"
#include "engine/platform/Paths.h"
#include "game/recording/AndroidRecordRunner.h"
#include "game/recording/Examples/RecordingExample.h"
#include "game/recording/Recording.h"
#include "tests/ScriptRunner.h"
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace GameRecording;
namespace fs = std::filesystem;

namespace {

// Runs a program with fixed arguments (no shell) and returns its standard output.
bool RunTool(const std::vector<std::string>& args, std::string& output) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[512];
    ssize_t n;
    output.clear();
    while ((n = read(fds[0], buf, sizeof buf)) > 0) output.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class RecordingDeviceTest : public EngineTest {
protected:
    fs::path input;
    void SetUp() override {
        EngineTest::SetUp();
        // Every test starts with no recordings, whatever ran before it in this process.
        fs::remove_all(Recording::RecordingDirectory());
        // Four seconds of a 440 Hz tone, as 32-bit float mono at 16000 Hz (the format we open).
        input = fs::path(eng::Paths::DataDir()) / "mic-in.raw";
        std::ofstream out(input, std::ios::binary);
        for (int i = 0; i < 16000 * 4; ++i) {
            float x = 0.5f * float(std::sin(2 * M_PI * 440 * i / 16000.0));
            out.write(reinterpret_cast<const char*>(&x), sizeof x);
        }
        out.close();
        eng::Microphone::SetBackend(nullptr); // drop any SDL audio held so the driver is chosen again
        eng::AudioMixer::ReleaseAllSdlAudio();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        eng::Microphone::SetBackend(eng::Microphone::CreateSdlBackend());
        eng::MicrophonePermission::SetCurrent(nullptr);
        AndroidRecordRunner::SetClockForTests(nullptr);
    }
    void TearDown() override {
        EngineTest::TearDown();
        eng::Microphone::SetBackend(nullptr);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILEIN");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    // Frames paced to the wall clock (the device delivers in real time).
    static bool RunRealtimeUntil(const std::function<bool()>& pred, double limit) {
        using clock = std::chrono::steady_clock;
        auto start = clock::now(), next = start;
        while (!pred()) {
            if (clock::now() - start > std::chrono::duration<double>(limit)) return false;
            Frame();
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        return true;
    }
};

TEST_F(RecordingDeviceTest, CapturedFileIsAValidWave) {
    ASSERT_FALSE(eng::Microphone::devices().empty()) << "the disk driver offers one capture device";
    std::string path, error;
    Recording::StartRecode(
        1, [&](const std::string& p) { path = p; }, [&](const std::string& e) { error = e; });
    ASSERT_TRUE(RunRealtimeUntil([&] { return !path.empty() || !error.empty(); }, 6)) << "no result in time";
    ASSERT_TRUE(error.empty()) << error;
    // Only plain characters reach the tools (they get it as one argument, never through a shell).
    ASSERT_TRUE(std::regex_match(path, std::regex(R"([A-Za-z0-9_./-]+)"))) << path;

    std::string rate, channels, samples;
    if (RunTool({"soxi", "-r", path}, rate) && RunTool({"soxi", "-c", path}, channels) &&
        RunTool({"soxi", "-s", path}, samples)) {
        EXPECT_EQ(Trim(rate), "16000");
        EXPECT_EQ(Trim(channels), "1");
        EXPECT_EQ(Trim(samples), "16000");
    }
    std::string py;
    const char* script = "import sys, wave\n"
                         "w = wave.open(sys.argv[1])\n"
                         "d = w.readframes(w.getnframes())\n"
                         "import array\n"
                         "a = array.array('h', d)\n"
                         "print(w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes(), max(a))\n";
    ASSERT_TRUE(RunTool({"python3", "-c", script, path}, py)) << "python3 could not read " << path;
    std::istringstream in(py);
    int r = 0, c = 0, width = 0, frames = 0, peak = 0;
    in >> r >> c >> width >> frames >> peak;
    EXPECT_EQ(r, 16000);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(frames, 16000);
    EXPECT_NEAR(peak, 0.5 * 32767, 200); // the prepared tone came through
}

TEST_F(RecordingDeviceTest, ExampleSceneLogsItsFourResults) {
    eng::Log::ClearCaptured();
    ASSERT_TRUE(eng::SceneManager::LoadSceneNow("recording-example"));
    eng::Log::SetEchoInfo(false);
    auto* ex = eng::FindObjectOfType<RecordingExample>();
    ASSERT_NE(ex, nullptr);
    ASSERT_TRUE(RunRealtimeUntil([&] { return ex->Finished; }, 15));
    ASSERT_EQ(ex->results.size(), 3u) << (ex->results.empty() ? "" : ex->results.back());
    EXPECT_EQ(ex->results[0].rfind("录音文件：", 0), 0u) << ex->results[0];
    EXPECT_TRUE(std::regex_match(ex->results[1], std::regex("音频：\\d+ 字节"))) << ex->results[1];
    EXPECT_EQ(ex->results[1], "音频：" + std::to_string(44 + 3 * 16000 * 2) + " 字节");
    EXPECT_EQ(ex->results[2], "删除成功");
    EXPECT_TRUE(eng::Log::Contains("删除成功", eng::LogLevel::Info));
    EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 0);
    EXPECT_TRUE(fs::is_empty(Recording::RecordingDirectory()));
    EXPECT_TRUE(Recording::LastRecodePath().empty());
}

// A script runs game time faster than the device delivers sound: while the
// microphone records and the file is read, the script keeps to real time, so
// the example ends with its results instead of being cancelled at quit.
TEST_F(RecordingDeviceTest, ExampleFinishesInAHeadlessScript) {
    // The run inherits the disk driver set up above.
    ScriptRun r = RunTovrinScript("recording-script", "--scene recording-example", "wait 10\nstate\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.errors.find("录音文件："), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("音频：96044 字节"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("删除成功"), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("已取消"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("real time"), std::string::npos) << "the log says why the script slowed down";
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["recording"]["lastPath"], "");
    EXPECT_NEAR(r.states[0]["time"].get<float>(), 10.f, 1e-3f);
}

} // namespace
