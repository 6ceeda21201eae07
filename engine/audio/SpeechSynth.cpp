#include "engine/audio/SpeechSynth.h"
#include <mutex>
#ifdef TOVRIN_HAVE_ESPEAK
#include <espeak-ng/speak_lib.h>
#endif

namespace eng {

namespace {
std::mutex gLock;
int gRate = 22050;
bool gTried = false, gReady = false;

#ifdef TOVRIN_HAVE_ESPEAK
struct Job {
    std::vector<float>* out;
    const std::atomic<bool>* cancel;
    bool cancelled = false;
};

int Collect(short* wav, int count, espeak_EVENT* events) {
    auto* job = static_cast<Job*>(events ? events->user_data : nullptr);
    if (!job) return 0;
    if (job->cancel && job->cancel->load()) {
        job->cancelled = true;
        return 1; // stop synthesis
    }
    for (int i = 0; wav && i < count; ++i) job->out->push_back(float(wav[i]) / 32768.f);
    return 0;
}

bool Init() {
    if (gTried) return gReady;
    gTried = true;
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return false;
    gRate = rate;
    espeak_SetSynthCallback(Collect);
    gReady = true;
    return true;
}
#endif
} // namespace

bool SpeechSynth::Available() {
#ifdef TOVRIN_HAVE_ESPEAK
    std::lock_guard<std::mutex> hold(gLock);
    return Init();
#else
    return false;
#endif
}

int SpeechSynth::Rate() { return gRate; }

bool SpeechSynth::Speak(const std::string& text, const Voice& voice, std::vector<float>& samples, std::string& error,
                        const std::atomic<bool>* cancel) {
    samples.clear();
#ifdef TOVRIN_HAVE_ESPEAK
    std::lock_guard<std::mutex> hold(gLock);
    if (!Init()) return error = "espeak-ng could not start (missing espeak-ng-data?)", false;
    if (espeak_SetVoiceByName(voice.name.c_str()) != EE_OK) return error = "no espeak-ng voice " + voice.name, false;
    espeak_SetParameter(espeakRATE, voice.rate, 0);
    espeak_SetParameter(espeakPITCH, voice.pitch, 0);
    espeak_SetParameter(espeakRANGE, voice.range, 0);
    espeak_SetParameter(espeakWORDGAP, voice.wordGap, 0);
    Job job{&samples, cancel};
    espeak_ERROR e = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &job);
    if (e != EE_OK) return error = "espeak-ng failed to speak", false;
    espeak_Synchronize();
    if (job.cancelled) return error = "cancelled", false;
    return true;
#else
    (void)text, (void)voice, (void)cancel;
    return error = "built without espeak-ng", false;
#endif
}

} // namespace eng
