#pragma once
// The voice shop: one card per voice pack, to hear a sample, unlock a locked
// pack by watching a rewarded advert, and choose the sister's voice.
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include <string>
#include <vector>

namespace eng {
class Button;
class Text;
} // namespace eng

namespace Tovrin {

class SisterVoiceSelector;

class VoiceCard : public eng::Component {
public:
    int packIndex = 0;
    eng::Ref<eng::Button> previewButton, selectButton;
    eng::Ref<eng::GameObject> selectedBadge, rewardBadge;
    eng::Ref<eng::Text> selectLabel;
    eng::Ref<eng::Text> nameLabel; // the pack's label (and "loading" while it is read)
};

class VoiceShop : public eng::Component {
public:
    eng::Ref<SisterVoiceSelector> selector;
    eng::Ref<eng::Button> entryButton;
    eng::Ref<eng::GameObject> panel;
    eng::Ref<eng::AudioSource> previewSource;
    eng::Ref<eng::Text> statusLabel;
    std::vector<eng::Ref<VoiceCard>> cards;
    std::string currentStatusFormat = "当前使用：{0}";
    std::string previewStatusFormat = "正在试听：{0}\u3000当前使用：{1}";
    std::string mutedNotice = "（游戏内语音已关闭，可在设置中开启）";
    bool closeOnEscape = true;
    std::string claimText = "领取";
    std::string useText = "使用";
    static constexpr const char* LoadingText = "（加载中……）";

    void Show();
    void Close();
    void Select(int index);
    void Preview(int index);
    void Refresh();
    bool Owns(const eng::Component* item) const;
    bool Shown() const;
    // The pack can be heard and chosen.
    bool Ready(int index) const;

    // "{0}" / "{1}" filled in; a malformed format is returned unchanged.
    static std::string Format(const std::string& format, const std::vector<std::string>& values);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    SisterVoiceSelector* Selector();
    void Wire();
    int switchedToken = 0;
    bool wired = false;
    int wasLoading = 0;
};

} // namespace Tovrin
