/*
 * Opens fonts through FreeType, maps characters to glyphs with a fallback font, and packs rendered
 * glyphs into texture atlases; UTF-8 helpers close the code. Font objects are light wrappers:
 * those loaded from the same path and face index share one FontFace, which lives until the process
 * ends. Font::Glyph yields a face, an index and an advance in em units, and GlyphAtlas::Get turns
 * a face and index into pixels and texture coordinates. Filling an atlas empties it and raises its
 * generation count, so earlier results from Get do not last.
 */
#include "engine/ui/Font.h"
#include "engine/core/Log.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_MODULE_H
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace eng {

struct FontFace {
    FT_Face ft = nullptr;
    int id = 0;
    float upem = 1000.f;
    // The size last set on the shared FreeType face. Both atlases use it to skip redundant size
    // changes, so any other code that resizes the face must update it too.
    int pixelSize = 0;
};

namespace {
FT_Library Lib() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) Log::Error("[UI] FreeType could not start");
        return l;
    }();
    return lib;
}

// Faces live for the whole process: fonts are few and glyph atlases refer to them.
std::vector<std::unique_ptr<FontFace>>& Faces() {
    static std::vector<std::unique_ptr<FontFace>> v;
    return v;
}

FontFace* OpenFace(const std::string& path, int index) {
    FT_Library lib = Lib();
    if (!lib) return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Face(lib, path.c_str(), index, &ft) != 0) return nullptr;
    auto f = std::make_unique<FontFace>();
    f->ft = ft;
    // Ids start at 1 and stay unique because faces are never removed; the atlas builds its keys
    // from them.
    f->id = int(Faces().size()) + 1;
    // A face that reports no em size gets 1000, which keeps the later divisions by upem away from
    // zero.
    f->upem = ft->units_per_EM > 0 ? float(ft->units_per_EM) : 1000.f;
    FontFace* raw = f.get();
    Faces().push_back(std::move(f));
    return raw;
}

// Path remembered per face so a font file is opened once per face index.
std::unordered_map<std::string, FontFace*>& FaceByKey() {
    static std::unordered_map<std::string, FontFace*> m;
    return m;
}

FontFace* FaceFor(const std::string& path, int index) {
    std::string key = path + "#" + std::to_string(index);
    auto& m = FaceByKey();
    if (auto it = m.find(key); it != m.end()) return it->second;
    FontFace* f = OpenFace(path, index);
    // Failures are not remembered, so a later call tries the file again.
    if (f) m[key] = f;
    return f;
}

