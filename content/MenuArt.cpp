/*
 * Draws the menu's small pictures from formulas instead of image files and hands them out as
 * sprites by name. A table pairs a name with a pixel size and a colour function; PaintPixels
 * samples that function into RGBA bytes, and Get wraps the bytes in a texture and sprite. Painting
 * can run ahead on a background thread, while textures are made only in Get, on the caller's
 * thread. The two meet in a per-picture pixel store guarded by a once flag, so neither repeats the
 * other's work. The names are registered with the UI resources during static initialisation.
 */
#include "content/MenuArt.h"
#include "content/GarageArt.h"
#include "engine/ui/UiResources.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTexture.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Tovrin::MenuArt {

using eng::Color;

namespace {

constexpr float Pi = 3.14159265f;

// A picture is a colour function over the unit square (y up). Each pixel takes
// 2 x 2 samples, and 4 x 4 where those disagree (its edges): smooth outlines at
// a fraction of the cost, which is most of the menu's start-up.
using Shader = Color (*)(float x, float y);

// Row 0 is the top of the picture, hence the 1 - y flip: with h = 64 the first samples of row 0
// lie at y = 0.996.
std::vector<uint8_t> PaintPixels(int w, int h, Shader f) {
    std::vector<uint8_t> px(size_t(w) * h * 4, 0);
    // Resets its outputs on entry, so the finer second pass replaces the coarse result instead of
    // adding to it.
    auto sample = [&](int x, int y, int n, float& r, float& g, float& b, float& a, bool& uniform) {
        r = g = b = a = 0;
        uniform = true;
        Color first;
        for (int sy = 0; sy < n; ++sy)
            for (int sx = 0; sx < n; ++sx) {
                Color c = f((x + (sx + 0.5f) / n) / w, 1.f - (y + (sy + 0.5f) / n) / h);
                // Exact comparison is enough because flat areas return the same constant. Where
                // all four coarse samples agree, a detail lying between them is missed, so very
                // thin features can drop out.
                if (sx == 0 && sy == 0) first = c;
                else if (c.r != first.r || c.g != first.g || c.b != first.b || c.a != first.a) uniform = false;
                // Colour is weighted by alpha so that transparent samples do not tint an edge.
                // With 4 of 16 samples Gold and the rest None, red sums to a mean of 0.25 and
                // alpha to 0.25; dividing gives back a red of 255, with alpha stored as 64.
                r += c.r * c.a;
                g += c.g * c.a;
                b += c.b * c.a;
                a += c.a;
            }
        float k = 1.f / float(n * n);
        r *= k, g *= k, b *= k, a *= k;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float r, g, b, a;
            bool uniform;
            sample(x, y, 2, r, g, b, a, uniform);
            if (!uniform) sample(x, y, 4, r, g, b, a, uniform);
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            // Straight alpha: colour is the coverage-weighted mean.
            p[0] = uint8_t(std::lround(a > 0 ? 255.f * r / a : 255.f));
            p[1] = uint8_t(std::lround(a > 0 ? 255.f * g / a : 255.f));
            p[2] = uint8_t(std::lround(a > 0 ? 255.f * b / a : 255.f));
            p[3] = uint8_t(std::lround(255.f * a));
        }
    return px;
}

// Zero alpha: adds nothing to the weighted sums, and a pixel made only of it is stored as white
// with alpha 0.
const Color None(0, 0, 0, 0);
const Color White(1, 1, 1, 1);
const Color Gold(1.f, 0.82f, 0.18f, 1);
const Color Amber(0.95f, 0.6f, 0.08f, 1);
const Color Sky(0.35f, 0.72f, 1.f, 1);
const Color Navy(0.12f, 0.18f, 0.42f, 1);
const Color Cloud(0.94f, 0.96f, 1.f, 1);
const Color Rain(0.45f, 0.7f, 1.f, 1);
const Color Leaf(0.25f, 0.72f, 0.3f, 1);
const Color DarkLeaf(0.13f, 0.5f, 0.22f, 1);
const Color Trunk(0.5f, 0.32f, 0.16f, 1);
const Color Red(0.92f, 0.25f, 0.27f, 1);
const Color Orange(0.98f, 0.5f, 0.12f, 1);
const Color Pink(0.94f, 0.34f, 0.62f, 1);
const Color Blue(0.2f, 0.52f, 0.94f, 1);
const Color Green(0.16f, 0.74f, 0.36f, 1);
const Color Purple(0.55f, 0.36f, 0.92f, 1);

float Len(float x, float y) { return std::sqrt(x * x + y * y); }
bool Disc(float x, float y, float cx, float cy, float r) { return Len(x - cx, y - cy) <= r; }
bool Box(float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
// Distance from a point to a segment.
float Seg(float x, float y, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    // Clamping t to the ends gives strokes round caps. The two ends must differ, or this divides
    // by zero. For a segment from x = 0.44 to 0.56 and a point level with it at x = 0.6, t is
    // 1.33, clamped to 1, and the distance is 0.04.
    float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return Len(x - ax - t * dx, y - ay - t * dy);
}
// Measures from the nearest point of the box shrunk by r, which rounds the corners. Each side must
// be at least 2r long, since std::clamp needs its low bound not to exceed its high one.
bool RoundBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return Len(x - cx, y - cy) <= r;
}
bool CloudShape(float x, float y, float s, float ox, float oy) {
    // The point is moved back into the cloud's own unit space, so s scales the cloud and ox, oy
    // shift it. With s = 0.6 and offsets 0.38, 0.1, the middle puff's centre lands at (0.71,
    // 0.43).
    x = (x - ox) / s;
    y = (y - oy) / s;
    return Disc(x, y, 0.35f, 0.45f, 0.17f) || Disc(x, y, 0.55f, 0.55f, 0.22f) || Disc(x, y, 0.72f, 0.43f, 0.15f) ||
           RoundBox(x, y, 0.2f, 0.28f, 0.86f, 0.5f, 0.11f);
}

Color Coin(float x, float y) {
    // The rings are tested from the outside in, so each test needs only its inner radius;
    // reordering them would change the bands.
    float d = Len(x - 0.5f, y - 0.5f);
    if (d > 0.47f) return None;
    if (d > 0.42f) return Amber;
    if (d > 0.33f) return Gold;
    // An embossed star-ish mark: a smaller ring.
    if (d > 0.28f) return Amber;
    return Box(x, y, 0.46f, 0.32f, 0.54f, 0.68f) ? Amber : Color(1.f, 0.88f, 0.35f, 1);
}

Color Lock(float x, float y) {
    float d = Len(x - 0.5f, y - 0.58f);
    // The shackle is tested before the body, so it shows in front where the two overlap, between y
    // 0.55 and 0.6.
    if (y > 0.55f && d > 0.16f && d < 0.25f) return Color(0.85f, 0.88f, 0.95f, 1);
    if (RoundBox(x, y, 0.2f, 0.12f, 0.8f, 0.6f, 0.08f)) {
        if (Disc(x, y, 0.5f, 0.4f, 0.07f) || Box(x, y, 0.475f, 0.22f, 0.525f, 0.4f))
            return Color(0.55f, 0.4f, 0.08f, 1);
        return Gold;
    }
    return None;
}

Color Check(float x, float y) {
    // Two strokes share the point (0.42, 0.26); taking the smaller distance joins them with a
    // round elbow. The tick comes before the disc and is not clipped by it.
    float d = std::min(Seg(x, y, 0.18f, 0.52f, 0.42f, 0.26f), Seg(x, y, 0.42f, 0.26f, 0.84f, 0.76f));
    if (d < 0.09f) return White;
    return Disc(x, y, 0.5f, 0.5f, 0.48f) ? Green : None;
}

Color Sun(float x, float y) {
    float dx = x - 0.5f, dy = y - 0.5f, d = Len(dx, dy);
    if (d < 0.24f) return d < 0.2f ? Gold : Amber;
    float a = std::atan2(dy, dx);
    // |sin 4a| peaks every 45 degrees, starting at 22.5, which makes eight rays; a higher
    // threshold would make them thinner.
    float ray = std::fabs(std::sin(a * 4.f));
    if (d < 0.44f && d > 0.29f && ray > 0.86f) return Gold;
    return None;
}

Color Moon(float x, float y) {
    // The second disc is not painted: it bites the crescent out of the first and leaves that area
    // transparent.
    if (Disc(x, y, 0.5f, 0.5f, 0.34f) && !Disc(x, y, 0.64f, 0.6f, 0.28f)) return Color(1.f, 0.93f, 0.6f, 1);
    if (Disc(x, y, 0.78f, 0.24f, 0.035f) || Disc(x, y, 0.2f, 0.82f, 0.03f) || Disc(x, y, 0.84f, 0.78f, 0.025f))
        return White;
    return None;
}

Color Sunny(float x, float y) {
    if (CloudShape(x, y, 0.6f, 0.38f, 0.1f)) return Cloud;
    // Scaling the coordinates up shrinks the sun, and its centre moves to about (0.43, 0.57), up
    // and left behind the cloud.
    return Sun(x * 1.15f, y * 1.15f - 0.15f);
}

Color Rainy(float x, float y) {
    if (CloudShape(x, y, 0.95f, 0.02f, 0.3f)) return Color(0.8f, 0.85f, 0.92f, 1);
    for (int i = 0; i < 4; ++i) {
        // Streaks start at x = 0.25, 0.42, 0.59 and 0.76, with the odd ones 0.08 lower. The cloud
        // is tested first and covers their tops.
        float cx = 0.25f + i * 0.17f, cy = 0.22f - (i % 2) * 0.08f;
        if (Seg(x, y, cx, cy + 0.08f, cx - 0.04f, cy - 0.06f) < 0.03f) return Rain;
    }
    return None;
}

Color Flag(float x, float y) {
    if (Box(x, y, 0.2f, 0.08f, 0.26f, 0.92f)) return Color(0.85f, 0.88f, 0.95f, 1);
    if (Box(x, y, 0.26f, 0.5f, 0.82f, 0.9f)) {
        // Cells of 0.07 by 0.1 give eight columns and four rows. At (0.35, 0.65) both indices are
        // 1, the sum is even and the cell is Navy.
        int cx = int((x - 0.26f) / 0.07f), cy = int((y - 0.5f) / 0.1f);
        return (cx + cy) % 2 ? White : Navy;
    }
    return None;
}

Color SteeringWheel(float x, float y) {
    float d = Len(x - 0.5f, y - 0.5f);
    if (d > 0.32f && d < 0.44f) return Color(0.2f, 0.22f, 0.28f, 1);
    if (d < 0.11f) return Red;
    // Spokes run left, right and down only. They reach 0.34, past the rim's inner radius of 0.32,
    // so no gap opens between them; the rim was tested earlier and wins the overlap.
    if (d < 0.34f && (std::fabs(y - 0.5f) < 0.045f || (y < 0.5f && std::fabs(x - 0.5f) < 0.045f)))
        return Color(0.3f, 0.32f, 0.38f, 1);
    return None;
}

Color City(float x, float y) {
    const float tops[6] = {0.55f, 0.8f, 0.45f, 0.92f, 0.62f, 0.5f};
    const Color cols[6] = {Color(0.98f, 0.78f, 0.6f, 1), Color(0.65f, 0.8f, 0.98f, 1), Color(0.98f, 0.65f, 0.75f, 1),
                           Color(0.75f, 0.9f, 0.7f, 1),  Color(1.f, 0.9f, 0.55f, 1),   Color(0.8f, 0.72f, 0.98f, 1)};
    if (y < 0.1f) return Box(x, y, 0.02f, 0.04f, 0.98f, 0.1f) ? Color(0.3f, 0.32f, 0.36f, 1) : None;
    // The clamp keeps the index inside both arrays, even at x = 0.95, where the division can reach
    // 6. Columns are 0.15 apart and buildings 0.14 wide, leaving a thin gap.
    int i = std::clamp(int((x - 0.05f) / 0.15f), 0, 5);
    float x0 = 0.05f + i * 0.15f;
    if (x < 0.05f || x > 0.95f || y > tops[i] || x > x0 + 0.14f) return None;
    // Windows fill the second half of each period, 0.05 across and 1/15 up, counted from the
    // building's left side and from the picture's bottom. The top 0.04 stays plain as a roof edge.
    bool window = std::fmod((x - x0) * 40.f, 2.f) > 1.f && std::fmod(y * 30.f, 2.f) > 1.f && y < tops[i] - 0.04f;
    return window ? Color(0.25f, 0.35f, 0.55f, 1) : cols[i];
}

Color Jungle(float x, float y) {
    // Trunks come before the foliage, so they stay visible where they run up into the crowns.
    if (Box(x, y, 0.45f, 0.06f, 0.55f, 0.45f) || Box(x, y, 0.16f, 0.06f, 0.22f, 0.3f) ||
        Box(x, y, 0.78f, 0.06f, 0.84f, 0.32f))
        return Trunk;
    if (Disc(x, y, 0.5f, 0.62f, 0.26f) || Disc(x, y, 0.36f, 0.52f, 0.16f) || Disc(x, y, 0.64f, 0.52f, 0.16f))
        return Disc(x, y, 0.44f, 0.7f, 0.1f) ? Leaf : DarkLeaf;
    if (Disc(x, y, 0.19f, 0.36f, 0.14f) || Disc(x, y, 0.81f, 0.38f, 0.14f)) return Leaf;
    return None;
}

Color Gift(float x, float y) {
    // The ribbon must be tested before the box and lid, which cover the same points and would hide
    // it.
    if (Box(x, y, 0.45f, 0.1f, 0.55f, 0.72f) || Box(x, y, 0.12f, 0.52f, 0.88f, 0.6f)) return Gold;
    if (Box(x, y, 0.18f, 0.1f, 0.82f, 0.52f)) return Pink;
    if (Box(x, y, 0.12f, 0.52f, 0.88f, 0.68f)) return Color(1.f, 0.45f, 0.7f, 1);
    float l = Len(x - 0.38f, y - 0.78f), r = Len(x - 0.62f, y - 0.78f);
    if ((l < 0.13f && l > 0.06f) || (r < 0.13f && r > 0.06f)) return Gold;
    return None;
}

Color Gear(float x, float y) {
    float dx = x - 0.5f, dy = y - 0.5f, d = Len(dx, dy), a = std::atan2(dy, dx);
    // atan2 can be negative and fmod keeps the sign, so a full turn is added first. Each 45-degree
    // period is half tooth, half gap: 10 degrees gives radius 0.46, 30 degrees gives 0.36.
    float outer = std::fmod(a + 2 * Pi, 2 * Pi / 8) < Pi / 8 ? 0.46f : 0.36f;
    if (d < 0.14f) return None;
    return d < outer ? Color(0.85f, 0.88f, 0.95f, 1) : None;
}

Color Play(float x, float y) {
    // The half-height falls linearly from about 0.3 at the left side to zero at the tip, x = 0.78.
    if (x > 0.3f && x < 0.78f && std::fabs(y - 0.5f) < (0.78f - x) * 0.62f) return White;
    return None;
}

Color CarIcon(float x, float y) {
    // Wheels are tested before the cabin and body so that they sit in front; the inner 0.045 is
    // the hub cap.
    if (Disc(x, y, 0.28f, 0.3f, 0.1f) || Disc(x, y, 0.72f, 0.3f, 0.1f))
        return Disc(x, y, 0.28f, 0.3f, 0.045f) || Disc(x, y, 0.72f, 0.3f, 0.045f) ? Color(0.8f, 0.8f, 0.85f, 1)
                                                                                  : Color(0.12f, 0.12f, 0.14f, 1);
    if (RoundBox(x, y, 0.3f, 0.45f, 0.7f, 0.7f, 0.08f))
        return Box(x, y, 0.35f, 0.5f, 0.64f, 0.64f) ? Color(0.7f, 0.88f, 1.f, 1) : Red;
    if (RoundBox(x, y, 0.08f, 0.3f, 0.92f, 0.52f, 0.08f)) return Red;
    return None;
}

Color SisterIcon(float x, float y) {
    // Hair behind, face, bangs, two bunches.
    if (Disc(x, y, 0.2f, 0.6f, 0.12f) || Disc(x, y, 0.8f, 0.6f, 0.12f)) return Color(0.55f, 0.3f, 0.15f, 1);
    if (Disc(x, y, 0.5f, 0.58f, 0.3f)) {
        // The face disc sits 0.06 lower than the head disc, so the hair left between them is thick
        // on top and runs out at the chin. The y test adds a straight fringe.
        if (y > 0.7f || (Disc(x, y, 0.5f, 0.58f, 0.3f) && !Disc(x, y, 0.5f, 0.52f, 0.25f)))
            return Color(0.62f, 0.34f, 0.17f, 1);
        if (Disc(x, y, 0.4f, 0.55f, 0.035f) || Disc(x, y, 0.6f, 0.55f, 0.035f)) return Color(0.15f, 0.12f, 0.2f, 1);
        if (Seg(x, y, 0.44f, 0.42f, 0.56f, 0.42f) < 0.018f) return Color(0.85f, 0.3f, 0.35f, 1);
        return Color(1.f, 0.85f, 0.72f, 1);
    }
    if (RoundBox(x, y, 0.25f, 0.02f, 0.75f, 0.28f, 0.1f)) return Pink;
    return None;
}

// The reward wheel: eight coloured segments with a gold rim and studs.
Color Wheel(float x, float y) {
    float dx = x - 0.5f, dy = y - 0.5f, d = Len(dx, dy);
    if (d > 0.49f) return None;
    if (d > 0.44f) {
        float a = std::atan2(dy, dx);
        // Signed angle to the nearest multiple of 45 degrees, where the segments meet. At 44
        // degrees the result is -1 degree, about -0.017, which is inside the 0.06 limit and so a
        // stud.
        float stud = std::fmod(a + 2 * Pi + Pi / 8, Pi / 4) - Pi / 8;
        return std::fabs(stud) < 0.06f ? White : Amber;
    }
    if (d < 0.08f) return d < 0.05f ? Gold : Amber;
    float a = std::atan2(dy, dx) + 2 * Pi;
    // The added turn keeps the angle positive, and % 8 folds it back to 0..7. Four colours over
    // eight segments give opposite segments the same colour.
    int seg = int(a / (Pi / 4)) % 8;
    const Color cols[4] = {Pink, Blue, Green, Orange};
    Color c = cols[seg % 4];
    float edge = std::fmod(a, Pi / 4);
    // Dividing by the distance turns a fixed width into an angle, so the dividing line stays 0.025
    // wide along the radius instead of fanning out.
    if (edge < 0.025f / std::max(d, 0.1f)) return White;
    // An inner ring a shade lighter, like a painted board (flat bands paint cheaply).
    return d > 0.2f ? c : eng::ui::Toward(c, White, 0.18f);
}

Color Arc(float x, float y) {
    float dx = x - 0.5f, dy = y - 0.5f, d = Len(dx, dy);
    if (d < 0.32f || d > 0.46f) return None;
    float a = std::atan2(dy, dx) + Pi; // 0..2pi
    // Leaves the last fifth of the circle open. Along the rest alpha climbs from 0.15 to 1:
    // halfway, at 0.8 pi, it is 0.65, and it is full from 85 percent on.
    if (a > 1.6f * Pi) return None;
    return Color(1, 1, 1, std::clamp(a / (1.6f * Pi) + 0.15f, 0.f, 1.f));
}

// The advert badge: an orange ticket with a play triangle and a film strip edge.
Color VideoBadge(float x, float y) {
    if (!RoundBox(x, y, 0.02f, 0.04f, 0.98f, 0.96f, 0.18f)) return None;
    if (!RoundBox(x, y, 0.07f, 0.11f, 0.93f, 0.89f, 0.14f)) return White;
    if (Box(x, y, 0.1f, 0.14f, 0.9f, 0.86f) && (y > 0.74f || y < 0.26f) && std::fmod(x * 12.f, 1.f) < 0.45f)
        return Color(1.f, 0.8f, 0.55f, 1);
    // Squeezes the triangle sideways by 1.5, since the badge is 140 x 94 pixels and a unit of x is
    // about 1.5 times as long as a unit of y.
    float px = (x - 0.5f) * 1.5f + 0.5f;
    if (px > 0.36f && px < 0.7f && std::fabs(y - 0.5f) < (0.7f - px) * 0.62f) return White;
    return Color(0.98f, 0.42f, 0.1f, 1);
}

struct Entry {
    int w, h;
    Color (*fn)(float, float);
};

// Built on first call, which lets the registrar use it during static initialisation. It is never
// changed afterwards, so threads may read it without a lock.
const std::map<std::string, Entry>& Table() {
    static const std::map<std::string, Entry> t = {
        {"uiart/coin", {64, 64, Coin}},
        {"uiart/lock", {64, 64, Lock}},
        {"uiart/check", {64, 64, Check}},
        {"uiart/day", {128, 128, Sun}},
        {"uiart/night", {128, 128, Moon}},
        {"uiart/sunny", {128, 128, Sunny}},
        {"uiart/rainy", {128, 128, Rainy}},
        {"uiart/career", {128, 128, Flag}},
        {"uiart/free", {128, 128, SteeringWheel}},
        {"uiart/city", {128, 128, City}},
        {"uiart/jungle", {128, 128, Jungle}},
        {"uiart/gift", {96, 96, Gift}},
        {"uiart/gear", {64, 64, Gear}},
        {"uiart/play", {64, 64, Play}},
        {"uiart/car", {96, 96, CarIcon}},
        {"uiart/sister", {96, 96, SisterIcon}},
        {"uiart/wheel", {320, 320, Wheel}},
        {"uiart/arc", {96, 96, Arc}},
        {"ExtraUnlockVideo", {140, 94, VideoBadge}},
    };
    return t;
}

// Each picture's pixels are painted once, by whichever thread asks first: the
// painter started by PaintAhead, or Get, which otherwise waits for the painter
// to finish the one it is on.
struct Pixels {
    std::once_flag once;
    std::vector<uint8_t> px;
};

std::map<std::string, Pixels>& PixelTable() {
    static std::map<std::string, Pixels> t = [] {
        std::map<std::string, Pixels> m;
        // Creates each slot in place, since a once_flag can be neither copied nor moved. With the
        // full set of names present from the start, the map's structure never changes while two
        // threads look things up.
        for (auto& [name, e] : Table()) m[name];
        return m;
    }();
    return t;
}

// The name must be in Table(), or at() throws. A caller arriving while the other thread paints
// this picture blocks in call_once until the pixels are complete; later calls return the stored
// ones at once.
const std::vector<uint8_t>& PixelsOf(const std::string& name, const Entry& e) {
    Pixels& p = PixelTable().at(name);
    std::call_once(p.once, [&] { p.px = PaintPixels(e.w, e.h, e.fn); });
    return p.px;
}

// The painter thread; joined at exit (it stops after the picture it is on).
struct Painter {
    std::thread thread;
    std::atomic<bool> stop{false};
    ~Painter() {
        // The flag must be set before the join, or exit would wait for the whole remaining queue.
        // A std::thread destroyed while still joinable would end the program.
        stop = true;
        if (thread.joinable()) thread.join();
    }
};
Painter& ThePainter() {
    static Painter p;
    return p;
}

struct Registrar {
    Registrar() {
        for (auto& [name, e] : Table()) {
            std::string n = name;
            // The lambda holds its own copy of the name, so it does not depend on the loop
            // variable.
            eng::UiResources::RegisterSprite(n, [n] { return Get(n); });
        }
    }
} gRegistrar;

} // namespace

