// Script hooks for the voice: the "voice" block of `state` (push-to-talk state,
// what was last heard and sent, the last error, the pack in use) and `voice-pack N`.
#include "engine/platform/Automation.h"
#include "engine/scene/Scene.h"
#include "game/voice/SisterVoice.h"
#include "game/voice/SisterVoiceSelector.h"
#include "game/voice/VoiceBank.h"
#include "game/voice/VoiceInput.h"

using namespace eng;

namespace Tovrin {
namespace {

AutomationState voiceState("voice", [](nlohmann::json& state) {
    nlohmann::json v = {{"pack", VoiceBank::PackageLabel()},
                        {"clips", VoiceBank::LoadedClips()},
                        {"recognition", VoiceInput::RecognitionActive()}};
    if (auto* in = FindObjectOfType<VoiceInput>()) {
        v["state"] = VoiceInput::StateName(in->State);
        v["held"] = in->Held;
        v["hypothesis"] = in->Hypothesis;
        v["heard"] = in->LastHeard;
        v["confidence"] = in->LastConfidence;
        v["lastError"] = in->LastError;
        v["replySeconds"] = in->LastReplySeconds;
    }
    if (auto* sv = FindObjectOfType<SisterVoice>()) v["playing"] = sv->IsPlaying();
    state["voice"] = v;
});

AutomationCommand packCommand("voice-pack", [](const std::string& args, std::string& error) {
    auto* s = SisterVoiceSelector::Instance;
    if (!s) return error = "voice-pack: there is no voice selector in this scene", false;
    try {
        s->SetActive(std::stoi(args));
    } catch (const std::exception&) {
        return error = "voice-pack needs a pack number", false;
    }
    return true;
});

} // namespace
} // namespace Tovrin
