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
#include <utility>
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
    // How far, in the decoder's score units summed over the utterance, the grammar's path may
    // fall behind free phones before the confidence is 0; at Threshold it is 70 % of this.
    static constexpr double ConfidenceScale = 6400.0;
    // The quiet floor under every recording given to the decoder (peak of its noise, full scale 1).
    static constexpr float NoiseFloor = 0.002f;
    static constexpr int Rate = 16000;
    static constexpr const char* Fillers[] = {"please", "now", "okay"};
    // The fillers heard after a command: "okay" comes before one ("okay, stop"), and
    // allowed after it, it swallows a command's last word ("back up" heard as "back okay").
    static constexpr const char* TrailingFillers[] = {"please", "now"};
    // The grammar's word for a pause (silence in the dictionary): a command written
    // as two sentences ("stop. back") is heard only with a pause between them, so a
    // plain "stop" with a strong release is not heard as the pair.
    static constexpr const char* PauseWord = "pau";
    // A filler weighs this much against none, so that "slow down" is not heard as "slow" + "now".
    static constexpr float FillerWeight = 0.1f;
    // Sound kept before and after the loud part of a recording.
    static constexpr float MarginSeconds = 0.3f;

    // The acoustic model and dictionary are installed (Debian's pocketsphinx-en-us).
    static bool ModelInstalled();
    // Where the model is looked for; tests point it elsewhere. Empty: the installed one.
    static void SetModelDir(const std::string& dir);

    // Command phrase -> words as spoken (lower case, '-' and '.' read as pauses).
    static std::map<std::string, std::string> Commands();
    // The grammar (JSGF) over the spoken forms whose every word the dictionary knows;
    // with no dictionary every command is kept. One command an utterance, with an
    // optional filler before and after it.
    static std::string Grammar(const std::vector<std::string>& knownWordsOnlyFrom = {});
    // Maps decoded words back to the command they speak ("please u turn now" -> "u-turn";
    // pauses are not words).
    static std::string PhraseFor(const std::string& heard);
    // Other ways the same word is said (dictionary phones in, phones out): without the r
    // after a vowel ("HH AO R N" -> "HH AO N"), with a rounded short o ("S T AA P" ->
    // "S T AO P") and with a broad a ("B AE K" -> "B AA K"), and all of them at once.
    static std::vector<std::string> AccentVariants(const std::string& phones);
    // Where the speech is in a recording, as [begin, end) sample indices with the margin
    // around it: frames far above the recording's own quiet floor and not far below its
    // loudest, so a held button or the cabin's hum before and after does not count. The
    // span stays inside the real input (exact zeros at the ends are no input); the part of
    // the margin that fell on them is given in samples, to be made up with silence.
    static std::pair<size_t, size_t> SpeechSpan(const std::vector<float>& samples, int rate,
                                                size_t* silenceBefore = nullptr, size_t* silenceAfter = nullptr);
    // Band-limited resampling to 16 kHz (a windowed sinc below the lower Nyquist frequency).
    static std::vector<float> Resample16k(const std::vector<float>& samples, int rate);

    // Loads the decoder in the background, so the first press answers quickly.
    static void Warm();
    // Decodes mono samples at rate (any rate; resampled to 16 kHz) off the main thread.
    static std::shared_future<Result> DecodeAsync(std::vector<float> samples, int rate);
    // Same, on the calling thread.
    static Result Decode(const std::vector<float>& samples, int rate);

    // How well one command (or, with an empty phrase, the whole grammar) fits a recording: the
    // best path's acoustic and total scores, for the development set's failure analysis. Slow
    // (every senone is scored), not for the game.
    struct Scored {
        std::string heard, segments; // segments: each word as the dictionary has it, with its frames
        double acoustic = 0, total = 0;
        int frames = 0;
    };
    static bool Score(const std::vector<float>& samples, int rate, const std::string& phrase, Scored& out);
};

} // namespace Tovrin
