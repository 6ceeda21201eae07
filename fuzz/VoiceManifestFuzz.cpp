// Any bytes as a voice pack's manifest.json, read from a pack folder the way
// the game reads its packs (VoicePack::LoadFolder) and handed to the bank
// (VoiceBank::Use). The folder holds a few clips of known lengths, a broken
// one and one in a subfolder; two more lie outside it. What must hold:
// - a clip is read only for an entry whose "filename" is a plain name of a
//   file in the pack's folder, and it is that file: nothing outside the
//   folder (its parent, a sibling, a subfolder) is ever read;
// - every clip a readable entry names is read; the label is the manifest's;
// - the bank finds each entry's clip by its "original" and "spoken" texts
//   (a later entry wins a shared text), in any letter case and punctuation,
//   for the sister only, and counts what it loaded;
// - a matching key is well-formed UTF-8 and its own key, whatever it came from.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "game/voice/VoiceBank.h"
#include "game/voice/VoicePack.h"
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using Tovrin::VoiceBank;
using Tovrin::VoicePack;

const char* Folder = "pack";

// The clips in the pack's folder, by name: each one a different length.
const std::map<std::string, int> Inside = {{"a.wav", 3}, {"b c.wav", 5}, {"语音.wav", 7}, {"A.WAV", 9}};
// Lengths of the clips a load must never reach.
const int InSubfolder = 11, BesideThePack = 13, AboveThePacks = 17;

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    FUZZ_CHECK(bool(out.flush()), "could not write " + p.string());
}

// 16-bit mono PCM at 8 kHz, frames long.
std::string Wav(int frames) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    uint32_t data = uint32_t(frames) * 2;
    std::string w = "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
                    u16(16) + "data" + u32(data);
    w.append(data, '\x10');
    return w;
}

const fs::path& PackDir() {
    static const fs::path dir = [] {
        fs::path content = tovrin_fuzz::ScratchDir() + "/content";
        setenv("TOVRIN_CONTENT_DIR", content.c_str(), 1);
        fs::path d = VoicePack::Directory(Folder);
        fs::create_directories(d / "sub");
        for (auto& [name, frames] : Inside) WriteFile(d / name, Wav(frames));
        WriteFile(d / "broken.wav", "RIFF, but not a wave");
        WriteFile(d / "sub" / "a.wav", Wav(InSubfolder));
        WriteFile(d.parent_path() / "a.wav", Wav(BesideThePack));
        WriteFile(content / "a.wav", Wav(AboveThePacks));
        return d;
    }();
    return dir;
}

