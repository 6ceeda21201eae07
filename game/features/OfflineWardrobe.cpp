// The feature layer's wardrobe popup: the selected sister's four slots as rows of
// item buttons, and beside the popup a picture of her wearing what is stored.
// Pressing an item buys it when it is not hers yet (300 coins), makes it the worn
// item of its slot, dresses her again everywhere she is shown and redraws.
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTexture.h"
#include "game/car/CarRig.h"
#include "game/core/GameSettings.h"
#include "game/features/OfflineFeatures.h"
#include "game/localization/ChineseLocalization.h"
#include "game/sister/GirlCatalog.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/ToonGirl.h"
#include "game/sister/Wardrobe.h"
#include <array>
#include <cmath>
#include <memory>

namespace Tovrin {

using namespace eng;

namespace {
const std::array<const char*, WearSlotCount> RowNames = {"服装", "鞋子", "发型", "眼镜"};
// Out of every scene's way: the model is only switched on while she is photographed.
const Vec3 ModelPlace(0.f, 1000.f, 0.f);
constexpr int PictureW = 176, PictureH = 400;

// The girl whose wardrobe this is: the sister style of the avatar on its model.
std::string GirlOf(Wardrobe* closet) {
    SisterAvatar* av = closet->GetComponentInChildren<SisterAvatar>(true);
    if (!av) av = closet->GetComponentInParent<SisterAvatar>();
    return av && av->style ? av->style->name : std::string();
}
} // namespace

void OfflineFeatures::OnDestroy() {
    if (wardrobeModel) Destroy(wardrobeModel.Get());
}

Wardrobe* OfflineFeatures::WardrobeCloset() const {
    return wardrobeModel ? wardrobeModel->GetComponentInChildren<Wardrobe>(true) : nullptr;
}

GameObject* OfflineFeatures::WardrobeModelFor(const GirlStyle& girl) {
    if (wardrobeModel && wardrobeGirl == girl.name) return wardrobeModel.Get();
    if (wardrobeModel) Destroy(wardrobeModel.Get());
    wardrobeModel = nullptr;
    wardrobeGirl = girl.name;
    if (!girl.bodyModel) return nullptr;
    // At the scene's root: the host object may be a user-interface one.
    GameObject* holder = GameObject::Create("Wardrobe sister");
    holder->transform()->SetPosition(ModelPlace);
    GameObject* model = girl.bodyModel(holder->transform());
    if (!model) {
        Destroy(holder);
        return nullptr;
    }
    if (auto* toon = model->GetComponentInChildren<ToonGirl>(true)) {
        if (toon->animator) toon->animator->SetEnabled(false);
        toon->ApplyStandPose();
    }
    holder->SetActive(false);
    wardrobeModel = holder;
    return holder;
}

// Her picture, left of the popup: the model switched on for one render from the front.
// Nothing is drawn without a graphics device; the model is dressed all the same.
void OfflineFeatures::ShowWardrobeSister(Transform* popup) {
    if (!wardrobeModel) return;
    Image* card = ui::CreatePanel(popup, Color(0.95f, 0.92f, 0.98f, 1.f), "SisterPicture", 18);
    card->rectTransform()->SetAnchorRect(-0.205f, 0.1f, -0.015f, 0.9f);
    card->raycastTarget = false;
    wardrobeModel->SetActive(true);
    GameObject* go = GameObject::Create("Wardrobe picture camera");
    auto* cam = go->AddComponent<Camera>();
    constexpr float Fov = 30.f, Height = 1.06f;
    const float dist = Height * 1.08f / (2.f * std::tan(Fov * 0.5f * Deg2Rad));
    const Vec3 aim = ModelPlace + Vec3(0.f, Height * 0.5f, 0.f);
    cam->fieldOfView = Fov;
    cam->nearClipPlane = std::max(dist - 1.f, 0.05f);
    cam->farClipPlane = dist + 1.f;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = card->color;
    cam->targetTexture = std::make_shared<RenderTexture>(PictureW, PictureH);
    go->transform()->SetPosition(aim + math::AngleAxis(16.f, Vec3(0, 1, 0)) * Vec3(0, 0.08f, dist));
    go->transform()->LookAt(aim);
    std::vector<uint8_t> rgba;
    if (cam->Render() && cam->targetTexture->ReadPixels(rgba)) {
        for (size_t p = 3; p < rgba.size(); p += 4) rgba[p] = 255;
        GameObject* pic = ui::CreateRect(card->transform(), "Sister", 0.04f, 0.02f, 0.96f, 0.98f);
        auto* img = pic->AddComponent<Image>();
        img->SetSprite(Sprite::FromTexture(UiTexture::FromRGBA(PictureW, PictureH, rgba.data()), "wardrobe sister"),
                       Image::Type::Simple);
        img->preserveAspect = true;
        img->raycastTarget = false;
    }
    // Not destroyed at once: that would also end the popup this press is running from.
    go->SetActive(false);
    Destroy(go);
    wardrobeModel->SetActive(false);
}

void OfflineFeatures::OpenWardrobe() {
    CarRig* rig = FindObjectOfType<CarRig>();
    if (!rig || !rig->girls) {
        Open("请先在车库选择姐妹");
        return;
    }
    const GirlStyle* girl = rig->girls->Get(GameSettings::SelectedGirl());
    GameObject* model = girl ? WardrobeModelFor(*girl) : nullptr;
    Wardrobe* closet = model ? WardrobeCloset() : nullptr;
    // Her name as the garage shows it; her choices stay stored under her own name.
    Transform* p = Open("姐妹衣橱 - " + (girl ? ChineseLocalization::GirlName(girl->name) : std::string()));
    if (!closet) {
        Label(p, "该角色没有可用换装数据", 0.1f, 0.3f, 0.9f, 0.7f, 20);
        return;
    }
    const std::string name = girl->name;
    closet->WearSaved(name);
    for (int s = 0; s < WearSlotCount; ++s) {
        const WearSlot slot = WearSlot(s);
        const float y0 = 0.67f - 0.15f * float(s), y1 = 0.79f - 0.15f * float(s);
        Label(p, RowNames[size_t(s)], 0.01f, y0, 0.14f, y1, 16);
        const int n = closet->Count(slot), worn = GameSettings::Worn(name, slot);
        for (int i = 0; i < n; ++i) {
            std::string text = (i == worn ? "✓ " : "") + std::to_string(i + 1);
            if (!GameSettings::OwnsWear(name, slot, i)) text += "\n" + std::to_string(GameSettings::WearPrice) + "币";
            float x0 = 0.16f + 0.81f * float(i) / float(n), x1 = 0.16f + 0.81f * float(i + 1) / float(n) - 0.006f;
            AddButton(p, text, x0, y0, x1, y1, [this, name, slot, i] {
                if (!GameSettings::OwnsWear(name, slot, i)) {
                    if (!GameSettings::Spend(GameSettings::WearPrice)) return;
                    GameSettings::GiveWear(name, slot, i);
                }
                GameSettings::SetWorn(name, slot, i);
                GameSettings::Flush();
                // Only her own models: another sister shown somewhere keeps her own choices.
                for (Wardrobe* w : FindObjectsOfType<Wardrobe>(true))
                    if (GirlOf(w) == name) w->WearSaved(name);
                OpenWardrobe();
            });
        }
    }
    ShowWardrobeSister(p);
}

} // namespace Tovrin
