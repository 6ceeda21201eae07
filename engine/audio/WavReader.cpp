/*
 * Decodes WAV data into an AudioClip of float samples. LoadUri turns a file URI into a path,
 * LoadFile opens it, LoadDescriptor reads the whole file into memory, and LoadMemory does the
 * parsing, so every route passes the same format checks. A failure comes back as a null clip with
 * a message. FileUri and PathFromFileUri convert between absolute paths and percent-encoded URIs.
 */
#include "engine/audio/WavReader.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {
// Assembling the value byte by byte reads little-endian data on any host and needs no alignment.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

WavReader::Result Fail(const std::string& why) { return {nullptr, why}; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

WavReader::Result WavReader::LoadMemory(const uint8_t* b, size_t size, const std::string& name) {
    if (!b || size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return Fail("不是有效的 WAV 文件。");
    // The RIFF size may be wrong in files written by streaming tools; trust the real size.
    size_t end = size;
    size_t pos = 12;
    bool haveFmt = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // Requiring a full 8-byte chunk header keeps end - body from wrapping below zero.
    while (pos + 8 <= end) {
        const uint8_t* ck = b + pos;
        uint32_t ckSize = U32(ck + 4);
        size_t body = pos + 8;
        size_t avail = end - body;
        if (std::memcmp(ck, "fmt ", 4) == 0) {
            // Both the declared size and the bytes really present must cover the fields read
            // below.
            if (ckSize < 16 || avail < 16) return Fail("WAV 文件格式块损坏。");
            format = U16(b + body);
            channels = U16(b + body + 2);
            rate = U32(b + body + 4);
            blockAlign = U16(b + body + 12);
            bits = U16(b + body + 14);
            if (format == 0xFFFE) {
                if (ckSize < 40 || avail < 40) return Fail("WAV 文件格式块损坏。");
                format = U16(b + body + 24); // first two bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (std::memcmp(ck, "data", 4) == 0) {
            data = b + body;
            dataSize = std::min<size_t>(ckSize, avail); // a cut-off file plays what it has
        }
        // The two chunks are accepted in either order; the walk stops once both are found.
        if (data && haveFmt) break;
        // Chunks are padded to an even length: a 5-byte chunk with its body at 20 is followed by
        // one at 26.
        size_t next = body + size_t(ckSize) + (ckSize & 1u);
        // The first test catches a sum that wrapped around, which would otherwise send the walk
        // backwards.
        if (next <= pos || next > end) break;
        pos = next;
    }
    if (!haveFmt || !data) return Fail("不是有效的 WAV 文件。");
    if (channels < 1 || channels > 2) return Fail("不支持的声道数。");
    if (rate < 1 || rate > 384000) return Fail("不支持的采样率。");
    bool pcm16 = format == 1 && bits == 16;
    bool float32 = format == 3 && bits == 32;
    if (!pcm16 && !float32) return Fail("不支持的 WAV 编码（仅支持 16 位 PCM 与 32 位浮点）。");
    size_t bytesPerSample = bits / 8;
    // 16-bit stereo must give 4. The match also proves blockAlign is not zero before the division
    // below.
    if (blockAlign != channels * bytesPerSample) return Fail("WAV 文件格式块损坏。");
    // A trailing partial frame is dropped: 10 bytes at 4 per frame make 2 frames.
    size_t frames = dataSize / blockAlign;
    if (frames > size_t(INT32_MAX)) return Fail("WAV 文件过大。");
    auto clip = AudioClip::Create(name, int(frames), channels, int(rate));
    if (!clip) return Fail("不是有效的 WAV 文件。");
    float* out = clip->MutableData().data();
    size_t n = frames * channels;
    if (pcm16) {
        // The cast restores the sign, so 0x8000 becomes -1.0 and 0x7FFF just under 1.0.
        for (size_t i = 0; i < n; ++i) out[i] = float(int16_t(U16(data + 2 * i))) / 32768.f;
    } else {
        for (size_t i = 0; i < n; ++i) {
            uint32_t u = U32(data + 4 * i);
            float f;
            std::memcpy(&f, &u, 4);
            out[i] = std::isfinite(f) ? f : 0.f; // a broken sample is silence, not noise
        }
    }
    return {clip, ""};
}

WavReader::Result WavReader::LoadDescriptor(int fd, const std::string& name) {
    struct stat st {};
    // Only a regular file has a size that can be used for the buffer; a pipe is refused.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Fail("无法读取音频文件。");
    if (uint64_t(st.st_size) > MaxFileBytes) return Fail("WAV 文件过大。");
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    for (size_t done = 0; done < bytes.size();) {
        // pread starts at offset 0 wherever the descriptor stands and leaves its position
        // unchanged. Short reads continue from done.
        ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail("无法读取音频文件。");
        if (n == 0) {
            bytes.resize(done); // cut short while we read: decode what is there
            break;
        }
        done += size_t(n);
    }
    return LoadMemory(bytes.data(), bytes.size(), name);
}

WavReader::Result WavReader::LoadFile(const std::string& path, const std::string& name) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("无法打开音频文件。");
    // Without a name, "/music/rain.wav" gives a clip called "rain".
    std::string clipName = name.empty() ? std::filesystem::path(path).stem().string() : name;
    Result r = LoadDescriptor(fd, clipName);
    // LoadDescriptor never closes the descriptor, so whoever opened it must.
    close(fd);
    return r;
}

WavReader::Result WavReader::LoadUri(const std::string& uri) {
    std::string path;
    if (!PathFromFileUri(uri, path)) return Fail("无效的文件地址。");
    return LoadFile(path);
}

std::string WavReader::FileUri(const std::string& absolutePath) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    // Unsigned, so bytes of 128 and above index hex correctly: 0xE9 becomes %E9, and a space %20.
    for (unsigned char c : absolutePath) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool WavReader::PathFromFileUri(const std::string& uri, std::string& path) {
    const std::string prefix = "file://";
    if (uri.compare(0, prefix.size(), prefix) != 0) return false;
    std::string out;
    for (size_t i = prefix.size(); i < uri.size(); ++i) {
        char c = uri[i];
        if (c == '%') {
            // Both hex digits must be inside the string, so a URI ending in "%4" is refused.
            if (i + 2 >= uri.size()) return false;
            int h = HexValue(uri[i + 1]), l = HexValue(uri[i + 2]);
            if (h < 0 || l < 0) return false;
            // For "%41" this is 4 * 16 + 1 = 65, the letter A. An encoded NUL is refused just as a
            // raw one is.
            char d = char(h * 16 + l);
            if (d == '\0') return false;
            out += d;
            i += 2;
        } else if (c == '\0') {
            // A NUL would cut the path short when it reaches the file system: another file would open.
            return false;
        } else {
            out += c;
        }
    }
    if (out.empty() || out[0] != '/') return false;
    path = out;
    return true;
}

} // namespace eng