// Reads one text field as the bank does: anything but a string counts as absent.
std::string Field(const json& e, const char* key) {
    auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void CheckSlug(const std::string& text) {
    std::string key = VoiceBank::Slug(text);
    std::string where = "'" + tovrin_fuzz::Shown(text) + "' keys as '" + tovrin_fuzz::Shown(key) + "'";
    FUZZ_CHECK(tovrin_fuzz::ValidUtf8(key), where);
    FUZZ_CHECK(VoiceBank::Slug(key) == key, where);
}

std::string Capitals(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

int FuzzManifest(const uint8_t* data, size_t size) {
    tovrin_fuzz::InitEngineOnce();
    eng::Log::ClearCaptured();
    const fs::path& dir = PackDir();
    std::string text = tovrin_fuzz::Bytes(data, size);
    WriteFile(dir / "manifest.json", text);
    CheckSlug(text);

    VoicePack pack = VoicePack::LoadFolder(Folder);
    FUZZ_CHECK(pack.read && pack.folder == Folder, "the pack does not know it was read");
    FUZZ_CHECK(pack.catalog && pack.catalog->text == text, "the manifest was not kept as it was read");

    // The manifest as the bank reads it: a byte-order mark is no part of it.
    std::string body = text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
    json doc = json::parse(body, nullptr, false);
    const json* entries = nullptr;
    if (doc.is_object()) {
        auto it = doc.find("clips");
        if (it != doc.end() && it->is_array()) entries = &*it;
    }
    std::string label = doc.is_object() && doc.contains("label") && doc["label"].is_string()
                            ? doc["label"].get<std::string>()
                            : std::string("语音");
    FUZZ_CHECK(pack.label == label,
               "label '" + tovrin_fuzz::Shown(pack.label) + "', the manifest says '" + tovrin_fuzz::Shown(label) + "'");
    size_t count = entries ? entries->size() : 0;
    FUZZ_CHECK(pack.clips.size() == count,
               std::to_string(pack.clips.size()) + " clips for " + std::to_string(count) + " entries");

    for (size_t i = 0; i < count; ++i) {
        const json& e = (*entries)[i];
        std::string name = e.is_object() ? Field(e, "filename") : "";
        auto inside = Inside.find(name);
        const eng::AudioClipPtr& clip = pack.clips[i];
        std::string where = "entry " + std::to_string(i) + " '" + tovrin_fuzz::Shown(name) + "'";
        if (inside == Inside.end()) {
            FUZZ_CHECK(!clip, where + " read a clip of " + std::to_string(clip ? clip->samples() : 0) +
                                  " frames that is no plain file of the pack");
        } else {
            FUZZ_CHECK(clip && clip->samples() == inside->second, where + " did not read its clip");
        }
    }

    int changed = 0;
    int token = VoiceBank::Changed.Subscribe([&] { ++changed; });
    VoiceBank::Use(&*pack.catalog, &pack.clips, pack.label);
    VoiceBank::Changed.Unsubscribe(token);
    FUZZ_CHECK(changed == 1, "Changed raised " + std::to_string(changed) + " times");
    FUZZ_CHECK(VoiceBank::PackageLabel() == pack.label, "the bank's label");

    // What the bank must now find: each text's key, the clip of the last entry that has it.
    std::map<std::string, eng::AudioClipPtr> byKey;
    int loaded = 0;
    for (size_t i = 0; i < count; ++i) {
        const json& e = (*entries)[i];
        if (!e.is_object() || !pack.clips[i]) continue;
        ++loaded;
        for (const char* key : {"original", "spoken"})
            if (std::string k = VoiceBank::Slug(Field(e, key)); !k.empty()) byKey[k] = pack.clips[i];
    }
    FUZZ_CHECK(VoiceBank::LoadedClips() == loaded, std::to_string(VoiceBank::LoadedClips()) + " clips loaded, " +
                                                       std::to_string(loaded) + " entries have one");
    FUZZ_CHECK(VoiceBank::Available() == !byKey.empty(), "Available()");

    for (size_t i = 0; i < count; ++i) {
        const json& e = (*entries)[i];
        if (!e.is_object()) continue;
        for (const char* key : {"original", "spoken"}) {
            std::string line = Field(e, key);
            CheckSlug(line);
            auto it = byKey.find(VoiceBank::Slug(line));
            eng::AudioClipPtr want = it == byKey.end() ? nullptr : it->second;
            std::string where = "entry " + std::to_string(i) + " " + key + " '" + tovrin_fuzz::Shown(line) + "'";
            FUZZ_CHECK(VoiceBank::Get("Sister", line) == want, where);
            FUZZ_CHECK(VoiceBank::Get("SISTER", " " + Capitals(line) + "!?") == want, where + " in capitals");
            FUZZ_CHECK(VoiceBank::Get("Player", line) == nullptr, where + " found for the player");
            FUZZ_CHECK(VoiceBank::GetAll("sister", line).size() == (want ? 1u : 0u), where + " GetAll");
        }
    }
    for (auto& [key, clip] : byKey) FUZZ_CHECK(VoiceBank::Get("sister", key) == clip, tovrin_fuzz::Shown(key));
    // The whole manifest as a line: found only as the key it makes.
    auto it = byKey.find(VoiceBank::Slug(text));
    FUZZ_CHECK(VoiceBank::Get("Sister", text) == (it == byKey.end() ? nullptr : it->second), "the manifest as a line");
    VoiceBank::Clear();
    FUZZ_CHECK(!VoiceBank::Available() && VoiceBank::LoadedClips() == 0, "Clear left clips behind");
    return 0;
}
} // namespace

TOVRIN_FUZZ_TARGET("voice_manifest", FuzzManifest)
