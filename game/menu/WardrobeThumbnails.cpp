#include "game/menu/WardrobeThumbnails.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiResources.h"
#include "engine/ui/UiTexture.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/Wardrobe.h"
#include <cmath>
#include <map>
#include <memory>

namespace Tovrin {

using namespace eng;

namespace {
std::map<std::string, std::shared_ptr<Sprite>>& Cache() {
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    return cache;
}
int taken = 0;

// Where to look for each slot, as fractions of her height: the aim point, how
// much of her the picture spans, and a turn so that hair shows its shape.
struct Framing {
    float aim, span, turn;
};
Framing For(WearSlot slot) {
    switch (slot) {
    case WearSlot::Dress: return {0.52f, 1.02f, 18.f};
    case WearSlot::Shoes: return {0.07f, 0.3f, 35.f};
    case WearSlot::Hair: return {0.97f, 0.5f, 40.f};
    default: return {1.f, 0.26f, 0.f};
    }
}
} // namespace

std::string WardrobeThumbnails::Name(const std::string& girl, WearSlot slot, int item) {
    return "wearthumbs/" + girl + "_" + std::to_string(int(slot)) + "_" + std::to_string(item);
}

int WardrobeThumbnails::Taken() { return taken; }

void WardrobeThumbnails::Ensure(Wardrobe& closet, const std::string& girl, WearSlot slot, SisterAvatar* avatar) {
    if (!avatar || !avatar->head) return;
    int n = closet.Count(slot);
    bool missing = false;
    for (int i = 0; i < n; ++i) missing |= !Cache().count(Name(girl, slot, i));
    if (!missing) return;

    Transform* body = avatar->transform();
    const Vec3 feet = body->position();
    const float h = std::max(avatar->head->position().y - feet.y, 0.3f) * 1.12f;
    const Framing f = For(slot);
    constexpr float Fov = 30.f;
    const float dist = f.span * h / (2.f * std::tan(Fov * 0.5f * Deg2Rad));
    const Vec3 aim = feet + Vec3(0, f.aim * h, 0);
    const Vec3 dir = math::AngleAxis(f.turn, Vec3(0, 1, 0)) * body->forward();

    GameObject* go = GameObject::Create("Wardrobe camera");
    auto* cam = go->AddComponent<Camera>();
    cam->fieldOfView = Fov;
    cam->nearClipPlane = std::max(dist - h * 0.5f, 0.05f);
    cam->farClipPlane = dist + h * 0.5f; // nothing behind her: a clean card
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.95f, 0.92f, 0.98f, 1.f);
    cam->targetTexture = std::make_shared<RenderTexture>(Width, Height);
    go->transform()->SetPosition(aim + dir * dist);
    go->transform()->LookAt(aim);
    std::vector<uint8_t> rgba;
    for (int i = 0; i < n; ++i) {
        std::string name = Name(girl, slot, i);
        if (Cache().count(name)) continue;
        closet.Wear(slot, i);
        if (!cam->Render() || !cam->targetTexture->ReadPixels(rgba)) break;
        for (size_t p = 3; p < rgba.size(); p += 4) rgba[p] = 255;
        auto sprite = Sprite::FromTexture(UiTexture::FromRGBA(Width, Height, rgba.data()), name);
        Cache()[name] = sprite;
        UiResources::RegisterSprite(name, [sprite] { return sprite; });
        ++taken;
    }
    // Switched off now and removed at the end of the frame: removing it at once would
    // also tear down whatever else is waiting to go, such as the panel of the button
    // whose press is running this.
    go->SetActive(false);
    Destroy(go);
}

} // namespace Tovrin
