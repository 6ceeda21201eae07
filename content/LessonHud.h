#pragma once
// The lesson scene's HUD canvas and its camera, as the scene builder adds them.
namespace Tovrin {

class CockpitCamera;
class GameHUD;

// Builds the whole HUD canvas (readouts, phrase cards, command field, talk
// button, pause / complete / failed panels, settings toggles, prank bar) with
// an event system, and returns the GameHUD with every element filled in.
// strikePips: one pip per allowed strike (the lesson's maxStrikes).
GameHUD* BuildLessonHud(int strikePips = 3);

// The scene's main camera with the cockpit camera on it; creates both when the
// scene has none.
CockpitCamera* EnsureLessonCamera();

} // namespace Tovrin
