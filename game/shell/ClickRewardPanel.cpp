/*
 * Runs a bar that taps raise and time lowers, and a loop that opens its panel again and again.
 * Taps, draining and resets all go through SetClickValue, which clamps and draws the value and,
 * past the threshold, hides the panel and requests the advert. The loop waits for the panel to
 * become inactive, so that hiding also starts the next round.
 */
#include "game/shell/ClickRewardPanel.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/shell/Constant.h"
#include <algorithm>
#include <cmath>

namespace Tovrin {

using namespace eng;

void ClickRewardPanel::SetClickValue(float v) {
    value = std::max(v, 0.f);
    if (sliderValue) sliderValue->fillAmount = value;
    // Without draining, six taps give 0.48 and the seventh, at 0.56, passes. The value stays there
    // until OpenPanel or Init resets it.
    if (value > 0.5f) {
        animTime = 0;
        gameObject()->SetActive(false);
        Constant::Ensure()->openVideo([] {});
    }
}

void ClickRewardPanel::Start() {
    if (clickBtn) clickBtn->onClick.Subscribe([this] { Tap(); });
}

void ClickRewardPanel::Tap() {
    animTime = 0; // the pulse starts again from the beginning
    SetClickValue(value + TapStep);
}

void ClickRewardPanel::Update() {
    // One second drains one tap, so the bar only rises with more than one tap per second.
    if (value > 0) SetClickValue(value - DrainPerSecond * Time::deltaTime());
    animTime += Time::unscaledDeltaTime();
    if (playAnim) {
        float s = 1.f + 0.06f * std::sin(animTime * 8.f);
        playAnim->transform()->SetLocalScale(Vec3(s, s, 1.f));
    }
}

void ClickRewardPanel::OpenPanel() {
    gameObject()->SetActive(true);
    SetClickValue(0);
}

void DeepLinkMgr::Awake() {
    if (instance && instance != this) {
        Destroy(gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
}

void DeepLinkMgr::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void DeepLinkMgr::Start() {
    // A duplicate that still reaches Start must not run a second loop.
    if (instance != this) return;
    // Start clears the flag, so it takes effect only when set afterwards.
    isEnable = false;
    isLandscape = Screen::width() > Screen::height();
    StartRoutine(Loop());
}

Routine DeepLinkMgr::Loop() {
    for (;;) {
        co_await Until{[this] { return isEnable; }};
        co_await Seconds{timer};
        Log::Info("开始显示奖励面板");
        GameObject* panel = isLandscape ? rewardPanel_L.Get() : rewardPanel_P.Get();
        if (!panel) {
            Log::Info("当前方向的奖励面板未赋值");
            co_await NextFrame{};
            continue;
        }
        if (auto* p = panel->GetComponent<ClickRewardPanel>()) p->OpenPanel();
        else {
            Log::Warning("ClickRewardPanel 脚本未挂在面板");
            panel->SetActive(true);
        }
        Ref<GameObject> shown(panel);
        // The wait also ends when the panel is destroyed or a parent is hidden.
        co_await Until{[shown] { return !shown || !shown->activeInHierarchy(); }};
    }
}

} // namespace Tovrin
