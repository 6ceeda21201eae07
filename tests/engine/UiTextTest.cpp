#include "tests/engine/UiTestSupport.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiSystem.h"
#include <algorithm>

using namespace eng;

namespace {

TextSettings Settings(int size, TextAnchor a = TextAnchor::UpperLeft) {
    TextSettings s;
    s.font = Font::Builtin().get();
    s.fontSize = size;
    s.alignment = a;
    return s;
}

// Bounds of the laid-out pen positions: left of first glyph, right of last advance.
float LineRight(const TextLayoutResult& r) { return r.carets.empty() ? 0 : r.carets.back().x; }

TEST(UiText, FontsLoadAndChineseFallsBackFromTheBuiltinFont) {
    auto cjk = Font::Chinese();
    auto sans = Font::Builtin();
    ASSERT_TRUE(cjk && cjk->valid());
    ASSERT_TRUE(sans && sans->valid());
    EXPECT_NE(cjk->familyName().find("CJK SC"), std::string::npos) << cjk->familyName();
    EXPECT_TRUE(cjk->HasGlyph(0x8BFE)); // 课
    EXPECT_FALSE(sans->HasGlyph(0x8BFE));
    GlyphRef g = sans->Glyph(0x8BFE);
    EXPECT_NE(g.index, 0u);             // found in the fallback, not the missing-glyph box
    EXPECT_NEAR(g.advance, 1.f, 0.05f); // ideographs are one em wide
}

TEST(UiText, BestFitPicksTheLargestSizeThatFits) {
    const std::string longText = "Tap the mic once and say any of these - each one is sent right away.";
    const Rect box(0, 0, 240, 60);
    TextSettings s = Settings(14);
    s.bestFit = true;
    s.minSize = 9;
    s.maxSize = 40;
    TextLayoutResult r = LayoutText(longText, s, box);
    ASSERT_GT(r.fontSize, 9);
    ASSERT_LT(r.fontSize, 40);
    EXPECT_LE(r.height, box.height + 0.01f);
    // One size larger no longer fits (too many lines for the height).
    TextSettings bigger = Settings(r.fontSize + 1);
    bigger.verticalOverflow = true;
    TextLayoutResult over = LayoutText(longText, bigger, box);
    EXPECT_GT(over.height, box.height);

    // A short text gets the maximum, an impossible one the minimum.
    EXPECT_EQ(LayoutText("GO", s, box).fontSize, 40);
    EXPECT_EQ(LayoutText(longText + longText + longText + longText, s, Rect(0, 0, 60, 12)).fontSize, 9);

    // The same through a label: cachedFontSize follows the rectangle.
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    Text* t = ui::CreateText(canvas->transform(), longText, 14, Color::White());
    t->rectTransform()->SetAnchorRect(0.5f, 0.5f, 0.5f, 0.5f);
    t->rectTransform()->sizeDelta = Vec2(240, 60);
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 9;
    t->resizeTextMaxSize = 40;
    EXPECT_EQ(t->cachedFontSize(), r.fontSize);
    t->rectTransform()->sizeDelta = Vec2(900, 300);
    EXPECT_GT(t->cachedFontSize(), r.fontSize);
    SceneManager::UnloadAll();
}

TEST(UiText, WrapsEnglishAtSpacesAndChineseBetweenCharacters) {
    TextSettings s = Settings(20);
    s.verticalOverflow = true;
    const Rect box(0, 0, 200, 400);
    TextLayoutResult en = LayoutText("Weave through the cones and park in the green spot.", s, box);
    EXPECT_GT(en.lineCount, 1);
    for (const LaidGlyph& g : en.glyphs) EXPECT_LE(g.x, box.width);
    // No line starts with a space: every line's first caret sits at the left edge on a letter.
    std::string txt = "Weave through the cones and park in the green spot.";
    for (const CaretStop& c : en.carets)
        if (c.x == 0.f && c.byte < txt.size()) {
            EXPECT_NE(txt[c.byte], ' ');
        }

    s.font = Font::Chinese().get();
    // 10 ideographs at 20 units each in a 90-unit box: 4 per line; the comma never starts a line.
    const std::string zh = "让她系好安全带,发动引擎";
    TextLayoutResult r = LayoutText(zh, s, Rect(0, 0, 90, 400));
    EXPECT_EQ(r.lineCount, 3);
    size_t comma = zh.find(',');
    for (const CaretStop& c : r.carets)
        if (c.byte == comma) {
            EXPECT_GT(c.x, 0.f);
        }

    // Overflow mode keeps one line; explicit breaks still break.
    s.wrap = false;
    EXPECT_EQ(LayoutText(zh, s, Rect(0, 0, 90, 400)).lineCount, 1);
    EXPECT_EQ(LayoutText("转动转盘\n看看你的运气!", s, Rect(0, 0, 90, 400)).lineCount, 2);
}

TEST(UiText, NineAlignmentsAndVerticalTruncation) {
    const Rect box(100, 100, 400, 200);
    struct Case {
        TextAnchor a;
        int col, row; // 0 left/top, 1 centre, 2 right/bottom
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0},  {TextAnchor::UpperCenter, 1, 0},  {TextAnchor::UpperRight, 2, 0},
        {TextAnchor::MiddleLeft, 0, 1}, {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
        {TextAnchor::LowerLeft, 0, 2},  {TextAnchor::LowerCenter, 1, 2},  {TextAnchor::LowerRight, 2, 2}};
    for (const Case& c : cases) {
        TextLayoutResult r = LayoutText("Hello", Settings(24, c.a), box);
        ASSERT_FALSE(r.glyphs.empty());
        float left = r.glyphs.front().x, right = LineRight(r);
        float expectLeft = c.col == 0 ? box.xMin() : c.col == 1 ? box.center().x - r.width / 2 : box.xMax() - r.width;
        EXPECT_NEAR(left, expectLeft, 0.01f) << int(c.a);
        EXPECT_NEAR(right - left, r.width, 0.01f);
        float top = r.glyphs.front().baseline + r.ascent, bottom = r.glyphs.front().baseline + r.descent;
        if (c.row == 0) {
            EXPECT_NEAR(top, box.yMax(), 0.01f) << int(c.a);
        }
        if (c.row == 1) {
            EXPECT_NEAR((top + bottom) / 2, box.center().y, 0.01f) << int(c.a);
        }
        if (c.row == 2) {
            EXPECT_NEAR(bottom, box.yMin(), 0.01f) << int(c.a);
        }
    }
    // Truncate drops the lines that do not fit; overflow keeps them; line spacing spreads them.
    TextSettings s = Settings(20);
    std::string five = "a\nb\nc\nd\ne";
    EXPECT_EQ(LayoutText(five, s, Rect(0, 0, 100, 50)).lineCount, 2);
    s.verticalOverflow = true;
    TextLayoutResult all = LayoutText(five, s, Rect(0, 0, 100, 50));
    EXPECT_EQ(all.lineCount, 5);
    s.lineSpacing = 2.f;
    TextLayoutResult spaced = LayoutText(five, s, Rect(0, 0, 100, 50));
    float gap1 = all.glyphs[0].baseline - all.glyphs[1].baseline;
    float gap2 = spaced.glyphs[0].baseline - spaced.glyphs[1].baseline;
    EXPECT_NEAR(gap2, 2 * gap1, 0.01f);
}

TEST(UiText, RichTextBoldAndColourTags) {
    TextSettings s = Settings(20);
    s.font = Font::Chinese().get();
    TextLayoutResult r = LayoutText("看看你的<color=#FFE14A>运气!</color>", s, Rect(0, 0, 500, 100));
    ASSERT_EQ(r.glyphs.size(), 7u);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(r.glyphs[i].hasColor);
    for (int i = 4; i < 7; ++i) {
        EXPECT_TRUE(r.glyphs[i].hasColor);
        EXPECT_EQ(r.glyphs[i].color, Color::FromHex(0xFFE14A));
    }
    TextLayoutResult b = LayoutText("说:<b>\"发动\"</b>", s, Rect(0, 0, 500, 100));
    ASSERT_EQ(b.glyphs.size(), 6u);
    EXPECT_FALSE(b.glyphs[0].bold);
    EXPECT_TRUE(b.glyphs[2].bold);
    TextLayoutResult plain = LayoutText("说:\"发动\"", s, Rect(0, 0, 500, 100));
    EXPECT_GT(b.width, plain.width); // bold glyphs are wider
    // Unknown or broken tags stay text; rich text off shows the tags.
    EXPECT_EQ(StripRichText("<b>GO</b> <size=3>x <color=nope>y"), "GO <size=3>x <color=nope>y");
    s.richText = false;
    EXPECT_EQ(LayoutText("<b>GO</b>", s, Rect(0, 0, 500, 100)).glyphs.size(), 9u);
}

} // namespace

