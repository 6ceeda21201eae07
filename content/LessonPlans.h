#pragma once
// Driving lines of the lesson courses: a start pose and a list of straights
// and full-lock turns. The layouts place cones, mines and gates around these
// lines, and a player (or a test) drives them with "full left"/"full right"
// at each turn and "straight" once the heading is reached.
#include "engine/core/Math.h"
#include <vector>

namespace Tovrin::Plans {

// Turning radius of the lesson car at full lock: wheel base 2.66 m, 32 degrees.
inline float TurnRadius() { return 2.66f / std::tan(32.f * eng::Deg2Rad); }

struct Step {
    enum class Kind { Straight, Turn } kind;
    float value; // metres, or degrees (positive to the right)
};

struct Plan {
    eng::Vec3 start{0};
    float heading = 0; // degrees, 0 = +Z, 90 = +X
    std::vector<Step> steps;
};

inline Step Straight(float m) { return {Step::Kind::Straight, m}; }
inline Step Turn(float deg) { return {Step::Kind::Turn, deg}; }

struct Mark {
    eng::Vec3 at{0};   // where the step starts
    float heading = 0; // heading when it starts
};

// The line sampled every `spacing` metres, and the start of each step.
std::vector<eng::Vec3> Trace(const Plan& plan, float spacing, std::vector<Mark>* marks = nullptr);
eng::Vec3 Dir(float heading);

Plan SCourse();
Plan MineCourse();
Plan Slalom();
Plan CityRoad();
Plan GasStation();
Plan CarWash();
Plan CowRoad();

} // namespace Tovrin::Plans
