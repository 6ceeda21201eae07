/*
 * Play turns a name into a clip through Get, which loads it once and keeps it, and sounds it on
 * the one source that Source creates when first needed.
 */
#include "game/audio/Sfx.h"
#include "engine/scene/Scene.h"
#include "game/core/GameSettings.h"
#include <algorithm>

namespace Tovrin {

eng::AudioClipPtr Sfx::Get(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto it = simpleCache.find(name); it != simpleCache.end()) return it->second;
    eng::AudioClipPtr clip = eng::AudioClip::Load(Folder + name);
    // The default clip is stored under the asked name. If it is missing as well, null is stored
    // and Play does nothing.
    if (!clip) clip = eng::AudioClip::Load(std::string(Folder) + DefaultName);
    simpleCache[name] = clip; // a miss is remembered too: no second search
    return clip;
}

void Sfx::ClearCache() {
    simpleCache.clear();
    LastPlayed.clear();
}

eng::AudioSource* Sfx::Source() {
    if (!simpleSource) {
        eng::GameObject* go = eng::GameObject::Create(SourceName);
        eng::DontDestroyOnLoad(go);
        auto* s = go->AddComponent<eng::AudioSource>();
        s->playOnAwake = false;
        s->loop = false;
        simpleSource = s;
    }
    return simpleSource.Get();
}

void Sfx::Play(const std::string& name, float volume, float pitch) {
    eng::AudioClipPtr clip = Get(name);
    if (!clip) return;
    eng::AudioSource* s = Source();
    s->pitch = std::clamp(pitch, MinPitch, MaxPitch);
    // Clamping comes before scaling: volume 1.5 at SoundVolume 0.5 gives 0.5, not 0.75.
    s->PlayOneShot(clip, std::clamp(volume, 0.f, 1.f) * GameSettings::SoundVolume());
    LastPlayed = name;
}

} // namespace Tovrin
