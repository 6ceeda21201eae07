#pragma once
// Understands a spoken command: pocketsphinx in grammar mode, with a grammar
// made from the sister's own phrase tables (her whole guide phrases and the
// English keywords of her rules, with a few fillers such as "please" and
// "now"), so what it can hear is exactly what she can obey. Decoding runs on a
// worker thread; the decoder is loaded once per run, also on a worker.
#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace Tovrin {

class PhraseRecognizer {
public:
    struct Result {
        bool understood = false; // a phrase with enough confidence
        std::string phrase;      // what to send to the sister, exactly as a phrase card would
        std::string heard;       // the words decoded, fillers included
        float confidence = 0.f;  // 0..1
        std::string error;       // technical reason when nothing could be decoded
    };

    // Below this the sister answers that she did not hear.
    static constexpr float Threshold = 0.3f;
    static constexpr int Rate = 16000;
    // Below this level at the ends of a recording there is nothing to hear.
    static constexpr float QuietLevel = 0.003f;
    static constexpr const char* Fillers[] = {"please", "now", "okay"};

    // The acoustic model and dictionary are installed (Debian's pocketsphinx-en-us).
    static bool ModelInstalled();
    // Where the model is looked for; tests point it elsewhere. Empty: the installed one.
    static void SetModelDir(const std::string& dir);

    // Command phrase -> words as spoken (lower case, '-' and '.' read as pauses).
    static std::map<std::string, std::string> Commands();
    // The grammar (JSGF) over the spoken forms whose every word the dictionary knows;
    // with no dictionary every command is kept.
    static std::string Grammar(const std::vector<std::string>& knownWordsOnlyFrom = {});
    // Maps decoded words back to the command they speak ("please u turn now" -> "u-turn").
    static std::string PhraseFor(const std::string& heard);

    // Loads the decoder in the background, so the first press answers quickly.
    static void Warm();
    // Decodes mono samples at rate (any rate; resampled to 16 kHz) off the main thread.
    static std::shared_future<Result> DecodeAsync(std::vector<float> samples, int rate);
    // Same, on the calling thread.
    static Result Decode(const std::vector<float>& samples, int rate);
};

} // namespace Tovrin
