// Any bytes as the shell's text table ("My/lang", key=中文=English a line) and
// as keys looked up in it, in the shell's shipped table and in the scenes'
// Chinese look-ups, and as the text of a label the scenes localize.
// Input: one byte for the language, the table text, then keys after each NUL.
// What must hold:
// - a key of the table reads the fields of its first line, Chinese or English
//   as the language says; the two languages know the same keys;
// - a missing key answers false and leaves the value alone, GetValueOr its
//   fallback, and a label of it shows nothing;
// - ChineseLocalization finds a caption exactly, else trimmed, else with its
//   "\n" sequences read as line breaks; what it does not find comes back
//   unchanged; what it finds is one of its translations;
// - well-formed UTF-8 in gives well-formed UTF-8 out, everywhere;
// - localizing a scene twice changes nothing the first pass did not (every
//   scene start localizes whatever is loaded again).
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/localization/ChineseLocalization.h"
#include "game/localization/LocalizationManager.h"
#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {
using Tovrin::ChineseLocalization;
using Tovrin::LocalizationManager;

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1)
        out.push_back(s.substr(start, at - start));
    out.push_back(s.substr(start));
    return out;
}

// What the table should hold: key -> (Chinese, English) of its first full line.
std::map<std::string, std::pair<std::string, std::string>> Expected(const std::string& table) {
    std::map<std::string, std::pair<std::string, std::string>> m;
    for (std::string line : Split(table, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto f = Split(line, '=');
        if (f.size() >= 3) m.emplace(f[0], std::make_pair(f[1], f[2]));
    }
    return m;
}

const std::set<std::string>& Translations() {
    static const std::set<std::string> all = [] {
        std::set<std::string> s;
        for (auto& [en, zh] : ChineseLocalization::Map()) s.insert(zh);
        return s;
    }();
    return all;
}

const std::vector<std::string>& Captions() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (auto& [en, zh] : ChineseLocalization::Map()) {
            FUZZ_CHECK(tovrin_fuzz::ValidUtf8(en) && tovrin_fuzz::ValidUtf8(zh),
                       "the caption table holds broken UTF-8: " + tovrin_fuzz::Shown(en));
            v.push_back(en);
        }
        std::sort(v.begin(), v.end());
        return v;
    }();
    return all;
}

const LocalizationManager& Shipped() {
    static const LocalizationManager m = [] {
        LocalizationManager s;
        bool found = false;
        s.Parse(LocalizationManager::LoadText(LocalizationManager::TablePath, &found));
        FUZZ_CHECK(found && !s.dic1.empty(), "the shipped text table is missing or empty");
        for (auto& [key, zh] : s.dic1)
            FUZZ_CHECK(tovrin_fuzz::ValidUtf8(zh) && tovrin_fuzz::ValidUtf8(s.dic2.at(key)),
                       "the shipped table's '" + key + "' is broken UTF-8");
        return s;
    }();
    return m;
}

const char* const Untouched = "\x01 untouched";

void CheckTable(const LocalizationManager& m, const std::map<std::string, std::pair<std::string, std::string>>& want,
                const std::string& key, bool utf8) {
    std::string value = Untouched;
    bool found = m.GetValue(key, value);
    auto it = want.find(key);
    std::string where = "key '" + tovrin_fuzz::Shown(key) + "' in '" + m.language + "'";
    FUZZ_CHECK(found == (it != want.end()), where + (found ? " found" : " not found"));
    if (!found) {
        FUZZ_CHECK(value == Untouched, where + ": a miss changed the value");
        FUZZ_CHECK(m.GetValueOr(key, "fallback") == "fallback" && m.GetValueOr(key).empty(), where);
        return;
    }
    const auto& [zh, en] = it->second;
    if (m.language == LocalizationManager::chinese)
        FUZZ_CHECK(value == zh, where + ": '" + tovrin_fuzz::Shown(value) + "'");
    else if (m.language == LocalizationManager::english)
        FUZZ_CHECK(value == en, where + ": '" + tovrin_fuzz::Shown(value) + "'");
    else FUZZ_CHECK(value == zh || value == en, where);
    FUZZ_CHECK(m.GetValueOr(key, "fallback") == value, where);
    FUZZ_CHECK(!utf8 || tovrin_fuzz::ValidUtf8(value), where + ": '" + tovrin_fuzz::Shown(value) + "'");
}

std::string Trimmed(const std::string& s) {
    const char* space = " \t\n\r\f\v";
    size_t a = s.find_first_not_of(space);
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(space) - a + 1);
}

std::string Unescaped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "\\n") == 0) out += '\n', ++i;
        else out += s[i];
    }
    return out;
}

// The caption look-up's own order: exact, trimmed, unescaped.
const std::string* Caption(const std::string& s) {
    const auto& map = ChineseLocalization::Map();
    if (s.empty()) return nullptr;
    for (const std::string& form : {s, Trimmed(s), Unescaped(s)})
        if (auto it = map.find(form); it != map.end()) return &it->second;
    return nullptr;
}

