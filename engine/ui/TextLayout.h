#pragma once
#include "engine/ui/Font.h"
#include "engine/ui/UiTypes.h"
#include <string>
#include <vector>

namespace eng {

struct TextSettings {
    const Font* font = nullptr;
    int fontSize = 14;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;              // horizontal: wrap, else overflow
    bool verticalOverflow = false; // false: lines that do not fit are dropped
    float lineSpacing = 1.f;
    bool richText = true;
    bool bestFit = false;
    int minSize = 10, maxSize = 40;
};

struct LaidGlyph {
    GlyphRef glyph;
    float x = 0, baseline = 0; // pen position in the rectangle's units
    bool bold = false;
    bool hasColor = false;
    Color color;
};

struct CaretStop {
    size_t byte = 0; // index into the source text
    float x = 0, baseline = 0;
};

struct TextLayoutResult {
    std::vector<LaidGlyph> glyphs;
    std::vector<CaretStop> carets; // one per character boundary, in source order
    int fontSize = 0;              // the size used (best fit may choose one)
    int lineCount = 0;
    float width = 0, height = 0;   // extent of the laid-out lines
    float ascent = 0, descent = 0; // of one line at fontSize
};

// Lays text out inside rect: rich-text tags <b>, <i>, <color=#RRGGBB[AA]> and
// <color=name>; word wrap (Chinese breaks between any two characters, never
// before closing punctuation); best fit picks the largest size that fits.
TextLayoutResult LayoutText(const std::string& text, const TextSettings& s, const Rect& rect);

// Strips the rich-text tags the layout understands.
std::string StripRichText(const std::string& text);

} // namespace eng
