/*
 * Owns the program's one SDL window and its OpenGL context, and turns SDL's events into the
 * engine's own input, screen size, focus, pause and quit state. Open makes the window, then the
 * context, and only then leaves headless mode; Close undoes this. In between, a frame calls
 * PumpEvents to drain the event queue and Present to run the hooks around the buffer swap and hold
 * the frame rate where vsync does not. The window, context and controller handles are shared by
 * the whole file, and a null window handle means closed.
 */
#include "engine/platform/Window.h"
#include "engine/platform/Input.h"
#include "engine/platform/Gamepad.h"
#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include <SDL.h>
#include <epoxy/gl.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#ifdef __linux__
#include <sched.h>
#endif

namespace eng {
namespace {
// Outside Open and Close the window and the context are either both set or both null: Open
// destroys the window again when no context can be made for it.
SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;

// Works on scancodes, which name a key's physical place and not the letter the player's layout
// prints on it. The three range checks need Key to list letters, digits 1 to 9 and F1 to F12 in
// SDL's order without gaps: SDL_SCANCODE_C lies 2 past SDL_SCANCODE_A and so becomes Key::A + 2. A
// key with no entry gives Key::None.
Key FromScancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key(int(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Key(int(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Key(int(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
    // SDL numbers the digit row 1 to 9 and then 0, so 0 lies outside the range above and needs its
    // own case.
    case SDL_SCANCODE_0: return Key::Alpha0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Return;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    default: return Key::None;
    }
}

// The one controller in use, or null. Others plugged in while it is open are ignored.
SDL_GameController* gPad = nullptr;

// The button returned with ok set to false is only a filler, so callers must test ok before they
// use it.
PadButton FromPadButton(Uint8 b, bool& ok) {
    ok = true;
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: ok = false; return PadButton::A;
    }
}

// Screen holds pixels, not the window's own units: on a high-DPI display a 1280 × 720 window may
// have a drawable of 2560 × 1440. Needs an open window.
void UpdateDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(gWindow, &w, &h);
    Screen::SetSize(w, h);
}
} // namespace

// The name of the installed desktop entry (org.tovrin.Tovrin.desktop).
static const char* AppId = "org.tovrin.Tovrin";

SceneSetting<bool> Window::escapeQuits{true};
bool Window::pauseOnFocusLoss = false;
int Window::targetFrameRate = 60;
// Goes up with each context and is not reset by Close, so a window opened again shows a new number
// and gl::Generation can tell that the old GPU objects are gone.
static int gContextSerial = 0;
int Window::ContextSerial() { return gContextSerial; }

// A static inside the function is built on first use, so a hook can be added even while other
// files' globals are still being set up. Close leaves both hook lists as they are.
static std::vector<std::function<void()>>& PresentHooks() {
    static std::vector<std::function<void()>> v;
    return v;
}
static std::vector<std::function<void()>>& AfterPresentHooks() {
    static std::vector<std::function<void()>> v;
    return v;
}

// Mesa's software rasteriser starts one drawing thread per processor of the machine, not
// per processor this process may run on, and leaves a core idle whenever the game thread
// works alone (building the next frame's draw lists). One thread more than the cores we may
// run on keeps every core drawing. A value the player set stays; hardware drivers ignore it.
static void ChooseSoftwareRasteriserThreads() {
#ifdef __linux__
    if (std::getenv("LP_NUM_THREADS")) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the cores this process may use. When it cannot be read, the
    // machine's count stands in; that may be 0 for unknown, and then the variable stays unset.
    int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (cores <= 0) cores = int(std::thread::hardware_concurrency());
    if (cores <= 0) return;
    // 4 cores give 5 threads, 1 core gives 2, and 32 cores are held at 16.
    setenv("LP_NUM_THREADS", std::to_string(std::clamp(cores + 1, 2, 16)).c_str(), 0);
#endif
}

// A call while the window is open returns true and ignores the new title and size. On failure the
// reason is logged and gWindow is null, so Open can be tried again.
bool Window::Open(const std::string& title, int width, int height, bool hidden) {
    if (gWindow) return true;
    // The environment has to be filled in before SDL and the GL driver start, because they read
    // these variables while starting up.
    ChooseSoftwareRasteriserThreads();
    // The last argument 0 keeps a value that is already set in the environment.
    setenv("SDL_VIDEO_X11_WMCLASS", AppId, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", AppId, 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("[Window] SDL video init failed: ") + SDL_GetError());
        return false;
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth or stencil: the world is drawn into a target of its own and the window only
    // receives the finished picture and the interface on top, which needs neither. Without
    // them a software rasteriser puts the picture up at well under its old cost.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    gWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (hidden ? SDL_WINDOW_HIDDEN : 0));
    if (!gWindow) {
        Log::Error(std::string("[Window] could not create the window: ") + SDL_GetError());
        return false;
    }
    gContext = SDL_GL_CreateContext(gWindow);
    if (!gContext) {
        Log::Error(std::string("[Window] could not create an OpenGL 3.3 context: ") + SDL_GetError());
        SDL_DestroyWindow(gWindow);
        gWindow = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(gWindow, gContext);
    ++gContextSerial;
    // The result is not checked: where the driver refuses vsync, the interval reads 0 later and
    // Present sleeps instead.
    SDL_GL_SetSwapInterval(1);
    // Lets SDL send the SDL_TEXTINPUT events that PumpEvents hands to Input::AddText.
    SDL_StartTextInput();
    // Game controllers are optional: without the subsystem the game plays on keys and mouse.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Warning(std::string("[Window] no game controller support: ") + SDL_GetError());
    // Asks for the real size, since the desktop may grant another one than requested and high-DPI
    // scaling changes the pixel count.
    UpdateDrawableSize();
    // Comes last because gl::Available() answers false while the engine is headless.
    Engine::SetHeadless(false);
    return true;
}

// The context goes before the window it was made for. Nulling the handles lets Close be called
// twice, or before Open. SDL's subsystems stay up until Shutdown.
void Window::Close() {
    if (gPad) SDL_GameControllerClose(gPad);
    gPad = nullptr;
    if (gContext) SDL_GL_DeleteContext(gContext);
    if (gWindow) SDL_DestroyWindow(gWindow);
    gContext = nullptr;
    gWindow = nullptr;
    Engine::SetHeadless(true);
}

bool Window::IsOpen() { return gWindow != nullptr; }
SDL_Window* Window::Handle() { return gWindow; }
void* Window::GLContext() { return gContext; }

void Window::SetIcon(const std::vector<uint8_t>& rgba, int size) {
    // A 64 × 64 icon needs 64 · 64 · 4 = 16384 bytes; a shorter buffer is ignored. The size_t cast
    // keeps the product from overflowing int.
    if (!gWindow || size <= 0 || rgba.size() < size_t(size) * size * 4) return;
    // The surface borrows the caller's pixels without copying them, hence the const_cast; freeing
    // the surface leaves them alone. SDL keeps its own copy of the icon.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), size, size, 32, size * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(gWindow, s);
    SDL_FreeSurface(s);
}

void Window::ToggleFullscreen() {
    if (!gWindow) return;
    bool full = (SDL_GetWindowFlags(gWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // Desktop fullscreen keeps the display's current resolution and stretches the window over it,
    // so the pixel size changes and is read again below.
    SDL_SetWindowFullscreen(gWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Screen::SetFullScreen(!full);
    UpdateDrawableSize();
}

// Empties the whole queue in one call. A quit request does not cut the loop short: the remaining
// events are still handled and the result turns false at the end. Without a window it returns
// false at once.
bool Window::PumpEvents() {
    if (!gWindow) return false;
    SDL_Event e;
    int h = Screen::height();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: Engine::Quit(); break;
        // The phone sends the app to the background and back (recordings save, playback stops).
        case SDL_APP_DIDENTERBACKGROUND: Engine::SetPaused(true); break;
        case SDL_APP_WILLENTERFOREGROUND: Engine::SetPaused(false); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateDrawableSize();
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Engine::SetFocus(false);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Engine::SetFocus(true);
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE) Engine::Quit();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats of a held key are dropped so that holding it counts as one press; repeated
            // characters still arrive as SDL_TEXTINPUT.
            if (e.key.repeat) break;
            Key k = FromScancode(e.key.keysym.scancode);
            bool down = e.type == SDL_KEYDOWN;
            // F11 and Alt+Return are kept from the game: the press ends here and does not reach
            // Input::SetKey.
            if (down && (k == Key::F11 || (k == Key::Return && (e.key.keysym.mod & KMOD_ALT)))) {
                ToggleFullscreen();
                break;
            }
            // Escape is passed on to Input either way, so a scene that turned escapeQuits off can
            // read it like another key.
            if (down && k == Key::Escape && escapeQuits) Engine::Quit();
            Input::SetKey(k, down);
            break;
        }
        case SDL_TEXTINPUT: Input::AddText(e.text.text); break;
        case SDL_MOUSEMOTION: {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(gWindow, &ww, &wh);
            // Mouse events come in window units from the top left, Screen counts pixels from the
            // bottom left. With a 1280 × 720 window and a 2560 × 1440 drawable both factors are 2,
            // and y = 100 becomes 1440 - 200 = 1240. A window size of 0 falls back to a factor of
            // 1.
            float sx = ww ? float(Screen::width()) / ww : 1.f, sy = wh ? float(h) / wh : 1.f;
            Input::SetMousePosition({e.motion.x * sx, h - e.motion.y * sy});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Left is 0, right is 1; the middle button and any side buttons all count as 2.
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            int ww = 0, wh = 0;
            SDL_GetWindowSize(gWindow, &ww, &wh);
            float sx = ww ? float(Screen::width()) / ww : 1.f, sy = wh ? float(h) / wh : 1.f;
            // The position goes in before the button, so that a press is read at the place where
            // it happened.
            Input::SetMousePosition({e.button.x * sx, h - e.button.y * sy});
            Input::SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // SDL also sends this event for controllers that were plugged in before the start, so
            // no separate search is needed.
            if (!gPad) {
                gPad = SDL_GameControllerOpen(e.cdevice.which);
                Gamepad::SetConnected(gPad != nullptr);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Here the event carries the joystick's instance id, whereas the added event carries a
            // device index; the two must not be compared with each other.
            if (gPad && SDL_GameControllerGetJoystick(gPad) &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gPad)) == e.cdevice.which) {
                SDL_GameControllerClose(gPad);
                gPad = nullptr;
                Gamepad::Reset();
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool ok = false;
            PadButton b = FromPadButton(e.cbutton.button, ok);
            if (ok) Gamepad::SetButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // An event reports one axis only, so the stick's present value is read, one part
            // replaced and the whole written back.
            Vec2 v = Gamepad::LeftStick();
            float a = float(e.caxis.value) / 32767.f;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) v.x = a;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) v.y = -a; // SDL's y points down
            Gamepad::SetLeftStick(v);
            break;
        }
        case SDL_MOUSEWHEEL: Input::AddScroll({float(e.wheel.x), float(e.wheel.y)}); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // This is a copy of the list; nothing changes in Input until SetTouches writes it
            // back.
            auto touches = Input::touches();
            int id = int(e.tfinger.fingerId);
            // Finger positions run from 0 to 1 from the top left: (0.5, 0.25) on a 1000 × 800
            // screen becomes (500, 600).
            Vec2 p(e.tfinger.x * Screen::width(), (1.f - e.tfinger.y) * h);
            bool found = false;
            for (auto& t : touches)
                if (t.fingerId == id) {
                    found = true;
                    t.deltaPosition = p - t.position;
                    t.position = p;
                    // A lifted finger stays in the list marked as Ended; this loop removes no
                    // entry.
                    t.phase = e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
                }
            // Only a finger going down starts a touch. A move or a lift with an unknown id is
            // ignored.
            if (!found && e.type == SDL_FINGERDOWN) touches.push_back({id, p, Vec2(0), TouchPhase::Began});
            Input::SetTouches(touches);
            break;
        }
        default: break;
        }
    }
    return !Engine::QuitRequested();
}

void Window::AddPresentHook(std::function<void()> hook) { PresentHooks().push_back(std::move(hook)); }
void Window::AddAfterPresentHook(std::function<void()> hook) { AfterPresentHooks().push_back(std::move(hook)); }

void Window::Present() {
    if (!gWindow) return;
    // These run before the swap because the back buffer's content is undefined after it.
    for (auto& h : PresentHooks()) h();
    SDL_GL_SwapWindow(gWindow);
    for (auto& h : AfterPresentHooks()) h();
    // Vsync paces the frames where it works; elsewhere do not spin faster than the target.
    static uint64_t last = 0;
    uint64_t now = SDL_GetPerformanceCounter(), freq = SDL_GetPerformanceFrequency();
    // At 60 frames a second a frame lasts 16.67 ms; if 10 ms have passed since the last Present,
    // 6.67 ms remain and SDL_Delay gets 6. The first call has no earlier time to measure from and
    // does not wait.
    if (targetFrameRate > 0 && SDL_GL_GetSwapInterval() == 0 && last) {
        double wait = 1.0 / targetFrameRate - double(now - last) / double(freq);
        // Waits of 1 ms or less are skipped, as SDL_Delay takes whole milliseconds.
        if (wait > 0.001) SDL_Delay(Uint32(wait * 1000.0));
        // Read again so that the next frame is measured from the end of the sleep and not from its
        // start.
        now = SDL_GetPerformanceCounter();
    }
    last = now;
}

// Binds no framebuffer itself: it clears the one that is bound, so the window's must be bound for
// the window to be filled.
void Window::ClearFrame(float r, float g, float b) {
    if (!gWindow) return;
    glViewport(0, 0, Screen::width(), Screen::height());
    glClearColor(r, g, b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::WaitForGpu() {
    if (gContext) glFinish();
}

void Window::SetScreenSaverAllowed(bool allowed) {
    if (!gWindow) return;
    if (allowed) SDL_EnableScreenSaver();
    else SDL_DisableScreenSaver();
}

void Window::Shutdown() {
    // The window and context must go first, while SDL is still running; SDL_Quit then ends every
    // subsystem at once.
    Close();
    SDL_Quit();
}

} // namespace eng
