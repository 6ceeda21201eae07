#pragma once
// The game's one-shot sounds, made by code: the effects lessons, menus and
// pranks play by name, the car horn and the default effect. Each registers as
// the resource "OriginalSfx/" + name.
#include "content/sound/SfxSynth.h"
#include <string>
#include <vector>

namespace Tovrin::SoundEffects {

constexpr const char* Folder = "OriginalSfx/";

// Every effect made here, "Default" and "CarHorn" included.
const std::vector<std::string>& Names();
// The finished samples of one effect; empty for an unknown name.
SfxSynth::Samples Make(const std::string& name);
// (Re)registers every effect under its resource path (done at start-up).
void Register();

} // namespace Tovrin::SoundEffects
