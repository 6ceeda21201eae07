/*
 * Reduces a raw recording error to one of two fixed texts by searching for known too-short
 * phrases, ignoring ASCII case.
 */
#include "game/recording/Runtime/RecordingErrorMessages.h"

namespace GameRecording {

std::string RecordingErrorMessages::ToUserMessage(const std::string& error) {
    std::string e = error;
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (const char* shortHint : {"too short", "录音过短", "录音时间太短", "录音时长过短"})
        if (e.find(shortHint) != std::string::npos) return "录音过短";
    return "录音失败，请重试";
}

} // namespace GameRecording
