#pragma once
#include "engine/scene/Engine.h"
#include <vector>

namespace eng {

class AudioSource;

// Mixes every live AudioSource into the SDL output once per frame (after
// LateUpdate). The output device opens only when the game is not headless;
// without one, sources still advance in real time and end when they should.
class AudioMixer : public ISystem {
public:
    static AudioMixer& Instance();

    // The listener's volume; sources with ignoreListenerVolume skip it.
    static void SetMasterVolume(float v);
    static float MasterVolume();

    // Opens the default output device (SDL). True when open.
    static bool OpenOutput();
    static void CloseOutput();
    static bool OutputOpen();
    static int OutputRate();
    // Waits for the frame loop's first open, which runs on a worker (every call here
    // that touches the device does so itself). Before SDL is shut down.
    static void FinishOpening();
    // Seconds of mixed sound waiting in the device queue (0 without a device).
    static double QueuedSeconds();
    // Processor time spent mixing since start-up, in seconds (for the benches).
    static double MixSeconds();

    static void Register(AudioSource* s);
    static void Unregister(AudioSource* s);
    static const std::vector<AudioSource*>& Sources();

    // One mixing step: advances sources by seconds (headless) or tops up the device queue.
    void Update(double seconds);

    int Order() const override { return 50; }
    void AfterLateUpdate() override;

    // SDL audio init shared with the microphone; counted, so the driver can be
    // re-chosen (SDL_AUDIODRIVER) once every user has let go.
    static bool AcquireSdlAudio();
    static void ReleaseSdlAudio();
    // Lets go of SDL audio however often it was taken, so that the next user (the frame
    // loop too) opens it afresh with the driver SDL_AUDIODRIVER names (tests switch to
    // the disk driver so).
    static void ReleaseAllSdlAudio();

private:
    std::vector<AudioSource*> sources;
    std::vector<float> scratch;
    bool triedOpen = false;
};

} // namespace eng
