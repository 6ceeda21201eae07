#pragma once
#include "engine/core/Math.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

// Anything a material can sample.
class Texture {
public:
    virtual ~Texture() = default;
    std::string name;
    FilterMode filterMode = FilterMode::Trilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Binds the texture's GL object (created or refreshed on demand). Renderer only.
    virtual unsigned GLHandle() = 0;
};

// An RGBA8 image held in memory; uploaded at first use and after Apply().
class Texture2D : public Texture {
public:
    Texture2D(int w, int h);
    ~Texture2D() override;

    int width() const override { return w; }
    int height() const override { return h; }
    // Colour textures are stored as sRGB and sampled as linear light; data textures are not.
    bool srgb = true;
    bool mipmaps = true;

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    void SetPixels32(const std::vector<uint8_t>& rgba);
    const std::vector<uint8_t>& GetPixels32() const { return pixels; }
    std::vector<uint8_t>& EditPixels32() { return pixels; }
    // Size changes keep nothing of the old image.
    void Reinitialize(int width, int height);
    // Marks the pixels changed so the next draw re-uploads them.
    void Apply() { ++ver; }

    // PNG read and write through stb (our own generated files only).
    static std::shared_ptr<Texture2D> LoadPNG(const std::string& path);
    bool SavePNG(const std::string& path) const;

    // Procedural helpers.
    static std::shared_ptr<Texture2D> Solid(const Color& c, int size = 4);
    static std::shared_ptr<Texture2D> Checker(int size, int cells, const Color& a, const Color& b);
    // A soft round dot for particles (alpha falls off to the edge).
    static std::shared_ptr<Texture2D> SoftDot(int size = 64);
    static const std::shared_ptr<Texture2D>& white();

    unsigned GLHandle() override;

private:
    int w, h;
    std::vector<uint8_t> pixels;
    uint64_t ver = 1;
    unsigned id = 0;
    uint64_t uploaded = 0;
    int generation = -1;
};

// A colour + depth target a camera renders into; readable back into memory.
class RenderTexture : public Texture {
public:
    RenderTexture(int w, int h, int depthBits = 24);
    ~RenderTexture() override;
    int width() const override { return w; }
    int height() const override { return h; }
    int depth() const { return depthBits; }
    void Resize(int width, int height);

    // Reads the last rendered image as RGBA8 rows, top row first. False without a context
    // or before anything was rendered.
    bool ReadPixels(std::vector<uint8_t>& rgba) const;
    // Copies the image into a texture of the same size (resized when it differs).
    bool ReadPixels(Texture2D& into) const;

    unsigned GLHandle() override;
    // Renderer only: binds the framebuffer, creating it on demand. False without a context.
    bool Bind();
    bool rendered = false;

private:
    void Release();
    int w, h, depthBits;
    unsigned fbo = 0, color = 0, depthRb = 0;
    int generation = -1;
};

using TexturePtr = std::shared_ptr<Texture>;
using Texture2DPtr = std::shared_ptr<Texture2D>;
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

} // namespace eng
