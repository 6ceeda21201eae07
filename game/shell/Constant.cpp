#include "game/shell/Constant.h"
#include "engine/core/Log.h"
#include "engine/platform/HostBridge.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include <cstdlib>

namespace Tovrin {

using eng::HostBridge;
using eng::Log;

Constant* Constant::instance = nullptr;

bool Constant::Local() const { return IsTest() || !HostBridge::IsAndroid(); }

void Constant::Awake() {
    Log::Info("Constant Start");
    if (!instance) instance = this;
}

void Constant::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Constant::openVideo(std::function<void()> callback) {
    Log::Info("openVideo");
    rewardEvent.Clear();
    if (callback) rewardEvent.Subscribe(std::move(callback));
    if (Local()) {
        rewardEvent.Invoke();
        return;
    }
    HostBridge::Call("openVideo");
}

bool Constant::getReward() {
    if (IsTest()) bReward = false;
    else if (HostBridge::IsAndroid()) bReward = HostBridge::CallBool("getReward", bReward);
    Log::Info("getReward：" + std::string(bReward ? "true" : "false"));
    return bReward;
}

std::string Constant::getChannel() {
    std::string v = sChannel;
    if (IsTest()) v = "none";
    else if (HostBridge::IsAndroid()) v = sChannel = HostBridge::CallString("getChannel", sChannel);
    Log::Info("getChannel：" + v);
    return v;
}

int Constant::getAge() {
    int v = nAge;
    if (IsTest()) v = 18;
    else if (HostBridge::IsAndroid()) v = nAge = HostBridge::CallInt("getAge", nAge);
    Log::Info("getAge：" + std::to_string(v));
    return v;
}

int Constant::getStatus() {
    int v = nStatus;
    if (IsTest()) v = 0;
    else if (HostBridge::IsAndroid()) v = nStatus = HostBridge::CallInt("getStatus", nStatus);
    Log::Info("getStatus" + std::to_string(v));
    return v;
}

bool Constant::getAdProj() {
    bool v = bAdProj;
    if (IsTest()) v = false;
    else if (HostBridge::IsAndroid()) v = bAdProj = HostBridge::CallBool("getAdProj", bAdProj);
    Log::Info(std::string("getAdProj") + (v ? "true" : "false"));
    return v;
}

int Constant::getPlan() {
    int v = nPlan;
    if (IsTest()) v = 0;
    else if (HostBridge::IsAndroid()) v = nPlan = HostBridge::CallInt("getPlan", nPlan);
    Log::Info("getPlan" + std::to_string(v));
    return v;
}

std::string Constant::getRuanZhu() {
    Log::Info("getRuanZhu");
    if (IsTest()) return "";
    if (!HostBridge::IsAndroid()) return "Tovrin Studio";
    return HostBridge::CallString("getRuanZhu", "");
}

std::string Constant::getSoftware() {
    Log::Info("getSoftware");
    if (Local()) return "";
    return HostBridge::CallString("getSoftware", "");
}

void Constant::moreGame() {
    Log::Info("moreGame");
    if (!Local()) HostBridge::Call("moreGame");
}
void Constant::clickYS() {
    Log::Info("clickYS");
    if (!Local()) HostBridge::Call("clickYS");
}
void Constant::clickKF() {
    Log::Info("clickKF");
    if (!Local()) HostBridge::Call("openDialog", {"客服邮箱", ServiceContact()});
}
void Constant::exit() {
    Log::Info("exit");
    if (IsTest()) eng::Engine::Quit();
    else if (HostBridge::IsAndroid()) HostBridge::Call("exit");
}
void Constant::changeState(int num) {
    Log::Info("changeState " + std::to_string(num));
    if (!Local()) HostBridge::Call("changeState", {std::to_string(num)});
}
void Constant::showTip(const std::string& text) {
    Log::Info("showTip " + text);
    if (!Local()) HostBridge::Call("showTip", {text});
}
void Constant::wuchu() {
    Log::Info("wuchu");
    if (!Local()) HostBridge::Call("wuchu");
}

std::string Constant::ServiceContact() {
    if (const char* e = std::getenv("TOVRIN_SERVICE_CONTACT"); e && *e) return e;
    return "support@tovrin.example";
}

Constant* Constant::Ensure() {
    if (instance) return instance;
    if (auto* c = eng::FindObjectOfType<Constant>(true)) {
        instance = c;
        return c;
    }
    auto* go = eng::GameObject::Create("HostBridge");
    eng::DontDestroyOnLoad(go);
    go->AddComponent<RewardNode>();
    return go->AddComponent<Constant>();
}

void RewardNode::Awake() { eng::DontDestroyOnLoad(gameObject()); }

void RewardNode::RewardSuccess() {
    Log::Info("RewardSuccess");
    if (Constant::instance) Constant::instance->rewardEvent.Invoke();
}

} // namespace Tovrin
