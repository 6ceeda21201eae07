/*
 * Writes clips to real WAV files through WavUtility::Save and checks the bytes that land on disk,
 * rather than any state inside the writer. The fixture gives each test an empty folder, so a count
 * of its entries shows whether a refused save left something behind. The little-endian readers
 * below pick header fields and samples out of the raw bytes at offsets fixed by a 44-byte header.
 * Failures are expected as std::ios_base::failure, in some tests with the exact message.
 */
#include "game/recording/WavUtility.h"
#include "engine/audio/WavReader.h"
#include "engine/platform/Paths.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace GameRecording;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, not an error, so check the size before
// indexing into the result.
std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Low byte first: 24 7D 00 00 (hex) reads as 0x7D24 = 32036. Each byte is widened before its
// shift, so the top one cannot run into the sign bit of an int.
uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }
// The same two bytes read as signed: 01 80 is 0x8001, which gives -32767.
int16_t S16(const std::vector<uint8_t>& b, size_t o) { return int16_t(U16(b, o)); }

class WavUtilityTest : public ::testing::Test {
protected:
    fs::path dir;
    // Clearing before creating matters: the FileCount checks expect a folder without leftovers
    // from an interrupted run.
    void SetUp() override {
        dir = fs::path(eng::Paths::DataDir()) / "wavtest";
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Counts direct entries whatever their name, subfolders included, so a stray temporary file
    // shows up too.
    size_t FileCount() const { return size_t(std::distance(fs::directory_iterator(dir), {})); }
};

TEST_F(WavUtilityTest, HeaderFieldsForMonoAndStereo) {
    struct Case {
        int channels, rate, frames;
    } cases[] = {{1, 16000, 16000}, {2, 44100, 10}};
    for (auto c : cases) {
        auto clip = eng::AudioClip::Create("t", c.frames, c.channels, c.rate);
        fs::path p = dir / ("h" + std::to_string(c.channels) + ".wav");
        WavUtility::Save(p.string(), *clip, c.frames);
        auto b = ReadFile(p);
        // Two bytes a sample: 16000 mono frames make 32000 bytes, 10 stereo frames make 40.
        uint32_t data = uint32_t(c.frames * c.channels * 2);
        // Stops the test here on a short file, since the reads below do not check their offsets.
        ASSERT_EQ(b.size(), 44 + data);
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
        EXPECT_EQ(U32(b, 4), 36 + data);
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(U32(b, 16), 16u);
        EXPECT_EQ(U16(b, 20), 1);
        EXPECT_EQ(U16(b, 22), c.channels);
        EXPECT_EQ(U32(b, 24), uint32_t(c.rate));
        EXPECT_EQ(U32(b, 28), uint32_t(c.channels * c.rate * 2));
        EXPECT_EQ(U16(b, 32), c.channels * 2);
        EXPECT_EQ(U16(b, 34), 16);
        EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
        EXPECT_EQ(U32(b, 40), data);
    }
    // The spot values the format is known by.
    auto b = ReadFile(dir / "h1.wav");
    // Written as plain numbers so that a mistake in the formulas above cannot hide itself: 36 +
    // 32000 here, 44100 * 2 * 2 for the stereo byte rate.
    EXPECT_EQ(U32(b, 4), 32036u);
    EXPECT_EQ(U32(b, 28), 32000u);
    b = ReadFile(dir / "h2.wav");
    EXPECT_EQ(U32(b, 40), 40u);
    EXPECT_EQ(U32(b, 28), 176400u);
    EXPECT_EQ(U16(b, 32), 4);
}

// Full scale is 32767 on both sides, so -1 gives -32767 and not -32768. Halves go to the even
// neighbour: 2.5 to 2, 3.5 to 4, and 0.5 * 32767 = 16383.5 to 16384.
TEST_F(WavUtilityTest, SampleConversionClipsAndRoundsHalvesToEven) {
    struct Case {
        float in;
        int out;
    } cases[] = {{1.0f, 32767}, {1.5f, 32767},       {-1.0f, -32767},     {-1.5f, -32767},
                 {0.0f, 0},     {2.5f / 32767.f, 2}, {3.5f / 32767.f, 4}, {-2.5f / 32767.f, -2},
                 {0.5f, 16384}, {-1e30f, -32767},    {1e30f, 32767}};
    std::vector<float> samples;
    for (auto c : cases) {
        EXPECT_EQ(WavUtility::ToPcm16(c.in), c.out) << c.in;
        samples.push_back(c.in);
    }
    // And the same values through a real file, in order, channels interleaved.
    auto clip = eng::AudioClip::Create("t", int(samples.size()), 1, 8000);
    clip->SetData(samples.data(), samples.size(), 0);
    fs::path p = dir / "s.wav";
    WavUtility::Save(p.string(), *clip, int(samples.size()));
    auto b = ReadFile(p);
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(S16(b, 44 + 2 * i), cases[i].out) << i;
    // NaN compares false with both clipping limits, so it needs its own check; it must become
    // silence.
    EXPECT_EQ(WavUtility::ToPcm16(std::nanf("")), 0);
}

TEST_F(WavUtilityTest, BadFrameCountsThrowAndLeaveNothing) {
    auto clip = eng::AudioClip::Create("t", 100, 1, 8000);
    // Zero, negative, and one frame more than the clip's 100.
    for (int frames : {0, -1, 101}) {
        fs::path p = dir / "none.wav";
        try {
            WavUtility::Save(p.string(), *clip, frames);
            FAIL() << "frames " << frames << " accepted";
        } catch (const std::ios_base::failure& e) {
            EXPECT_STREQ(e.what(), "没有有效录音数据。");
        }
        EXPECT_EQ(FileCount(), 0u);
    }
}

TEST_F(WavUtilityTest, BlocksCoverEveryFrameOnce) {
    // 5000 frames: one block of 4096 and one of 904; a ramp shows any frame lost or doubled.
    const int frames = 5000;
    // The clip is longer than what is saved, so the file must end at the requested 5000 frames,
    // not at the clip's end.
    auto clip = eng::AudioClip::Create("t", 6000, 2, 22050);
    std::vector<float> d(6000 * 2);
    for (int i = 0; i < 6000; ++i) {
        d[2 * i] = float(i) / 32767.f;
        // The right channel is the negated left, so swapped channels show as well.
        d[2 * i + 1] = -float(i) / 32767.f;
    }
    clip->SetData(d.data(), d.size(), 0);
    fs::path p = dir / "ramp.wav";
    WavUtility::Save(p.string(), *clip, frames);
    auto b = ReadFile(p);
    ASSERT_EQ(b.size(), 44u + frames * 4);
    for (int i = 0; i < frames; ++i) {
        // Frame 4096, the first of the second block, starts at byte 44 + 4 * 4096 = 16428 and must
        // hold 4096 and -4096.
        ASSERT_EQ(S16(b, 44 + 4 * i), i) << i;
        ASSERT_EQ(S16(b, 46 + 4 * i), -i) << i;
    }
    // The engine's reader takes what the writer wrote.
    auto r = eng::WavReader::LoadFile(p.string());
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->samples(), frames);
    EXPECT_EQ(r.clip->channels(), 2);
    EXPECT_EQ(r.clip->frequency(), 22050);
}

