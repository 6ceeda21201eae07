/*
 * Checks the song synthesizer from its smallest parts up: pitch arithmetic, tune parsing, song
 * tables and lengths, single tones, then whole renders. Form and BufferSize, pinned first against
 * worked numbers, later give the lengths expected of the render, the stepwise task and the written
 * file. Render serves as the reference: the stepwise task and the spelled-out tune must equal it
 * sample for sample, which works because two renders of a song are identical. The last test starts
 * the game's executable as its own process and reads back the file it wrote.
 */
#include "game/voice/MusicSynth.h"
#include "engine/audio/WavReader.h"
#include "engine/platform/Paths.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <cmath>
#include <numeric>

using Tovrin::MusicSynth;
using W = MusicSynth::Wave;

namespace {

MusicSynth::Song SongWith(int root, bool minor) {
    MusicSynth::Song s;
    s.root = root;
    s.minor = minor;
    return s;
}

TEST(MusicSynthTest, PitchFunctions) {
    EXPECT_DOUBLE_EQ(MusicSynth::Freq(69), 440.0);
    EXPECT_NEAR(MusicSynth::Freq(60), 261.6256, 1e-3);
    EXPECT_NEAR(MusicSynth::Freq(81), 880.0, 1e-9);
    auto major = SongWith(60, false);
    // Seven degrees make an octave, and negative ones must round down: -8 is two octaves below
    // plus degree 6, so 60 - 24 + 11 = 47. Division that rounds towards zero would break the
    // negative cases.
    struct {
        int degree, note;
    } cases[] = {{0, 60}, {4, 67}, {7, 72}, {-1, 59}, {-2, 57}, {-7, 48}, {-8, 47}, {13, 83}, {14, 84}};
    for (auto c : cases) EXPECT_EQ(MusicSynth::Note(major, c.degree), c.note) << c.degree;
    EXPECT_EQ(MusicSynth::Note(SongWith(57, true), 2), 60);
    // The result is a shift in whole octaves that brings the note into the twelve semitones from
    // the lower bound, here 55 to 66: 70 moves by -12 to 58 and 40 by 24 to 64.
    EXPECT_EQ(MusicSynth::Into(60, 55), 0);
    EXPECT_EQ(MusicSynth::Into(70, 55), -12);
    EXPECT_EQ(MusicSynth::Into(40, 55), 24);
    EXPECT_EQ(MusicSynth::Into(66, 55), 0);   // top of the window
    EXPECT_EQ(MusicSynth::Into(67, 55), -12); // one above it
}

TEST(MusicSynthTest, ParseStepsHoldsRestsAndMissingBars) {
    const int R = MusicSynth::Rest, H = MusicSynth::Hold;
    auto t = MusicSynth::Parse("1 _ _ . 3 | _ 2 |  -2   10 _ ");
    EXPECT_EQ(t[0], (MusicSynth::Bar{1, H, H, R, 3, R, R, R}));
    EXPECT_EQ(t[1], (MusicSynth::Bar{H, 2, R, R, R, R, R, R}));
    EXPECT_EQ(t[2], (MusicSynth::Bar{-2, 10, H, R, R, R, R, R}));
    EXPECT_EQ(t[3], (MusicSynth::Bar{R, R, R, R, R, R, R, R})); // missing bar
    // Steps past the eighth and bars past the fourth are ignored; empty bars are rests.
    auto u = MusicSynth::Parse("0 1 2 3 4 5 6 7 8 9 || 4 | 5 | 6");
    // 8 and 9 fall past the eighth step, the double bar leaves bar 1 empty, 4 and 5 open bars 2
    // and 3, and 6 would be a fifth bar.
    EXPECT_EQ(u[0], (MusicSynth::Bar{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(u[1], (MusicSynth::Bar{R, R, R, R, R, R, R, R}));
    EXPECT_EQ(u[3][0], 5);
    EXPECT_EQ(MusicSynth::Parse("")[0][0], R);
    // The last one does not fit an int, and it too must be reported as invalid_argument, not as
    // the out_of_range that std::stoi would throw.
    for (const char* bad : {"1 x 2", "1.5", "- 1", "99999999999"})
        EXPECT_THROW(MusicSynth::Parse(bad), std::invalid_argument) << bad;
    // Every built-in tune parses.
    for (auto* list : {&MusicSynth::Songs(), &MusicSynth::Radio()})
        for (auto& s : *list)
            for (auto* tune : {&s.tuneA, &s.tuneA2, &s.tuneB}) EXPECT_NO_THROW(MusicSynth::Parse(*tune)) << s.name;
}

TEST(MusicSynthTest, TablesFormsAndBufferSizes) {
    ASSERT_EQ(MusicSynth::Songs().size(), 6u);
    ASSERT_EQ(MusicSynth::Radio().size(), 5u);
    const char* songs[] = {"Learner Plates", "Garage Day", "Green Light", "Easy Does It", "City Lights", "Moon Road"};
    const char* radio[] = {"Sunny FM", "Lo-Fi Lane", "Beach Wave", "Dream Drive", "Turbo Disco"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(MusicSynth::Songs()[size_t(i)].name, songs[i]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(MusicSynth::Radio()[size_t(i)].name, radio[i]);
    const auto& lp = MusicSynth::Songs()[0];
    EXPECT_EQ(MusicSynth::Eighth(lp.bpm), 5906);
    EXPECT_EQ(MusicSynth::Form(lp.bpm).size(), 9u);
    // Four bars of eight eighths are 32 per section: 5906 * 32 * 9 = 1700928, plus 44100 samples,
    // two seconds at 22050 Hz, gives 1745028.
    EXPECT_EQ(MusicSynth::BufferSize(lp), 5906u * 32 * 9 + 44100);
    EXPECT_EQ(MusicSynth::BufferSize(lp), 1745028u);
    auto moon = MusicSynth::Form(MusicSynth::Songs()[5].bpm);
    EXPECT_EQ(moon, (std::vector<std::string>{"A1", "a1", "B2", "a2", "B2", "a1"}));
    EXPECT_EQ(MusicSynth::Form(80).size(), 7u);
    EXPECT_EQ(MusicSynth::Form(99.9f).size(), 7u);
    EXPECT_EQ(MusicSynth::Form(100).size(), 9u);
    // Compared by address: Find must return the table's own entry, not a copy. The number after
    // the colon counts from 0, so radio:5 is one past the five stations.
    EXPECT_EQ(MusicSynth::Find("Turbo Disco"), &MusicSynth::Radio()[4]);
    EXPECT_EQ(MusicSynth::Find("songs:3"), &MusicSynth::Songs()[3]);
    EXPECT_EQ(MusicSynth::Find("radio:0"), &MusicSynth::Radio()[0]);
    EXPECT_EQ(MusicSynth::Find("radio:5"), nullptr);
    EXPECT_EQ(MusicSynth::Find("songs:-1"), nullptr);
    EXPECT_EQ(MusicSynth::Find("nope"), nullptr);
}

TEST(MusicSynthTest, ToneStartsCutsAndEnvelope) {
    std::vector<float> buf(1000, 0.f);
    MusicSynth::AddTone(buf, 1000, 100, 440, 1, W::Bell, 0.01f, 0.01f); // starts past the end
    // A negative start drops the whole tone, including the 99 samples that would have fallen
    // inside the buffer.
    MusicSynth::AddTone(buf, -1, 100, 440, 1, W::Bell, 0.01f, 0.01f);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](float x) { return x == 0.f; }));

    // A tone that would pass the end is cut, and its release is measured from the cut end:
    // the last sample is within one release step of zero and the one before the release is full.
    for (W w : {W::Pad, W::Bass, W::Pluck, W::Bell, W::Marimba, W::Keys, W::Flute}) {
        std::vector<float> a(1000, 0.f);
        MusicSynth::AddTone(a, 900, 5000, 440, 1, w, 0.0001f, 0.002f); // A = 2, R = 44
        std::vector<float> whole(6000, 0.f);
        MusicSynth::AddTone(whole, 900, 100, 440, 1, w, 0.0001f, 0.002f);
        for (int j = 0; j < 100; ++j) EXPECT_NEAR(a[900 + j], whole[900 + j], 1e-5) << int(w) << " " << j;
        // The release falls in steps of 1/44, and 1.5 allows for waves that sum above 1, such as
        // Bell with 1 + 0.35 + 0.12 = 1.47.
        EXPECT_LE(std::fabs(a[999]), 1.f / 44 * 1.5f) << int(w);
        EXPECT_EQ(a[899], 0.f);
    }

    // Bell at sample j far from the ends: the formula itself.
    std::vector<float> b(2000, 0.f);
    const double f = 300;
    MusicSynth::AddTone(b, 0, 2000, f, 0.5f, W::Bell, 0.001f, 0.001f);
    // The attack and release are 22 samples each, so these three lie where the envelope is full
    // and only the decay and the volume of 0.5 scale the wave.
    for (int j : {100, 777, 1500}) {
        double th = j * f * 6.28318531 / 22050, t = j / 22050.0;
        double v = std::exp(-2.2 * t) * (std::sin(th) + 0.35 * std::sin(2.76 * th) + 0.12 * std::sin(5.4 * th));
        EXPECT_NEAR(b[size_t(j)], v * 0.5, 2e-5) << j;
    }
}

TEST(MusicSynthTest, RendersDeterministicallyAtTheRightLevel) {
    for (const auto* song : {&MusicSynth::Songs()[0], &MusicSynth::Radio()[3]}) {
        auto a = MusicSynth::Render(*song);
        auto b = MusicSynth::Render(*song);
        ASSERT_EQ(a.size(), MusicSynth::BufferSize(*song));
        EXPECT_EQ(a, b) << song->name;
        double peak = 0, sum = 0;
        for (float x : a) {
            peak = std::max(peak, double(std::fabs(x)));
            sum += double(x) * x;
        }
        double rms = std::sqrt(sum / double(a.size()));
        // Loudness is held to the same narrow band for both songs, 0.085 to 0.095, while the peak
        // keeps a ceiling of its own.
        EXPECT_LE(peak, 0.85 + 1e-6) << song->name;
        EXPECT_NEAR(rms, 0.09, 0.005) << song->name;
        EXPECT_EQ(a.front(), 0.f); // faded in
        EXPECT_EQ(a.back(), 0.f);  // and out
    }
    // Different songs differ.
    EXPECT_NE(MusicSynth::Render(MusicSynth::Songs()[1]), MusicSynth::Render(MusicSynth::Songs()[2]));
}

TEST(MusicSynthTest, StepwiseMatchesWholeAndCancels) {
    const auto& song = MusicSynth::Radio()[4];
    std::vector<float> got;
    int completes = 0;
    auto task = MusicSynth::RenderSteps(song, [&](std::vector<float> s) {
        got = std::move(s);
        ++completes;
    });
    int steps = 0;
    while (task.Step()) ++steps;
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(task.Done());
    EXPECT_FALSE(task.Step());
    EXPECT_EQ(got, MusicSynth::Render(song));
    // One bar per step, then the finishing chunks.
    size_t bars = MusicSynth::Form(song.bpm).size() * 4;
    // The finishing work takes at least one pass over the buffer in chunks; the division rounds
    // down, so this is a lower bound.
    EXPECT_GE(size_t(steps), bars + MusicSynth::BufferSize(song) / MusicSynth::FinishChunk);

    // Cancelled during the bars, and during the finishing passes: no complete.
    for (int cancelAfter : {3, int(bars) + 4}) {
        int asked = 0, called = 0;
        auto t = MusicSynth::RenderSteps(
            song, [&](std::vector<float>) { ++called; }, [&] { return ++asked > cancelAfter; });
        int n = 0;
        while (t.Step()) ++n;
        EXPECT_EQ(called, 0) << cancelAfter;
        EXPECT_TRUE(t.WasCancelled());
        EXPECT_LT(n, steps);
    }

    auto bad = song;
    bad.bpm = 0;
    // The throw comes from the call itself, before there is a task to step.
    EXPECT_THROW(MusicSynth::RenderSteps(bad, nullptr), std::out_of_range);
    bad.bpm = -5;
    EXPECT_THROW(MusicSynth::Render(bad), std::out_of_range);
    auto malformed = song;
    malformed.tuneB = "1 2 x";
    EXPECT_THROW(MusicSynth::Render(malformed), std::invalid_argument);
}

TEST(MusicSynthTest, MissingBarsAndLeadingHoldsAreRests) {
    const std::string rests = ". . . . . . . .";
    auto shortSong = MusicSynth::Radio()[2];
    // The first hold has no note to prolong and so counts as a rest, while the hold after 7 keeps
    // its meaning.
    shortSong.tuneA = "_ 2 4 | 7 _ 4";
    shortSong.tuneB = "";
    auto spelled = shortSong;
    spelled.tuneA = ". 2 4 . . . . . | 7 _ 4 . . . . . | " + rests + " | " + rests;
    spelled.tuneB = rests + "|" + rests + "|" + rests + "|" + rests;
    EXPECT_EQ(MusicSynth::Render(shortSong), MusicSynth::Render(spelled));
    // And the melody is really there: without it the render differs.
    auto none = shortSong;
    none.tuneA = "";
    EXPECT_NE(MusicSynth::Render(none), MusicSynth::Render(shortSong));
}

// The command line renders a song whole and writes it as 22050 Hz mono.
TEST(MusicSynthTest, RenderSongCommandWritesTheWholeSong) {
    const std::string out = eng::Paths::DataDir() + "/song.wav";
    // argv points into args, which is taken by value and lives until the call returns; posix_spawn
    // requires the closing null. -1 stands for a child that did not start or did not exit
    // normally, a value no exit status takes.
    auto run = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        // The wait is needed before the file can be read, and it also reaps the child.
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run({TOVRIN_EXE, "--headless", "--render-song", "radio:2", out}), 0);
    auto r = eng::WavReader::LoadFile(out);
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->frequency(), 22050);
    EXPECT_EQ(r.clip->channels(), 1);
    EXPECT_EQ(size_t(r.clip->samples()), MusicSynth::BufferSize(MusicSynth::Radio()[2]));
    // Written again over the same name, by its title this time.
    ASSERT_EQ(run({TOVRIN_EXE, "--headless", "--render-song", "Beach Wave", out}), 0);
    EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
    EXPECT_EQ(run({TOVRIN_EXE, "--headless", "--render-song", "No Such Song", out}), 2);
    std::filesystem::remove(out);
}

} // namespace
