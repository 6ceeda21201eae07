/*
 * Registers the synthesizer's songs as asynchronous audio resources during start-up and leaves the
 * rendering to a callback that runs on loading. A song's position in its table becomes the number
 * in its path, so reordering a table changes what an existing path plays.
 */
#include "content/sound/MusicLoops.h"
#include "engine/audio/AudioClip.h"
#include "game/voice/MusicSynth.h"

namespace Tovrin::MusicLoops {

namespace {

void RegisterSong(const std::string& path, const MusicSynth::Song& song) {
    // The length is declared now, before any sample exists, so it has to come from the same song
    // that the callback renders.
    const int frames = int(MusicSynth::BufferSize(song));
    // The song is copied in: the worker must not reach back into anything the
    // main thread may change. The render stops at the next bar once cancelled.
    eng::AudioClip::RegisterAsyncResource(path, frames, 1, MusicSynth::Rate,
                                          [song](std::vector<float>& out, const std::atomic<bool>& cancel) {
                                              bool ok = false;
                                              auto task = MusicSynth::RenderSteps(
                                                  song,
                                                  [&](std::vector<float> samples) {
                                                      out = std::move(samples);
                                                      ok = true;
                                                  },
                                                  [&] { return cancel.load(); });
                                              // Runs the render to its end inside this call, which
                                              // is why its lambdas may capture out, ok and cancel
                                              // by reference. ok turns true only once samples are
                                              // delivered, so a render that stops without them
                                              // reports failure.
                                              while (task.Step()) {
                                              }
                                              return ok;
                                          });
}

// The constructor of this global runs during static initialisation, so Songs and Radio must
// already be usable at that point.
struct AutoRegister {
    AutoRegister() { Register(); }
} gAutoRegister;

} // namespace

std::string BackgroundPath(int n) { return "OriginalMusic/bg_" + std::to_string(n); }
std::string RadioPath(int i) { return "OriginalMusic/radio_" + std::to_string(i); }

void Register() {
    const auto& songs = MusicSynth::Songs();
    for (size_t i = 0; i < songs.size(); ++i) RegisterSong(BackgroundPath(int(i)), songs[i]);
    const auto& radio = MusicSynth::Radio();
    for (size_t i = 0; i < radio.size(); ++i) RegisterSong(RadioPath(int(i)), radio[i]);
}

} // namespace Tovrin::MusicLoops
