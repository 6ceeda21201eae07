#pragma once
#include "engine/scene/SceneSetting.h"
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace eng {

// The desktop window with its OpenGL 3.3 core context.
class Window {
public:
    // hidden: an off-screen window for tests that render in-process.
    // The window carries the desktop entry's id as its class (X11) and app id (Wayland), so
    // the desktop shows the entry's icon and name for it.
    static bool Open(const std::string& title, int width, int height, bool hidden = false);
    static void Close();
    static bool IsOpen();
    // Feeds SDL events into Input, Screen and focus; returns false once closed.
    static bool PumpEvents();
    static void Present();
    // Called just before each Present (screenshots read the finished frame there).
    static void AddPresentHook(std::function<void()> hook);
    // Called just after each Present has handed the frame to the window.
    static void AddAfterPresentHook(std::function<void()> hook);
    // The picture the desktop shows for the window (taskbar, switcher): size × size RGBA.
    static void SetIcon(const std::vector<uint8_t>& rgba, int size);
    static void ToggleFullscreen();
    static SDL_Window* Handle();
    static void* GLContext();
    // Counts the contexts made so far (GPU objects of an older one are gone).
    static int ContextSerial();
    // Fills the whole frame with one colour (a frame with no renderer in its scene).
    static void ClearFrame(float r, float g, float b);
    // Blocks until the GPU has done every command given so far (benches time whole frames).
    static void WaitForGpu();
    // Whether the desktop may blank the screen while the game runs (allowed by default).
    static void SetScreenSaverAllowed(bool allowed);
    // At exit: closes the window and lets go of every device the platform layer opened.
    static void Shutdown();
    // Without vsync (swap interval 0) Present sleeps to hold this rate; 0 means no cap.
    static int targetFrameRate;
    // Escape closes the window unless a scene takes Escape for itself (until it
    // unloads) or a persistent object holds it.
    static SceneSetting<bool> escapeQuits;
    // The game pauses while its window is without the focus (or the app is in the
    // background). Only for play by hand: scripted and test runs share one display whose
    // focus moves between their windows.
    static bool pauseOnFocusLoss;
};

} // namespace eng
