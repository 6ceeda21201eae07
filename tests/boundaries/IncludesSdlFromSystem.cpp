// The same, through the system folder that no include path can hide: must not build.
#include <SDL2/SDL.h>
