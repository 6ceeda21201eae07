/*
 * Turns a string into positioned glyphs and caret stops for one rectangle. Parse removes the
 * markup and yields a character list with byte offsets, Wrap groups those characters into lines at
 * a trial size, and LayoutText chooses the size and places the lines. Advances are kept per unit
 * of font size, so best fit can wrap the same list at several sizes without asking the font again.
 * Lines refer to characters by index, so the character, glyph and advance lists must keep the same
 * length and order.
 */
#include "engine/ui/TextLayout.h"
#include <cctype>
#include <cstdlib>

namespace eng {

namespace {

// One character left after markup removal. byte is its offset in the source string, tags included,
// so a caret can point back into the unparsed text.
struct Ch {
    uint32_t cp;
    size_t byte;
    bool bold;
    bool hasColor;
    Color color;
};

// Accepts exactly a hash sign plus six or eight hex digits, the eight read as red, green, blue,
// alpha: #FF800080 gives 1, 128/255, 0 and 128/255.
bool ParseHexColor(const std::string& v, Color& out) {
    if (v.size() != 7 && v.size() != 9) return false;
    if (v[0] != '#') return false;
    // strtoul would stop quietly at a bad digit, so the digits are checked first.
    for (size_t i = 1; i < v.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(v[i]))) return false;
    unsigned long n = std::strtoul(v.c_str() + 1, nullptr, 16);
    if (v.size() == 7) out = Color::FromHex(unsigned(n));
    else out = Color(((n >> 24) & 255) / 255.f, ((n >> 16) & 255) / 255.f, ((n >> 8) & 255) / 255.f, (n & 255) / 255.f);
    return true;
}

// The match is case-sensitive: "Red" is not found, and Parse then keeps that tag as text.
bool NamedColor(const std::string& v, Color& out) {
    static const std::pair<const char*, unsigned> names[] = {
        {"red", 0xFF0000},   {"green", 0x008000},  {"blue", 0x0000FF},    {"white", 0xFFFFFF},
        {"black", 0x000000}, {"yellow", 0xFFFF00}, {"orange", 0xFFA500},  {"grey", 0x808080},
        {"gray", 0x808080},  {"cyan", 0x00FFFF},   {"magenta", 0xFF00FF}, {"lime", 0x00FF00}};
    for (auto& [n, hex] : names)
        if (v == n) {
            out = Color::FromHex(hex);
            return true;
        }
    return false;
}

// Splits text into characters with their style; tags that are not understood stay text.
std::vector<Ch> Parse(const std::string& text, bool rich, bool baseBold) {
    std::vector<Ch> out;
    out.reserve(text.size());
    int boldDepth = 0;
    std::vector<Color> colors;
    size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<') {
            size_t close = text.find('>', i);
            // The length limit keeps a stray opening bracket from pairing with a closing one far
            // away.
            if (close != std::string::npos && close - i < 40) {
                std::string tag = text.substr(i + 1, close - i - 1);
                bool ok = true;
                // Bold is counted, so nested tags end only at the outermost closing one; a surplus
                // closing tag is ignored.
                if (tag == "b") ++boldDepth;
                else if (tag == "/b") boldDepth = std::max(0, boldDepth - 1);
                else if (tag == "i" || tag == "/i") {
                } else if (tag.rfind("color=", 0) == 0) {
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                        v = v.substr(1, v.size() - 2);
                    Color c;
                    // Colours form a stack, so a closing tag brings back the enclosing colour.
                    if (ParseHexColor(v, c) || NamedColor(v, c)) colors.push_back(c);
                    else ok = false;
                } else if (tag == "/color") {
                    if (!colors.empty()) colors.pop_back();
                } else ok = false;
                if (ok) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unrecognised tag falls through to here: its opening bracket becomes an ordinary
        // character and the scan resumes right behind it.
        size_t at = i;
        uint32_t cp = utf8::Next(text, i);
        // Wrap splits at the newline alone, so dropping the carriage return makes a CR LF pair one
        // break.
        if (cp == '\r') continue;
        Ch c{cp, at, baseBold || boldDepth > 0, !colors.empty(), colors.empty() ? Color() : colors.back()};
        out.push_back(c);
    }
    return out;
}

bool IsCjk(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}
bool IsSpace(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }
// Punctuation that must not start a line.
bool NoBreakBefore(uint32_t cp) {
    switch (cp) {
    case ',':
    case '.':
    case '!':
    case '?':
    case ';':
    case ':':
    case ')':
    case ']':
    case '}':
    case '%':
    case 0x3001:
    case 0x3002:
    case 0xFF0C:
    case 0xFF01:
    case 0xFF1F:
    case 0xFF1B:
    case 0xFF1A:
    case 0xFF09:
    case 0x300D:
    case 0x300F:
    case 0x2026:
    case 0x201D:
    case 0x2019: return true;
    default: return false;
    }
}

// Both indices refer to the character list, end excluded. Spaces and the newline at a break lie
// between one line's end and the next line's begin.
struct Line {
    int begin = 0, end = 0; // character range drawn (trailing spaces excluded from width)
    float width = 0;
};

struct Measured {
    std::vector<Line> lines;
    float maxWidth = 0;
    bool tooWide = false; // a single character wider than the box
};

// Gives at least one line, because p also takes the value n: empty text yields one empty line, and
// text ending in a newline yields a last empty line for the caret.
Measured Wrap(const std::vector<Ch>& chars, const std::vector<float>& adv, float size, bool wrap, float maxW) {
    Measured m;
    const int n = int(chars.size());
    int p = 0;
    while (p <= n) {
        // One paragraph: [p, q).
        int q = p;
        while (q < n && chars[q].cp != '\n') ++q;
        if (!wrap) {
            Line l{p, q, 0};
            for (int k = p; k < q; ++k) l.width += adv[k] * size;
            m.lines.push_back(l);
        } else {
            Line cur{p, p, 0};
            float pendingSpace = 0; // spaces after the last word, counted only if more follows
            int k = p;
            bool fresh = true; // nothing on the line yet
            while (k < q) {
                if (IsSpace(chars[k].cp)) {
                    float w = 0;
                    while (k < q && IsSpace(chars[k].cp)) w += adv[k++] * size;
                    if (fresh && cur.begin != p) {
                        cur.begin = cur.end = k; // a wrapped line does not start with spaces
                    } else {
                        pendingSpace += w;
                    }
                    continue;
                }
                // A unit: a word, or one Chinese character, with closing punctuation attached.
                int u = k;
                float uw = 0;
                if (IsCjk(chars[k].cp)) uw += adv[k++] * size;
                else
                    while (k < q && !IsSpace(chars[k].cp) && !IsCjk(chars[k].cp)) uw += adv[k++] * size;
                while (k < q && NoBreakBefore(chars[k].cp)) uw += adv[k++] * size;
                const float eps = 0.01f;
                // With maxW 100, a line of 60, a space of 5 and a unit of 40 make 105, so the line
                // closes at 60 and the unit opens the next one. The fresh test prevents an empty
                // line ahead of a unit that is itself too wide.
                if (!fresh && cur.width + pendingSpace + uw > maxW + eps) {
                    m.lines.push_back(cur);
                    cur = Line{u, u, 0};
                    pendingSpace = 0;
                    fresh = true;
                }
                if (uw > maxW + eps) {
                    // Longer than a whole line: break between its characters.
                    for (int c = u; c < k; ++c) {
                        float cw = adv[c] * size;
                        // A line's first character is placed whatever its width, so no empty line
                        // arises here even in a box of zero width.
                        if (!fresh && cur.width + pendingSpace + cw > maxW + eps) {
                            m.lines.push_back(cur);
                            cur = Line{c, c, 0};
                            pendingSpace = 0;
                        }
                        if (cw > maxW + eps) m.tooWide = true;
                        cur.width += pendingSpace + cw;
                        pendingSpace = 0;
                        cur.end = c + 1;
                        fresh = false;
                    }
                } else {
                    cur.width += pendingSpace + uw;
                    pendingSpace = 0;
                    cur.end = k;
                    fresh = false;
                }
            }
            m.lines.push_back(cur);
        }
        p = q + 1;
    }
    for (auto& l : m.lines) m.maxWidth = std::max(m.maxWidth, l.width);
    return m;
}

// Spacing stretches only the gaps between lines. With ascender 0.9, descender -0.2, line height
// 1.2, size 10 and spacing 1, three lines take 11 + 24 = 35.
float BlockHeight(int lines, float size, const Font& f, float spacing) {
    if (lines <= 0) return 0;
    return (f.ascender() - f.descender()) * size + (lines - 1) * f.lineHeight() * size * spacing;
}

} // namespace

