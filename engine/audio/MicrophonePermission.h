#pragma once
#include <memory>
#include <string>

namespace eng {

// Runtime permissions as the platform grants them. The desktop grants
// everything; the Android build puts in one that asks the system.
class MicrophonePermission {
public:
    static constexpr const char* RecordAudio = "android.permission.RECORD_AUDIO";

    virtual ~MicrophonePermission() = default;
    virtual bool HasUserAuthorized(const std::string& permission) = 0;
    // Shows the system's dialog; the answer shows up later in HasUserAuthorized.
    // May throw when the platform cannot ask.
    virtual void RequestUserPermission(const std::string& permission) = 0;

    static MicrophonePermission& Current();
    // Null puts back the desktop one.
    static void SetCurrent(std::shared_ptr<MicrophonePermission> p);
};

} // namespace eng
