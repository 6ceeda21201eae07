#include "content/GameIcon.h"
#include <algorithm>
#include <cmath>

namespace Tovrin {
namespace {

struct V2 {
    float x, y;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
float Len(V2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

struct Rgb {
    float r, g, b;
};
Rgb Hex(uint32_t c) { return {((c >> 16) & 255) / 255.f, ((c >> 8) & 255) / 255.f, (c & 255) / 255.f}; }
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Signed distances in icon units (the icon spans 0..1, y down); negative inside.
float Circle(V2 p, V2 c, float r) { return Len(p - c) - r; }
float Ellipse(V2 p, V2 c, float rx, float ry) {
    V2 q{(p.x - c.x) / rx, (p.y - c.y) / ry};
    return (Len(q) - 1.f) * std::min(rx, ry);
}
float Box(V2 p, V2 c, V2 half, float round) {
    V2 d{std::fabs(p.x - c.x) - half.x + round, std::fabs(p.y - c.y) - half.y + round};
    V2 o{std::max(d.x, 0.f), std::max(d.y, 0.f)};
    return Len(o) + std::min(std::max(d.x, d.y), 0.f) - round;
}
float Capsule(V2 p, V2 a, V2 b, float r) {
    V2 pa = p - a, ba = b - a;
    float h = std::clamp((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.f, 1.f);
    return Len({pa.x - ba.x * h, pa.y - ba.y * h}) - r;
}
float Ring(V2 p, V2 c, float r, float halfWidth) { return std::fabs(Len(p - c) - r) - halfWidth; }
float Union(float a, float b) { return std::min(a, b); }
float Cut(float a, float b) { return std::max(a, b); }

// The picture, back to front. Each shape is one colour with an optional dark outline.
const Rgb Outline = Hex(0x2B2238);
const Rgb Skin = Hex(0xFFD9BE), Blush = Hex(0xFF9BA8), Hair = Hex(0x6B3A2A), HairLight = Hex(0x8E523B);
const Rgb Shirt = Hex(0xFF6F91), Eye = Hex(0x2B2238), White = Hex(0xFFFFFF);
const Rgb Wheel = Hex(0x3B4150), WheelLight = Hex(0x687086), Hub = Hex(0xFFC83D);
const Rgb SkyTop = Hex(0x4FB3F6), SkyBottom = Hex(0xBDEBFF), Road = Hex(0x5E6470), Grass = Hex(0x7BD16B);

class Canvas {
public:
    Canvas(int size) : size(size), px(size_t(size) * size * 4, 0.f) {}
    // Paints a shape given by its distance function; outline is in icon units.
    template <typename F, typename C> void Paint(F dist, C color, float outline = 0.f) {
        // Thin outlines vanish below a few pixels; keep at least about one pixel.
        float w = outline > 0.f ? std::max(outline, 0.9f / size) : 0.f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                V2 p{(x + 0.5f) / size, (y + 0.5f) / size};
                float d = dist(p) * size; // in pixels
                if (d - w * size > 1.f) continue;
                if (w > 0.f) Blend(x, y, Outline, Coverage(d - w * size));
                Blend(x, y, color(p), Coverage(d));
            }
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out(px.size());
        for (size_t i = 0; i < px.size(); i += 4) {
            float a = px[i + 3];
            for (int k = 0; k < 3; ++k)
                out[i + k] = uint8_t(std::lround(std::clamp(a > 0.f ? px[i + k] / a : 0.f, 0.f, 1.f) * 255.f));
            out[i + 3] = uint8_t(std::lround(std::clamp(a, 0.f, 1.f) * 255.f));
        }
        return out;
    }

private:
    int size;
    std::vector<float> px; // premultiplied while painting

    static float Coverage(float dPixels) { return std::clamp(0.5f - dPixels, 0.f, 1.f); }
    void Blend(int x, int y, Rgb c, float a) {
        if (a <= 0.f) return;
        float* p = &px[(size_t(y) * size + x) * 4];
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
};

auto Flat(Rgb c) {
    return [c](V2) { return c; };
}

} // namespace

std::vector<uint8_t> DrawGameIcon(int size) {
    if (size <= 0) return {};
    Canvas c(size);
    const float line = 0.014f;
    const V2 wheelCentre{0.5f, 0.9f};

    // Sky with a strip of grass and road near the bottom, in a rounded tile.
    auto tile = [](V2 p) { return Box(p, {0.5f, 0.5f}, {0.46f, 0.46f}, 0.19f); };
    c.Paint(tile, [](V2 p) {
        if (p.y > 0.8f) return Road;
        if (p.y > 0.72f) return Grass;
        return Mix(SkyTop, SkyBottom, std::clamp((p.y - 0.04f) / 0.68f, 0.f, 1.f));
    });
    // A sun in the corner.
    c.Paint([](V2 p) { return Circle(p, {0.8f, 0.2f}, 0.08f); }, Flat(Hex(0xFFE066)));

    // Her hair: a bun on top and a bob behind the face.
    c.Paint([](V2 p) { return Circle(p, {0.5f, 0.135f}, 0.075f); }, Flat(Hair), line);
    c.Paint(
        [](V2 p) {
            return Union(Circle(p, {0.5f, 0.37f}, 0.225f), Box(p, {0.5f, 0.5f}, {0.225f, 0.12f}, 0.06f));
        },
        Flat(Hair), line);
    // Shoulders in a pink top.
    c.Paint([](V2 p) { return Ellipse(p, {0.5f, 0.8f}, 0.23f, 0.17f); }, Flat(Shirt), line);
    // Face.
    c.Paint([](V2 p) { return Ellipse(p, {0.5f, 0.41f}, 0.175f, 0.165f); }, Flat(Skin), line);
    // Fringe across the forehead, with a lighter sheen.
    c.Paint(
        [](V2 p) {
            return Cut(Circle(p, {0.5f, 0.37f}, 0.2f), p.y - 0.315f - 0.02f * std::sin(p.x * 40.f));
        },
        Flat(Hair));
    c.Paint([](V2 p) { return Capsule(p, {0.4f, 0.22f}, {0.47f, 0.2f}, 0.012f); }, Flat(HairLight));
    // Big eyes with highlights, rosy cheeks, an open smile.
    for (float side : {-1.f, 1.f}) {
        V2 eye{0.5f + side * 0.07f, 0.42f};
        c.Paint([eye](V2 p) { return Ellipse(p, eye, 0.03f, 0.042f); }, Flat(Eye));
        c.Paint([eye](V2 p) { return Circle(p, {eye.x + 0.01f, eye.y - 0.016f}, 0.011f); }, Flat(White));
        c.Paint(
            [side](V2 p) {
                return Ellipse(p, {0.5f + side * 0.12f, 0.48f}, 0.032f, 0.018f);
            },
            Flat(Mix(Skin, Blush, 0.8f)));
    }
    c.Paint([](V2 p) { return Cut(Circle(p, {0.5f, 0.475f}, 0.04f), 0.485f - p.y); }, Flat(Hex(0xC8344F)));

    // The steering wheel in front of her, with her hands on it at ten to two.
    auto wheel = [wheelCentre](V2 p) {
        float rim = Ring(p, wheelCentre, 0.33f, 0.035f);
        float spokes = Union(Capsule(p, wheelCentre, {wheelCentre.x - 0.32f, wheelCentre.y - 0.02f}, 0.022f),
                             Capsule(p, wheelCentre, {wheelCentre.x + 0.32f, wheelCentre.y - 0.02f}, 0.022f));
        return Union(Union(rim, spokes), Circle(p, wheelCentre, 0.085f));
    };
    c.Paint([&](V2 p) { return Cut(wheel(p), tile(p)); }, Flat(Wheel), line);
    c.Paint([wheelCentre](V2 p) { return Cut(Ring(p, wheelCentre, 0.345f, 0.008f), wheelCentre.y - 0.2f - p.y); },
            Flat(WheelLight));
    c.Paint([wheelCentre](V2 p) { return Circle(p, wheelCentre, 0.045f); }, Flat(Hub));
    for (float side : {-1.f, 1.f}) {
        const float a = 0.95f; // radians from straight up
        V2 hand{wheelCentre.x + side * 0.33f * std::sin(a), wheelCentre.y - 0.33f * std::cos(a)};
        c.Paint([hand](V2 p) { return Circle(p, hand, 0.05f); }, Flat(Skin), line);
    }
    return c.Bytes();
}

} // namespace Tovrin
