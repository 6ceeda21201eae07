// The Escape key on a real window: a scene that takes it keeps the window open;
// once that scene unloads, Escape closes the window again.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include <SDL.h>

using namespace eng;

namespace {

void BuildPauses() {
    Window::escapeQuits = false; // Escape opens this scene's pause panel
    GameObject::Create("Pause panel");
}
SceneRegistration pauses("escape: pauses", &BuildPauses);

// Escape pressed and let go on the test's window, then the window's events read.
void TapEscape() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(Window::Handle());
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    Window::PumpEvents();
}

} // namespace

TEST_F(WindowTest, EscapeQuitsAgainOnceTheSceneThatTookItUnloads) {
    if (!Ready()) return;
    ASSERT_TRUE(SceneManager::LoadSceneNow("escape: pauses"));
    TapEscape();
    EXPECT_FALSE(Engine::QuitRequested()) << "the scene has Escape for itself";

    SceneManager::LoadEmpty("after the pause scene");
    TapEscape();
    EXPECT_TRUE(Engine::QuitRequested());
}
