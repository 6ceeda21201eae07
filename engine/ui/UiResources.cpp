/*
 * Finds UI sprites, fonts and skins by path and keeps what it has loaded. A load looks in the
 * cache, then runs the maker registered for the path; sprites without a maker are searched for as
 * files. Only successful results are cached, so a missing asset is looked for again at the next
 * request. Registrations may run during static initialisation, as the built-in ones here do.
 */
#include "engine/ui/UiResources.h"
#include "engine/platform/Paths.h"
#include <filesystem>
#include <map>
#include <vector>

namespace eng {

namespace {
struct Store {
    std::map<std::string, UiResources::SpriteMaker> spriteMakers;
    std::map<std::string, UiResources::FontMaker> fontMakers;
    std::map<std::string, UiResources::SkinMaker> skinMakers;
    std::map<std::string, std::shared_ptr<Sprite>> sprites;
    std::map<std::string, std::shared_ptr<Font>> fonts;
    std::map<std::string, std::shared_ptr<UISkin>> skins;
    // Searched in the order they were added, ahead of the two standard folders.
    std::vector<std::string> folders;
};
// Created on first call, so registration objects constructed during start-up find a ready store
// whatever order the source files are initialised in.
Store& S() {
    static Store s;
    return s;
}

// Built-in sprites every screen may use.
UiResourceRegistration rRounded8("UI/Rounded8", UiResources::SpriteMaker([] { return Sprite::RoundedRect(8); }));
UiResourceRegistration rRounded12("UI/Rounded12", UiResources::SpriteMaker([] { return Sprite::RoundedRect(12); }));
UiResourceRegistration rRounded16("UI/Rounded16", UiResources::SpriteMaker([] { return Sprite::RoundedRect(16); }));
UiResourceRegistration rRounded24("UI/Rounded24", UiResources::SpriteMaker([] { return Sprite::RoundedRect(24); }));
UiResourceRegistration rCircle("UI/Circle", UiResources::SpriteMaker([] { return Sprite::Circle(); }));
UiResourceRegistration rRing("UI/Ring", UiResources::SpriteMaker([] { return Sprite::Ring(); }));
UiResourceRegistration rWhite("UI/White", UiResources::SpriteMaker([] { return Sprite::White(); }));
UiResourceRegistration rCjk("Fonts/NotoSansCJK", UiResources::FontMaker([] { return Font::Chinese(); }));
UiResourceRegistration rSans("Fonts/Sans", UiResources::FontMaker([] { return Font::Builtin(); }));

// Paths stay inside the search folders: no absolute paths, no "..".
bool SafeRelative(const std::string& path) {
    // An empty path would name the search folder itself. Any ".." part is refused, even in
    // "a/../b", which would not leave the folder.
    std::filesystem::path p(path);
    if (p.is_absolute() || path.empty()) return false;
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}
} // namespace

void UiResources::RegisterSprite(const std::string& path, SpriteMaker m) {
    S().spriteMakers[path] = std::move(m);
    // Dropping the cached sprite makes the next load use the new maker; whoever still holds the
    // old one keeps it alive.
    S().sprites.erase(path);
}
void UiResources::RegisterFont(const std::string& path, FontMaker m) {
    S().fontMakers[path] = std::move(m);
    S().fonts.erase(path);
}
void UiResources::RegisterSkin(const std::string& path, SkinMaker m) {
    S().skinMakers[path] = std::move(m);
    S().skins.erase(path);
}
// Clears the path for all three kinds at once, so a sprite and a font sharing a path both go. A
// sprite path may afterwards be found as a file.
void UiResources::Unregister(const std::string& path) {
    S().spriteMakers.erase(path);
    S().fontMakers.erase(path);
    S().skinMakers.erase(path);
    S().sprites.erase(path);
    S().fonts.erase(path);
    S().skins.erase(path);
}

// Sprites already cached are not looked up again, so a new folder affects only later searches.
void UiResources::AddSearchFolder(const std::string& dir) { S().folders.push_back(dir); }

std::shared_ptr<Sprite> UiResources::LoadSprite(const std::string& path) {
    auto& s = S();
    if (auto it = s.sprites.find(path); it != s.sprites.end()) return it->second;
    std::shared_ptr<Sprite> sp;
    // A registered maker settles the matter: if it gives none, the folders are not tried.
    if (auto it = s.spriteMakers.find(path); it != s.spriteMakers.end()) sp = it->second();
    else if (SafeRelative(path)) {
        std::vector<std::string> dirs = s.folders;
        dirs.push_back(Paths::SourceDir() + "/resources");
        dirs.push_back(Paths::ContentDir());
        for (auto& d : dirs) {
            // In each folder the exact name comes before the one with the extension: "icons/a",
            // then "icons/a.png".
            for (const char* ext : {"", ".png"}) {
                std::string f = d + "/" + path + ext;
                // With an error code, an unreadable or missing path counts as no file instead of
                // throwing.
                std::error_code ec;
                if (std::filesystem::is_regular_file(f, ec)) {
                    sp = Sprite::FromTexture(UiTexture::LoadPng(f), path);
                    break;
                }
            }
            if (sp) break;
        }
    }
    if (sp) s.sprites[path] = sp;
    return sp;
}

// Fonts come from makers only; there is no file search as for sprites.
std::shared_ptr<Font> UiResources::LoadFont(const std::string& path) {
    auto& s = S();
    if (auto it = s.fonts.find(path); it != s.fonts.end()) return it->second;
    std::shared_ptr<Font> f;
    if (auto it = s.fontMakers.find(path); it != s.fontMakers.end()) f = it->second();
    if (f) s.fonts[path] = f;
    return f;
}

std::shared_ptr<UISkin> UiResources::LoadSkin(const std::string& path) {
    auto& s = S();
    if (auto it = s.skins.find(path); it != s.skins.end()) return it->second;
    std::shared_ptr<UISkin> k;
    if (auto it = s.skinMakers.find(path); it != s.skinMakers.end()) k = it->second();
    if (k) s.skins[path] = k;
    return k;
}

} // namespace eng
