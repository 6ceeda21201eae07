/*
 * Wanted works out target volumes and pitches from the car's state alone, and Update eases the
 * four looping players towards them through Set each frame. Rebuild creates the players once the
 * sounds load. They start at volume 0 and keep running, so a layer is silenced by its volume and
 * not by stopping it.
 */
#include "game/car/CarFX.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/car/SisterCar.h"
#include "game/core/GameSettings.h"

namespace Tovrin {

namespace math = eng::math;

// At v = 10 with veryFast = 20, r is 0.5; at a steady speed and fx = 1 that gives low 0.26, high
// 0.22 and coast 0.05.
CarFX::Mix CarFX::Wanted(bool engineOn, float v, float t, float wheel, float veryFast, float fx) {
    Mix m;
    float r = math::Clamp01(v / std::max(veryFast, 5.f));
    m.lowPitch = 0.85f + 0.3f * r;
    m.highPitch = 1.f + 0.35f * r;
    m.coastPitch = 1.f + 0.15f * r;
    m.tyresPitch = 1.f;
    // The pitches are set before this return, so a switched-off engine fades out at its running
    // pitch.
    if (!engineOn) return m;
    // The 0.25 margin keeps small speed errors from counting as pulling or braking.
    bool pulling = t > v + 0.25f, braking = t < v - 0.25f;
    m.low = (0.42f - 0.32f * r) * fx;
    m.high = (0.04f + 0.36f * r) * (braking ? 0.55f : 1.f) * fx;
    m.coast = 0.1f * (1.f - r) * (pulling ? 0.3f : 1.f) * fx;
    m.tyres = (v > 5.5f && std::fabs(wheel) > 0.45f ? 0.34f : 0.f) * fx;
    return m;
}

void CarFX::Set(eng::AudioSource* player, float volume, float pitch, float dt) {
    if (!player) return;
    player->volume = math::MoveTowards(player->volume, math::Clamp01(volume), 2.5f * dt);
    player->pitch = math::MoveTowards(player->pitch, math::Clamp(pitch, 0.4f, 2.2f), 2.f * dt);
}

eng::AudioSource* CarFX::AddPlayer(const eng::AudioClipPtr& clip) {
    if (!clip) return nullptr;
    auto* s = gameObject()->AddComponent<eng::AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->playOnAwake = false;
    s->volume = 0.f;
    s->pitch = 1.f;
    s->Play();
    return s;
}

void CarFX::Start() {
    if (!car) car = GetComponent<SisterCar>();
    Rebuild();
}

void CarFX::Rebuild() {
    if (built || !engineSound) return;
    sounds = EngineSounds::Load("EngineSounds");
    if (!sounds) return;
    // Set only after a successful load: a failed one can be tried again by calling Rebuild, while
    // a later call adds no second set of players.
    built = true;
    low = AddPlayer(sounds->lowPull);
    high = AddPlayer(sounds->highPull);
    coast = AddPlayer(sounds->highCoast);
    tyres = AddPlayer(sounds->skid);
}

void CarFX::Update() {
    if (!car) return;
    float dt = eng::Time::deltaTime();
    Mix m = Wanted(car->engineOn && engineSound, car->Speed(), car->targetSpeed, car->Wheel(), car->veryFastSpeed,
                   GameSettings::SoundVolume());
    Set(low.Get(), m.low, m.lowPitch, dt);
    Set(high.Get(), m.high, m.highPitch, dt);
    Set(coast.Get(), m.coast, m.coastPitch, dt);
    Set(tyres.Get(), m.tyres, m.tyresPitch, dt);
}

} // namespace Tovrin
