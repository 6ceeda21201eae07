#pragma once
// Pieces of the menu scene "MainMenu".
namespace eng {
class Transform;
}
namespace Tovrin {
class MainMenuUI;
// The 3D town square behind the menu, with its circling camera.
void BuildMenuBackdrop();
// The garage's showroom studio with its turntable, away from the square (inside the backdrop's build).
void BuildGarageShowroom();
// The menu's canvas and every screen, handed to the controller as references.
MainMenuUI* BuildMenuCanvas();
// The garage page on the canvas, handed the backdrop's preview rig and turntable.
void BuildGaragePage(eng::Transform* root, MainMenuUI* ui);
} // namespace Tovrin
