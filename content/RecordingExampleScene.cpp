// "recording-example": one object with RecordingExample; records from the
// default microphone and prints its results.
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "game/recording/Examples/RecordingExample.h"

namespace {

void Build() {
    // The demo's results are info lines; show them on the console.
    eng::Log::SetEchoInfo(true);
    auto* go = eng::GameObject::Create("RecordingExample");
    go->AddComponent<GameRecording::RecordingExample>();
}

eng::SceneRegistration reg("recording-example", &Build);

} // namespace
