#pragma once
#include <functional>
#include <string>
#include <vector>

namespace eng {

// What answers the game's calls to the host application. On Android it is the
// current activity (reached through JNI); on the desktop a stand-in that acts
// like one. Answers to asynchronous calls come back as host messages (Post).
// A value passed to or returned by a platform object's method: text (the Android
// build converts it to the parameter's Java type; booleans come back as "true" or
// "false"), a platform object, or null.
struct HostValue {
    std::string text;
    long long object = 0; // a platform object's handle; 0 with text, or null
    bool isText = false;
    static HostValue Null() { return {}; }
    static HostValue Text(std::string t) { return {std::move(t), 0, true}; }
    static HostValue Object(long long handle) { return {{}, handle, false}; }
    bool IsTrue() const { return isText && text == "true"; }
};
using HostProxyHandler = std::function<HostValue(const std::string& method, const std::vector<HostValue>& args)>;

class IHost {
public:
    virtual ~IHost() = default;
    virtual void Call(const std::string& method, const std::vector<std::string>& args) = 0;
    virtual bool CallBool(const std::string& method, bool fallback) = 0;
    virtual int CallInt(const std::string& method, int fallback) = 0;
    virtual std::string CallString(const std::string& method, const std::string& fallback) = 0;

    // Platform objects (on Android, Java objects held through JNI), named by handles; 0
    // is none. A call the platform fails throws std::runtime_error with its message. A
    // host without platform objects (the desktop's) makes none.
    virtual long long CurrentActivity() { return 0; }
    virtual void RunOnUiThread(long long /*activity*/, std::function<void()> step) { step(); }
    virtual long long NewObject(const std::string& /*javaClass*/, const std::vector<HostValue>& /*args*/) { return 0; }
    // An object implementing a platform interface; its calls reach handler on the platform's thread.
    virtual long long NewProxy(const std::string& /*javaInterface*/, HostProxyHandler /*handler*/) { return 0; }
    virtual HostValue CallObject(long long /*object*/, const std::string& /*method*/,
                                 const std::vector<HostValue>& /*args*/) {
        return {};
    }
    virtual void ReleaseObject(long long /*object*/) {}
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

    // Platform objects through the host (see IHost); without a host there are none.
    static long long CurrentActivity();
    static void RunOnUiThread(long long activity, std::function<void()> step);
    static long long NewObject(const std::string& javaClass, const std::vector<HostValue>& args = {});
    static long long NewProxy(const std::string& javaInterface, HostProxyHandler handler);
    static HostValue CallObject(long long object, const std::string& method, const std::vector<HostValue>& args = {});
    static void ReleaseObject(long long object);

    // Opens a web page in the system's browser; headless runs only log it.
    static bool OpenUrl(const std::string& url);

    // The latest methods called, oldest first (for tests and the debug log). It
    // keeps at most CallLogLimit: a long session calls the host at every lesson.
    static constexpr size_t CallLogLimit = 512;
    static const std::vector<std::string>& CallLog();
    static void ClearCallLog();
};

} // namespace eng
