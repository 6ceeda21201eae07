#pragma once
#include "engine/audio/AudioClip.h"
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Where captured samples come from. The SDL capture device is the normal one;
// tests put in their own.
class MicrophoneBackend {
public:
    virtual ~MicrophoneBackend() = default;
    virtual std::vector<std::string> Devices() = 0;
    // 0 for either end means no restriction.
    virtual void GetDeviceCaps(const std::string& device, int& minFreq, int& maxFreq) = 0;
    // Starts capturing mono float samples at frequency. False with error set on failure.
    virtual bool Open(const std::string& device, int frequency, std::string& error) = 0;
    // Copies up to max captured samples into out; returns how many.
    virtual size_t Read(float* out, size_t max) = 0;
    // False once the device has gone away (unplugged, taken by the system).
    virtual bool IsActive() = 0;
    virtual void Close() = 0;
};

// Microphone capture into a clip, one device at a time. Samples are pulled on
// the main thread (each frame and whenever the position is asked for).
class Microphone {
public:
    static std::vector<std::string> devices();
    static void GetDeviceCaps(const std::string& device, int& minFreq, int& maxFreq);
    // A mono clip of lengthSec seconds at frequency, filled as sound arrives.
    // Without loop, capture ends by itself when the clip is full. Null on failure.
    static AudioClipPtr Start(const std::string& device, bool loop, int lengthSec, int frequency);
    // Frames written so far (the write head for a looping clip).
    static int GetPosition(const std::string& device);
    static bool IsRecording(const std::string& device);
    static void End(const std::string& device);
    // Why the last Start failed.
    static const std::string& LastError();

    // Pulls pending samples; the mixer calls it once per frame.
    static void Update();

    // Null puts back the SDL capture backend.
    static void SetBackend(std::shared_ptr<MicrophoneBackend> backend);
    static std::shared_ptr<MicrophoneBackend> CreateSdlBackend();
};

} // namespace eng