void PaintAhead() {
    // The tables first: they must outlive the painter, which is joined when it goes.
    PixelTable();
    Painter& painter = ThePainter();
    // A started thread stays joinable until the destructor joins it, so a later call does nothing,
    // even once painting is finished.
    if (painter.thread.joinable()) return;
    painter.thread = std::thread([&painter] {
        // The start-up screen's arc first, then the menu's pictures, the largest first.
        std::vector<std::pair<std::string, Entry>> order(Table().begin(), Table().end());
        // Works on a copy, as the map is fixed in name order. The 320 x 320 wheel follows the arc,
        // then the 128 x 128 pictures; equal areas keep their name order.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            bool arcA = a.first == "uiart/arc", arcB = b.first == "uiart/arc";
            if (arcA != arcB) return arcA;
            return a.second.w * a.second.h > b.second.w * b.second.h;
        });
        for (auto& [name, e] : order) {
            // Checked between pictures, never during one, so a stop request takes effect once the
            // current picture is done.
            if (painter.stop) return;
            PixelsOf(name, e);
        }
        // The garage page's plates and buttons are built with the menu too.
        GarageArt::PaintAll(painter.stop);
    });
}

// Returns null for a name not in the table. A made sprite is kept in the static map, so repeated
// calls share one object and it lives until exit. That map has no lock: calls must not overlap,
// unlike the pixel painting underneath.
std::shared_ptr<eng::Sprite> Get(const std::string& name) {
    static std::map<std::string, std::shared_ptr<eng::Sprite>> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    auto e = Table().find(name);
    if (e == Table().end()) return nullptr;
    const std::vector<uint8_t>& px = PixelsOf(name, e->second);
    auto s = eng::Sprite::FromTexture(eng::UiTexture::FromRGBA(e->second.w, e->second.h, px.data()), name);
    made[name] = s;
    return s;
}

} // namespace Tovrin::MenuArt
