#pragma once
#include "engine/ui/Font.h"
#include "engine/ui/Sprite.h"
#include <functional>
#include <memory>
#include <string>

namespace eng {

// A UI skin asset: the font that plain labels of a screen use.
struct UISkin {
    std::shared_ptr<Font> font;
};

// UI assets by path: sprites, fonts and skins. Generated assets register a
// maker under their path; sprite paths that are not registered are read as
// PNG files from the search folders (the source tree's "resources" folder and
// the generated content folder). Missing assets give none, never an error.
class UiResources {
public:
    using SpriteMaker = std::function<std::shared_ptr<Sprite>()>;
    using FontMaker = std::function<std::shared_ptr<Font>()>;
    using SkinMaker = std::function<std::shared_ptr<UISkin>()>;

    static void RegisterSprite(const std::string& path, SpriteMaker maker);
    static void RegisterFont(const std::string& path, FontMaker maker);
    static void RegisterSkin(const std::string& path, SkinMaker maker);
    static void Unregister(const std::string& path);

    static std::shared_ptr<Sprite> LoadSprite(const std::string& path);
    static std::shared_ptr<Font> LoadFont(const std::string& path);
    static std::shared_ptr<UISkin> LoadSkin(const std::string& path);

    static void AddSearchFolder(const std::string& dir);
};

struct UiResourceRegistration {
    UiResourceRegistration(const std::string& path, UiResources::SpriteMaker m) {
        UiResources::RegisterSprite(path, std::move(m));
    }
    UiResourceRegistration(const std::string& path, UiResources::FontMaker m) {
        UiResources::RegisterFont(path, std::move(m));
    }
    UiResourceRegistration(const std::string& path, UiResources::SkinMaker m) {
        UiResources::RegisterSkin(path, std::move(m));
    }
};

} // namespace eng
