#pragma once
// The game's host on Android: every IHost call goes to Java through JNI, to the static
// methods of tovrin.host.GameBridge (android/java/), which calls the activity by name and
// works the platform objects by reflection. Platform objects are JNI global references
// named by handles; a proxy's calls come back to its HostProxyHandler through a native
// method, and host messages posted in Java reach HostBridge before the next frame.
//
// Only the Android build and its desktop test use this header: it is the one place that
// sees jni.h, which the engine, the game and the content never include.
#include "engine/platform/HostBridge.h"
#include "engine/scene/Engine.h"
#include <jni.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

class JniHost final : public IHost, private ISystem {
public:
    static constexpr const char* BridgeClass = "tovrin/host/GameBridge";
    static constexpr const char* HandlerClass = "tovrin/host/NativeHandler";
    // The current activity always has this handle; the bridge keeps it (releasing it does nothing).
    static constexpr long long ActivityHandle = 1;

    // Looks up the bridge classes and registers their native methods, so it must run where
    // their class loader is the current one: on Android in JNI_OnLoad, on the desktop after
    // the VM is made. Throws std::runtime_error when the classes are missing. One at a time.
    explicit JniHost(JavaVM* vm);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    // Calls by name on the activity. A missing method, no activity or a Java exception
    // logs a warning and answers the fallback: the game goes on as if answered locally.
    void Call(const std::string& method, const std::vector<std::string>& args) override;
    bool CallBool(const std::string& method, bool fallback) override;
    int CallInt(const std::string& method, int fallback) override;
    std::string CallString(const std::string& method, const std::string& fallback) override;

    // Platform objects. A Java exception becomes std::runtime_error with its message. The
    // platform objects passed to a proxy's handler are lent for the call: they are released
    // when it returns (like a JNI local reference).
    long long CurrentActivity() override;
    void RunOnUiThread(long long activity, std::function<void()> step) override;
    long long NewObject(const std::string& javaClass, const std::vector<HostValue>& args) override;
    long long NewProxy(const std::string& javaInterface, HostProxyHandler handler) override;
    HostValue CallObject(long long object, const std::string& method, const std::vector<HostValue>& args) override;
    void ReleaseObject(long long object) override;

    // Global references held for platform objects (the activity's included) and live proxy handlers.
    size_t LiveObjects() const;
    size_t LiveHandlers() const;

    // The environment of the calling thread, which is attached to the VM the first time
    // (and detached when it ends).
    JNIEnv* Env();

private:
    friend struct JniNatives;
    JavaVM* vm;
    jclass bridge = nullptr, handlerClass = nullptr, stringClass = nullptr, objectClass = nullptr;
    struct Methods {
        jmethodID activity, call, callBool, callInt, callString, newObject, newProxy, callObject, describe;
    } m{};

    mutable std::mutex lock;
    std::unordered_map<long long, jobject> objects;
    std::unordered_map<long long, std::shared_ptr<HostProxyHandler>> handlers;
    long long nextHandle = ActivityHandle + 1;
    std::vector<std::pair<std::string, std::string>> mailbox; // posted on any thread

    // ISystem: hands the posted messages to HostBridge ahead of its own delivery.
    int Order() const override { return -101; }
    void BeforeUpdate() override;

    long long Keep(JNIEnv* env, jobject local);
    jobject Lookup(long long handle) const;
    jobjectArray ToJava(JNIEnv* env, const std::vector<HostValue>& args);
    HostValue FromJava(JNIEnv* env, jobject value);
    // Throws the pending Java exception as std::runtime_error (and clears it).
    void Rethrow(JNIEnv* env);
    std::string Describe(JNIEnv* env, jthrowable error);
    // The by-name calls: the pending Java exception, if any, logged as a warning.
    bool Failed(JNIEnv* env, const std::string& method);
};

} // namespace eng
