// The "audio" block of `state`: the music's condition, track and level, the
// car radio's caption and the last sound effect; `sfx NAME` plays an effect.
#include "engine/platform/Automation.h"
#include "engine/scene/Scene.h"
#include "game/audio/CarRadio.h"
#include "game/audio/MusicPlayer.h"
#include "game/audio/Sfx.h"
#include "game/core/LevelManager.h"

using namespace eng;

namespace Tovrin {
namespace {

AutomationCommand sfxCommand("sfx", [](const std::string& args, std::string& error) {
    if (args.empty()) return error = "sfx needs an effect name", false;
    Sfx::Play(args, 1.f, 1.f);
    return true;
});

AutomationState audioState("audio", [](nlohmann::json& state) {
    nlohmann::json a = {
        {"condition", MusicPlayer::Now()}, {"radioOn", MusicPlayer::RadioOn}, {"lastEffect", Sfx::LastPlayed}};
    if (MusicPlayer* m = MusicPlayer::Instance) {
        a["track"] = m->track;
        a["level"] = m->level;
        a["duck"] = m->duck;
        a["music"] = m->Output();
    }
    CarRadio* radio = LevelManager::Instance ? LevelManager::Instance->GetComponent<CarRadio>() : nullptr;
    a["station"] = radio ? radio->Station() : CarRadio::OffCaption;
    state["audio"] = a;
});

} // namespace
} // namespace Tovrin
