/*
 * Shows host buttons only where the channel offers them, passes their clicks to Constant, and
 * keeps the master volume in line with a stored mute setting. A button makes its choice once, in
 * Start, from the channel and, for the reward kind, the host's reward answer. The mute switch
 * works through PlayerPrefs alone: setMusic stores a value and Update applies it.
 */
#include "game/shell/ButtonMgr.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiResources.h"
#include "game/core/GameSettings.h"
#include "game/localization/LocalizationManager.h"

namespace Tovrin {

using namespace eng;

void ButtonMgr::Awake() { btn = GetComponent<Button>(); }

bool ButtonMgr::ShownOn(BTN kind, const std::string& ch, bool rewardAvailable) {
    switch (kind) {
    case BTN::REWARD: return rewardAvailable;
    case BTN::MOREGAME: return ch == "oppo";
    case BTN::YINSI: return ch != "none" && ch != "overseas";
    case BTN::KEFU: return ch == "oppo" || ch == "vivo" || ch == "hwedu";
    case BTN::EXIT: return true;
    case BTN::AGE: return ch != "overseas";
    case BTN::LANG: return ch == "hw";
    default: return false;
    }
}

void ButtonMgr::Start() {
    if (btn) btn->onClick.Subscribe([this] { OnClick(); });
    // Hidden first, so the early return below leaves the button hidden.
    gameObject()->SetActive(false);
    Constant* c = Constant::Ensure();
    std::string channel = c->getChannel();
    // The host is asked about rewards only for the reward button.
    bool reward = name == BTN::REWARD ? c->getReward() : false;
    if (!ShownOn(name, channel, reward)) return;
    gameObject()->SetActive(true);
    // An age of 12 loads My/Textrues/12; the image keeps its current type.
    if (name == BTN::AGE)
        if (auto* img = GetComponent<Image>())
            img->SetSprite(UiResources::LoadSprite("My/Textrues/" + std::to_string(c->getAge())), img->type);
}

void ButtonMgr::OnClick() {
    Constant* c = Constant::Ensure();
    switch (name) {
    case BTN::MOREGAME: c->moreGame(); break;
    case BTN::YINSI: c->clickYS(); break;
    case BTN::KEFU: c->clickKF(); break;
    case BTN::EXIT: c->exit(); break;
    // REWARD and LANG have their own methods, clickReward and changeLang, and do nothing here.
    default: break;
    }
}

void ButtonMgr::clickReward() {
    Constant::Ensure()->openVideo([] { Log::Info("激励回调成功"); });
}

void ButtonMgr::changeLang() {
    std::string now = PlayerPrefs::GetString(GameSettings::Keys::Lang, "");
    std::string next =
        now == LocalizationManager::chinese ? LocalizationManager::english : LocalizationManager::chinese;
    PlayerPrefs::SetString(GameSettings::Keys::Lang, next);
    LocalizationManager::GetInstance().setLang(next);
}

void MusicManager::Awake() {
    // Sound is on at first run; a stored choice is kept.
    if (!PlayerPrefs::HasKey(Key)) PlayerPrefs::SetInt(Key, 1);
}

void MusicManager::Update() {
    int v = PlayerPrefs::GetInt(Key, 1);
    // Any other stored value leaves the volume and both indicators as they were.
    if (v != 0 && v != 1) return;
    AudioMixer::SetMasterVolume(float(v));
    if (music_on) music_on->SetActive(v == 1);
    if (music_off) music_off->SetActive(v == 0);
}

void MusicManager::setMusic(int value) { PlayerPrefs::SetInt(Key, value); }

} // namespace Tovrin
