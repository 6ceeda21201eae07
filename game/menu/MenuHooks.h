#pragma once
// What the menu asks of the music and sound module, which is built separately:
// it fills these in when it is linked in, and the menu skips them while empty.
#include <functional>
#include <string>

namespace Tovrin {

struct MenuHooks {
    // MusicPlayer.Ensure(): menu music keeps playing across scenes.
    static inline std::function<void()> EnsureMusic;
    // Sfx.Play(name, volume, pitch).
    static inline std::function<void(const std::string&, float, float)> PlaySfx;
};

} // namespace Tovrin
