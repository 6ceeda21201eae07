#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tovrin {

// Renders the game's songs from a compact description (key, tempo, style, chords,
// note strings) into mono float samples at 22050 Hz. Stateless: it owns no device
// and plays nothing. The same song always gives the same samples.
class MusicSynth {
public:
    static constexpr int Rate = 22050;
    static constexpr int Rest = -99;
    static constexpr int Hold = -98;
    static constexpr std::array<int, 7> Major{0, 2, 4, 5, 7, 9, 11};
    static constexpr std::array<int, 7> Minor{0, 2, 3, 5, 7, 8, 10};

    enum class Style { Bright = 0, Keys = 1, Uke = 2, Lofi = 3, Beach = 4, Dream = 5, Disco = 6 };
    enum class Voice { Auto = 0, Marimba = 1, Bell = 2, Flute = 3, Pluck = 4, Keys = 5 };
    enum class Wave { Pad = 0, Bass = 1, Pluck = 2, Bell = 3, Marimba = 4, Keys = 5, Flute = 6 };

    struct Song {
        std::string name;
        int root = 60;
        bool minor = false;
        float bpm = 100;
        float swing = 0;
        Style style = Style::Bright;
        Voice lead = Voice::Auto;
        std::array<int, 4> chordsA{}, chordsA2{}, chordsB{};
        std::string tuneA, tuneA2, tuneB;
    };

    using Bar = std::array<int, 8>;
    using Tune = std::array<Bar, 4>;

    static const std::vector<Song>& Songs();
    static const std::vector<Song>& Radio();
    // A song by name, or "songs:N" / "radio:N"; null when none matches.
    static const Song* Find(const std::string& nameOrIndex);

    static double Freq(double midi);
    static int Note(const Song& song, int degree);
    static int Into(int note, int low);
    // Throws std::invalid_argument for a malformed number.
    static Tune Parse(const std::string& tune);
    static std::vector<std::string> Form(float bpm);
    // Samples one eighth note lasts at bpm.
    static int Eighth(float bpm);
    // Length of the finished buffer.
    static size_t BufferSize(const Song& song);

    static void AddTone(std::vector<float>& buffer, int start, int length, double freq, float amp, Wave wave,
                        float attack, float release);

    using Complete = std::function<void(std::vector<float> samples)>;
    using Cancelled = std::function<bool()>;

    // A render spread over calls: each Step does one bar or one chunk of a
    // finishing pass and says whether more remains.
    class RenderTask {
    public:
        RenderTask();
        RenderTask(RenderTask&&) noexcept;
        RenderTask& operator=(RenderTask&&) noexcept;
        ~RenderTask();
        bool Step();
        bool Done() const;
        bool WasCancelled() const;

    private:
        friend class MusicSynth;
        struct State;
        std::unique_ptr<State> st;
    };

    static constexpr int FinishChunk = 131072;

    // Throws std::out_of_range ("song") for a tempo of 0 or less, std::invalid_argument
    // for a malformed tune.
    static RenderTask RenderSteps(const Song& song, Complete complete, Cancelled cancelled = nullptr);
    static std::vector<float> Render(const Song& song);
};

} // namespace Tovrin
