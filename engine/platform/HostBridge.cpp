#include "engine/platform/HostBridge.h"

namespace eng {
namespace {
std::vector<std::string>& Calls() {
    static std::vector<std::string> v;
    return v;
}
} // namespace

bool HostBridge::IsAndroid() { return false; }
void HostBridge::Call(const std::string& method, const std::vector<std::string>&) { Calls().push_back(method); }
bool HostBridge::CallBool(const std::string& method, bool fallback) {
    Calls().push_back(method);
    return fallback;
}
int HostBridge::CallInt(const std::string& method, int fallback) {
    Calls().push_back(method);
    return fallback;
}
std::string HostBridge::CallString(const std::string& method, const std::string& fallback) {
    Calls().push_back(method);
    return fallback;
}
const std::vector<std::string>& HostBridge::CallLog() { return Calls(); }
void HostBridge::ClearCallLog() { Calls().clear(); }

} // namespace eng
