#pragma once
// The car's four looping recordings: the engine pulling at low and at high
// revs, the engine coasting at high revs, and the tyres squealing. An asset
// loaded by name; the game's content registers how to make it.
#include "engine/audio/AudioClip.h"
#include <functional>
#include <memory>
#include <string>

namespace Tovrin {

struct EngineSounds {
    eng::AudioClipPtr lowPull, highPull, highCoast, skid;
    float highOverLow = 1.f;

    using Maker = std::function<std::shared_ptr<EngineSounds>()>;
    static void Register(const std::string& name, Maker make);
    // A fresh asset, or null when nothing of that name is registered.
    static std::shared_ptr<EngineSounds> Load(const std::string& name = "EngineSounds");
};

} // namespace Tovrin
