/*
 * Lays out a string and turns its glyphs into quads. PopulateMesh takes the layout from LayoutFor,
 * which recomputes it only when an input differs from the last call, then fetches the glyphs from
 * the coverage or the distance field atlas. The preferred sizes run their own layouts and leave
 * the cached one alone.
 */
#include "engine/ui/Text.h"

namespace eng {

const Font* TextGraphic::EffectiveFont() const {
    if (font && font->valid()) return font.get();
    // Built on the first call that needs it, then shared by text without a valid font.
    static std::shared_ptr<Font> builtin = Font::Builtin();
    return builtin.get();
}

const TextLayoutResult& TextGraphic::CurrentLayout() {
    RectTransform* rt = rectTransform();
    return LayoutFor(rt ? rt->rect() : Rect());
}

// The returned reference points into the cache, so a later call with other inputs overwrites it.
const TextLayoutResult& TextGraphic::LayoutFor(const Rect& rect) {
    const Font* f = EffectiveFont();
    Cache& c = cache;
    // A new setting that affects the layout must be compared here, passed on in the settings and
    // stored below, or changing it would keep the old result.
    if (c.valid && c.font == f && c.fontSize == fontSize && c.minSize == resizeTextMinSize &&
        c.maxSize == resizeTextMaxSize && c.style == fontStyle && c.alignment == alignment &&
        c.h == horizontalOverflow && c.v == verticalOverflow && c.lineSpacing == lineSpacing &&
        c.rich == supportRichText && c.bestFit == resizeTextForBestFit && c.rect == rect && c.text == text)
        return c.result;
    TextSettings s;
    s.font = f;
    s.fontSize = fontSize;
    s.bold = fontStyle == FontStyle::Bold;
    s.alignment = alignment;
    s.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    s.verticalOverflow = verticalOverflow == VerticalWrapMode::Overflow;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    s.bestFit = resizeTextForBestFit;
    s.minSize = resizeTextMinSize;
    s.maxSize = resizeTextMaxSize;
    c.result = LayoutText(text, s, rect);
    c.valid = true;
    c.text = text;
    c.font = f;
    c.fontSize = fontSize;
    c.minSize = resizeTextMinSize;
    c.maxSize = resizeTextMaxSize;
    c.style = fontStyle;
    c.alignment = alignment;
    c.h = horizontalOverflow;
    c.v = verticalOverflow;
    c.lineSpacing = lineSpacing;
    c.rich = supportRichText;
    c.bestFit = resizeTextForBestFit;
    c.rect = rect;
    return c.result;
}

float TextGraphic::preferredWidth() {
    TextSettings s;
    s.font = EffectiveFont();
    s.fontSize = fontSize;
    s.bold = fontStyle == FontStyle::Bold;
    s.wrap = false;
    s.verticalOverflow = true;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    return LayoutText(text, s, Rect(0, 0, 1e6f, 1e6f)).width;
}

float TextGraphic::preferredHeight() {
    TextSettings s;
    s.font = EffectiveFont();
    s.fontSize = fontSize;
    s.bold = fontStyle == FontStyle::Bold;
    s.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    s.verticalOverflow = true;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    RectTransform* rt = rectTransform();
    // Wrapped height depends on the current width, so the width has to be settled before asking.
    float w = rt ? rt->rect().width : 1e6f;
    return LayoutText(text, s, Rect(0, 0, w, 1e6f)).height;
}

void TextGraphic::PopulateMesh(MeshBuilder& mb, const Rect& rect, float pixelScale) {
    const TextLayoutResult& l = LayoutFor(rect);
    if (l.glyphs.empty() || l.fontSize <= 0) return;
    const bool sdf = distanceField();
    GlyphAtlas& atlas = sdf ? GlyphAtlas::Distance() : GlyphAtlas::Coverage();
    const float size = float(l.fontSize);
    // Coverage glyphs are made at the size they appear on screen; large ones
    // are capped and scaled up a little rather than filling the atlas.
    const float rasterScale = glyphScale > 0.f ? pixelScale * glyphScale : pixelScale;
    int pixelSize = sdf ? GlyphAtlas::SdfBaseSize : std::clamp(int(std::lround(size * rasterScale)), 1, 160);
    // Size 20 at scale 1.5 is rasterized at 30 pixels of 2/3 unit each; size 200 at scale 1 is
    // capped at 160 pixels of 1.25 units.
    float unitsPerPixel = size / float(pixelSize);
    UiPage page = sdf ? UiPage::Distance : UiPage::Glyph;
    for (const LaidGlyph& g : l.glyphs) {
        const AtlasGlyph& a = atlas.Get(g.glyph.face, g.glyph.index, pixelSize, g.bold);
        if (a.w == 0) continue;
        // top counts up from the baseline, so top - h is the glyph's lower edge: 10 - 14 puts it 4
        // pixels below.
        Vec2 p0(g.x + a.left * unitsPerPixel, g.baseline + (a.top - a.h) * unitsPerPixel);
        Vec2 p1 = p0 + Vec2(a.w, a.h) * unitsPerPixel;
        Color c = color;
        // The glyph's own colour replaces the text's, but the alphas multiply, so fading the whole
        // text still works.
        if (g.hasColor) c = Color(g.color.r, g.color.g, g.color.b, g.color.a * color.a);
        mb.AddQuad(p0, p1, {a.u0, a.v1}, {a.u1, a.v0}, c, page, !sdf);
    }
}

} // namespace eng
