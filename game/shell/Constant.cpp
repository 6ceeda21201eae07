/*
 * Stands between the game and its host app: queries and commands go through HostBridge, while test
 * mode or a missing host gets stored or fixed answers. openVideo puts its callback into
 * rewardEvent, and the host's later message reaches RewardNode, which fires that event on the
 * current instance. Ensure finds or creates the shared instance, so callers need no set-up of
 * their own.
 */
#include "game/shell/Constant.h"
#include "engine/core/Log.h"
#include "engine/platform/HostBridge.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include <cstdlib>

namespace Tovrin {

using eng::HostBridge;
using eng::Log;

Constant* Constant::instance = nullptr;

// Owner name shown by the start-up notice when no host tells us (a setting on the desktop host).
static const char* const PlaceholderOwner = "Tovrin Studio";

// Without a host (tools, unit tests) there is nobody to ask.
bool Constant::Local() const { return IsTest() || !HostBridge::HasHost(); }

void Constant::Awake() {
    Log::Info("Constant Start");
    // The first instance stays the shared one; a later component does not replace it.
    if (!instance) instance = this;
}

void Constant::OnDestroy() {
    // Only the registered instance clears the pointer, so the end of a duplicate leaves the shared
    // one in place.
    if (instance == this) instance = nullptr;
}

void Constant::openVideo(std::function<void()> callback) {
    Log::Info("openVideo");
    // Only the newest request is rewarded. Clearing comes before the null test, so a request
    // without a callback also drops the earlier one.
    rewardEvent.Clear();
    if (callback) rewardEvent.Subscribe(std::move(callback));
    if (Local()) {
        // With nobody to show an advert the reward is given at once, so the callback runs before
        // openVideo returns.
        rewardEvent.Invoke();
        return;
    }
    HostBridge::Call("openVideo");
}

bool Constant::getReward() {
    // Test mode overwrites the stored flag here, whereas the getters for channel, age, status,
    // bAdProj and nPlan leave their stored values alone.
    if (IsTest()) bReward = false;
    else if (HostBridge::HasHost()) bReward = HostBridge::CallBool("getReward", bReward);
    Log::Info("getReward：" + std::string(bReward ? "true" : "false"));
    return bReward;
}

std::string Constant::getChannel() {
    // The stored value goes along with the host call and is replaced by the result. Without a host
    // it is returned unchanged, and in test mode it is neither used nor altered.
    std::string v = sChannel;
    if (IsTest()) v = "none";
    else if (HostBridge::HasHost()) v = sChannel = HostBridge::CallString("getChannel", sChannel);
    Log::Info("getChannel：" + v);
    return v;
}

int Constant::getAge() {
    int v = nAge;
    if (IsTest()) v = 18;
    else if (HostBridge::HasHost()) v = nAge = HostBridge::CallInt("getAge", nAge);
    Log::Info("getAge：" + std::to_string(v));
    return v;
}

int Constant::getStatus() {
    int v = nStatus;
    if (IsTest()) v = 0;
    else if (HostBridge::HasHost()) v = nStatus = HostBridge::CallInt("getStatus", nStatus);
    Log::Info("getStatus" + std::to_string(v));
    return v;
}

bool Constant::getAdProj() {
    bool v = bAdProj;
    if (IsTest()) v = false;
    else if (HostBridge::HasHost()) v = bAdProj = HostBridge::CallBool("getAdProj", bAdProj);
    Log::Info(std::string("getAdProj") + (v ? "true" : "false"));
    return v;
}

int Constant::getPlan() {
    int v = nPlan;
    if (IsTest()) v = 0;
    else if (HostBridge::HasHost()) v = nPlan = HostBridge::CallInt("getPlan", nPlan);
    Log::Info("getPlan" + std::to_string(v));
    return v;
}

std::string Constant::getRuanZhu() {
    Log::Info("getRuanZhu");
    // Test mode gives an empty name, while a missing host gives the placeholder, so Local, which
    // joins the two cases, cannot be used here.
    if (IsTest()) return "";
    if (!HostBridge::HasHost()) return PlaceholderOwner;
    return HostBridge::CallString("getRuanZhu", PlaceholderOwner);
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
    // Test mode quits the engine directly and a host is asked to do it; with neither, the call is
    // only logged.
    if (IsTest()) eng::Engine::Quit();
    else if (HostBridge::HasHost()) HostBridge::Call("exit");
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

void Constant::install() { Log::Info("Click Install"); }

namespace {
// The top-left corner of a rectangle in screen pixels measured from the top.
bool TopLeft(eng::RectTransform* rt, float& x, float& y, float& w, float& h) {
    // Corners 0 and 2 are opposite each other and corner 1 is the top left. World y grows upwards,
    // so it is turned over: on a screen 1080 high, a corner at y 1000 becomes 80.
    eng::Vec2 c[4];
    rt->GetWorldCorners(c);
    w = c[2].x - c[0].x;
    h = c[2].y - c[0].y;
    x = c[1].x;
    y = float(eng::Screen::height()) - c[1].y;
    return true;
}
std::string Pair(float a, float b) { return "(" + std::to_string(a) + ", " + std::to_string(b) + ")"; }
} // namespace

void Constant::ShowNative2(eng::Button* button) {
    if (!button) return;
    auto* rt = button->GetComponent<eng::RectTransform>();
    if (!rt) return;
    float x, y, w, h;
    TopLeft(rt, x, y, w, h);
    Log::Info("按钮宽: " + std::to_string(w) + ", 高: " + std::to_string(h));
    Log::Info("按钮左上角（屏幕左上角原点）: " + Pair(x, y));
    Log::Info("ShowNative2:" + std::to_string(x) + "," + std::to_string(y));
    if (isTest || !HostBridge::HasHost()) return;
    // This form sends a point half the size left of and above the corner: a 200 by 60 button at
    // (100, 80) sends (0, 50). The rectangle form sends the corner itself, followed by width and
    // height.
    HostBridge::Call("ShowNative2", {std::to_string(x - w / 2), std::to_string(y - h / 2)});
}

void Constant::ShowNative2(eng::RectTransform* rt) {
    if (!rt) {
        Log::Info("ShowNative2: rt 为空");
        return;
    }
    // A rectangle outside any canvas is refused before its corners are read.
    if (!rt->rootCanvas()) {
        Log::Info("ShowNative2: 找不到父 Canvas");
        return;
    }
    float x, y, w, h;
    TopLeft(rt, x, y, w, h);
    Log::Info("矩形宽: " + std::to_string(w) + ", 高: " + std::to_string(h));
    Log::Info("矩形左上角（屏幕左上角原点）: " + Pair(x, y));
    Log::Info("ShowNative2(rect):" + std::to_string(x) + "," + std::to_string(y) + " size:" + std::to_string(w) + "x" +
              std::to_string(h));
    if (isTest || !HostBridge::HasHost()) return;
    HostBridge::Call("ShowNative2", {std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)});
}

std::string Constant::ServiceContact() {
    // A variable that is set but empty counts as not set.
    if (const char* e = std::getenv("TOVRIN_SERVICE_CONTACT"); e && *e) return e;
    return "support@tovrin.example";
}

Constant* Constant::Ensure() {
    if (instance) return instance;
    // A Constant whose Awake has not yet registered it is adopted here, which avoids creating a
    // second one.
    if (auto* c = eng::FindObjectOfType<Constant>(true)) {
        instance = c;
        return c;
    }
    auto* go = eng::GameObject::Create(RewardNode::ObjectName);
    eng::DontDestroyOnLoad(go);
    go->AddComponent<RewardNode>();
    // The new component is registered by its own Awake, not here. RewardNode sits on the same
    // object, so the receiver of the reward message lasts as long as the Constant it serves.
    return go->AddComponent<Constant>();
}

void RewardNode::Awake() { eng::DontDestroyOnLoad(gameObject()); }

void RewardNode::OnHostMessage(const std::string& message) {
    // The text must match exactly; other messages are ignored.
    if (message == "RewardSuccess") RewardSuccess();
}

void RewardNode::RewardSuccess() {
    Log::Info("RewardSuccess");
    // Read directly instead of through Ensure: a Constant created now would have no waiting
    // callback.
    if (Constant::instance) Constant::instance->rewardEvent.Invoke();
}

} // namespace Tovrin
