#pragma once
#include "engine/scene/Component.h"

namespace eng {
class Button;
class Image;
} // namespace eng

namespace Tovrin {

// The shell's tap-to-claim panel: taps fill a bar that drains over time; past
// half full the panel closes and asks for a rewarded advert.
class ClickRewardPanel : public eng::Component {
public:
    static constexpr float TapStep = 0.08f;
    static constexpr float DrainPerSecond = 0.08f;
    eng::Ref<eng::GameObject> playAnim; // the pulsing art, restarted on each tap
    eng::Ref<eng::Image> sliderValue;
    eng::Ref<eng::Button> clickBtn;

    float ClickValue() const { return value; }
    void SetClickValue(float v);
    void Start() override;
    void Update() override;
    void OpenPanel();
    void Init() { SetClickValue(0); }
    void Tap();

private:
    float value = 0;
    float animTime = 0;
};

// Schedules the tap-to-claim panel: once a host or scene sets isEnable, it
// waits timer seconds, shows the panel for the screen's orientation, waits
// until it is gone, and repeats.
class DeepLinkMgr : public eng::Component {
public:
    static inline DeepLinkMgr* instance = nullptr;
    bool isEnable = false;
    bool isLandscape = true;
    float timer = 30.f;
    eng::Ref<eng::GameObject> rewardPanel_L, rewardPanel_P;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    eng::Routine Loop();
};

} // namespace Tovrin