const char* CjkCandidates[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJKsc-Regular.otf",
    "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc",
};
const char* SansCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};
} // namespace

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, int faceIndex, const std::string& name) {
    FontFace* f = FaceFor(path, faceIndex);
    if (!f) {
        Log::Warning("[UI] could not open font '" + path + "'");
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    font->face = f;
    font->family = f->ft->family_name ? f->ft->family_name : "";
    font->name = name.empty() ? font->family : name;
    return font;
}

std::shared_ptr<Font> Font::LoadFromCollection(const std::string& path, const std::string& familyContains,
                                               const std::string& name) {
    // Face 0 is opened first just to learn how many faces the file holds. The first family name
    // containing the text wins, and without a match face 0 is used.
    FontFace* first = FaceFor(path, 0);
    if (!first) return nullptr;
    long count = first->ft->num_faces;
    for (int i = 0; i < count; ++i) {
        FontFace* f = FaceFor(path, i);
        if (f && f->ft->family_name && std::strstr(f->ft->family_name, familyContains.c_str()))
            return Load(path, i, name);
    }
    return Load(path, 0, name);
}

std::shared_ptr<Font> Font::Chinese() {
    static std::shared_ptr<Font> font = [] {
        std::shared_ptr<Font> f;
        for (const char* p : CjkCandidates)
            if (std::filesystem::exists(p)) {
                f = std::string(p).ends_with(".ttc") ? LoadFromCollection(p, " SC", "Noto Sans CJK SC")
                                                     : Load(p, 0, "Noto Sans CJK SC");
                if (f) break;
            }
        if (!f) Log::Warning("[UI] Noto Sans CJK is not installed (package fonts-noto-cjk); Chinese shows as boxes");
        return f;
    }();
    // The fallback is a fresh Font from Load rather than Builtin(), so the two getters do not call
    // each other while linking. It is set before the font is first returned, ahead of any glyph
    // lookup by callers.
    static bool linked = false;
    if (font && !linked) {
        linked = true;
        for (const char* p : SansCandidates)
            if (std::filesystem::exists(p)) {
                font->fallback = Load(p, 0, "DejaVu Sans");
                break;
            }
    }
    return font ? font : Builtin();
}

std::shared_ptr<Font> Font::Builtin() {
    static std::shared_ptr<Font> font = [] {
        std::shared_ptr<Font> f;
        for (const char* p : SansCandidates)
            if (std::filesystem::exists(p) && (f = Load(p, 0, "DejaVu Sans"))) break;
        if (!f) Log::Warning("[UI] DejaVu Sans is not installed (package fonts-dejavu-core)");
        return f;
    }();
    static bool linked = false;
    if (font && !linked) {
        linked = true;
        for (const char* p : CjkCandidates)
            if (std::filesystem::exists(p)) {
                font->fallback = std::string(p).ends_with(".ttc") ? LoadFromCollection(p, " SC") : Load(p, 0);
                break;
            }
    }
    return font;
}

// Metrics are fractions of the em, to be multiplied by the text size: 800 units in a 1000-unit
// face give 0.8. The descender is normally negative, and fixed values stand in when there is no
// face.
float Font::ascender() const { return face ? face->ft->ascender / face->upem : 0.8f; }
float Font::descender() const { return face ? face->ft->descender / face->upem : -0.2f; }
float Font::lineHeight() const { return face ? face->ft->height / face->upem : 1.2f; }

bool Font::HasGlyph(uint32_t cp) const { return face && FT_Get_Char_Index(face->ft, cp) != 0; }

// Results are cached per character, including misses, so a fallback assigned after a character was
// looked up does not change its answer.
GlyphRef Font::Glyph(uint32_t cp) const {
    if (auto it = cache.find(cp); it != cache.end()) return it->second;
    GlyphRef g;
    if (face) {
        FT_UInt idx = FT_Get_Char_Index(face->ft, cp);
        if (idx == 0 && fallback && fallbackDepth == 0) {
            ++fallbackDepth; // fonts may fall back to each other
            GlyphRef fb = fallback->Glyph(cp);
            --fallbackDepth;
            // Index 0 means the fallback lacks the character too; then this font's own
            // missing-glyph shape is used below.
            if (fb.face && fb.index) g = fb;
        }
        if (!g.face) {
            g.face = face;
            g.index = idx;
            // Unscaled loading gives the advance in font units, so 600 in a 1000-unit face becomes
            // 0.6 em, whatever size the atlas last set.
            if (FT_Load_Glyph(face->ft, idx, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                g.advance = face->ft->glyph->advance.x / face->upem;
        }
    }
    cache[cp] = g;
    return g;
}

// ---- atlas ----

GlyphAtlas::GlyphAtlas(bool sdf_) : sdf(sdf_) {
    tex = std::make_shared<UiTexture>(sdf ? 1024 : 2048, sdf ? 1024 : 2048, UiTexture::Format::R8);
}

GlyphAtlas& GlyphAtlas::Coverage() {
    static GlyphAtlas a(false);
    return a;
}
GlyphAtlas& GlyphAtlas::Distance() {
    static GlyphAtlas a(true);
    return a;
}

// Ends the life of every reference Get has returned and makes stored texture coordinates stale;
// the raised count lets holders notice.
void GlyphAtlas::Clear() {
    glyphs.clear();
    std::fill(tex->pixels().begin(), tex->pixels().end(), 0);
    tex->MarkAllDirty();
    penX = penY = 1;
    rowH = 0;
    ++gen;
}

const AtlasGlyph& GlyphAtlas::Get(FontFace* face, uint32_t index, int pixelSize, bool bold) {
    static const AtlasGlyph empty;
    if (!face) return empty;
    // The distance atlas keeps one size per glyph, so requests for 12 and 40 pixels share an
    // entry.
    if (sdf) pixelSize = SdfBaseSize;
    // The limit of 255 keeps the size within its eight key bits; 256 shifted by one would spill
    // into the glyph index.
    pixelSize = std::clamp(pixelSize, 1, 255);
    // Bit 0 holds bold, bits 1 to 8 the size, the index starts at bit 9 and the face id at bit 40.
    // Index 36 at 16 pixels in bold gives 18432 + 32 + 1 below the face id.
    uint64_t key = (uint64_t(face->id) << 40) | (uint64_t(index) << 9) | (uint64_t(pixelSize) << 1) | (bold ? 1 : 0);
    if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;

    AtlasGlyph g;
    FT_Face ft = face->ft;
    if (face->pixelSize != pixelSize) {
        FT_Set_Pixel_Sizes(ft, 0, FT_UInt(pixelSize));
        face->pixelSize = pixelSize;
    }
    // Embedded bitmaps are turned off because the steps below work on outlines only.
    FT_Int32 flags = sdf ? FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP : FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(ft, index, flags) == 0 && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (bold) {
            // Outline units are 1/64 pixel: at 24 pixels the strength is 64, one full pixel.
            // Emboldening grows the shape right and up, so the shift by half centres it again.
            FT_Pos strength = FT_Pos(pixelSize * 64 / 24); // em/24, as synthetic bold usually is
            FT_Outline_Embolden(&ft->glyph->outline, strength);
            FT_Outline_Translate(&ft->glyph->outline, -strength / 2, -strength / 2);
        }
        if (sdf) FT_Property_Set(Lib(), "sdf", "spread", &SdfSpread);
        if (FT_Render_Glyph(ft->glyph, sdf ? FT_RENDER_MODE_SDF : FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = ft->glyph->bitmap;
            int w = int(bm.width), h = int(bm.rows);
            if (w > 0 && h > 0) {
                int size = tex->width();
                // Glyphs fill rows from left to right with a one-pixel gap. In a 1024 texture, a
                // pen at 1000 and a width of 30 need 1031, so a new row starts below the tallest
                // glyph of this one.
                if (penX + w + 1 > size) {
                    penX = 1;
                    penY += rowH + 1;
                    rowH = 0;
                }
                if (penY + h + 1 > size) {
                    Clear(); // full: start over, drawn text re-fetches this frame
                    return Get(face, index, pixelSize, bold);
                }
                auto& px = tex->pixels();
                // Copied row by row because the bitmap's pitch can differ from its width.
                for (int y = 0; y < h; ++y)
                    std::memcpy(&px[size_t(penY + y) * size + penX], bm.buffer + ptrdiff_t(y) * bm.pitch, size_t(w));
                tex->MarkDirty(penY, penY + h);
                g.w = w;
                g.h = h;
                // Offsets in pixels at the rendered size: from the pen to the left edge, and from
                // the baseline up to the top edge.
                g.left = float(ft->glyph->bitmap_left);
                g.top = float(ft->glyph->bitmap_top);
                g.u0 = float(penX) / size;
                g.v0 = float(penY) / size;
                g.u1 = float(penX + w) / size;
                g.v1 = float(penY + h) / size;
                penX += w + 1;
                rowH = std::max(rowH, h);
            }
        }
    }
    // Blank glyphs such as a space, and ones that failed to render, are stored with no area too,
    // so they are not tried again.
    return glyphs[key] = g;
}

// ---- UTF-8 ----

namespace utf8 {
// Decodes one code point at i, which must be inside the string, and moves i past it. Bytes C3 A9
// give 3, then 3 * 64 + 0x29 = 0xE9. Each path advances i by at least one, which loops such as the
// one in Length rely on.
uint32_t Next(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size()) {
            i = s.size();
            return 0xFFFD;
        }
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc >> 6) != 2) {
            // Stops at the offending byte, so it is read afresh: C3 41 gives 0xFFFD and then 'A'.
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

void Append(std::string& s, uint32_t cp) {
    if (cp < 0x80) s += char(cp);
    else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example, 0x20AC becomes E2 82 AC.
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
}

// Steps back over continuation bytes to the start of the previous character: in the bytes 61 C3
// A9, going back from 3 gives 1. An index past the end is pulled in first, and 0 stays 0.
size_t Prev(const std::string& s, size_t i) {
    if (i == 0) return 0;
    if (i > s.size()) i = s.size();
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) >> 6) == 2) --i;
    return i;
}

// Counts code points, not bytes; each replacement that Next reports for broken input counts as
// one.
size_t Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        Next(s, i);
        ++n;
    }
    return n;
}
} // namespace utf8

} // namespace eng
