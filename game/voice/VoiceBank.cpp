/*
 * Finds recorded clips by the normalized text of a line. Use rebuilds the map from a manifest and
 * a clip list matched by position, then raises Changed; Get searches it. Both build their keys
 * with Slug, so punctuation, spacing and letter case do not affect a match. The map is static and
 * has no lock, so Use and Get must not run at the same time on different threads.
 */
#include "game/voice/VoiceBank.h"
#include "engine/core/Log.h"
#include "game/car/SisterPilot.h"
#include <algorithm>
#include <nlohmann/json.hpp>

namespace Tovrin {

namespace {

// Decodes one UTF-8 code point at s[i]; malformed bytes come back as U+FFFD, one byte long.
char32_t Decode(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of bytes that follow the lead byte, read from its top bits. A stray
    // continuation byte gives -1.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // For n == 0 the added 1 keeps ASCII from being rejected. For longer forms the last byte, at i
    // + n, must lie inside the string, so a sequence cut off at the end is malformed.
    if (n < 0 || i + size_t(n) >= s.size() + (n == 0)) {
        ++i;
        return n == 0 ? c : 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for n of 1, 2 or 3. For E7 B3 BB
    // it keeps 7, and the loop makes 0x1F3, then 0x7CFB (系).
    char32_t cp = n == 0 ? c : char32_t(c & (0x3F >> n));
    for (int k = 1; k <= n; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((t & 0xC0) != 0x80) {
            // Skips only the lead byte, so the byte that broke the sequence is decoded on its own
            // next.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    i += size_t(n) + 1;
    return cp;
}

// The reverse of Decode, with the length chosen by range: U+00E9 (é) becomes C3 A9.
void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
    }
}

// Letters and digits of the scripts our lines use (Latin, Greek, Cyrillic, CJK, kana, Hangul,
// full-width forms); everything else is punctuation, a symbol or space to us.
bool LetterOrDigit(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The two exclusions are the signs × and ÷, which sit among the Latin letters.
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
    if (c >= 0x386 && c <= 0x52F) return c != 0x387 && !(c >= 0x482 && c <= 0x489);
    if (c >= 0x3040 && c <= 0x30FF) return c != 0x30A0 && c != 0x30FB;
    if (c >= 0x3400 && c <= 0x4DBF) return true;
    if (c >= 0x4E00 && c <= 0x9FFF) return true;
    if (c >= 0xAC00 && c <= 0xD7AF) return true;
    if (c >= 0xF900 && c <= 0xFAFF) return true;
    if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return true;
    if (c == 0x3007) return true; // 〇
    return c >= 0x20000 && c <= 0x3FFFF;
}

char32_t Lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF; // Ÿ pairs with ÿ, not with its neighbour Ź
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs upper/lower on even/odd code points, except a stretch in the middle.
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // U+0100 is even and becomes U+0101; U+0139 lies in the odd stretch and becomes U+013A.
        if (oddUpper ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
        return c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // This Cyrillic block lies 80 below its small letters: Ё U+0401 becomes ё U+0451.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

} // namespace

// "Hello, World 2!" becomes "helloworld2". Malformed bytes decode to U+FFFD, which is no letter,
// and so vanish. Text of punctuation alone gives an empty key, which Use and Get both skip.
std::string VoiceBank::Slug(const std::string& sentence) {
    std::string out;
    for (size_t i = 0; i < sentence.size();) {
        char32_t c = Decode(sentence, i);
        if (LetterOrDigit(c)) Encode(Lower(c), out);
    }
    return out;
}

void VoiceBank::Use(const TextAsset* manifest, const std::vector<eng::AudioClipPtr>* clips, const std::string& label) {
    // Clearing first means the early returns below leave an empty bank, not the previous pack.
    // They raise Changed as well, so listeners still drop the old clip.
    byLine.clear();
    missing.clear();
    packageLabel = label;
    loaded = 0;
    if (!manifest || !clips) {
        eng::Log::Warning("SISTER_VOICE: 语音包没有配置清单或录音：" + label);
        Changed.Invoke();
        return;
    }
    std::string text = manifest->text;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        eng::Log::Warning(std::string("SISTER_VOICE: 语音清单解析失败：") + e.what());
        doc = nullptr;
    }
    const nlohmann::json* entries = nullptr;
    if (doc.is_object()) {
        auto it = doc.find("clips");
        if (it != doc.end() && it->is_array()) entries = &*it;
    }
    if (!entries) {
        eng::Log::Warning("SISTER_VOICE: 语音清单为空：" + manifest->name);
        Changed.Invoke();
        return;
    }
    // Entry i belongs to clip i. With 12 entries and 10 clips, the last two entries are ignored.
    size_t count = entries->size(), clipCount = clips->size();
    if (count != clipCount)
        eng::Log::Warning("SISTER_VOICE: " + label + " 清单 " + std::to_string(count) + " 条，录音 " +
                          std::to_string(clipCount) + " 条，按较短的匹配；请在语音切换组件里重新填充。");
    // Reads one text field; anything but a string counts as absent.
    auto field = [](const nlohmann::json& e, const char* key) {
        auto it = e.find(key);
        return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    for (size_t i = 0; i < std::min(count, clipCount); ++i) {
        const nlohmann::json& e = (*entries)[i];
        const eng::AudioClipPtr& clip = (*clips)[i];
        // Skipping a null clip in place keeps later entries lined up with their own clips.
        if (!e.is_object() || !clip) continue;
        // Counts clips, not keys: an entry with two different texts adds one here and two to
        // byLine.
        ++loaded;
        for (const char* key : {"original", "spoken"}) {
            std::string k = Slug(field(e, key));
            // If two entries share a key, the later clip replaces the earlier one.
            if (!k.empty()) byLine[k] = clip;
        }
    }
    missing.clear();
    // Raised last because a listener may call Get at once, as SisterVoice does for a held line.
    Changed.Invoke();
}

eng::AudioClipPtr VoiceBank::Get(const std::string& speaker, const std::string& sentence) {
    std::string who = speaker;
    std::transform(who.begin(), who.end(), who.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (who != "sister") return nullptr;
    std::string key = Slug(sentence);
    if (key.empty()) return nullptr;
    auto it = byLine.find(key);
    if (it != byLine.end()) return it->second;
    // The set limits this to one warning per key until the next Use clears it.
    if (missing.insert(key).second) eng::Log::Warning("SISTER_VOICE: no recording for " + sentence);
    return nullptr;
}

std::vector<eng::AudioClipPtr> VoiceBank::GetAll(const std::string& speaker, const std::string& text) {
    if (auto clip = Get(speaker, text)) return {clip};
    return {};
}

// The text is not split: all of it counts as one sentence, just as GetAll looks it up whole.
std::vector<std::string> VoiceBank::Sentences(const std::string& text) {
    if (text.empty()) return {};
    return {text};
}

} // namespace Tovrin
