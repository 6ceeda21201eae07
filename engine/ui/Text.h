#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"
#include <memory>
#include <string>

namespace eng {

enum class FontStyle { Normal, Bold };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// What plain labels and distance-field captions share: the text, its font and
// its layout settings. Layout is cached and redone only when an input changes.
class TextGraphic : public Graphic {
public:
    TextGraphic() { color = Color(0.196f, 0.196f, 0.196f, 1.f); }

    std::shared_ptr<Font> font; // none: the built-in sans-serif
    std::string text;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.f;
    bool supportRichText = true;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    // Coverage glyphs are made at this times the size they appear: a word scaled up for a
    // moment (a pop) sets the inverse of its scale and keeps its glyphs, drawn larger,
    // instead of having a new set made every frame of the pop.
    float glyphScale = 1.f;

    const Font* EffectiveFont() const;
    // The layout for the current rectangle.
    const TextLayoutResult& CurrentLayout();
    const TextLayoutResult& LayoutFor(const Rect& rect);
    // The size actually drawn (best fit's choice, else fontSize).
    int cachedFontSize() { return CurrentLayout().fontSize; }
    // Unwrapped size of the text at fontSize.
    float preferredWidth();
    float preferredHeight();

    void PopulateMesh(MeshBuilder& mb, const Rect& rect, float pixelScale) override;

protected:
    virtual bool distanceField() const = 0;

private:
    struct Cache {
        bool valid = false;
        std::string text;
        const Font* font = nullptr;
        int fontSize = 0, minSize = 0, maxSize = 0;
        FontStyle style{};
        TextAnchor alignment{};
        HorizontalWrapMode h{};
        VerticalWrapMode v{};
        float lineSpacing = 0;
        bool rich = false, bestFit = false;
        Rect rect;
        TextLayoutResult result;
    } cache;
};

// A plain label, rasterised at the screen size of its text.
class Text : public TextGraphic {
protected:
    bool distanceField() const override { return false; }
};

// A caption drawn from signed-distance glyphs: stays sharp at any size, for
// large titles. Its font is a separate asset (a font of its own).
class SdfText : public TextGraphic {
protected:
    bool distanceField() const override { return true; }
};

} // namespace eng
