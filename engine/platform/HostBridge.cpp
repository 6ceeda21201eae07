/*
 * Passes the game's calls to a platform host and brings the host's messages back to scene objects.
 * With no host set, calls return the fallback, zero or an empty value, so the game also runs
 * without one. Calls other than ReleaseObject are logged first, whether or not a host takes them.
 * Messages wait in a mailbox until a system added to the engine during static initialisation
 * delivers them before an update.
 */
#include "engine/platform/HostBridge.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include <SDL.h>
#include <mutex>
#include <utility>

namespace eng {
namespace {
std::vector<std::string>& Calls() {
    static std::vector<std::string> v;
    return v;
}
// Platform-object calls may come from the host's UI thread. Past the limit the
// older half goes at once, so that keeping the log costs no more than its push.
std::mutex gCallsLock;
void Record(std::string call) {
    std::lock_guard<std::mutex> hold(gCallsLock);
    auto& v = Calls();
    if (v.size() >= HostBridge::CallLogLimit) v.erase(v.begin(), v.begin() + HostBridge::CallLogLimit / 2);
    v.push_back(std::move(call));
}
// Not owned: whoever sets the host must keep it alive until another one or null is set.
IHost*& CurrentHost() {
    static IHost* h = nullptr;
    return h;
}
// Used without the lock that guards the call log, so Post belongs on the same thread as
// DeliverPending.
std::vector<std::pair<std::string, std::string>>& Mailbox() {
    static std::vector<std::pair<std::string, std::string>> m;
    return m;
}

// Hands the host's messages over between frames.
class HostMessages : public ISystem {
public:
    int Order() const override { return -100; }
    void BeforeUpdate() override { HostBridge::DeliverPending(); }
    void SceneUnloading() override {}
};
struct AutoRegister {
    AutoRegister() {
        // Static, so the pointer given to the engine stays valid after this constructor returns.
        static HostMessages system;
        Engine::AddSystem(&system);
    }
} gAutoRegister;
} // namespace

bool HostBridge::IsAndroid() {
#if defined(__ANDROID__)
    return true;
#else
    return false;
#endif
}

void HostBridge::SetHost(IHost* host) { CurrentHost() = host; }
IHost* HostBridge::Host() { return CurrentHost(); }

void HostBridge::Call(const std::string& method, const std::vector<std::string>& args) {
    // Only the method name is logged, not the arguments.
    Record(method);
    if (IHost* h = Host()) h->Call(method, args);
}
bool HostBridge::CallBool(const std::string& method, bool fallback) {
    Record(method);
    return Host() ? Host()->CallBool(method, fallback) : fallback;
}
int HostBridge::CallInt(const std::string& method, int fallback) {
    Record(method);
    return Host() ? Host()->CallInt(method, fallback) : fallback;
}
std::string HostBridge::CallString(const std::string& method, const std::string& fallback) {
    Record(method);
    return Host() ? Host()->CallString(method, fallback) : fallback;
}

long long HostBridge::CurrentActivity() {
    Record("currentActivity");
    return Host() ? Host()->CurrentActivity() : 0;
}
void HostBridge::RunOnUiThread(long long activity, std::function<void()> step) {
    Record("runOnUiThread");
    // With no host the step is dropped without being run, so nothing may wait for it to finish.
    if (Host()) Host()->RunOnUiThread(activity, std::move(step));
}
long long HostBridge::NewObject(const std::string& javaClass, const std::vector<HostValue>& args) {
    Record("new " + javaClass);
    // Zero stands for no object, and ReleaseObject ignores it, so callers can release the result
    // without checking.
    return Host() ? Host()->NewObject(javaClass, args) : 0;
}
long long HostBridge::NewProxy(const std::string& javaInterface, HostProxyHandler handler) {
    Record("proxy " + javaInterface);
    return Host() ? Host()->NewProxy(javaInterface, std::move(handler)) : 0;
}
HostValue HostBridge::CallObject(long long object, const std::string& method, const std::vector<HostValue>& args) {
    Record(method);
    return Host() ? Host()->CallObject(object, method, args) : HostValue{};
}
void HostBridge::ReleaseObject(long long object) {
    if (Host() && object) Host()->ReleaseObject(object);
}

void HostBridge::Post(const std::string& target, const std::string& message) { Mailbox().push_back({target, message}); }

void HostBridge::DeliverPending() {
    if (Mailbox().empty()) return;
    // Taken out first, because a receiver may call Post while it handles a message. The new
    // message goes into the emptied mailbox and waits for the next delivery, instead of changing
    // the list being walked.
    auto mail = std::move(Mailbox());
    Mailbox().clear();
    for (auto& [target, message] : mail) {
        // The receiver may sit in the persistent scene, which Find also searches.
        GameObject* go = GameObject::Find(target);
        if (!go) {
            Log::Warning("[HostBridge] no object '" + target + "' for message " + message);
            continue;
        }
        // Gathered before any is called, so a handler that adds components to the object does not
        // disturb the loop over them.
        std::vector<IHostMessageReceiver*> receivers;
        for (auto& c : go->Components())
            if (!c->DestroyRequested() && c->isActiveAndEnabled())
                if (auto* r = dynamic_cast<IHostMessageReceiver*>(c.get())) receivers.push_back(r);
        for (auto* r : receivers) r->OnHostMessage(message);
    }
}

bool HostBridge::OpenUrl(const std::string& url) {
    // Logged before the checks, so refused addresses appear in the log too. The scheme must match
    // in lower case at the very start of the address.
    Record("OpenUrl " + url);
    // Only web pages: the address is a setting, and another scheme could start a program.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        // An empty address returns false without a warning.
        if (!url.empty()) Log::Warning("[HostBridge] not a web address, not opened: " + url);
        return false;
    }
    // Reports success without opening anything, so callers take the same path as with a window.
    if (Engine::Headless()) {
        Log::Info("[HostBridge] would open " + url);
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning(std::string("[HostBridge] cannot open ") + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

// Returns the live list, not a copy, so later calls change what the caller sees.
const std::vector<std::string>& HostBridge::CallLog() { return Calls(); }
void HostBridge::ClearCallLog() {
    std::lock_guard<std::mutex> hold(gCallsLock);
    Calls().clear();
}

} // namespace eng
