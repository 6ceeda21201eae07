#include "tests/engine/UiTestSupport.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiResources.h"
#include <filesystem>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace eng;

namespace {

TEST(UiResources, SpritesByPathFromMakersAndPngFiles) {
    // Built-in generated sprites.
    auto rounded = UiResources::LoadSprite("UI/Rounded12");
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->border, Vec4(13.f));
    EXPECT_EQ(UiResources::LoadSprite("UI/Rounded12"), rounded); // loaded once

    // A maker registered by a content module.
    UiResources::RegisterSprite("uiart/popup_frame", [] { return Sprite::RoundedRect(20); });
    ASSERT_TRUE(UiResources::LoadSprite("uiart/popup_frame"));
    EXPECT_EQ(UiResources::LoadSprite("uiart/popup_frame")->border.x, 21.f);

    // A PNG in a search folder, with or without its extension.
    std::string dir = Paths::DataDir() + "/ui-res";
    std::filesystem::create_directories(dir + "/icons");
    std::vector<uint8_t> px(8 * 4 * 4, 255);
    px[3] = 0; // top-left pixel transparent
    ASSERT_TRUE(stbi_write_png((dir + "/icons/star.png").c_str(), 8, 4, 4, px.data(), 8 * 4));
    UiResources::AddSearchFolder(dir);
    auto star = UiResources::LoadSprite("icons/star");
    ASSERT_TRUE(star);
    EXPECT_EQ(star->size(), Vec2(8, 4));
    EXPECT_EQ(star->texture->pixels()[3], 0);
    EXPECT_EQ(star->texture->pixels()[7], 255);

    // Missing files and paths that climb out of the folders give nothing.
    EXPECT_FALSE(UiResources::LoadSprite("icons/missing"));
    EXPECT_FALSE(UiResources::LoadSprite("../ui-res/icons/star"));
    EXPECT_FALSE(UiResources::LoadSprite((dir + "/icons/star.png").c_str()));
    EXPECT_TRUE(UiResources::LoadFont("Fonts/NotoSansCJK"));
    EXPECT_FALSE(UiResources::LoadFont("Fonts/Nothing"));
}

TEST(UiResources, DistanceGlyphsAreInsidePositiveAroundTheEdge) {
    auto font = Font::Chinese();
    ASSERT_TRUE(font);
    GlyphRef g = font->Glyph(0x4E00); // 一: a single horizontal bar
    const AtlasGlyph& a = GlyphAtlas::Distance().Get(g.face, g.index, 12, false);
    ASSERT_GT(a.w, 0);
    // Made at the base size whatever is asked, with the spread around the outline.
    EXPECT_GT(a.w, GlyphAtlas::SdfBaseSize * 3 / 4);
    const UiTexture& t = GlyphAtlas::Distance().texture();
    int x0 = int(a.u0 * t.width()), y0 = int(a.v0 * t.height());
    auto at = [&](int x, int y) { return int(t.pixels()[size_t(y0 + y) * t.width() + x0 + x]); };
    int midY = 0, best = -1;
    for (int y = 0; y < a.h; ++y)
        if (at(a.w / 2, y) > best) best = at(a.w / 2, y), midY = y;
    EXPECT_GT(best, 160);          // inside the bar
    EXPECT_LT(at(a.w / 2, 0), 96); // top of the box: outside
    EXPECT_LT(at(a.w / 2, a.h - 1), 96);
    EXPECT_GT(midY, 0);
    EXPECT_LT(midY, a.h - 1);
}

} // namespace
