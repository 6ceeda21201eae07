/*
 * Reads voice packs from disk: a manifest.json is parsed, and each entry of its clips array
 * becomes a loaded WAV clip or a null placeholder. LoadAsync runs LoadFolder on another thread and
 * hands back a shared future. When a step fails, LoadFolder returns the pack as far as it got.
 */
#include "game/voice/VoicePack.h"
#include "engine/audio/WavReader.h"
#include "engine/platform/Paths.h"
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace Tovrin {

std::vector<VoicePack> VoicePack::Generated() {
    std::vector<VoicePack> packs;
    for (const char* f : {"cheerful", "shy", "bossy", "sleepy"}) {
        VoicePack p;
        p.folder = f;
        packs.push_back(p);
    }
    return packs;
}

std::string VoicePack::Directory(const std::string& folder) {
    return (fs::path(eng::Paths::ContentDir()) / "voice" / folder).string();
}

VoicePack VoicePack::LoadFolder(const std::string& folder) {
    VoicePack pack;
    pack.folder = folder;
    // Set before the manifest is opened, so a folder without one still counts as read and
    // Unloaded() turns false.
    pack.read = true;
    fs::path dir = Directory(folder);
    std::ifstream in(dir / "manifest.json", std::ios::binary);
    if (!in) return pack;
    std::stringstream text;
    text << in.rdbuf();
    pack.catalog = TextAsset{folder + "/manifest.json", text.str()};
    // With exceptions off, broken JSON yields a discarded value, which fails the object test
    // below.
    nlohmann::json doc = nlohmann::json::parse(pack.catalog->text, nullptr, false);
    if (!doc.is_object()) return pack;
    if (auto l = doc.find("label"); l != doc.end() && l->is_string()) pack.label = l->get<std::string>();
    auto clips = doc.find("clips");
    if (clips == doc.end() || !clips->is_array()) return pack;
    for (auto& e : *clips) {
        eng::AudioClipPtr clip;
        if (e.is_object() && e.contains("filename") && e["filename"].is_string()) {
            // Only a plain file name inside the pack's folder is read: not the folder
            // itself, its parent, nor a name a NUL would cut short when it is opened.
            std::string plain = e["filename"].get<std::string>();
            fs::path name = plain;
            if (name.has_filename() && name == name.filename() && plain != "." && plain != ".." &&
                plain.find('\0') == std::string::npos)
                clip = eng::WavReader::LoadFile((dir / name).string(), name.stem().string()).clip;
        }
        // Pushed even when null, so clip i stays aligned with manifest entry i.
        pack.clips.push_back(clip);
    }
    return pack;
}

std::shared_future<VoicePack> VoicePack::LoadAsync(const std::string& folder) {
    // The last future to hold this async state waits in its destructor until the load has
    // finished.
    return std::async(std::launch::async, [folder] { return LoadFolder(folder); }).share();
}

} // namespace Tovrin
