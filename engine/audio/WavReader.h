#pragma once
#include "engine/audio/AudioClip.h"
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// Decodes RIFF WAVE files: 16-bit integer PCM and 32-bit float, mono or stereo,
// any sample rate (WAVE_FORMAT_EXTENSIBLE of those too).
class WavReader {
public:
    struct Result {
        AudioClipPtr clip; // null on failure
        std::string error; // short Chinese reason on failure
    };
    // The largest file read whole (recordings are far smaller).
    static constexpr uint64_t MaxFileBytes = uint64_t(1) << 31;

    static Result LoadMemory(const uint8_t* bytes, size_t size, const std::string& name);
    static Result LoadFile(const std::string& path, const std::string& name = "");
    // Decodes a file already opened (the descriptor stays open, its caller's).
    static Result LoadDescriptor(int fd, const std::string& name);
    // "file://" URIs as the playback loader takes them (percent-encoded).
    static Result LoadUri(const std::string& uri);

    static std::string FileUri(const std::string& absolutePath);
    // False unless uri is a well-formed file:// URI of an absolute path.
    static bool PathFromFileUri(const std::string& uri, std::string& path);
};

} // namespace eng
