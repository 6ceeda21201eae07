/*
 * Runs push-to-talk from key press to the sister's reply. Update turns the key or button into
 * Press and Release; Press starts a recording, whose callbacks end in Completed or Fail. Completed
 * passes the samples to PhraseRecognizer, and PollDecoding later collects the answer and calls
 * Send; with recognition inactive, TriggerRandom picks a phrase instead. Each recording gets a
 * number from captureAttempt, and results carrying an older number are dropped.
 */
#include "game/voice/VoiceInput.h"
#include "game/audio/MusicPlayer.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/hud/GameHUD.h"
#include "game/recording/Recording.h"
#include "game/recording/Runtime/RecordingErrorMessages.h"
#include <chrono>

using GameRecording::Recording;
using GameRecording::RecordingErrorMessages;

namespace Tovrin {

const std::array<const char*, 11> VoiceInput::Phrases = {"系好安全带", "启动引擎", "前进", "停车", "向左转", "向右转",
                                                         "直行",       "减速",     "加速", "倒车", "按喇叭"};

namespace {
LevelManager* Lesson() { return LevelManager::Instance; }
void Toast(const std::string& text) {
    if (LevelManager* lm = Lesson()) lm->ShowToast(text);
}
} // namespace

// Recognition counts as on until a setting has been stored.
bool VoiceInput::SpeechRecognition() { return eng::PlayerPrefs::GetInt(SpeechRecognitionKey, 1) == 1; }
void VoiceInput::SetSpeechRecognition(bool on) {
    eng::PlayerPrefs::SetInt(SpeechRecognitionKey, on ? 1 : 0);
    GameSettings::Flush();
}

const char* VoiceInput::StateName(MicState s) {
    switch (s) {
    case MicState::Unsupported: return "Unsupported";
    case MicState::Idle: return "Idle";
    case MicState::Starting: return "Starting";
    case MicState::Listening: return "Listening";
    case MicState::Error: return "Error";
    }
    return "";
}

void VoiceInput::Awake() {
    // The stored number is limited to 0 to 2 before the cast, so a stored 5 becomes mode 2.
    mode = MicMode(eng::math::Clamp(GameSettings::MicMode(), 0, 2));
    alwaysListen = GameSettings::HandsFree();
}

void VoiceInput::Start() {
    if (!sister) sister = eng::FindObjectOfType<SisterPilot>();
    State = Supported() ? MicState::Idle : MicState::Unsupported;
    if (RecognitionActive()) PhraseRecognizer::Warm();
}

void VoiceInput::SetSister(SisterPilot* s) { sister = s; }

bool VoiceInput::Supported() const { return Recording::Supported(); }

// Without a LevelManager nothing is blocked.
bool VoiceInput::LessonBlocks() const { return Lesson() && Lesson()->State != LevelManager::GameState::Playing; }

// Not a measured loudness: a fixed 0.5 while our own recording listens, otherwise 0.
float VoiceInput::Level() const { return (captureOwned && Recording::IsListening()) ? 0.5f : 0.f; }

void VoiceInput::SetMode(MicMode m) {
    mode = m;
    GameSettings::SetMicMode(int(m));
    GameSettings::Flush();
}

void VoiceInput::SetHandsFree(bool on) {
    alwaysListen = on;
    GameSettings::SetHandsFree(on);
    GameSettings::Flush();
}

// The music steps back while the player holds the talk key or button.
void VoiceInput::SetHeld(bool held) {
    Held = held;
    MusicPlayer::TalkHeld = held;
}

void VoiceInput::Press() {
    if (pressActive || LessonBlocks()) return;
    pressActive = true;
    SetHeld(true);
    // Set before StartCapture, which can fail at once and must be able to leave Error here. Update
    // moves it to Listening when the recorder really listens.
    State = MicState::Starting;
    StartCapture();
}

void VoiceInput::StartCapture() {
    // The new number comes before the checks, so Fail accepts their errors while callbacks from
    // earlier recordings become stale.
    int attempt = ++captureAttempt;
    executeOnComplete = false;
    LastError.clear();
    if (!Supported()) return Fail(attempt, "录音需要在安卓设备或编辑器中使用。");
    if (Recording::IsRecording()) return Fail(attempt, "上一次录音尚未结束，请稍后重试。");
    // Set before the call, so that a failure reported from inside StartRecode can clear it and
    // stay cleared.
    captureOwned = true;
    eng::Ref<VoiceInput> self(this);
    try {
        Recording::StartRecode(
            MaxRecordSeconds,
            [self, attempt](const std::string& path) {
                // If the component is gone, the recorded file still has to be deleted.
                if (self) self->Completed(attempt, path);
                else Recording::DeleteRecodeFile(path, nullptr, nullptr);
            },
            [self, attempt](const std::string& error) {
                if (self) self->Fail(attempt, error);
            });
    } catch (const std::exception& e) {
        Fail(attempt, std::string("录音启动失败：") + e.what());
    }
}

void VoiceInput::Release() {
    // Read before the flags below are cleared. Letting go before the recorder listens gives false,
    // so that recording triggers no phrase.
    bool live = pressActive && captureOwned && Recording::IsListening();
    // Must be set before StopCapture, because the completion callback may run inside StopRecode.
    executeOnComplete = live;
    pressActive = false;
    SetHeld(false);
    // An error stays visible after the key is let go; the next Press replaces it.
    if (State != MicState::Error) State = Supported() ? MicState::Idle : MicState::Unsupported;
    releasedAt = eng::Time::realtimeSinceStartup();
    StopCapture();
}

void VoiceInput::StopCapture() {
    captureOwned = false;
    if (!Recording::IsRecording()) return;
    try {
        Recording::StopRecode();
    } catch (const std::exception& e) {
        Fail(captureAttempt, std::string("录音停止失败：") + e.what());
    }
}

// Gives up the recording without a phrase. The number rises before StopCapture, so a completion
// raised by the stop is already stale and only deletes its file.
void VoiceInput::Cancel() {
    executeOnComplete = false;
    ButtonHeld = false;
    pressActive = false;
    SetHeld(false);
    ++captureAttempt; // the abandoned recording's callbacks are ignored
    State = Supported() ? MicState::Idle : MicState::Unsupported;
    StopCapture();
}

void VoiceInput::Completed(int attempt, const std::string& path) {
    // Keep the sound for the recognizer before the file goes (a small local read).
    std::vector<float> samples;
    int rate = 0;
    // The file is read only for a current, released recording with recognition active; otherwise
    // the samples would go unused.
    bool wanted = attempt == captureAttempt && executeOnComplete && RecognitionActive();
    if (wanted) {
        auto wav = eng::WavReader::LoadFile(path);
        if (wav.clip) {
            samples = wav.clip->Data();
            rate = wav.clip->frequency();
            if (wav.clip->channels() > 1) {
                std::vector<float> mono;
                // Keeps the first channel of each frame: L0 R0 L1 R1 becomes L0 L1.
                for (size_t i = 0; i + 1 < samples.size(); i += size_t(wav.clip->channels()))
                    mono.push_back(samples[i]);
                samples.swap(mono);
            }
        }
    }
    // Comes before the return for stale attempts, so abandoned recordings do not leave files
    // behind.
    Recording::DeleteRecodeFile(path, nullptr, [](const std::string& e) { eng::Log::Warning("[VoiceInput] " + e); });
    if (attempt != captureAttempt) return;
    bool execute = executeOnComplete;
    executeOnComplete = false;
    captureOwned = false;
    SetHeld(false);
    if (State != MicState::Error) State = MicState::Idle;
    // A recording that ends without a Release having set the flag stops here and sends nothing.
    if (!execute) return;
    // rate is still 0 if the file gave no clip; the code then falls through to a random phrase.
    if (wanted && rate > 0) {
        decoding = PhraseRecognizer::DecodeAsync(std::move(samples), rate);
        decodingAttempt = attempt;
        return;
    }
    if (wanted) eng::Log::Warning("[VoiceInput] the recording could not be read back; drawing a phrase");
    TriggerRandom();
}

void VoiceInput::PollDecoding() {
    // A wait of zero only asks whether the answer is there, so the frame is not held up.
    if (!decoding.valid() || decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    PhraseRecognizer::Result r = decoding.get();
    decoding = {};
    // A new press or a cancel since then makes this answer stale.
    if (decodingAttempt != captureAttempt || pressActive || !sister || LessonBlocks()) return;
    LastHeard = r.heard;
    LastConfidence = r.confidence;
    if (!r.error.empty()) eng::Log::Warning("[VoiceInput] " + r.error);
    if (r.understood) {
        Send(r.phrase);
        return;
    }
    // She answers that she did not catch it; the player sees what was heard.
    if (GameHUD* hud = eng::FindObjectOfType<GameHUD>()) hud->ShowPlayerLine(r.heard.empty() ? "……" : r.heard + "?");
    sister->Say(SisterPilot::NoMatchReply, 1.5f);
    LastReplySeconds = eng::Time::realtimeSinceStartup() - releasedAt;
}

void VoiceInput::Send(const std::string& phrase) {
    Hypothesis = phrase;
    LastSpeechTime = eng::Time::time();
    if (GameHUD* hud = eng::FindObjectOfType<GameHUD>()) hud->ShowPlayerLine(Hypothesis);
    sister->Hear(Hypothesis);
    // Counted from the release of the key, so it includes decoding: released at 20.0 s and
    // answered at 20.6 s gives 0.6.
    LastReplySeconds = eng::Time::realtimeSinceStartup() - releasedAt;
    OnPhrase.Invoke(Hypothesis);
}

std::string VoiceInput::TriggerRandom() {
    if (!sister || LessonBlocks()) return "";
    int n = int(Phrases.size());
    // Avoids the same phrase twice in a row. With 11 phrases and previous 4, the draw is 0 to 9,
    // and 4 to 9 move up to 5 to 10, so 4 cannot come out. The first draw uses the full range.
    int a = previous >= 0 ? random.Range(0, n - 1) : random.Range(0, n);
    if (previous >= 0 && a >= previous) ++a;
    previous = a;
    Hypothesis = Phrases[size_t(a)];
    LastSpeechTime = eng::Time::time();
    sister->Hear(Hypothesis);
    LastReplySeconds = eng::Time::realtimeSinceStartup() - releasedAt;
    OnPhrase.Invoke(Hypothesis);
    Toast(Hypothesis);
    return Hypothesis;
}

// Ends the current attempt with an error; the player sees the translated message and the log gets
// the raw one. pressActive stays set, so a key still held does not start a new recording every
// frame: it must be let go first.
void VoiceInput::Fail(int attempt, const std::string& error) {
    if (attempt != captureAttempt) return;
    LastError = RecordingErrorMessages::ToUserMessage(error);
    LastErrorTime = float(eng::Time::realtimeSinceStartup());
    SetHeld(false);
    captureOwned = false;
    executeOnComplete = false;
    State = Supported() ? MicState::Error : MicState::Unsupported;
    Toast(LastError);
    eng::Log::Warning("[VoiceInput] " + error);
}

// Our recording has begun but is not listening yet, which is taken to mean that the system is
// asking for the microphone.
bool VoiceInput::WaitingForPermission() const {
    return captureOwned && State == MicState::Starting && Recording::IsRecording() && !Recording::IsListening();
}

void VoiceInput::Update() {
    if (pressActive && captureOwned && Recording::IsListening()) {
        State = MicState::Listening;
        HasPermission = true;
    }
    // The talk key is ignored while the player types or BlockKey is set; the on-screen ButtonHeld
    // works regardless.
    bool keyAllowed = !BlockKey && !GameHUD::Typing;
    bool held = ButtonHeld || (keyAllowed && eng::Input::GetKey(talkKey.value_or(eng::Key::V)));
    if (held && !pressActive) Press();
    else if (!held && pressActive) Release();
    // If the lesson stops playing during a press, the recording is dropped. A key still held
    // starts a new one once LessonBlocks turns false.
    if (pressActive && LessonBlocks()) Cancel();
    PollDecoding();
}

void VoiceInput::OnDisable() {
    if (pressActive || captureOwned) Cancel();
}

void VoiceInput::OnApplicationPause(bool paused) {
    // A permission prompt can itself pause the application; cancelling then would abort the
    // recording that asked for it. The focus handler below makes the same exception.
    if (paused && !WaitingForPermission() && (pressActive || captureOwned)) Cancel();
}

void VoiceInput::OnApplicationFocus(bool focused) {
    if (!focused && !WaitingForPermission() && (pressActive || captureOwned)) Cancel();
}

} // namespace Tovrin
