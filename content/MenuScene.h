#pragma once
// Pieces of the menu scene "MainMenu".
namespace Tovrin {
class MainMenuUI;
// The 3D town square behind the menu, with its circling camera.
void BuildMenuBackdrop();
// The menu's canvas and every screen, handed to the controller as references.
MainMenuUI* BuildMenuCanvas();
} // namespace Tovrin
