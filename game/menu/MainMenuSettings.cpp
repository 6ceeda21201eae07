// The menu's settings page: the sister's voice, the on-screen controls and the
// music switched on and off, the two volumes, and the reset of all progress.
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/GameSettings.h"
#include "game/localization/ChineseLocalization.h"
#include "game/menu/MainMenuUI.h"

namespace Tovrin {

using namespace eng;

// Connects the settings page to the stored settings and repaints it from them. WireSettings
// subscribes the handlers; after that a slider hands its new value straight to the store, while a
// switch inverts the stored value, flushes it and repaints. The page keeps no copy of its own:
// RefreshSettings reads the switches and volumes back from GameSettings.
void MainMenuUI::WireSettings() {
    // Sliders show the stored volumes before they listen, so wiring stores nothing.
    if (soundSlider) {
        soundSlider->SetValueWithoutNotify(GameSettings::SoundVolume());
        soundSlider->onValueChanged.Subscribe([](float v) { GameSettings::SetSoundVolume(v); });
    }
    if (musicSlider) {
        musicSlider->SetValueWithoutNotify(GameSettings::MusicVolume());
        musicSlider->onValueChanged.Subscribe([](float v) { GameSettings::SetMusicVolume(v); });
    }
    Wire(settingsButton, [this] {
        RefreshSettings();
        Open(settingsPanel);
    });
    // Both closing buttons share this action. The slider handlers call just the setter, so the
    // flush comes once here instead of at each step of a drag.
    auto close = [this] {
        GameSettings::Flush();
        Close(settingsPanel);
    };
    Wire(closeSettings, close);
    Wire(settingsSave, close);
    Wire(voiceButton, [this] {
        GameSettings::SetSisterVoice(!GameSettings::SisterVoice());
        GameSettings::Flush();
        RefreshSettings();
    });
    Wire(controlsButton, [this] {
        GameSettings::SetShowControls(!GameSettings::ShowControls());
        GameSettings::Flush();
        RefreshSettings();
    });
    Wire(musicButton, [this] {
        GameSettings::SetMusicOn(!GameSettings::MusicOn());
        GameSettings::Flush();
        RefreshSettings();
    });
    // Coins, lessons, the garage and this page all show stored values, so each is repainted after
    // the reset.
    Wire(resetButton, [this] {
        GameSettings::ResetProgress();
        RefreshCoins();
        RefreshLevels();
        RefreshGarage();
        RefreshSettings();
    });
    RefreshSettings();
}

void MainMenuUI::SetSettingLabel(Text* label, const std::string& value) {
    if (!label) return;
    label->text = value;
    ChineseLocalization::ApplyFont(label);
    // Best fit lets a longer caption shrink towards 14 instead of overflowing, and a short one
    // grow no further than 28.
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 14;
    label->resizeTextMaxSize = 28;
}

void MainMenuUI::RefreshSettings() {
    SetSettingLabel(micModeLabel, "语音模式:离线");
    SetSettingLabel(handsFreeLabel, "免提监听:暂不可用");
    SetSettingLabel(voiceLabel, GameSettings::SisterVoice() ? "妹妹语音:开启" : "妹妹语音:关闭");
    SetSettingLabel(controlsLabel, GameSettings::ShowControls() ? "操作按钮:显示" : "操作按钮:隐藏");
    SetSettingLabel(musicLabel, GameSettings::MusicOn() ? "背景音乐:开启" : "背景音乐:关闭");
    if (micModeButton) micModeButton->interactable = false;
    if (handsFreeButton) handsFreeButton->interactable = false;
    // Setting the value silently keeps this repaint from calling the slider handlers, which would
    // write the value just read back into the store.
    if (soundSlider) soundSlider->SetValueWithoutNotify(GameSettings::SoundVolume());
    if (musicSlider) musicSlider->SetValueWithoutNotify(GameSettings::MusicVolume());
}

} // namespace Tovrin
