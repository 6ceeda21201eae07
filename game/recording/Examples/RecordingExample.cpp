/*
 * Runs one recording, then plays, reads and deletes it, logging each outcome. Run clears the old
 * results and starts Demo, a coroutine that turns callbacks into waits: each callback sets a
 * shared flag and the coroutine looks at it once a frame. Only a failed recording ends the
 * sequence early; after a later error the next step still runs.
 */
#include "game/recording/Examples/RecordingExample.h"
#include "engine/core/Log.h"
#include "game/recording/Recording.h"
#include <memory>

namespace GameRecording {

void RecordingExample::Start() {
    if (runOnStart) Run();
}

void RecordingExample::Run() {
    Finished = false;
    results.clear();
    StartRoutine(Demo());
}

void RecordingExample::Note(const std::string& line, bool error) {
    results.push_back(line);
    if (error) eng::Log::Warning("[RecordingExample] " + line);
    else eng::Log::Info(line);
}

eng::Routine RecordingExample::Demo() {
    // Shared flags: a callback may outlive this routine if the object goes first.
    auto done = std::make_shared<bool>(false);
    auto ok = std::make_shared<bool>(false);
    // Callbacks test this reference before logging, so a result that comes after the component is
    // gone is dropped.
    eng::Ref<RecordingExample> self(this);
    auto note = [self](const std::string& line, bool error) {
        if (self) self->Note(line, error);
    };
    Recording::StartRecode(
        seconds,
        [note, done, ok](const std::string& path) {
            note("录音文件：" + path, false);
            *ok = *done = true;
        },
        [note, done](const std::string& error) {
            note(error, true);
            *done = true;
        });
    while (!*done) co_await eng::NextFrame{};
    if (!*ok) {
        Finished = true;
        co_return;
    }

    *done = false;
    Recording::PlayRecode("", [note](const std::string& error) { note(error, true); });
    // Playback reports errors but not its end, so the end is found by asking IsPlaying each frame.
    co_await eng::NextFrame{};
    while (Recording::IsPlaying()) co_await eng::NextFrame{};

    Recording::ReadAudioFile(
        [note, done](const std::vector<uint8_t>& bytes) {
            note("音频：" + std::to_string(bytes.size()) + " 字节", false);
            *done = true;
        },
        [note, done](const std::string& error) {
            note(error, true);
            *done = true;
        });
    while (!*done) co_await eng::NextFrame{};

    // Deletion calls back before it returns, so there is no flag to wait for.
    Recording::DeleteRecodeFile([note] { note("删除成功", false); },
                                [note](const std::string& error) { note(error, true); });
    Finished = true;
}

} // namespace GameRecording
