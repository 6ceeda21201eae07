/*
 * Keeps shell labels and pictures in step with the shell language by asking LocalizationManager on
 * each update, so a language switch needs no notification.
 */
#include "game/localization/LocalizationText.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiResources.h"
#include "game/localization/LocalizationManager.h"

namespace Tovrin {

void LocalizationText::Start() { Update(); }

void LocalizationText::Update() {
    auto* label = GetComponent<eng::Text>();
    if (!label) return;
    std::string v = LocalizationManager::GetInstance().GetValueOr(key);
    // The text is assigned only when it differs, so an unchanged label is not written each frame.
    if (label->text != v) label->text = v;
}

void LocalizationImage::Update() {
    const std::string& lang = LocalizationManager::GetInstance().language;
    if (lang == key) return;
    // Recorded before the image is looked up, so an object without one is not searched again until
    // the language changes.
    key = lang;
    auto* img = GetComponent<eng::Image>();
    if (!img) return;
    if (lang == LocalizationManager::chinese) img->SetSprite(eng::UiResources::LoadSprite(zh), img->type);
    else if (lang == LocalizationManager::english) img->SetSprite(eng::UiResources::LoadSprite(en), img->type);
}

} // namespace Tovrin
