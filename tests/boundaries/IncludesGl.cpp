// Game code issuing GL calls instead of going through the renderer: must not build.
#include <epoxy/gl.h>
