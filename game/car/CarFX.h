#pragma once
// Engine and tyre sound: four looping layers whose volumes and pitches follow
// the car's revs, whether the sister is pulling away or braking, and the
// steering. On the car's root object, next to SisterCar.
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "game/car/EngineSounds.h"
#include <memory>

namespace Tovrin {

class SisterCar;

class CarFX : public eng::Component {
public:
    bool engineSound = true;
    eng::Ref<SisterCar> car;
    std::shared_ptr<EngineSounds> sounds;
    eng::Ref<eng::AudioSource> low, high, coast, tyres;

    // What the four layers aim for in one frame.
    struct Mix {
        float low = 0, high = 0, coast = 0, tyres = 0;
        float lowPitch = 1, highPitch = 1, coastPitch = 1, tyresPitch = 1;
    };
    // The wanted mix for a car at speed v (m/s) asked to reach target t, its
    // wheel at `wheel` (-1..1), full revs at max(veryFast, 5), effects volume fx.
    static Mix Wanted(bool engineOn, float v, float t, float wheel, float veryFast, float fx);

    void Rebuild();
    // Moves one player towards a volume (at most 2.5 a second) and pitch (2 a second).
    static void Set(eng::AudioSource* player, float volume, float pitch, float dt);

    void Start() override;
    void Update() override;

private:
    eng::AudioSource* AddPlayer(const eng::AudioClipPtr& clip);
    bool built = false;
};

} // namespace Tovrin