void CheckChinese(const std::string& s, bool utf8) {
    std::string where = "'" + tovrin_fuzz::Shown(s) + "'";
    std::string zh = Untouched;
    bool found = ChineseLocalization::TryGet(s, zh);
    const std::string* want = Caption(s);
    FUZZ_CHECK(found == (want != nullptr), where + (found ? " found '" + zh + "'" : " not found"));
    if (found) {
        FUZZ_CHECK(zh == *want && Translations().count(zh), where + ": '" + tovrin_fuzz::Shown(zh) + "'");
        FUZZ_CHECK(ChineseLocalization::T(s) == zh, where);
    } else {
        FUZZ_CHECK(zh == Untouched, where + ": a miss changed the value");
        FUZZ_CHECK(ChineseLocalization::T(s) == s, where + ": a miss must come back unchanged");
    }
    for (const std::string& out :
         {ChineseLocalization::CarName(s), ChineseLocalization::GirlName(s), ChineseLocalization::GirlTagline(s)})
        FUZZ_CHECK(!utf8 || tovrin_fuzz::ValidUtf8(out), where + " gave '" + tovrin_fuzz::Shown(out) + "'");
}

// A caption, chosen by the key, in the forms the look-up forgives: the key's own
// white space around it, its line breaks written as "\n".
void CheckForgivenForms(const std::string& s) {
    const auto& captions = Captions();
    const std::string& caption = captions[std::hash<std::string>{}(s) % captions.size()];
    const std::string& zh = ChineseLocalization::Map().at(caption);
    std::string space;
    for (char c : s)
        if (c == ' ' || (c >= '\t' && c <= '\r')) space += c;
    std::string escaped;
    for (char c : caption) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    for (const std::string& form : {space + caption + space, escaped, caption}) {
        std::string got;
        const auto& map = ChineseLocalization::Map();
        const std::string& want = map.count(form) ? map.at(form) : zh;
        FUZZ_CHECK(ChineseLocalization::TryGet(form, got) && got == want,
                   "'" + tovrin_fuzz::Shown(form) + "' gave '" + got + "', not '" + want + "'");
    }
}

void CheckLabel(eng::Transform* parent, const std::string& s, bool utf8) {
    eng::Text* label = eng::ui::CreateText(parent, s, 20, eng::Color::White());
    ChineseLocalization::LocalizeScene();
    std::string once = label->text;
    std::string where = "label '" + tovrin_fuzz::Shown(s) + "' shows '" + tovrin_fuzz::Shown(once) + "'";
    if (const std::string* zh = Caption(s)) FUZZ_CHECK(once == *zh, where);
    FUZZ_CHECK(!utf8 || tovrin_fuzz::ValidUtf8(once), where);
    FUZZ_CHECK(label->font == ChineseLocalization::Font(), where + ": not in the Chinese font");
    ChineseLocalization::LocalizeScene();
    FUZZ_CHECK(label->text == once, where + ", then '" + tovrin_fuzz::Shown(label->text) + "'");
    eng::DestroyImmediate(label->gameObject());
}

int FuzzLocalization(const uint8_t* data, size_t size) {
    static eng::Transform* canvas = [] {
        tovrin_fuzz::InitEngineOnce();
        eng::SceneManager::LoadEmpty("localization");
        FUZZ_CHECK(ChineseLocalization::Font(), "the Chinese font did not load");
        return eng::ui::CreateCanvas("Canvas")->transform();
    }();
    eng::Log::ClearCaptured();
    if (size == 0) return 0;
    const char* languages[] = {LocalizationManager::chinese, LocalizationManager::english, "fr", ""};
    std::string rest = tovrin_fuzz::Bytes(data + 1, size - 1);
    std::vector<std::string> parts = Split(rest, '\0');
    const std::string& table = parts[0];
    std::vector<std::string> keys(parts.begin() + 1, parts.end());
    if (keys.size() > 16) keys.resize(16);

    LocalizationManager m;
    m.language = languages[data[0] % 4];
    m.Parse(table);
    auto want = Expected(table);
    bool tableUtf8 = tovrin_fuzz::ValidUtf8(table);
    FUZZ_CHECK(m.dic1.size() == want.size() && m.dic2.size() == want.size(),
               std::to_string(m.dic1.size()) + " and " + std::to_string(m.dic2.size()) + " keys, the table has " +
                   std::to_string(want.size()));
    for (auto& [key, unused] : want) {
        (void)unused;
        CheckTable(m, want, key, tableUtf8);
    }
    // A second read of the same table changes nothing: the first line of a key wins.
    m.Parse(table);
    FUZZ_CHECK(m.dic1.size() == want.size(), "a second read added keys");

    LocalizationManager shipped = Shipped();
    shipped.language = m.language;
    std::map<std::string, std::pair<std::string, std::string>> shippedWant;
    for (auto& [key, zh] : shipped.dic1) shippedWant.emplace(key, std::make_pair(zh, shipped.dic2.at(key)));

    for (const std::string& key : keys) {
        bool utf8 = tovrin_fuzz::ValidUtf8(key);
        CheckTable(m, want, key, tableUtf8);
        CheckTable(shipped, shippedWant, key, true);
        CheckChinese(key, utf8);
        CheckForgivenForms(key);
        CheckLabel(canvas, key, utf8);
    }
    // The table text itself as a caption and a label.
    CheckChinese(table, tableUtf8);
    CheckLabel(canvas, table, tableUtf8);
    return 0;
}
} // namespace

TOVRIN_FUZZ_TARGET("localization", FuzzLocalization)
