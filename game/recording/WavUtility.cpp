/*
 * Writes the first frames of a clip as a WAV file that takes its final name only when complete.
 * Save checks the sizes, writes the header and then converted blocks to a temporary file, flushes
 * and closes it, and links it to the target. A guard removes the temporary name on every way out,
 * so the throwing steps need no clean-up of their own.
 */
#include "game/recording/WavUtility.h"
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ios>
#include <limits>
#include <stdexcept>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace GameRecording {

namespace {

// WAV numbers are little-endian; writing byte by byte gives that order on any processor. 0x1234 is
// stored as 34 12.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

[[noreturn]] void IoError(const std::string& what) { throw WavIoError(what); }

// The temporary file goes, whatever happened.
struct TmpGuard {
    std::string path;
    FILE* file = nullptr;
    ~TmpGuard() {
        if (file) std::fclose(file);
        // With an error code, remove does not throw for a file system error, which matters while
        // another exception is unwinding.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

} // namespace

// For example 0.5 gives 16383.5, written as the even 16384, and -1 gives -32767, so -32768 does
// not occur.
int16_t WavUtility::ToPcm16(float x) {
    if (std::isnan(x)) return 0; // a broken sample is written as silence, not full scale
    if (x < -1.f) return -32767;
    float s = std::min(x, 1.f) * 32767.f;
    // nearbyint follows the default round-to-nearest-even mode.
    return int16_t(std::nearbyint(s));
}

void WavUtility::Save(const std::string& path, const eng::AudioClip& clip, int frames) {
    if (frames <= 0 || frames > clip.samples()) throw WavIoError("没有有效录音数据。");
    const int channels = clip.channels();
    // The product is formed in 64 bits so that it cannot wrap before the limit is tested.
    int64_t samples64 = int64_t(frames) * channels;
    if (samples64 > std::numeric_limits<int32_t>::max() || samples64 * 2 > std::numeric_limits<int32_t>::max() - 36)
        throw std::overflow_error("录音数据过大。");
    const uint32_t dataBytes = uint32_t(samples64 * 2);

    const std::string tmp = path + ".tmp";
    TmpGuard guard{tmp};
    errno = 0;
    guard.file = std::fopen(tmp.c_str(), "wb");
    if (!guard.file) IoError("无法创建录音文件：" + std::string(std::strerror(errno)));

    uint8_t h[HeaderSize];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, uint16_t(channels));
    Put32(h + 24, uint32_t(clip.frequency()));
    // Bytes per second: mono at 16000 Hz gives 32000.
    Put32(h + 28, uint32_t(channels * clip.frequency() * 2));
    Put16(h + 32, uint16_t(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
    if (std::fwrite(h, 1, HeaderSize, guard.file) != HeaderSize) IoError("写入录音文件失败。");

    // One buffer for the whole file keeps memory flat for long recordings.
    const int block = std::min(BlockFrames, frames);
    std::vector<float> buf(size_t(block) * channels);
    std::vector<uint8_t> out(buf.size() * 2);
    for (int offset = 0; offset < frames; offset += block) {
        if (!clip.GetData(buf.data(), buf.size(), offset)) throw WavIoError("读取录音采样失败。");
        // The last block may be short: 10000 frames are written as 4096, 4096 and 1808.
        size_t n = size_t(std::min(block, frames - offset)) * channels;
        for (size_t i = 0; i < n; ++i) Put16(out.data() + 2 * i, uint16_t(ToPcm16(buf[i])));
        if (std::fwrite(out.data(), 1, n * 2, guard.file) != n * 2) IoError("写入录音文件失败。");
    }
    if (std::fflush(guard.file) != 0) IoError("写入录音文件失败。");
    int fd = fileno(guard.file);
    if (fd >= 0) ::fsync(fd);
    // The guard lets go first, because fclose ends the stream even when it fails and a second
    // close would be invalid.
    FILE* f = guard.file;
    guard.file = nullptr;
    if (std::fclose(f) != 0) IoError("写入录音文件失败。");

    // link + unlink refuses an existing target, where rename would replace it.
    errno = 0;
    if (::link(tmp.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) IoError("录音文件已存在。");
        // File systems without hard links: check, then rename.
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) IoError("录音文件已存在。");
        std::filesystem::rename(tmp, path, ec);
        if (ec) {
            errno = ec.value();
            IoError("保存录音文件失败：" + ec.message());
        }
    }
    // guard removes tmp
}

} // namespace GameRecording
