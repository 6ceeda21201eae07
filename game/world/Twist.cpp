/*
 * Sends a set of transforms along fixed offsets once a car enters the trigger. OnTriggerEnter arms
 * it and sets the start time, Update then places each mover from its captured start pose and the
 * elapsed time, and ResetState puts them back and lets it fire again.
 */
#include "game/world/Twist.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/audio/Sfx.h"
#include "game/car/SisterLines.h"
#include "game/car/SisterPilot.h"
#include "game/core/Hazard.h"
#include "game/core/LevelManager.h"

namespace Tovrin {

static eng::Vec3 OffsetOf(const std::vector<eng::Vec3>& moveBy, size_t i) {
    return i < moveBy.size() ? moveBy[i] : eng::Vec3(0);
}

void Twist::Awake() {
    if (auto* c = GetComponent<eng::Collider>()) c->isTrigger = true;
}

// Runs before anything moves and then returns early, so starts keeps the original poses. Null
// movers get an entry too, which keeps the indices of both lists equal.
void Twist::Capture() {
    if (starts.size() == movers.size()) return;
    starts.clear();
    for (size_t i = 0; i < movers.size(); ++i) {
        Start s;
        if (movers[i]) {
            s.pos = movers[i]->position();
            s.rot = movers[i]->rotation();
        }
        eng::Vec3 off = OffsetOf(moveBy, i);
        s.facing = glm::length(off) >= 0.01f ? eng::math::LookRotation(glm::normalize(off)) : s.rot;
        starts.push_back(s);
    }
}

void Twist::ResetState() {
    Capture();
    fired = false;
    firedAt = 0;
    for (size_t i = 0; i < movers.size(); ++i)
        if (movers[i]) movers[i]->SetPositionAndRotation(starts[i].pos, starts[i].rot);
}

void Twist::OnTriggerEnter(eng::Collider* other) {
    if (fired || !Hazard::FindCar(other)) return;
    Capture();
    fired = true;
    // The delay holds back only the movers; the spoken line and the sound start at once.
    firedAt = eng::Time::time() + std::max(delay, 0.f);
    LevelManager* lm = LevelManager::Instance;
    if (lm && lm->sister) {
        if (auto line = SisterLines::Get(sisterLine)) lm->sister->Say(*line, 2.f);
    }
    if (!sound.empty()) Sfx::Play(sound, 1.f, 1.f);
}

void Twist::Update() {
    if (!fired) return;
    float now = eng::Time::time();
    if (now < firedAt) return;
    Capture();
    for (size_t i = 0; i < movers.size(); ++i) {
        eng::Transform* m = movers[i];
        if (!m) continue;
        eng::Vec3 off = OffsetOf(moveBy, i);
        float len = glm::length(off);
        // Capped at the offset's length, so a mover stops at its goal: with length 6 and speed 2
        // it has gone 3 after 1.5 s and stays at 6 from 3 s on.
        float travelled = std::min((now - firedAt) * std::max(speed, 0.1f), len);
        eng::Vec3 pos = len < 0.0001f ? starts[i].pos : starts[i].pos + off / len * travelled;
        float step = travelled * std::max(gait, 0.1f);
        eng::Quat rot = faceMove ? starts[i].facing : starts[i].rot;
        // The tilt swings at half the rate of the sine behind the hop, so a mover leans one way
        // for two hops, then the other way for two.
        if (waddle != 0.f) {
            pos += eng::Vec3(0, 1, 0) * std::fabs(std::sin(step)) * waddle;
            rot = rot * eng::math::AngleAxis(std::sin(step / 2.f) * waddle * 80.f, eng::Vec3(0, 0, 1));
        }
        m->SetPositionAndRotation(pos, rot);
    }
}

} // namespace Tovrin
