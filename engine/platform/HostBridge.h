#pragma once
#include <string>
#include <vector>

namespace eng {

// What answers the game's calls to the host application. On Android it is the
// current activity (reached through JNI); on the desktop a stand-in that acts
// like one. Answers to asynchronous calls come back as host messages (Post).
class IHost {
public:
    virtual ~IHost() = default;
    virtual void Call(const std::string& method, const std::vector<std::string>& args) = 0;
    virtual bool CallBool(const std::string& method, bool fallback) = 0;
    virtual int CallInt(const std::string& method, int fallback) = 0;
    virtual std::string CallString(const std::string& method, const std::string& fallback) = 0;
};

// Components that take host messages derive from this; a message addressed to
// an object reaches every enabled receiver on it.
struct IHostMessageReceiver {
    virtual void OnHostMessage(const std::string& message) = 0;
    virtual ~IHostMessageReceiver() = default;
};

// The bridge to the host application. Without a host every call is a no-op
// that returns its fallback, so the game answers locally.
class HostBridge {
public:
    static bool IsAndroid();
    // The host in use (none by default: tests and tools run without one).
    static void SetHost(IHost* host);
    static IHost* Host();
    static bool HasHost() { return Host() != nullptr; }

    // Calls a method by name on the host. Arguments are passed as text; the
    // Android build converts them to the method's Java types.
    static void Call(const std::string& method, const std::vector<std::string>& args = {});
    static bool CallBool(const std::string& method, bool fallback);
    static int CallInt(const std::string& method, int fallback);
    static std::string CallString(const std::string& method, const std::string& fallback);

    // The host's answer to the object named target, delivered on the main
    // thread before the next frame's Update (as the engine delivers messages).
    static void Post(const std::string& target, const std::string& message);
    static void DeliverPending();

    // Opens a web page in the system's browser; headless runs only log it.
    static bool OpenUrl(const std::string& url);

    // The latest methods called, oldest first (for tests and the debug log). It
    // keeps at most CallLogLimit: a long session calls the host at every lesson.
    static constexpr size_t CallLogLimit = 512;
    static const std::vector<std::string>& CallLog();
    static void ClearCallLog();
};

} // namespace eng
