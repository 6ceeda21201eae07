/*
 * Reads and writes PNG files as tightly packed RGBA8 through stb coders compiled privately into
 * this unit. Both directions use four channels, and a failure is logged and reported as false.
 */
#include "engine/render/PngCodec.h"
#include "engine/core/Log.h"
#include <cstring>

// Private copies of the stb coders: other modules may carry their own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng::png {

bool Write(const std::string& path, int w, int h, const uint8_t* rgba) {
    // The tests run left to right, so the coder is not called with an empty size or a null
    // picture. The stride is in bytes.
    if (w <= 0 || h <= 0 || !rgba || !stbi_write_png(path.c_str(), w, h, 4, rgba, w * 4)) {
        Log::Warning("[Render] could not write '" + path + "'");
        return false;
    }
    return true;
}

bool Read(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba) {
    int n = 0;
    // The flip setting is state kept by the coder, so it is set before the load.
    stbi_set_flip_vertically_on_load(0);
    uint8_t* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        Log::Warning("[Render] could not read image '" + path + "'");
        return false;
    }
    // Copied out so that the coder's own buffer can be freed at once.
    rgba.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

} // namespace eng::png
