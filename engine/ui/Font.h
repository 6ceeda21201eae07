#pragma once
#include "engine/ui/UiTexture.h"
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace eng {

struct FontFace;

// A glyph chosen for a character: the face that has it (the font or its
// fallback) and its advance in ems.
struct GlyphRef {
    FontFace* face = nullptr;
    uint32_t index = 0;
    float advance = 0.f;
};

// A FreeType font. Metrics come from the outlines in font units, so layout
// needs no rasterising and no GL; glyph images go to the shared atlas only when
// drawn. A character missing from the font is taken from its fallback.
class Font {
public:
    static std::shared_ptr<Font> Load(const std::string& path, int faceIndex = 0, const std::string& name = "");
    // A face of a collection (.ttc) whose family name contains the given text.
    static std::shared_ptr<Font> LoadFromCollection(const std::string& path, const std::string& familyContains,
                                                    const std::string& name = "");
    // Noto Sans CJK SC, with the built-in font behind it for anything it lacks.
    static std::shared_ptr<Font> Chinese();
    // The built-in sans-serif (DejaVu Sans) for English screens; Chinese falls back to Noto.
    static std::shared_ptr<Font> Builtin();

    std::string name;
    std::shared_ptr<Font> fallback;

    bool valid() const { return face != nullptr; }
    // In ems (fractions of the font size).
    float ascender() const;
    float descender() const; // negative
    float lineHeight() const;
    GlyphRef Glyph(uint32_t codepoint) const;
    bool HasGlyph(uint32_t codepoint) const;
    const std::string& familyName() const { return family; }

    ~Font();

private:
    FontFace* face = nullptr;
    std::string family;
    mutable std::unordered_map<uint32_t, GlyphRef> cache;
    mutable int fallbackDepth = 0;
};

// A glyph image in an atlas: texture coordinates and the bitmap's placement in
// pixels relative to the pen on the baseline.
struct AtlasGlyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // v0 is the top row
    int w = 0, h = 0;
    float left = 0, top = 0;
};

// All fonts share one coverage atlas and one signed-distance atlas. When an
// atlas fills up it is cleared and its generation bumped; text re-fetches.
class GlyphAtlas {
public:
    static GlyphAtlas& Coverage();
    static GlyphAtlas& Distance();
    static constexpr int SdfBaseSize = 48; // pixel size distance glyphs are made at
    static constexpr int SdfSpread = 6;    // pixels of distance either side of the edge

    const AtlasGlyph& Get(FontFace* face, uint32_t glyphIndex, int pixelSize, bool bold);
    UiTexture& texture() { return *tex; }
    std::shared_ptr<UiTexture> sharedTexture() { return tex; }
    uint64_t generation() const { return gen; }
    size_t glyphCount() const { return glyphs.size(); }

private:
    explicit GlyphAtlas(bool sdf);
    void Clear();
    bool sdf;
    std::shared_ptr<UiTexture> tex;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs;
    int penX = 1, penY = 1, rowH = 0;
    uint64_t gen = 1;
};

// UTF-8 helpers for text and input fields.
namespace utf8 {
// Decodes the code point at i and advances i (invalid bytes read as U+FFFD).
uint32_t Next(const std::string& s, size_t& i);
void Append(std::string& s, uint32_t cp);
// Byte index of the code point boundary before i.
size_t Prev(const std::string& s, size_t i);
size_t Length(const std::string& s);
} // namespace utf8

} // namespace eng
