#pragma once
#include <cstdint>
#include <random>

namespace eng {

// Seeded random numbers. The global instance is re-seeded by tests and by
// --seed so that a failing run repeats.
class Random {
public:
    explicit Random(uint64_t seed = 12345) : rng(seed) {}
    void Seed(uint64_t seed) { rng.seed(seed); }
    // Uniform in [0, 1).
    float Value() { return std::uniform_real_distribution<float>(0.f, 1.f)(rng); }
    // Uniform float in [min, max] (inclusive ends like the usual engine call).
    float Range(float min, float max) {
        if (max <= min) return min;
        return min + (max - min) * Value();
    }
    // Uniform int in [min, max) (exclusive upper end like the usual engine call).
    int Range(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(rng);
    }
    bool Chance(float p) { return Value() < p; }
    std::mt19937_64& Engine() { return rng; }

    static Random& Global();

private:
    std::mt19937_64 rng;
};

} // namespace eng
