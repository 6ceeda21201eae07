#pragma once
// The process-wide lookup from a line's text to its recorded clip. It holds one
// voice pack at a time (loaded by the voice selector) and outlives scenes.
#include "engine/audio/AudioClip.h"
#include "engine/core/Event.h"
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Tovrin {

// A named text asset (a pack's manifest).
struct TextAsset {
    std::string name;
    std::string text;
};

class VoiceBank {
public:
    static constexpr const char* Sister = "Sister";
    static constexpr const char* Player = "Player";

    // Replaces the loaded pack. Either pointer may be null (no manifest, no clips).
    static void Use(const TextAsset* manifest, const std::vector<eng::AudioClipPtr>* clips, const std::string& label);
    static void Clear() { Use(nullptr, nullptr, ""); }

    // The recording of sentence; only the speaker "Sister" (any letter case) has any.
    static eng::AudioClipPtr Get(const std::string& speaker, const std::string& sentence);
    static std::vector<eng::AudioClipPtr> GetAll(const std::string& speaker, const std::string& text);
    static std::vector<std::string> Sentences(const std::string& text);

    static bool Available() { return !byLine.empty(); }
    static int LoadedClips() { return loaded; }
    static const std::string& PackageLabel() { return packageLabel; }

    // Matching key: letters and digits only, lower-cased; Chinese characters stay.
    static std::string Slug(const std::string& sentence);

    // Raised whenever a pack has been loaded or cleared.
    static inline eng::Event<> Changed;

private:
    static inline std::map<std::string, eng::AudioClipPtr> byLine;
    static inline std::set<std::string> missing;
    static inline int loaded = 0;
    static inline std::string packageLabel;
};

} // namespace Tovrin
