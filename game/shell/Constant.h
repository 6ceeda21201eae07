#pragma once
#include "engine/scene/Component.h"
#include "engine/core/Event.h"
#include <functional>
#include <string>

namespace Tovrin {

// The game's side of the host bridge. Off Android (and in test mode) every call
// is answered locally: a rewarded advert counts as watched at once.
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

    // Finds the live bridge, creating a persistent one when the scene has none.
    static Constant* Ensure();
    // Contact shown by the customer-service dialog (a setting).
    static std::string ServiceContact();
};

// Receives the host's "RewardSuccess" message; lives across scene changes.
class RewardNode : public eng::Component {
public:
    void Awake() override;
    void RewardSuccess();
};

} // namespace Tovrin
