// The offline lesson game's scene: one object; the game builds everything else itself.
#include "engine/scene/Scene.h"
#include "game/offline/OfflineRebuildBootstrap.h"

namespace {

void BuildOfflineScene() {
    eng::GameObject* go = eng::GameObject::Create("Offline Lesson Game");
    go->AddComponent<Tovrin::OfflineRebuildBootstrap>();
}

eng::SceneRegistration reg("offline", &BuildOfflineScene);

} // namespace
