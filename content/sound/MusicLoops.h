#pragma once
// The background loops and radio stations, rendered by the music synthesizer
// from its song tables when a player first asks for them: "OriginalMusic/bg_" + n
// (n = 0 .. 5, the Songs table) and "OriginalMusic/radio_" + i (i = 0 .. 4, the
// Radio table). Loading one renders it on a worker thread.
#include <string>

namespace Tovrin::MusicLoops {

std::string BackgroundPath(int n);
std::string RadioPath(int i);
// (Re)registers every loop under its resource path (done at start-up).
void Register();

} // namespace Tovrin::MusicLoops
