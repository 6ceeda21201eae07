#pragma once
// Pieces of the menu scene "MainMenu".
namespace eng {
class Transform;
}
namespace Tovrin {
class MainMenuUI;
// The 3D town square behind the menu, with its circling camera, and the garage's showroom.
void BuildMenuBackdrop();
// The square alone (the showroom can come later).
void BuildMenuSquare();
// In a window the menu's buttons are on screen first: the next frame builds the
// garage's showroom and dresses the preview car, the one after starts the square's
// camera under a sky on the canvas that fades out over this many seconds. Without a
// camera to hold back (no square) the showroom is built at once.
constexpr float MenuBackdropFadeSeconds = 0.45f;
void RevealMenuBackdropAfterFirstFrame(MainMenuUI* ui, eng::Transform* canvasRoot);
// The garage's showroom studio with its turntable, away from the square (inside the backdrop's build).
void BuildGarageShowroom();
// The menu's canvas and every screen, handed to the controller as references.
MainMenuUI* BuildMenuCanvas();
// The garage page on the canvas, handed the backdrop's preview rig and turntable.
void BuildGaragePage(eng::Transform* root, MainMenuUI* ui);
} // namespace Tovrin
