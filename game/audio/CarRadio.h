#pragma once
// The lesson car's horn and radio. The radio cycles off, station 1 .. 5, off;
// each change bumps a request number so that a station still loading for an
// older choice is dropped. It is silent unless the lesson is being played.
#include "engine/audio/AudioSource.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include <string>

namespace Tovrin {

class LevelManager;

class CarRadio : public eng::Component {
public:
    static constexpr float RadioLevel = 0.45f; // x MusicVolume
    static constexpr const char* OffCaption = "电台:关闭";
    static constexpr const char* CaptionPrefix = "电台:";

    eng::Ref<eng::AudioSource> horn, radio;
    eng::AudioClipPtr tone, song;
    int station = 0; // 0 off, 1 .. 5: Radio table entry station - 1
    int stationRequest = 0;

    // The radio on the controller's object, added when absent (null without a controller).
    static CarRadio* Attach(LevelManager* game);
    // Number of stations (the synthesizer's radio songs).
    static int StationCount();

    void Honk();
    void NextStation();
    // "电台:关闭" when off, else "电台:" + the station song's name.
    std::string Station() const;
    // The station is on the air (loaded and playing).
    bool OnAir() const;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void LoadStation();
    eng::Routine Tune(int request, int which);
    eng::AudioClipPtr tuning; // the station being loaded
};

} // namespace Tovrin
