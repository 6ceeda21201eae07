/*
 * Loads a table of keys with two texts each and answers look-ups in the current shell language.
 * RegisterText must supply the table before the first GetInstance call, because that call reads
 * and parses it once and keeps the result. The same call settles the starting language from the
 * stored preference. Later look-ups read one of two maps, picked by language at the moment of the
 * call, so setLang takes effect on the next look-up.
 */
#include "game/localization/LocalizationManager.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameSettings.h"
#include "game/shell/Constant.h"
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace Tovrin {

namespace {
std::unique_ptr<LocalizationManager>& Shared() {
    static std::unique_ptr<LocalizationManager> m;
    return m;
}
// Built on first call, so a RegisterText made during another file's static initialisation finds
// the map ready.
std::map<std::string, std::function<std::string()>>& Texts() {
    static std::map<std::string, std::function<std::string()>> t;
    return t;
}
// Keeps empty pieces: "a==b" gives "a", "" and "b", and an empty string gives one empty piece, so
// Parse can always read f[0].
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}
} // namespace

void LocalizationManager::RegisterText(const std::string& path, std::function<std::string()> maker) {
    Texts()[path] = std::move(maker);
}

std::string LocalizationManager::LoadText(const std::string& path, bool* found) {
    auto it = Texts().find(path);
    if (found) *found = it != Texts().end();
    return it == Texts().end() ? std::string() : it->second();
}

void LocalizationManager::Parse(const std::string& text) {
    for (std::string line : Split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto f = Split(line, '=');
        // The first row of a repeated key wins. Rows with fewer than three fields, blank lines
        // among them, are skipped.
        if (f.size() < 3 || dic1.count(f[0])) continue;
        dic1[f[0]] = f[1];
        dic2[f[0]] = f[2];
    }
}

LocalizationManager& LocalizationManager::GetInstance() {
    auto& m = Shared();
    if (m) return *m;
    m = std::make_unique<LocalizationManager>();
    bool found = false;
    m->Parse(LoadText(TablePath, &found));
    // A missing table is a fault of the build, not of the player's device.
    if (!found) eng::Log::Error("[Localization] the text table My/lang is missing");
    using eng::PlayerPrefs;
    // Only a first run picks by channel; a stored choice is left alone.
    if (!PlayerPrefs::HasKey(GameSettings::Keys::Lang)) {
        std::string channel = Constant::Ensure()->getChannel();
        PlayerPrefs::SetString(GameSettings::Keys::Lang, channel == "overseas" ? english : chinese);
    }
    m->setLang(PlayerPrefs::GetString(GameSettings::Keys::Lang, chinese));
    return *m;
}

void LocalizationManager::ResetForTests() { Shared().reset(); }

void LocalizationManager::setLang(const std::string& lan) {
    language = lan;
    eng::PlayerPrefs::SetString(GameSettings::Keys::Lang, lan);
}

bool LocalizationManager::GetValue(const std::string& key, std::string& value) const {
    // Any language other than chinese reads the second table.
    const auto& table = language == chinese ? dic1 : dic2;
    auto it = table.find(key);
    if (it == table.end()) return false;
    value = it->second;
    return true;
}

std::string LocalizationManager::GetValueOr(const std::string& key, const std::string& fallback) const {
    std::string v;
    return GetValue(key, v) ? v : fallback;
}

} // namespace Tovrin
