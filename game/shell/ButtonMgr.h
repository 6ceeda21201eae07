#pragma once
#include "engine/scene/Component.h"
#include "game/shell/Constant.h"

namespace eng {
class Button;
}

namespace Tovrin {

// A host-provided button (privacy, customer service, exit, age badge, language...):
// shown only on the store channels that have it, and wired to its host call.
class ButtonMgr : public eng::Component {
public:
    BTN name = BTN::EXIT;
    eng::Ref<eng::Button> btn;

    void Awake() override;
    void Start() override;
    // Whether a button of this kind shows on the channel (age badge: not "overseas").
    static bool ShownOn(BTN kind, const std::string& channel, bool rewardAvailable);
    void OnClick();
    // For a scene's own test button.
    void clickReward();
    // The host's language button: "zh" becomes "en", anything else "zh".
    static void changeLang();
};

// The shell's global mute switch: the stored key "music" (1 on, 0 off) sets the
// master volume and shows one of two indicators.
class MusicManager : public eng::Component {
public:
    static constexpr const char* Key = "music";
    eng::Ref<eng::GameObject> music_on, music_off;
    void Awake() override;
    void Update() override;
    static void setMusic(int value);
};

} // namespace Tovrin
