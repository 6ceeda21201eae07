/*
 * Plain value types for laying out and placing UI: a y-up rectangle, a 2D affine map and the nine
 * text alignments. Affine maps are composed parent first, carry points to the screen with Apply
 * and back through Inverse.
 */
#pragma once
#include "engine/core/Math.h"
#include <cmath>

namespace eng {

// Axis-aligned rectangle: x, y is the lower-left corner (y up).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    // Corners must come in order: x1 below x0 gives a negative width, which Contains never
    // matches.
    static Rect MinMax(float x0, float y0, float x1, float y1) { return {x0, y0, x1 - x0, y1 - y0}; }
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    // Strict, unlike Contains: rectangles that only share an edge do not overlap.
    bool Overlaps(const Rect& o) const { return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax(); }
    Rect Intersect(const Rect& o) const {
        float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
        // Disjoint inputs give a zero size, not a negative one: spans 0..10 and 20..30 yield x 20,
        // width 0.
        return MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
    }
    bool operator==(const Rect& o) const = default;
};

// 2D affine map [a c tx; b d ty]: local UI units to screen pixels.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(const Vec2& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The right operand acts first: Translate({10, 0}) * Scale({2, 2}) takes (1, 1) to (12, 2).
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float Determinant() const { return a * d - b * c; }
    Affine2 Inverse() const {
        float det = Determinant();
        // A flattened map, such as one with a zero scale, cannot be undone; the identity is
        // returned, so callers get no sign of it.
        if (std::fabs(det) < 1e-12f) return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // No rotation or shear: quads stay axis-aligned and can be clipped exactly.
    bool AxisAligned() const { return std::fabs(b) < 1e-6f && std::fabs(c) < 1e-6f; }
    static Affine2 Translate(const Vec2& t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 Scale(const Vec2& s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Scales, then rotates counterclockwise, then moves: with t (5, 0), a quarter turn and s (2,
    // 1), the point (1, 0) goes to (2, 0), (0, 2) and lastly (5, 2).
    static Affine2 TRS(const Vec2& t, float radians, const Vec2& s) {
        float cs = std::cos(radians), sn = std::sin(radians);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
};

// Ordered by rows of three, so value / 3 is the row from the top and value % 3 the column:
// MiddleRight is 5, row 1, column 2.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

} // namespace eng
