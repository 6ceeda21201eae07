#pragma once
// The voice shop panel, the sister's voice in the lesson, and the "voice-shop" scene.
namespace eng {
class GameObject;
class Transform;
} // namespace eng

namespace Tovrin {

class GameHUD;
class VoiceShop;

// Builds the shop panel (hidden) under a canvas, with one card per pack of the
// scene's voice selector (made when there is none).
VoiceShop* BuildVoiceShop(eng::Transform* canvas);

// The sister's voice in a lesson: her voice player on the car, the player's
// push-to-talk input, the voice selector, and the shop reached from the HUD's
// settings panel.
void AddLessonVoice(eng::GameObject* car, GameHUD* hud);

} // namespace Tovrin