// Uses the layout's own parser, so both agree on what counts as a tag; carriage returns are
// dropped too.
std::string StripRichText(const std::string& text) {
    std::string out;
    for (const Ch& c : Parse(text, true, false)) utf8::Append(out, c.cp);
    return out;
}

// Without a valid font the result stays empty: no glyphs, no carets, size 0.
TextLayoutResult LayoutText(const std::string& text, const TextSettings& s, const Rect& rect) {
    TextLayoutResult r;
    if (!s.font || !s.font->valid()) return r;
    const Font& font = *s.font;
    std::vector<Ch> chars = Parse(text, s.richText, s.bold);
    std::vector<GlyphRef> refs(chars.size());
    std::vector<float> adv(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        refs[i] = chars[i].cp == '\n' ? GlyphRef{} : font.Glyph(chars[i].cp);
        if (chars[i].cp == '\t') refs[i].advance = font.Glyph(' ').advance * 4;
        // Bold widens the advance by 1/24 of the size, one unit at size 24. Wrapping and placing
        // both read adv, so measured and drawn widths agree.
        adv[i] = refs[i].advance + (chars[i].bold ? 1.f / 24.f : 0.f);
    }

    const float W = std::max(0.f, rect.width), H = std::max(0.f, rect.height);
    int size = s.bestFit ? s.maxSize : s.fontSize;
    Measured m;
    // When wrapping, width fails only if a single character exceeds the box, since longer words
    // are split; otherwise the longest line must fit.
    auto fits = [&](int sz, Measured& out) {
        out = Wrap(chars, adv, float(sz), s.wrap, W);
        bool h = BlockHeight(int(out.lines.size()), float(sz), font, s.lineSpacing) <= H + 0.01f;
        bool w = s.wrap ? !out.tooWide : out.maxWidth <= W + 0.01f;
        return h && w;
    };
    // Tries the largest size first, then searches by halving, which relies on smaller sizes
    // fitting whenever a larger one does. best holds the layout for lo throughout; if nothing
    // fits, the smallest size is used anyway.
    if (s.bestFit) {
        int lo = std::max(1, std::min(s.minSize, s.maxSize)), hi = std::max(lo, s.maxSize);
        Measured best;
        if (fits(hi, best)) {
            lo = hi;
        } else {
            fits(lo, best);
            while (lo < hi) {
                // Rounding up keeps the search moving: with lo 10 and hi 11, mid is 11, whereas
                // rounding down would give 10 forever if 10 fits.
                int mid = (lo + hi + 1) / 2;
                Measured t;
                if (fits(mid, t)) {
                    lo = mid;
                    best = std::move(t);
                } else hi = mid - 1;
            }
            if (best.lines.empty() || lo != hi) fits(lo, best);
        }
        size = lo;
        m = std::move(best);
        if (m.lines.empty()) m = Wrap(chars, adv, float(size), s.wrap, W);
    } else {
        size = std::max(1, size);
        m = Wrap(chars, adv, float(size), s.wrap, W);
    }

    const float fs = float(size);
    int shown = int(m.lines.size());
    // Lines are dropped from the bottom, but the first stays even if it is too tall. The height
    // below counts only the lines kept, so alignment centres what is shown.
    if (!s.verticalOverflow)
        while (shown > 1 && BlockHeight(shown, fs, font, s.lineSpacing) > H + 0.01f) --shown;

    r.fontSize = size;
    r.lineCount = shown;
    r.ascent = font.ascender() * fs;
    r.descent = font.descender() * fs;
    r.height = BlockHeight(shown, fs, font, s.lineSpacing);
    const float lh = font.lineHeight() * fs * s.lineSpacing;

    // The anchor is read as row * 3 + column: value 5 gives row 1, column 2, vertically centred
    // and right-aligned.
    int row = int(s.alignment) / 3, col = int(s.alignment) % 3;
    // Y grows upward, so later baselines are found by subtracting. A block of height 40 centred in
    // a rectangle from 0 to 100 has its top at 70.
    float top = row == 0 ? rect.yMax() : row == 1 ? rect.center().y + r.height * 0.5f : rect.yMin() + r.height;
    float baseline = top - r.ascent;
    r.glyphs.reserve(chars.size());
    size_t lastByte = 0;
    for (int li = 0; li < shown; ++li) {
        const Line& l = m.lines[li];
        float x = rect.xMin() + (col == 0 ? 0.f : col == 1 ? (W - l.width) * 0.5f : W - l.width);
        r.width = std::max(r.width, l.width);
        for (int k = l.begin; k < l.end; ++k) {
            r.carets.push_back({chars[k].byte, x, baseline});
            if (!IsSpace(chars[k].cp) && refs[k].face) {
                LaidGlyph g;
                g.glyph = refs[k];
                g.x = x;
                g.baseline = baseline;
                g.bold = chars[k].bold;
                g.hasColor = chars[k].hasColor;
                g.color = chars[k].color;
                r.glyphs.push_back(g);
            }
            x += adv[k] * fs;
            lastByte = chars[k].byte;
        }
        // Characters outside the drawn range still get caret stops. On the last shown line this
        // runs to the end of the text, which covers dropped lines.
        int next = li + 1 < shown ? m.lines[li + 1].begin : int(chars.size());
        for (int k = l.end; k < next && k < int(chars.size()); ++k) {
            r.carets.push_back({chars[k].byte, x, baseline});
            if (IsSpace(chars[k].cp)) x += adv[k] * fs;
        }
        // One extra stop at the text's full length lets the caret stand after the last character.
        if (li + 1 < shown) baseline -= lh;
        else r.carets.push_back({text.size(), x, baseline});
    }
    (void)lastByte;
    if (shown == 0) {
        float x = rect.xMin() + (col == 0 ? 0.f : col == 1 ? W * 0.5f : W);
        r.carets.push_back({text.size(), x, baseline});
    }
    return r;
}

} // namespace eng
