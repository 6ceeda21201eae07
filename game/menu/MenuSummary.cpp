/*
 * Composes the line from the settings and rewrites the label only when it differs, taking the
 * level from the menu or, without one, the requested level.
 */
#include "game/menu/MenuSummary.h"
#include "engine/ui/Text.h"
#include "game/core/GameSettings.h"
#include "game/menu/MainMenuUI.h"
#include <algorithm>
#include <cstdio>

namespace Tovrin {

std::string MenuSummary::Describe(int level) {
    // Outside free driving, level 12 clamps to 9 and reads as lesson 10, or as lesson 01 if 9 is
    // locked.
    level = std::clamp(level, 0, 9);
    if (!GameSettings::IsLevelUnlocked(level)) level = 0;
    char head[64];
    std::snprintf(head, sizeof head, "第 %02d 课 ", level + 1);
    std::string s = GameSettings::Mode() == 1 ? std::string("自由驾驶")
                                              : head + std::string(GameSettings::Levels[size_t(level)].first);
    s += GameSettings::NightMode() ? "  ·  夜晚" : "  ·  白天";
    s += GameSettings::RainMode() ? "  ·  雨天" : "  ·  晴天";
    s += GameSettings::Map() == 1 ? "  ·  丛林" : "  ·  城市";
    return s;
}

void MenuSummary::Update() {
    if (!label) return;
    int level = MainMenuUI::Instance ? MainMenuUI::Instance->pickedLevel : GameSettings::RequestedLevel;
    std::string s = Describe(level);
    if (label->text != s) label->text = s;
}

} // namespace Tovrin
