#pragma once
// A spoken command as a microphone in the car would bring it, for the recognition test and
// the recognizer's development set alike: espeak-ng in a process of its own (the library
// carries state from one phrase to the next, so the same call made twice in one process speaks
// at slightly different lengths), resampled to 16 kHz with 0.3 s of silence around it and, at
// a noise level above zero, the cabin's road noise: a low rumble, the engine's hum and hiss.
#include "engine/audio/WavReader.h"
#include "engine/core/Random.h"
#include "game/voice/PhraseRecognizer.h"
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Tovrin::SpokenPhrase {

constexpr int Rate = 16000;

// False, with why in error, when espeak-ng fails or its file cannot be read. wav is a scratch
// path for espeak-ng's output, removed again.
inline bool Speak(const std::string& text, const std::string& voice, int wordsPerMinute, float noise, uint64_t seed,
                  const std::filesystem::path& wav, std::vector<float>& out, std::string& error) {
    std::string rate = std::to_string(wordsPerMinute);
    std::vector<std::string> args = {"espeak-ng", "-v", voice, "-s", rate, "-w", wav.string(), text};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    if (status != 0) return error = "espeak-ng " + voice + " \"" + text + "\" failed", false;
    auto speech = eng::WavReader::LoadFile(wav.string());
    std::error_code ignored;
    std::filesystem::remove(wav, ignored);
    if (!speech.clip) return error = speech.error, false;
    // Band-limited, as a sound card's converter is: plain interpolation from espeak-ng's 22.05 kHz
    // would fold its 8-11 kHz hiss back into the band the recognizer listens to.
    std::vector<float> speech16k = PhraseRecognizer::Resample16k(speech.clip->Data(), speech.clip->frequency());
    out.assign(Rate * 3 / 10, 0.f);
    for (float v : speech16k) out.push_back(v * 0.7f);
    out.resize(out.size() + Rate * 3 / 10, 0.f);
    eng::Random rng(seed);
    float rumble = 0.f;
    for (size_t i = 0; i < out.size() && noise > 0.f; ++i) {
        rumble = 0.97f * rumble + 0.03f * rng.Range(-1.f, 1.f) * 8.f;
        float hum = 0.5f * std::sin(float(2 * M_PI * 90.0 * double(i) / double(Rate)));
        out[i] += noise * (rumble + hum + 0.3f * rng.Range(-1.f, 1.f));
    }
    return true;
}

} // namespace Tovrin::SpokenPhrase
