// The pictures on the prank traces, drawn here once: a slap mark in the shape of
// a hand (palm and four fingers, soft at the rim, a little stronger where the
// fingers hit) and a tear drop (round at the bottom, pointed at the top, with a
// bright glint). Both are white-to-grey with the shape in alpha: the effect's
// material gives the colour and fades the alpha. Row 0 is the bottom of the sprite.
#include "game/sister/Pranks.h"
#include <algorithm>
#include <cmath>

namespace Tovrin {

using eng::Vec2;

namespace {

float Smooth(float edge0, float edge1, float x) {
    float t = eng::math::Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.f - 2.f * t);
}

// Distance from p to the segment a-b, less the radius r (negative inside the capsule).
float Capsule(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 ab = b - a;
    float t = eng::math::Clamp01(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f));
    return glm::length(p - (a + ab * t)) - r;
}

float Ellipse(Vec2 p, Vec2 c, Vec2 r) {
    Vec2 q = (p - c) / r;
    return (glm::length(q) - 1.f) * std::min(r.x, r.y);
}

std::shared_ptr<eng::Texture2D> Blank(const char* name, int w, int h) {
    auto t = std::make_shared<eng::Texture2D>(w, h);
    t->name = name;
    t->wrapMode = eng::TextureWrapMode::Clamp;
    t->filterMode = eng::FilterMode::Bilinear;
    t->mipmaps = false;
    return t;
}

} // namespace

eng::Texture2DPtr Pranks::SlapMarkTexture() {
    static eng::Texture2DPtr tex = [] {
        constexpr int N = 64;
        auto t = Blank("Slap mark", N, N);
        // In units of the sprite (0..1 across), fingers up and fanned a little.
        struct Finger {
            Vec2 base, tip;
            float r;
        };
        const Finger fingers[] = {{{0.30f, 0.52f}, {0.17f, 0.86f}, 0.062f},
                                  {{0.43f, 0.56f}, {0.39f, 0.94f}, 0.066f},
                                  {{0.56f, 0.56f}, {0.60f, 0.92f}, 0.064f},
                                  {{0.67f, 0.52f}, {0.79f, 0.80f}, 0.056f}};
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                Vec2 p((float(x) + 0.5f) / N, (float(y) + 0.5f) / N);
                float d = Ellipse(p, {0.49f, 0.36f}, {0.22f, 0.2f});
                float fingerD = 1.f;
                for (const Finger& f : fingers) fingerD = std::min(fingerD, Capsule(p, f.base, f.tip, f.r));
                d = std::min(d, fingerD);
                // A soft rim two pixels wide; the finger lines a shade stronger than the palm.
                float a = 1.f - Smooth(-0.035f, 0.012f, d);
                float strength = fingerD < 0.f ? 1.f : 0.78f;
                // The middle of the palm took less of the blow.
                strength *= 1.f - 0.25f * (1.f - Smooth(0.f, 0.12f, glm::length(p - Vec2(0.49f, 0.33f))));
                t->SetPixel(x, y, eng::Color(1.f, 1.f, 1.f, a * strength));
            }
        return t;
    }();
    return tex;
}

eng::Texture2DPtr Pranks::TearTexture() {
    static eng::Texture2DPtr tex = [] {
        constexpr int W = 32, H = 64;
        auto t = Blank("Tear", W, H);
        const float aspect = float(H) / float(W);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Square units: x in 0..1, y in 0..aspect.
                Vec2 p((float(x) + 0.5f) / W, (float(y) + 0.5f) / W);
                const Vec2 c(0.5f, 0.55f);
                const float r = 0.4f;
                // A round drop, drawn up into a point.
                float d = glm::length(p - c) - r;
                if (p.y > c.y) {
                    float top = aspect - 0.06f;
                    float k = eng::math::Clamp01((p.y - c.y) / (top - c.y));
                    float half = r * std::sqrt(std::max(1.f - k, 0.f)) * (1.f - 0.35f * k);
                    d = std::fabs(p.x - c.x) - half;
                    if (p.y > top) d = std::max(d, p.y - top);
                }
                float a = 1.f - Smooth(-0.06f, 0.02f, d);
                // Lighter inside, a darker rim, and a glint up on the left.
                float shade = 0.8f + 0.2f * Smooth(0.f, -0.25f, d);
                float glint = 1.f - Smooth(0.05f, 0.11f, glm::length(p - Vec2(0.36f, 0.72f)));
                float v = std::min(shade + glint, 1.f);
                float alpha = std::max(a * (0.85f + 0.15f * glint), 0.f);
                t->SetPixel(x, y, eng::Color(v, v, v, alpha));
            }
        return t;
    }();
    return tex;
}

} // namespace Tovrin