namespace {

// Width on screen of a frame's quads.
float QuadsWidth(const MeshBuilder& mb) {
    if (mb.verts.empty()) return 0.f;
    float x0 = mb.verts[0].x, x1 = x0;
    for (const UiVertex& v : mb.verts) x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    return x1 - x0;
}

TEST_F(UiTest, AWordScaledUpForAMomentKeepsTheGlyphsOfItsRestingSize) {
    GameObject* canvas = ui::CreateCanvas("Canvas");
    Text* word =
        ui::CreateText(canvas->transform(), "啪啪啪!", 42, Color::White(), TextAnchor::MiddleCenter, Font::Chinese());
    ui::SetRect(word->gameObject(), 0.3f, 0.4f, 0.7f, 0.6f);
    const float rest = QuadsWidth(UiSystem::BuildFrame());
    ASSERT_GT(rest, 50.f);
    GlyphAtlas& atlas = GlyphAtlas::Coverage();
    const size_t made = atlas.glyphCount();
    // The pop: from 1.2 down to rest, the glyphs drawn larger, none made anew.
    for (float s : {1.2f, 1.15f, 1.1f, 1.06f, 1.03f, 1.f}) {
        word->transform()->SetLocalScale(Vec3(s, s, 1.f));
        word->glyphScale = 1.f / s;
        EXPECT_NEAR(QuadsWidth(UiSystem::BuildFrame()), rest * s, 1.5f) << s;
        EXPECT_EQ(atlas.glyphCount(), made) << s;
    }
    // Left at 1, a scale makes glyphs of the size it shows at.
    word->glyphScale = 1.f;
    word->transform()->SetLocalScale(Vec3(1.13f, 1.13f, 1.f));
    UiSystem::BuildFrame();
    EXPECT_GT(atlas.glyphCount(), made);
}

} // namespace
