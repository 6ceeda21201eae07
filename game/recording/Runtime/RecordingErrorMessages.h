#pragma once
#include <string>

namespace GameRecording {

// What the player sees for any recording error: two short texts only.
class RecordingErrorMessages {
public:
    static std::string ToUserMessage(const std::string& error);
};

} // namespace GameRecording
