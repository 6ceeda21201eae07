#include "engine/ui/Sprite.h"
#include <cmath>
#include <functional>
#include <map>

namespace eng {

Vec2 Sprite::Uv(float fx, float fy) const {
    if (!texture) return {0, 0};
    float u = (rect.x + fx * rect.width) / float(texture->width());
    float v = (rect.y + (1.f - fy) * rect.height) / float(texture->height());
    return {u, v};
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<UiTexture> tex, const std::string& name) {
    if (!tex) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->rect = Rect(0, 0, float(tex->width()), float(tex->height()));
    s->texture = std::move(tex);
    s->name = name;
    return s;
}

namespace {
constexpr int AtlasSize = 512;

struct Atlas {
    std::shared_ptr<UiTexture> tex = std::make_shared<UiTexture>(AtlasSize, AtlasSize, UiTexture::Format::RGBA8);
    int penX = 0, penY = 0, rowH = 0;
    std::map<std::string, std::shared_ptr<Sprite>> sprites;

    // Packs a w x h image whose pixel (x, y) (y from the top) has coverage cov(x, y).
    std::shared_ptr<Sprite> Add(const std::string& name, int w, int h, const std::function<float(int, int)>& cov,
                                Vec4 border) {
        if (auto it = sprites.find(name); it != sprites.end()) return it->second;
        const int pad = 2;
        if (penX + w + pad > AtlasSize) {
            penX = 0;
            penY += rowH + pad;
            rowH = 0;
        }
        if (penY + h > AtlasSize) return sprites["UI/White"]; // full: plain quads still draw
        auto& px = tex->pixels();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float a = std::clamp(cov(x, y), 0.f, 1.f);
                uint8_t* p = &px[(size_t(penY + y) * AtlasSize + penX + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8_t(std::lround(a * 255.f));
            }
        tex->MarkDirty(penY, penY + h);
        auto s = std::make_shared<Sprite>();
        s->texture = tex;
        s->rect = Rect(float(penX), float(penY), float(w), float(h));
        s->border = border;
        s->name = name;
        penX += w + pad;
        rowH = std::max(rowH, h);
        sprites[name] = s;
        return s;
    }
};

Atlas& TheAtlas() {
    static Atlas a;
    return a;
}

// Signed distance from a pixel centre to a rounded box centred in a w x h image.
float RoundedDistance(int x, int y, float w, float h, float r) {
    float px = x + 0.5f - w * 0.5f, py = y + 0.5f - h * 0.5f;
    float qx = std::fabs(px) - (w * 0.5f - r), qy = std::fabs(py) - (h * 0.5f - r);
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}
} // namespace

std::shared_ptr<UiTexture> Sprite::SharedAtlas() { return TheAtlas().tex; }

std::shared_ptr<Sprite> Sprite::White() {
    // The plain-colour sprite samples the middle of a solid block, never its edge.
    auto s = TheAtlas().Add(
        "UI/WhiteBlock", 4, 4, [](int, int) { return 1.f; }, Vec4(0));
    auto& w = TheAtlas().sprites["UI/White"];
    if (!w) {
        w = std::make_shared<Sprite>(*s);
        w->rect = Rect(s->rect.x + 1.5f, s->rect.y + 1.5f, 1.f, 1.f);
        w->name = "UI/White";
        w->flatCenter = true;
    }
    return w;
}

std::shared_ptr<Sprite> Sprite::RoundedRect(int radius) {
    White();
    radius = std::clamp(radius, 1, 64);
    int size = radius * 2 + 2;
    float r = float(radius);
    float b = float(radius + 1);
    auto s = TheAtlas().Add(
        "UI/Rounded" + std::to_string(radius), size, size,
        [=](int x, int y) { return 0.5f - RoundedDistance(x, y, float(size), float(size), r); }, Vec4(b, b, b, b));
    // The middle lies between the two centre texels of each row and column, both well inside
    // the rounded box (unless the atlas was full and handed out the plain white sprite).
    s->flatCenter = true;
    return s;
}

std::shared_ptr<Sprite> Sprite::Circle() {
    White();
    return TheAtlas().Add(
        "UI/Circle", 64, 64, [](int x, int y) { return 0.5f - RoundedDistance(x, y, 64, 64, 32); }, Vec4(0));
}

std::shared_ptr<Sprite> Sprite::Ring() {
    White();
    return TheAtlas().Add(
        "UI/Ring", 64, 64,
        [](int x, int y) {
            float d = RoundedDistance(x, y, 64, 64, 32);
            return std::min(0.5f - d, 0.5f + (d + 6.f));
        },
        Vec4(0));
}

} // namespace eng
