#pragma once
// Named one-shot sound effects for any part of the game. Clips load by name
// from "OriginalSfx/" and are cached (misses too); a name with no effect plays
// the default one. Everything plays on one source that survives scene changes.
#include "engine/audio/AudioSource.h"
#include <map>
#include <string>

namespace Tovrin {

class Sfx {
public:
    static constexpr const char* Folder = "OriginalSfx/";
    static constexpr const char* DefaultName = "Default";
    static constexpr const char* SourceName = "Restoration Sfx";
    static constexpr float MinPitch = 0.4f;
    static constexpr float MaxPitch = 2.5f;

    static inline std::map<std::string, eng::AudioClipPtr> simpleCache;
    static inline eng::Ref<eng::AudioSource> simpleSource;
    // The last effect that played (the `state` line).
    static inline std::string LastPlayed;

    // Plays effect `name` once at clamp(volume, 0, 1) x SoundVolume; the pitch
    // (clamped to 0.4 .. 2.5) applies to everything sounding on the shared source.
    static void Play(const std::string& name, float volume = 1.f, float pitch = 1.f);
    // The clip of `name`, the default effect's when it has none, or null.
    static eng::AudioClipPtr Get(const std::string& name);
    // Forgets every cached clip (tests, a change of content).
    static void ClearCache();

private:
    static eng::AudioSource* Source();
};

} // namespace Tovrin
