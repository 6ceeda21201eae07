#pragma once
// One voice pack: a label, its manifest and its clips (clip i speaks manifest
// entry i). The generated packs live in <content>/voice/<folder>/ and are
// loaded on a worker thread, so switching packs never stalls a frame.
#include "engine/audio/AudioClip.h"
#include "game/voice/VoiceBank.h"
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace Tovrin {

struct VoicePack {
    std::string label = "语音";
    std::string folder; // where the pack is assembled from; empty for packs built in code
    std::optional<TextAsset> catalog;
    std::vector<eng::AudioClipPtr> clips;
    bool read = false; // its folder has been read (whatever was found there)

    // Has a manifest and a first clip: it can be previewed and selected.
    bool Ready() const { return catalog.has_value() && !clips.empty() && clips.front() != nullptr; }
    // Still to be read from its folder.
    bool Unloaded() const { return !folder.empty() && !read; }

    // The four generated packs, in shop order (cheerful, shy, bossy, sleepy), not loaded yet.
    static std::vector<VoicePack> Generated();
    static std::string Directory(const std::string& folder);
    // Reads a pack's manifest and every clip it names; any thread. A missing or
    // broken manifest gives a pack without catalog; a missing clip stays null.
    static VoicePack LoadFolder(const std::string& folder);
    static std::shared_future<VoicePack> LoadAsync(const std::string& folder);
};

} // namespace Tovrin
