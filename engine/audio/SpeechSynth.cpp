#include "engine/audio/SpeechSynth.h"
#include <mutex>
#ifdef TOVRIN_HAVE_ESPEAK
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <espeak-ng/speak_lib.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace eng {

namespace {
std::mutex gLock;
int gRate = 22050;
bool gTried = false, gReady = false;

#ifdef TOVRIN_HAVE_ESPEAK
// espeak-ng's wave generator keeps a few counters in function statics (the pitch
// flutter's place in its table, the gain control, the cycle count) that nothing
// resets, not even terminating and initialising the library again: the same call
// made twice gives slightly different samples and lengths. An isolated process
// loads the voice data once and never synthesises itself; every utterance is made
// by a forked child, which starts from the untouched counters and is gone afterwards.

// Where the samples go: this process's own job, or, in a child, the pipe to the parent.
struct Job {
    std::vector<float>* out;
    const std::atomic<bool>* cancel;
    bool cancelled = false;
};
int gPipe = -1;

int ToPipe(short* wav, int count) {
    const char* p = reinterpret_cast<const char*>(wav);
    size_t left = wav && count > 0 ? size_t(count) * sizeof(short) : 0;
    while (left > 0) {
        ssize_t n = write(gPipe, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 1; // the parent stopped listening: stop synthesis
        p += n, left -= size_t(n);
    }
    return 0;
}

int Collect(short* wav, int count, espeak_EVENT* events) {
    if (gPipe >= 0) return ToPipe(wav, count);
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

// Exit codes of the child.
enum : int { ChildOk = 0, ChildFailed = 4 };

// Choosing the voice loads its dictionary, which takes longer than the speech itself: it is
// done here, so that the children of a run of lines in one voice find it loaded. It leaves
// the wave generator's counters alone.
bool SetVoice(const SpeechSynth::Voice& voice) {
    if (espeak_SetVoiceByName(voice.name.c_str()) != EE_OK) return false;
    espeak_SetParameter(espeakRATE, voice.rate, 0);
    espeak_SetParameter(espeakPITCH, voice.pitch, 0);
    espeak_SetParameter(espeakRANGE, voice.range, 0);
    espeak_SetParameter(espeakWORDGAP, voice.wordGap, 0);
    return true;
}

[[noreturn]] void RunChild(int out, const std::string& text) {
    gPipe = out;
    // Synchronous mode: the samples are all made when this returns.
    espeak_ERROR e =
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    _exit(e == EE_OK ? ChildOk : ChildFailed);
}

// A child that sends nothing for this long is stuck: it is ended and the line fails.
constexpr int StallMs = 10000;

bool SpeakInChild(const std::string& text, std::vector<float>& samples, std::string& error,
                  const std::atomic<bool>* cancel) {
    int fds[2];
    if (pipe(fds) != 0) return error = std::string("no pipe for espeak-ng: ") + std::strerror(errno), false;
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]), close(fds[1]);
        return error = std::string("espeak-ng could not fork: ") + std::strerror(errno), false;
    }
    if (child == 0) {
        close(fds[0]);
        RunChild(fds[1], text);
    }
    close(fds[1]);
    // Read until the child closes its end; a cancel ends the child at once.
    std::vector<char> bytes;
    char buffer[16384];
    bool cancelled = false, stalled = false;
    int quietMs = 0;
    for (;;) {
        if (cancel && cancel->load()) {
            cancelled = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd wait{fds[0], POLLIN, 0};
        if (poll(&wait, 1, 20) == 0) {
            if ((quietMs += 20) < StallMs) continue;
            stalled = true;
            kill(child, SIGKILL);
            break;
        }
        quietMs = 0;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    samples.resize(bytes.size() / sizeof(int16_t));
    for (size_t i = 0; i < samples.size(); ++i) {
        int16_t v;
        std::memcpy(&v, &bytes[i * sizeof v], sizeof v);
        samples[i] = float(v) / 32768.f;
    }
    if (cancelled) return error = "cancelled", false;
    if (stalled) return error = "espeak-ng stopped answering", false;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != ChildOk) return error = "espeak-ng failed to speak", false;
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
    if (!SetVoice(voice)) return error = "no espeak-ng voice " + voice.name, false;
    if (SpeechSynth::isolated) return SpeakInChild(text, samples, error, cancel);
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
