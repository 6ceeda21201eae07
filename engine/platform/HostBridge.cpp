#include "engine/platform/HostBridge.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include <SDL.h>
#include <utility>

namespace eng {
namespace {
std::vector<std::string>& Calls() {
    static std::vector<std::string> v;
    return v;
}
// Notes a call; past the limit the older half goes at once, so that keeping
// the log costs no more than its push.
void Note(const std::string& call) {
    auto& v = Calls();
    if (v.size() >= HostBridge::CallLogLimit) v.erase(v.begin(), v.begin() + HostBridge::CallLogLimit / 2);
    v.push_back(call);
}
IHost*& CurrentHost() {
    static IHost* h = nullptr;
    return h;
}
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
    Note(method);
    if (IHost* h = Host()) h->Call(method, args);
}
bool HostBridge::CallBool(const std::string& method, bool fallback) {
    Note(method);
    return Host() ? Host()->CallBool(method, fallback) : fallback;
}
int HostBridge::CallInt(const std::string& method, int fallback) {
    Note(method);
    return Host() ? Host()->CallInt(method, fallback) : fallback;
}
std::string HostBridge::CallString(const std::string& method, const std::string& fallback) {
    Note(method);
    return Host() ? Host()->CallString(method, fallback) : fallback;
}

void HostBridge::Post(const std::string& target, const std::string& message) {
    Mailbox().push_back({target, message});
}

void HostBridge::DeliverPending() {
    if (Mailbox().empty()) return;
    auto mail = std::move(Mailbox());
    Mailbox().clear();
    for (auto& [target, message] : mail) {
        // The receiver may sit in the persistent scene, which Find also searches.
        GameObject* go = GameObject::Find(target);
        if (!go) {
            Log::Warning("[HostBridge] no object '" + target + "' for message " + message);
            continue;
        }
        std::vector<IHostMessageReceiver*> receivers;
        for (auto& c : go->Components())
            if (!c->DestroyRequested() && c->isActiveAndEnabled())
                if (auto* r = dynamic_cast<IHostMessageReceiver*>(c.get())) receivers.push_back(r);
        for (auto* r : receivers) r->OnHostMessage(message);
    }
}

bool HostBridge::OpenUrl(const std::string& url) {
    Note("OpenUrl " + url);
    // Only web pages: the address is a setting, and another scheme could start a program.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        if (!url.empty()) Log::Warning("[HostBridge] not a web address, not opened: " + url);
        return false;
    }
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

const std::vector<std::string>& HostBridge::CallLog() { return Calls(); }
void HostBridge::ClearCallLog() { Calls().clear(); }

} // namespace eng
