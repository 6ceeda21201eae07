/*
 * Keeps one process-wide permission object, at first a desktop one that grants everything and
 * ignores requests.
 */
#include "engine/audio/MicrophonePermission.h"

namespace eng {

namespace {
class DesktopPermission : public MicrophonePermission {
public:
    bool HasUserAuthorized(const std::string&) override { return true; }
    void RequestUserPermission(const std::string&) override {}
};

std::shared_ptr<MicrophonePermission>& Slot() {
    static std::shared_ptr<MicrophonePermission> p = std::make_shared<DesktopPermission>();
    return p;
}
} // namespace

MicrophonePermission& MicrophonePermission::Current() { return *Slot(); }

void MicrophonePermission::SetCurrent(std::shared_ptr<MicrophonePermission> p) {
    // The slot is never left null, since Current dereferences it unchecked.
    Slot() = p ? std::move(p) : std::make_shared<DesktopPermission>();
}

} // namespace eng
