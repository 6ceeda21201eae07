#pragma once
#include "engine/core/Math.h"
#include "engine/ui/Font.h"
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace eng {
class Button;
class GameObject;
class Text;
} // namespace eng

namespace Tovrin {

// The scenes are laid out with English captions; players read Chinese. This
// turns the English into Chinese when a scene starts: a fixed table, the lesson
// texts, the car and sister names, and the Chinese font. Captions drawn into
// artwork get a Chinese label laid over them instead.
class ChineseLocalization {
public:
    // The Chinese font from the "KelpSansFont" skin, loaded on first use (once).
    static std::shared_ptr<eng::Font> Font();
    // Forgets the font so the next use loads it again (asset reloads, tests).
    static void ReloadFont();

    // Exact (case-sensitive) look-up, then the trimmed text, then the text
    // with each two-character "\n" sequence read as a line break.
    static bool TryGet(const std::string& raw, std::string& chinese);
    // The translation, or the text unchanged.
    static std::string T(const std::string& english);
    static const std::unordered_map<std::string, std::string>& Map();

    // Gives a plain label the Chinese font (nothing when either is missing).
    static void ApplyFont(eng::Text* label);
    // Translates and re-fonts every label of the loaded scenes, inactive ones too.
    static void LocalizeScene();
    // Translates the button's caption, or covers the button with a Chinese one.
    static void LocalizeButton(eng::Button* button, const std::string& chinese, const eng::Color& background);
    // Chinese headings over titles and panels whose artwork says English.
    static void LocalizeTitle(eng::GameObject* title, const std::string& chinese);
    static void LocalizeTopTitle(eng::GameObject* panel, const std::string& chinese);
    static void LocalizePanelTitle(eng::GameObject* panel, const std::string& chinese, float topMin, float topMax);
    // The rectangle LocalizePanelTitle writes into: the largest framed child area, else the panel.
    static eng::GameObject* PanelTitleHost(eng::GameObject* panel);

    static std::string CarName(const std::string& english);
    static std::string GirlName(const std::string& english);
    static std::string GirlTagline(const std::string& english);

    static const std::array<std::string, 10> LevelTitles;
    static const std::array<std::string, 10> LevelObjectives;
    static const std::array<std::string, 10> LevelIntros;
};

} // namespace Tovrin