TEST_F(WavUtilityTest, FailedReadOrExistingTargetLeavesNoTemporaryFile) {
    // 5000 frames is a valid count for this clip, so the save gets past that check and fails on
    // the samples.
    auto clip = eng::AudioClip::Create("t", 5000, 1, 8000);
    clip->UnloadAudioData(); // every read fails now
    fs::path p = dir / "fail.wav";
    try {
        WavUtility::Save(p.string(), *clip, 5000);
        FAIL() << "saved an unreadable clip";
    } catch (const std::ios_base::failure& e) {
        EXPECT_STREQ(e.what(), "读取录音采样失败。");
    }
    EXPECT_EQ(FileCount(), 0u);

    auto good = eng::AudioClip::Create("t", 10, 1, 8000);
    fs::path existing = dir / "exists.wav";
    // The unnamed stream closes at the end of the statement, so the four bytes are on disk before
    // Save runs.
    std::ofstream(existing) << "keep";
    EXPECT_THROW(WavUtility::Save(existing.string(), *good, 10), std::ios_base::failure);
    EXPECT_EQ(FileCount(), 1u); // no .tmp
    // The refused save must leave the old contents as they were.
    EXPECT_EQ(ReadFile(existing).size(), 4u);

    // A folder that does not exist: fails without creating anything.
    EXPECT_THROW(WavUtility::Save((dir / "no" / "x.wav").string(), *good, 10), std::ios_base::failure);
    // Still only exists.wav: the missing folder "no" would have counted as an entry.
    EXPECT_EQ(FileCount(), 1u);
}

} // namespace
