/*
 * Turns the lesson courses into points on the ground. Each course is a start pose with straights
 * and full-lock turns, and Trace drives along it in small steps, returning samples and, on
 * request, the pose at each step. The town courses work their straights out from lane centres and
 * the turning radius, so that each turn ends on the next lane.
 */
#include "content/LessonPlans.h"
#include "content/TovrinEnv.h"

namespace Tovrin::Plans {

using eng::Vec3;

Vec3 Dir(float heading) { return {std::sin(heading * eng::Deg2Rad), 0, std::cos(heading * eng::Deg2Rad)}; }

// Walks the plan in steps of up to 5 cm, turning first and then moving. Samples fall at least
// `spacing` apart, and the exact end is added last, so it may repeat the final sample. `marks` is
// appended to, not cleared.
std::vector<Vec3> Trace(const Plan& plan, float spacing, std::vector<Mark>* marks) {
    std::vector<Vec3> out{plan.start};
    Vec3 p = plan.start;
    float h = plan.heading;
    float r = TurnRadius();
    float carry = 0; // distance since the last sample
    auto advance = [&](float ds, float dh) {
        const float step = 0.05f;
        for (float s = 0; s < ds; s += step) {
            float d = std::min(step, ds - s);
            // Spreads the turn evenly over the arc. A step of zero length skips the loop, so ds is
            // never zero here.
            h += dh * d / ds;
            p += Dir(h) * d;
            carry += d;
            if (carry >= spacing) {
                out.push_back(p);
                carry = 0;
            }
        }
    };
    for (const Step& st : plan.steps) {
        if (marks) marks->push_back({p, h});
        if (st.kind == Step::Kind::Straight) advance(st.value, 0);
        else advance(std::fabs(st.value) * eng::Deg2Rad * r, st.value);
    }
    if (marks) marks->push_back({p, h});
    out.push_back(p);
    return out;
}

Plan SCourse() {
    return {{Env::Strip(1) + 3.6f, 0, 22},
            0,
            {Straight(8), Turn(-35), Straight(10), Turn(70), Straight(10), Turn(-35), Straight(10)}};
}

Plan MineCourse() {
    return {{Env::Strip(2) - 3.2f, 0, 22},
            0,
            {Straight(12), Turn(40), Straight(7), Turn(-80), Straight(7), Turn(40), Straight(18)}};
}

Plan Slalom() {
    return {{Env::Strip(4), 0, 22},
            0,
            {Straight(10), Turn(-30), Straight(3), Turn(60), Straight(6), Turn(-60), Straight(6), Turn(60), Straight(3),
             Turn(-30), Straight(8)}};
}

Plan CityRoad() {
    float r = TurnRadius();
    float laneH1 = Env::H1 - Env::LaneOffset, laneV2 = Env::V2 + Env::LaneOffset, laneH2 = Env::H2 - Env::LaneOffset;
    // A 90 degree turn uses up one radius of each street, so straights stop r short of the next
    // lane centre and start r past the last one.
    return {{14, 0, laneH1},
            90,
            {Straight(laneV2 - r - 14), Turn(-90), Straight(laneH2 - r - (laneH1 + r)), Turn(90), Straight(12)}};
}

Plan GasStation() {
    float r = TurnRadius();
    float laneH1 = Env::H1 - Env::LaneOffset, laneV2 = Env::V2 + Env::LaneOffset;
    return {{20, 0, laneH1},
            90,
            {Straight(laneV2 - r - 20), Turn(-90), Straight(51.f - r - (laneH1 + r)), Turn(90), Straight(11)}};
}

Plan CarWash() {
    float r = TurnRadius();
    float laneV1 = Env::V1 + Env::LaneOffset, laneH3 = Env::H3 - Env::LaneOffset;
    return {{laneV1, 0, 90},
            0,
            {Straight(laneH3 - r - 90), Turn(90), Straight(22.f - r - (laneV1 + r)), Turn(90), Straight(34)}};
}

Plan CowRoad() {
    // The first pair of turns shifts the car about 5 m left, and the second pair brings it back.
    // The straight between them covers roughly z = 47 to 59, past the cow at 55.
    return {{Env::V3 + Env::LaneOffset, 0, 22},
            0,
            {Straight(14), Turn(-30), Straight(7.7f), Turn(30), Straight(12), Turn(30), Straight(7.7f), Turn(-30),
             Straight(40)}};
}

} // namespace Tovrin::Plans
