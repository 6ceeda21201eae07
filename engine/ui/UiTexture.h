#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// A texture of the interface kept in memory and uploaded through the engine's GL layer
// when first drawn (changed rows only after that), so everything up to the draw call works
// headless. Rows are stored top row first. PNG files are read by the engine's one image
// reader (engine/render/PngCodec.h).
class UiTexture {
public:
    enum class Format { RGBA8, R8 };
    UiTexture(int w, int h, Format f);
    ~UiTexture();
    UiTexture(const UiTexture&) = delete;
    UiTexture& operator=(const UiTexture&) = delete;

    int width() const { return w; }
    int height() const { return h; }
    Format format() const { return fmt; }
    int channels() const { return fmt == Format::RGBA8 ? 4 : 1; }
    std::vector<uint8_t>& pixels() { return data; }
    const std::vector<uint8_t>& pixels() const { return data; }
    // Marks rows [y0, y1) for upload.
    void MarkDirty(int y0, int y1);
    void MarkAllDirty() { MarkDirty(0, h); }
    // Resizes (contents cleared).
    void Resize(int w, int h);

    // Draw-time: returns the GL name, creating or updating it first, bound to unit 0 (0
    // without a GL context). A new context gets a new name with the whole image.
    unsigned GlName();
    bool linearFilter = true;
    // Changes whenever the pixels may have: a number no other texture has had, so that a
    // cache of what was drawn with it can tell a new texture at the same address apart.
    uint64_t revision() const { return rev; }

    static std::shared_ptr<UiTexture> FromRGBA(int w, int h, const uint8_t* rgba);
    static std::shared_ptr<UiTexture> LoadPng(const std::string& path);

private:
    int w, h;
    Format fmt;
    std::vector<uint8_t> data;
    int dirty0 = 0, dirty1 = 0;
    unsigned glName = 0;
    int glContextGen = -1; // the GL layer's generation glName belongs to
    bool sizeChanged = true;
    uint64_t rev = 0;
};

} // namespace eng
