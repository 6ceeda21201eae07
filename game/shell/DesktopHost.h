#pragma once
#include "engine/platform/HostBridge.h"
#include "engine/scene/Component.h"
#include <string>

namespace eng {
class Text;
class Image;
} // namespace eng

namespace Tovrin {

// The desktop's stand-in for the Android host application. It answers like the
// real one: a rewarded advert is a short countdown the player can watch to the
// end (rewarded through the host's "RewardSuccess" message) or skip (nothing);
// the privacy page opens in the browser; the store channel and the legal texts
// come from settings (TOVRIN_CHANNEL or --channel, TOVRIN_OWNER, TOVRIN_SOFTWARE_NO).
class DesktopHost : public eng::IHost {
public:
    static constexpr float AdvertSeconds = 3.f;

    // Installs the stand-in as the bridge's host (the desktop game does this at start).
    static void Install();
    static std::string Channel();
    static void SetChannel(const std::string& channel);

    void Call(const std::string& method, const std::vector<std::string>& args) override;
    bool CallBool(const std::string& method, bool fallback) override;
    int CallInt(const std::string& method, int fallback) override;
    std::string CallString(const std::string& method, const std::string& fallback) override;
};

// The desktop host's advert and message panel, on a canvas of its own above
// every scene's (it survives scene changes like the host's own screens).
class LocalAdvertPanel : public eng::Component {
public:
    eng::Ref<eng::GameObject> advert, message;
    eng::Ref<eng::Text> countdown, messageText;
    eng::Ref<eng::Image> progress;
    float left = 0; // seconds of advert still to watch; 0 = none playing
    float messageLeft = 0;

    static LocalAdvertPanel* Ensure();
    static LocalAdvertPanel* Current();
    void PlayAdvert();
    void Skip();
    void ShowMessage(const std::string& text, float seconds);
    bool Playing() const { return left > 0; }
    void Update() override;
};

} // namespace Tovrin
