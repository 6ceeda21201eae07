// The garage and wardrobe pictures, drawn by code and registered as sprite
// resources: the page frame, card and strip plates, the selection ring, the four
// slot tabs and the two advert buttons. Frames and plates are nine-sliced.
#include "content/GarageArt.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiResources.h"
#include "engine/ui/UiTexture.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace Tovrin {

using eng::Color;

namespace {

using Shader = std::function<Color(float x, float y)>; // pixel coordinates, y up

// 3 x 3 samples a pixel: the plates are mostly flat colour with round corners.
std::vector<uint8_t> PaintPixels(int w, int h, const Shader& f) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int s = 0; s < 9; ++s) {
                Color c = f(x + (s % 3 + 0.5f) / 3.f, float(h - y) - (s / 3 + 0.5f) / 3.f);
                r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
            }
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(std::lround(a > 0 ? 255.f * r / a : 255.f));
            p[1] = uint8_t(std::lround(a > 0 ? 255.f * g / a : 255.f));
            p[2] = uint8_t(std::lround(a > 0 ? 255.f * b / a : 255.f));
            p[3] = uint8_t(std::lround(255.f * a / 9.f));
        }
    return px;
}

// Signed distance to a rounded box of size w x h (negative inside).
float RoundBox(float x, float y, float w, float h, float r) {
    float qx = std::fabs(x - w * 0.5f) - (w * 0.5f - r), qy = std::fabs(y - h * 0.5f) - (h * 0.5f - r);
    float out = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return out + std::min(std::max(qx, qy), 0.f) - r;
}

Color Mix(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, std::clamp(t, 0.f, 1.f)); }

// A plate: a lighter rim, a body with a soft top-to-bottom shade.
Shader PlateShader(int w, int h, float radius, float rim, Color body, Color edge) {
    return [=](float x, float y) {
        float d = RoundBox(x, y, float(w), float(h), radius);
        if (d > 0) return Color(0, 0, 0, 0);
        Color c = d > -rim ? edge : Mix(body, Color(body.r * 0.8f, body.g * 0.8f, body.b * 0.85f, body.a), 1.f - y / h);
        return c;
    };
}

Shader Ring(int w, int h, float radius, float width, Color c) {
    return [=](float x, float y) {
        float d = RoundBox(x, y, float(w), float(h), radius);
        return d <= 0 && d > -width ? c : Color(0, 0, 0, 0);
    };
}

// A pill-shaped advert button: a play badge on the left and a pictogram (car or
// dress) on the right, on a warm orange.
Shader WatchButton(bool car) {
    const float W = 240, H = 64;
    return [=](float x, float y) {
        float d = RoundBox(x, y, W, H, 30);
        if (d > 0) return Color(0, 0, 0, 0);
        Color white(1, 1, 1, 1);
        if (d > -4) return Color(1.f, 0.86f, 0.55f, 1);
        // Play badge.
        float cx = 40, cy = 32;
        if (std::hypot(x - cx, y - cy) < 20) {
            float px = x - cx + 6;
            if (px > 0 && px < 18 && std::fabs(y - cy) < (18 - px) * 0.6f) return Color(0.98f, 0.45f, 0.1f, 1);
            return white;
        }
        if (car) {
            // Body, cabin and two wheels.
            bool body = x > 92 && x < 196 && y > 24 && y < 40;
            bool cabin = x > 116 && x < 170 && y >= 40 && y < 52 && (y - 40) < (x - 110) && (y - 40) < (176 - x);
            bool wheel = std::hypot(x - 114, y - 22) < 9 || std::hypot(x - 174, y - 22) < 9;
            if (body || cabin || wheel) return white;
        } else {
            // A little dress: a bodice and a flared skirt.
            float cx2 = 150;
            bool bodice = std::fabs(x - cx2) < 9 && y > 36 && y < 52;
            bool skirt = y > 12 && y <= 36 && std::fabs(x - cx2) < 9 + (36 - y) * 0.9f;
            bool straps = y >= 52 && y < 58 && (std::fabs(x - cx2 + 6) < 2 || std::fabs(x - cx2 - 6) < 2);
            if (bodice || skirt || straps) return white;
        }
        return Mix(Color(1.f, 0.62f, 0.16f, 1), Color(0.94f, 0.38f, 0.1f, 1), 1.f - y / H);
    };
}

