#pragma once
#include <string>
#include <vector>

namespace eng {

// The bridge to the Android host application. On the desktop there is no host:
// IsAndroid() is false and every call is a no-op that returns nothing, so the
// game answers locally. An Android build replaces HostBridge.cpp with JNI calls.
class HostBridge {
public:
    static bool IsAndroid();
    // Calls a method by name on the host activity. Arguments are passed as text;
    // the Android build converts them to the method's Java types.
    static void Call(const std::string& method, const std::vector<std::string>& args = {});
    static bool CallBool(const std::string& method, bool fallback);
    static int CallInt(const std::string& method, int fallback);
    static std::string CallString(const std::string& method, const std::string& fallback);
    // Methods called so far (for tests and the debug log).
    static const std::vector<std::string>& CallLog();
    static void ClearCallLog();
};

} // namespace eng
