/*
 * Checks how sound data gets into a clip: made in memory, looked up by resource path, or decoded
 * from WAV bytes. The WAV tests assemble a byte image field by field, hand it to the reader, and
 * compare the decoded floats, the format and the error text; one goes through a real file and its
 * URI. Clip offsets and lengths count frames, while the sample buffers hold interleaved floats, so
 * a stereo clip has twice as many floats as frames. Unloading drops the samples but keeps the
 * format, and a reload must come before the next read.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace eng;

namespace {

// Builds WAV bytes by hand so the reader is checked against the format, not our writer.
struct WavBytes {
    std::vector<uint8_t> b;
    void Tag(const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
    }
    // WAV is little-endian, so the low byte goes first whatever the host's order: 0x1234 is stored
    // as 34 12.
    void U16(uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    // A claimedData of 0 means "use the true size", so a header that claims zero bytes cannot be
    // built this way.
    static WavBytes Make(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const void* data,
                         uint32_t dataBytes, bool extraChunk = false, uint32_t claimedData = 0) {
        WavBytes w;
        w.Tag("RIFF");
        w.U32(0); // wrong on purpose: streaming writers leave it so
        w.Tag("WAVE");
        if (extraChunk) {
            w.Tag("LIST");
            w.U32(3); // odd size: one pad byte follows
            // Four bytes for a size of 3: a reader that skips exactly 3 lands on the pad byte and
            // misses the "fmt " tag after it.
            for (char ch : {'a', 'b', 'c', '\0'}) w.b.push_back(uint8_t(ch));
        }
        w.Tag("fmt ");
        w.U32(16);
        w.U16(format);
        w.U16(channels);
        w.U32(rate);
        // Bytes per second, then bytes per frame: 11025 Hz stereo at 16 bits gives 44100 and 4.
        w.U32(rate * channels * bits / 8);
        w.U16(uint16_t(channels * bits / 8));
        w.U16(bits);
        w.Tag("data");
        w.U32(claimedData ? claimedData : dataBytes);
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (uint32_t i = 0; i < dataBytes; ++i) w.b.push_back(p[i]);
        return w;
    }
};

TEST(AudioClipTest, CreateReadWrapAndUnload) {
    EXPECT_EQ(AudioClip::Create("x", 10, 0, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("x", -1, 1, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("x", 10, 1, 0), nullptr);
    auto c = AudioClip::Create("beep", 4, 2, 8000);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->samples(), 4);
    EXPECT_EQ(c->channels(), 2);
    // 4 frames / 8000 Hz = 0.0005 s; the channel count plays no part.
    EXPECT_FLOAT_EQ(c->length(), 0.0005f);
    float in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The count is in floats (4 frames of 2), the offset in frames.
    ASSERT_TRUE(c->SetData(in, 8, 0));
    float out[6] = {};
    ASSERT_TRUE(c->GetData(out, 6, 3)); // frame 3, then wraps to frame 0 and 1
    float expect[6] = {7, 8, 1, 2, 3, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expect[i]) << i;
    // Wrapping applies to the length of a read, not to its start: offset 4 is one past the last
    // frame and is refused.
    EXPECT_FALSE(c->GetData(out, 2, 4));
    EXPECT_FALSE(c->GetData(out, 2, -1));
    c->UnloadAudioData();
    EXPECT_EQ(c->loadState(), AudioClip::LoadState::Unloaded);
    EXPECT_FALSE(c->GetData(out, 2, 0));
    EXPECT_EQ(c->samples(), 4); // the format stays
    EXPECT_TRUE(c->LoadAudioData());
    EXPECT_TRUE(c->GetData(out, 2, 0));
}

TEST(AudioClipTest, ResourcesByPath) {
    AudioClip::RegisterResource("test/ramp", [] {
        auto c = AudioClip::Create("ramp", 100, 1, 1000);
        for (int i = 0; i < 100; ++i) c->MutableData()[size_t(i)] = float(i) / 100.f;
        return c;
    });
    auto c = AudioClip::Load("test/ramp");
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->Data()[50], 0.5f);
    // Unloaded clips come back with the same samples.
    c->UnloadAudioData();
    EXPECT_TRUE(c->Data().empty());
    ASSERT_TRUE(c->LoadAudioData());
    EXPECT_FLOAT_EQ(c->Data()[50], 0.5f);

    // Emptied first, so the messages found below come from these lookups.
    Log::ClearCaptured();
    EXPECT_EQ(AudioClip::Load("test/none"), nullptr);
    EXPECT_TRUE(Log::Contains("[Audio] no sound resource 'test/none'"));
    EXPECT_EQ(AudioClip::Load("../etc/passwd"), nullptr);
    EXPECT_EQ(AudioClip::Load("/etc/passwd"), nullptr);
    EXPECT_TRUE(Log::Contains("[Audio] bad sound resource path"));
}

TEST(WavReaderTest, DecodesPcm16AndFloat) {
    int16_t pcm[6] = {0, 32767, -32768, 16384, -16384, 1};
    auto w = WavBytes::Make(1, 2, 11025, 16, pcm, sizeof pcm, true);
    auto r = WavReader::LoadMemory(w.b.data(), w.b.size(), "s");
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->channels(), 2);
    EXPECT_EQ(r.clip->frequency(), 11025);
    EXPECT_EQ(r.clip->samples(), 3);
    // The divisor is 32768, so -32768 maps to exactly -1 and 32767 stays just under 1.
    EXPECT_FLOAT_EQ(r.clip->Data()[1], 32767.f / 32768.f);
    EXPECT_FLOAT_EQ(r.clip->Data()[2], -1.f);
    EXPECT_FLOAT_EQ(r.clip->Data()[3], 0.5f);

    // 1.5 lies beyond full scale and must come through unclamped.
    float f[3] = {0.25f, -0.75f, 1.5f};
    w = WavBytes::Make(3, 1, 96000, 32, f, sizeof f);
    r = WavReader::LoadMemory(w.b.data(), w.b.size(), "f");
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->frequency(), 96000);
    EXPECT_EQ(r.clip->Data(), (std::vector<float>{0.25f, -0.75f, 1.5f}));

    // Samples that are not numbers play as silence, not as full-scale noise.
    float broken[5] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::signaling_NaN(), 0.5f};
    w = WavBytes::Make(3, 1, 8000, 32, broken, sizeof broken);
    r = WavReader::LoadMemory(w.b.data(), w.b.size(), "nan");
    ASSERT_TRUE(r.clip) << r.error;
    // NaN is unequal even to itself, so one left in the data would fail this comparison.
    EXPECT_EQ(r.clip->Data(), (std::vector<float>{0, 0, 0, 0, 0.5f}));

    // A data chunk that claims more than the file holds plays what is there.
    w = WavBytes::Make(1, 1, 8000, 16, pcm, sizeof pcm, false, 1000);
    r = WavReader::LoadMemory(w.b.data(), w.b.size(), "cut");
    ASSERT_TRUE(r.clip) << r.error;
    // The header claims 1000 bytes but 12 follow; at 2 bytes per mono frame that is 6 frames.
    EXPECT_EQ(r.clip->samples(), 6);
}

TEST(WavReaderTest, RefusesWhatItCannotPlay) {
    int16_t pcm[4] = {};
    // In turn: 8-bit PCM, three channels, no channels (a frame size of 0), 64-bit float, and a
    // format code that is neither PCM nor float.
    struct {
        uint16_t format, channels, bits;
    } bad[] = {{1, 1, 8}, {1, 3, 16}, {1, 0, 16}, {3, 1, 64}, {2, 1, 16}};
    for (auto c : bad) {
        auto w = WavBytes::Make(c.format, c.channels, 8000, c.bits, pcm, sizeof pcm);
        auto r = WavReader::LoadMemory(w.b.data(), w.b.size(), "bad");
        EXPECT_FALSE(r.clip) << c.format << "/" << c.channels << "/" << c.bits;
        EXPECT_FALSE(r.error.empty());
    }
    std::string junk = "RIFF\x10\0\0\0WAVEjunk";
    auto r = WavReader::LoadMemory(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), "j");
    EXPECT_FALSE(r.clip);
    EXPECT_FALSE(WavReader::LoadMemory(nullptr, 0, "n").clip);
    EXPECT_FALSE(WavReader::LoadFile("/nonexistent/x.wav").clip);
}

TEST(WavReaderTest, FileUris) {
    // Non-ASCII letters, a space and '#' all need escaping in a URI; a bare '#' would start a
    // fragment and cut the path short.
    const std::string path = Paths::DataDir() + "/带 空格 #1.wav";
    int16_t pcm[2] = {100, -100};
    auto w = WavBytes::Make(1, 1, 8000, 16, pcm, sizeof pcm);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // LoadUri opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.b.data()), std::streamsize(w.b.size()));
    std::string uri = WavReader::FileUri(path);
    EXPECT_EQ(uri.rfind("file:///", 0), 0u);
    EXPECT_EQ(uri.find(' '), std::string::npos);
    EXPECT_EQ(uri.find('#'), std::string::npos);
    std::string back;
    ASSERT_TRUE(WavReader::PathFromFileUri(uri, back));
    EXPECT_EQ(back, path);
    auto r = WavReader::LoadUri(uri);
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->samples(), 2);
    // Another scheme, no third slash, an escape cut short, an escape that is not hex, and an
    // encoded NUL that would end a C path early.
    for (const char* bad : {"http://x/y.wav", "file://relative.wav", "file:///a%2", "file:///a%zz", "file:///a%00b"})
        EXPECT_FALSE(WavReader::PathFromFileUri(bad, back)) << bad;
    std::filesystem::remove(path);
}

} // namespace
