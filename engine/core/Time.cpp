/*
 * Answers clock queries from one shared State, which the engine loop fills in through Mutable.
 * While inFixed is set, time and deltaTime switch to the fixed-step values; the other getters
 * ignore the flag.
 */
#include "engine/core/Time.h"
#include <chrono>
#include <algorithm>

namespace eng {
namespace {
Time::State gState;
// Taken during static initialisation from a clock that never runs backwards. Reset leaves it
// alone, so real time keeps counting.
const auto gStart = std::chrono::steady_clock::now();
} // namespace

float Time::time() { return float(gState.inFixed ? gState.fixedTime : gState.time); }
float Time::deltaTime() { return gState.inFixed ? gState.fixedDeltaTime : gState.deltaTime; }
float Time::unscaledTime() { return float(gState.unscaledTime); }
float Time::unscaledDeltaTime() { return gState.unscaledDeltaTime; }
float Time::fixedDeltaTime() { return gState.fixedDeltaTime; }
float Time::fixedTime() { return float(gState.fixedTime); }
float Time::timeScale() { return gState.timeScale; }
void Time::SetTimeScale(float s) { gState.timeScale = std::max(0.f, s); }
// The floor keeps the fixed step above zero.
void Time::SetFixedDeltaTime(float dt) { gState.fixedDeltaTime = std::max(0.0001f, dt); }
double Time::realtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - gStart).count();
}
int64_t Time::frameCount() { return gState.frameCount; }
bool Time::inFixedTimeStep() { return gState.inFixed; }
float Time::maximumDeltaTime() { return gState.maximumDeltaTime; }
Time::State& Time::Mutable() { return gState; }
void Time::Reset() { gState = State{}; }

} // namespace eng
