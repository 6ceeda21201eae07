#pragma once
#include <cstdint>

namespace eng {

// Game clock. Inside a fixed step, time() and deltaTime() answer the fixed-step
// values, as the usual component engines do.
class Time {
public:
    static float time();
    static float deltaTime();
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float fixedTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static void SetFixedDeltaTime(float dt);
    static double realtimeSinceStartup();
    static int64_t frameCount();
    static bool inFixedTimeStep();
    // Largest game-time step a single frame may take (spikes are clamped).
    static float maximumDeltaTime();

    // Driven by the engine loop.
    struct State {
        double time = 0, unscaledTime = 0, fixedTime = 0;
        float deltaTime = 0, unscaledDeltaTime = 0;
        float fixedDeltaTime = 0.02f;
        float timeScale = 1.f;
        float maximumDeltaTime = 1.f / 3.f;
        int64_t frameCount = 0;
        bool inFixed = false;
    };
    static State& Mutable();
    static void Reset();
};

} // namespace eng
