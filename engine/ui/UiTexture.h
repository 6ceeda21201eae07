#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// A texture kept in memory and uploaded to GL when first drawn, so everything
// up to the draw call works headless. Rows are stored top row first.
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

    // Draw-time: returns the GL name, creating or updating it first.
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
    uint64_t glContextGen = 0;
    bool sizeChanged = true;
    uint64_t rev = 0;
};

// Bumped whenever the GL context is replaced; textures re-create themselves.
uint64_t UiGlContextGeneration();
void UiBumpGlContextGeneration();

} // namespace eng