// A slot tab: a rounded tab in the slot's colour family with a small pictogram right of the label plate.
Shader Tab(int slot) {
    const float W = 96, H = 38;
    const Color tint[4] = {
        {0.26f, 0.55f, 0.78f, 1}, {0.92f, 0.45f, 0.45f, 1}, {0.55f, 0.78f, 0.3f, 1}, {0.6f, 0.38f, 0.85f, 1}};
    return [=](float x, float y) {
        float d = RoundBox(x, y, W, H, 10);
        if (d > 0) return Color(0, 0, 0, 0);
        if (d > -2.5f) return Color(1, 1, 1, 0.9f);
        Color white(1, 1, 1, 1);
        float cx = 83, cy = 19;
        bool icon = false;
        switch (slot) {
        case 0:
            icon = (std::fabs(x - cx) < 4 && y > 19 && y < 29) ||
                   (y > 9 && y <= 19 && std::fabs(x - cx) < 4 + (19 - y) * 0.5f);
            break;
        case 1:
            icon = (x > cx - 8 && x < cx + 8 && y > 11 && y < 17) || (x > cx - 8 && x < cx - 1 && y >= 17 && y < 27);
            break;
        case 2: icon = std::hypot(x - cx, y - cy - 2) < 9 && !(y < cy + 1 && std::fabs(x - cx) < 5); break;
        default: {
            float l = std::hypot(x - cx + 5, y - cy), r = std::hypot(x - cx - 5, y - cy);
            icon = (l < 5 && l > 3) || (r < 5 && r > 3) || (std::fabs(y - cy) < 1 && std::fabs(x - cx) < 1.5f);
        }
        }
        if (icon) return white;
        return tint[slot];
    };
}

// A picture's pixels are painted once, by whichever thread asks first (the menu's
// painter thread, PaintAll, or the sprite's first use, which then waits for it).
struct Picture {
    int w = 0, h = 0;
    Shader shader;
    std::string name;
    float border = 0;
    std::once_flag once;
    std::vector<uint8_t> px;
};

std::map<std::string, Picture>& Pictures() {
    static std::map<std::string, Picture> pictures = [] {
        std::map<std::string, Picture> m;
        auto add = [&m](const std::string& key, int w, int h, Shader f, const std::string& name, float border) {
            Picture& p = m[key];
            p.w = w, p.h = h, p.shader = std::move(f), p.name = name, p.border = border;
        };
        add("uiart/popup_frame", 96, 96, PlateShader(96, 96, 26, 4, {0.08f, 0.11f, 0.2f, 0.94f}, {1.f, 0.78f, 0.3f, 1}),
            "popup_frame", 32);
        add("uiart/wear_box", 64, 64, PlateShader(64, 64, 16, 2.5f, {0.97f, 0.95f, 1.f, 1}, {0.78f, 0.74f, 0.9f, 1}),
            "wear_box", 20);
        add("uiart/wear_strip", 64, 40, PlateShader(64, 40, 12, 0.f, {0.2f, 0.26f, 0.44f, 1}, {0.2f, 0.26f, 0.44f, 1}),
            "wear_strip", 14);
        add("uiart/wear_selector", 64, 64, Ring(64, 64, 16, 5, {1.f, 0.78f, 0.15f, 1}), "wear_selector", 20);
        add("uiart/btn_watch_car", 240, 64, WatchButton(true), "btn_watch_car", 0);
        add("uiart/btn_watch_items", 240, 64, WatchButton(false), "btn_watch_items", 0);
        const char* tabs[4] = {"tab_dress", "tab_shoes", "tab_hair", "tab_glasses"};
        for (int i = 0; i < 4; ++i) add(std::string("uiart/") + tabs[i], 96, 38, Tab(i), tabs[i], 0);
        return m;
    }();
    return pictures;
}

const std::vector<uint8_t>& PixelsOf(Picture& p) {
    std::call_once(p.once, [&p] { p.px = PaintPixels(p.w, p.h, p.shader); });
    return p.px;
}

struct Registrar {
    Registrar() {
        for (auto& [key, picture] : Pictures()) {
            auto cached = std::make_shared<std::shared_ptr<eng::Sprite>>();
            Picture* p = &picture;
            eng::UiResources::RegisterSprite(key, [cached, p] {
                if (!*cached) {
                    *cached =
                        eng::Sprite::FromTexture(eng::UiTexture::FromRGBA(p->w, p->h, PixelsOf(*p).data()), p->name);
                    (*cached)->border = eng::Vec4(p->border);
                }
                return *cached;
            });
        }
    }
} gRegistrar;

} // namespace

void GarageArt::PaintAll(const std::atomic<bool>& stop) {
    for (auto& [key, picture] : Pictures()) {
        if (stop) return;
        PixelsOf(picture);
    }
}

} // namespace Tovrin
