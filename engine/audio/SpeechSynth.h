#pragma once
// Offline text to speech on espeak-ng, as mono float samples. Calls are serialised;
// any thread may call. espeak-ng carries a little state from one utterance to the
// next, so the same call gives slightly different samples later in a process; with
// `isolated` set, each utterance is made in a child process of its own and depends
// only on its text and voice (what a generator of voice packs needs, at a few
// milliseconds more a line).
#include <atomic>
#include <string>
#include <vector>

namespace eng {

class SpeechSynth {
public:
    struct Voice {
        std::string name =
            "cmn-latn-pinyin"; // espeak-ng voice (this one reads hanzi as Mandarin), optionally "+variant"
        int rate = 175;        // words per minute, 80..450
        int pitch = 50;        // 0..100
        int range = 50;        // pitch range 0..100
        int wordGap = 0;       // extra pause between words, in 10 ms units
    };
    // True when the library and its data are present.
    static bool Available();
    // Synthesises text into samples at rate(). False with error set when it
    // could not, or when cancel became true on the way (samples then hold what had arrived).
    static bool Speak(const std::string& text, const Voice& voice, std::vector<float>& samples, std::string& error,
                      const std::atomic<bool>* cancel = nullptr);
    // Sample rate of what Speak produces (espeak-ng's own, 22050 Hz).
    static int Rate();
    // Make every utterance in a forked child. Set it before the first Speak: once this
    // process has spoken by itself, its children start from where it left off.
    static inline bool isolated = false;
};

} // namespace eng
