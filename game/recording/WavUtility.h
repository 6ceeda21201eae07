#pragma once
#include "engine/audio/AudioClip.h"
#include <ios>
#include <string>

namespace GameRecording {

// An input/output error whose text is exactly the message (the library's own
// failure appends an error-code description).
class WavIoError : public std::ios_base::failure {
public:
    explicit WavIoError(const std::string& message) : std::ios_base::failure(message), text(message) {}
    const char* what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

// Writes recordings as canonical 16-bit PCM WAV files (44-byte header, no other chunks).
class WavUtility {
public:
    static constexpr int HeaderSize = 44;
    static constexpr int BlockFrames = 4096;

    // Writes frames 0 .. frames - 1 of clip to path, through path + ".tmp" renamed
    // into place. Throws on failure (WavIoError, std::overflow_error)
    // and leaves neither file behind; fails if path already exists.
    static void Save(const std::string& path, const eng::AudioClip& clip, int frames);

    // One float sample as written: clipped to -32767..32767, halves to even.
    static int16_t ToPcm16(float x);
};

} // namespace GameRecording
