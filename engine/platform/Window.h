#pragma once
#include <string>

struct SDL_Window;

namespace eng {

// The desktop window with its OpenGL 3.3 core context.
class Window {
public:
    static bool Open(const std::string& title, int width, int height);
    static void Close();
    static bool IsOpen();
    // Feeds SDL events into Input, Screen and focus; returns false once closed.
    static bool PumpEvents();
    static void Present();
    static void ToggleFullscreen();
    static SDL_Window* Handle();
    static void* GLContext();
    // Escape closes the window unless a scene takes Escape for itself.
    static bool escapeQuits;
};

} // namespace eng
