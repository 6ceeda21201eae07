// The "audio" block of `state`: the music's condition, track and level, the
// car radio's caption and the last sound effect.
#include "engine/platform/Automation.h"
#include "engine/scene/Scene.h"
#include "game/audio/CarRadio.h"
#include "game/audio/MusicPlayer.h"
#include "game/audio/Sfx.h"
#include "game/core/LevelManager.h"

using namespace eng;

namespace Tovrin {
namespace {

AutomationState audioState("audio", [](nlohmann::json& state) {
    nlohmann::json a = {{"condition", MusicPlayer::Now()}, {"radioOn", MusicPlayer::RadioOn},
                        {"lastEffect", Sfx::LastPlayed}};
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
