#pragma once
#include "engine/scene/Component.h"
#include "engine/core/Event.h"
#include "engine/platform/HostBridge.h"
#include <functional>
#include <string>

namespace eng {
class Button;
class RectTransform;
} // namespace eng

namespace Tovrin {

// Host buttons (the shell's own buttons, see ButtonMgr).
enum class BTN {
    REWARD = 0,
    MOREGAME = 2,
    YINSI = 3,
    KEFU = 4,
    EXIT = 5,
    AGE = 6,
    LANG = 7,
    INSTALL = 8,
    NATIVEICON = 9
};

// The game's side of the host bridge: every host method by name. With no host
// (tools, unit tests) and in test mode every call is answered locally: a
// rewarded advert counts as watched at once and queries return fixed values.
// The desktop game runs with a stand-in host that answers like the real one.
class Constant : public eng::Component {
public:
    static Constant* instance;

    bool isTest = false;
    bool isAutoPipeline = true;
    int nStatus = 0;
    bool bAdProj = true;
    bool bReward = true;
    int nPlan = 0;
    std::string sChannel = "xiaomi";
    int nAge = 8;
    eng::Event<> rewardEvent;

    bool IsTest() const { return !isAutoPipeline && isTest; }
    bool Local() const;

    void Awake() override;
    void OnDestroy() override;

    // Only the most recent request can be rewarded.
    void openVideo(std::function<void()> callback);
    bool getReward();
    std::string getChannel();
    int getAge();
    int getStatus();
    bool getAdProj();
    int getPlan();
    std::string getRuanZhu();
    std::string getSoftware();
    void moreGame();
    void clickYS();
    void clickKF();
    void exit();
    void changeState(int num);
    void showTip(const std::string& text);
    void wuchu();
    void install();
    void openNativeIcon() {}
    void closeNativeIcon() {}
    // Asks the host to place a native advert at a button's or a rectangle's corner.
    void ShowNative2(eng::Button* button);
    void ShowNative2(eng::RectTransform* rect);
    // Other names the shell's scenes use for the same calls.
    void Yinsi() { clickYS(); }
    void kefu() { clickKF(); }
    void ChangeState(int num) { changeState(num); }

    // Finds the live bridge, creating a persistent one when the scene has none.
    static Constant* Ensure();
    // Contact shown by the customer-service dialog (a setting).
    static std::string ServiceContact();
};

// Receives the host's "RewardSuccess" message; lives across scene changes. The
// host addresses it by the name of its object, ObjectName.
class RewardNode : public eng::Component, public eng::IHostMessageReceiver {
public:
    static constexpr const char* ObjectName = "HostBridge";
    void Awake() override;
    void RewardSuccess();
    void OnHostMessage(const std::string& message) override;
};

} // namespace Tovrin
