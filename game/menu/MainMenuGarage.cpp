// The garage: browsing the car and sister catalogues on the showroom turntable,
// buying with coins or by a rewarded advert, and choosing what the next lesson
// drives with. The preview rig leaves its place in the menu for the turntable
// and the main camera moves to the showroom; closing gives both back as they were.
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiResources.h"
#include "game/car/CarCatalog.h"
#include "game/car/CarRig.h"
#include "game/core/GameSettings.h"
#include "game/localization/ChineseLocalization.h"
#include "game/menu/MainMenuUI.h"
#include <utility>
#include "game/menu/Turntable.h"
#include "game/shell/Constant.h"
#include "game/sister/GirlCatalog.h"
#include "game/sister/SisterAvatar.h"
#include <algorithm>
#include <memory>

namespace Tovrin {

using namespace eng;

namespace {
// Show and Say ignore missing objects, so a scene may leave out optional parts of the garage
// without checks at each call.
void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
void Show(Button* b, bool on) {
    if (b) b->gameObject()->SetActive(on);
}
void Say(Text* t, const std::string& s) {
    if (t) t->text = s;
}
// Camera offset from the car, shared by OpenGarage and ShowOnly so that both frame it alike.
const Vec3 CarView(4.4f, 2.6f, 6.0f);
// The sister's body root under the rig (the avatar may sit on a child of it).
Transform* SisterRoot(CarRig* rig) {
    SisterAvatar* av = rig ? rig->Avatar() : nullptr;
    if (!av) return nullptr;
    // Climbs until the parent is the rig: for rig, body, avatar it stops at body. If the rig is
    // not among the ancestors, it ends at the topmost one.
    Transform* t = av->transform();
    while (t->parent() && t->parent() != rig->transform()) t = t->parent();
    return t;
}
// The root counts as being under itself, so a renderer on the sister's root object is included.
bool Under(Transform* t, Transform* root) {
    for (; t; t = t->parent())
        if (t == root) return true;
    return false;
}
} // namespace

bool MainMenuUI::BrowsedOwned() const {
    return carMode ? GameSettings::OwnsCar(browseCar) : GameSettings::OwnsGirl(browseGirl);
}

// All sisters share one price, while a car's price depends on its index and the size of the
// catalogue, taken as 0 when there is no catalogue.
int MainMenuUI::BrowsedPrice() const {
    if (!carMode) return GameSettings::GirlPrice;
    return GameSettings::CarPrice(browseCar, cars ? int(cars->cars.size()) : 0);
}

// Opens the garage, or only changes the tab when it is already open. The menu's state is saved in
// the first case alone; saving it again while open would record the showroom's values as the ones
// to restore.
void MainMenuUI::OpenGarage(bool carFirst) {
    if (!garagePanel) {
        Constant::Ensure()->showTip(carFirst ? "车辆商店即将开放,敬请期待!" : "妹妹商店即将开放,敬请期待!");
        return;
    }
    // The member is cleared before the function runs, so it runs once even if it leads back here.
    if (bringSquareIn) std::exchange(bringSquareIn, nullptr)();
    carMode = carFirst;
    if (garageOpen) {
        wearOpen = false;
    } else {
        garageOpen = true;
        if (preview) {
            // Must be read before the move to the turntable, as CloseGarage puts the preview back
            // here.
            homePos = preview->transform()->position();
            homeRot = preview->transform()->rotation();
            if (turntable) {
                preview->transform()->SetPositionAndRotation(turntable->transform()->position(),
                                                             turntable->transform()->rotation());
                turntable->spinning = true;
            }
        }
        CloseAllPanels();
        garageHidWasOn.clear();
        for (auto& go : garageHides) {
            // One entry is pushed for each object, false for a missing one, so both lists keep the
            // same indexes for CloseGarage.
            garageHidWasOn.push_back(go && go->activeSelf());
            Show(go, false);
        }
        Show(menuBackground, false);
        Open(garagePanel);
        Show(mainColumn, false);
        if (Camera* cam = Camera::main()) {
            // This very camera is remembered, so closing restores it even if another has become
            // the main camera meanwhile.
            garageCamera = cam;
            Transform* ct = cam->transform();
            garageCamPos = ct->position();
            garageCamRot = ct->rotation();
            garageClear = cam->clearFlags;
            garageColor = cam->backgroundColor;
            garageFar = cam->farClipPlane;
            cam->farClipPlane = GarageFarClip;
            // Read after the preview was moved, so the camera aims at the turntable and not at the
            // menu position. Without a preview it aims at the origin.
            Vec3 target = preview ? preview->transform()->position() : Vec3(0.f);
            ct->SetPosition(target + CarView);
            ct->LookAt(target + Vec3(0, 0.9f, 0));
            cam->clearFlags = CameraClearFlags::SolidColor;
            cam->backgroundColor = Color(0.035f, 0.045f, 0.06f, 1.f);
        }
        for (Light* l : Light::All())
            if (l->type == LightType::Directional && l->shadows != LightShadows::None && !garageSun) {
                garageSun = l;
                garageSunShadows = int(l->shadows);
                l->shadows = LightShadows::None;
            }
    }
    RefreshGarage();
}

// Undoes OpenGarage. garageOpen is cleared before UpdatePreview because the preview code reads it:
// closed means that car and sister are both drawn, with her seated.
void MainMenuUI::CloseGarage() {
    CloseWear();
    garageOpen = false;
    // Back in the menu the preview shows what the next lesson drives with.
    browseCar = GameSettings::SelectedCar();
    browseGirl = GameSettings::SelectedGirl();
    UpdatePreview();
    if (preview) {
        if (auto* look = preview->GetComponent<GarageLook>()) look->Set(false, Vec3(1.f));
        preview->transform()->SetPositionAndRotation(homePos, homeRot);
    }
    if (turntable) turntable->spinning = false;
    if (Camera* cam = garageCamera.Get()) {
        cam->transform()->SetPositionAndRotation(garageCamPos, garageCamRot);
        cam->clearFlags = garageClear;
        cam->backgroundColor = garageColor;
        cam->farClipPlane = garageFar;
    }
    garageCamera = nullptr;
    if (Light* sun = garageSun.Get()) sun->shadows = LightShadows(garageSunShadows);
    garageSun = nullptr;
    // Objects that were already off when the garage opened stay off.
    for (size_t i = 0; i < garageHides.size() && i < garageHidWasOn.size(); ++i)
        if (garageHidWasOn[i]) Show(garageHides[i], true);
    garageHidWasOn.clear();
    Show(menuBackground, true);
    Close(garagePanel);
    Show(mainColumn, true);
}

void MainMenuUI::Browse(int dir) {
    CloseWear();
    if (carMode) {
        int n = cars ? int(cars->cars.size()) : 0;
        // The second % n handles stepping back from the first entry: with 5 cars, index 0 and dir
        // -1, -1 % 5 is -1, plus 5 is 4, which is the last car.
        if (n > 0) browseCar = ((browseCar + dir) % n + n) % n;
    } else {
        int n = girls ? int(girls->girls.size()) : 0;
        if (n > 0) browseGirl = ((browseGirl + dir) % n + n) % n;
    }
    RefreshGarage();
}

// Redraws the whole panel from carMode and the browsed index, then the preview, so every change of
// tab, entry or ownership can end with this one call. An entry missing from the catalogue leaves
// the old name and details in place.
void MainMenuUI::RefreshGarage() {
    Show(specsBox, carMode);
    Show(infoBox, !carMode);
    bool owned = BrowsedOwned();
    std::string price = std::to_string(BrowsedPrice());
    if (carMode) {
        if (const CarDef* def = cars ? cars->Get(browseCar) : nullptr) {
            std::string name = ChineseLocalization::CarName(def->displayName);
            Say(garageName, name);
            Say(carName, name);
            Say(garageInfo, "最高速度  " + std::to_string(def->speed) + "\n操控  " + std::to_string(def->handling) +
                                (owned ? "\n已拥有" : "\n价格  " + price));
            auto bar = [](RectTransform* fill, int rating) {
                // Ratings run from 0 to 5 and scale the bar's width: 3 gives 0.6, and anything
                // above 5 stays at full width.
                if (fill) fill->transform()->SetLocalScale(Vec3(std::clamp(float(rating) / 5.f, 0.f, 1.f), 1.f, 1.f));
            };
            bar(speedFill.Get(), def->speed);
            bar(handlingFill.Get(), def->handling);
        }
    } else if (const GirlStyle* style = girls ? girls->Get(browseGirl) : nullptr) {
        std::string name = ChineseLocalization::GirlName(style->name);
        Say(garageName, name);
        Say(carName, name);
        Say(garageInfo, ChineseLocalization::GirlTagline(style->tagline) + (owned ? "\n已拥有" : "\n价格  " + price));
    }
    Say(buyLabel, owned ? "已拥有" : price);
    Say(selectLabel, playFlow ? "下一步" : carMode ? "选择车辆" : "选择妹妹");
    Say(girlTabLabel, "姐妹");
    Say(carTabLabel, "车辆");
    Show(titleCar, carMode);
    Show(titleSister, !carMode);
    Show(buyButton, !owned);
    Show(unlockAdButton, !owned);
    if (unlockAdButton)
        if (auto* img = unlockAdButton->GetComponent<Image>())
            img->SetSprite(UiResources::LoadSprite(carMode ? "uiart/btn_watch_car" : "uiart/btn_watch_items"),
                           Image::Type::Simple);
    UpdatePreview();
    RefreshWear();
}

// Rebuilds the preview in a fixed order: show every part, apply the models, set the look, pose the
// sister, then hide what the current tab does not show. ShowOnly has to come last, because the
// first step switches every renderer back on.
void MainMenuUI::UpdatePreview() {
    if (!preview) return;
    // Every part drawn while she is placed: the seat fit measures what is drawn.
    for (Renderer* r : preview->GetComponentsInChildren<Renderer>(true)) r->SetEnabled(true);
    preview->Apply(browseCar, browseGirl);
    if (GarageLook* look = GarageLook::Create(preview->gameObject())) look->Set(garageOpen, Vec3(1.f));
    // She stands only while sisters are being browsed; in the car tab and in the menu she sits in
    // the car.
    if (!garageOpen || carMode) ShowroomPose::Sit(preview.Get());
    else ShowroomPose::Stand(preview.Get(), -1.f);
    ShowOnly();
}

void MainMenuUI::ShowOnly() {
    if (!preview) return;
    Transform* sister = SisterRoot(preview.Get());
    for (Renderer* r : preview->GetComponentsInChildren<Renderer>(true)) {
        bool hers = sister && Under(r->transform(), sister);
        // The car tab hides her parts, the sister tab hides everything else, and a closed garage
        // shows both. Without an avatar no part counts as hers, so the sister tab draws nothing.
        r->SetEnabled(!garageOpen || (carMode ? !hers : hers));
    }
    if (turntable) turntable->spinning = garageOpen && carMode;
    Camera* cam = garageCamera.Get();
    // The camera is moved only while the garage holds it; CloseGarage has its own values to put
    // back.
    if (!cam || !garageOpen) return;
    Transform* ct = cam->transform();
    SisterAvatar* av = preview->Avatar();
    if (carMode || !av) {
        Vec3 p = preview->transform()->position();
        ct->SetPosition(p + CarView);
        ct->LookAt(p + Vec3(0, 0.9f, 0));
    } else {
        Transform* at = av->transform();
        Vec3 p = at->position();
        // Placed in front of her along her own forward direction, so she faces the camera however
        // the preview is turned. This needs the pose to be set already, as UpdatePreview does.
        ct->SetPosition(p + at->forward() * 3.4f + Vec3(0, 1.1f, 0));
        ct->LookAt(p + Vec3(0, 0.8f, 0));
    }
}

void MainMenuUI::TurnPreview(float dt) {
    // Scaled by dt, so the speed does not depend on the frame rate.
    if (garageOpen && carMode && preview) preview->transform()->Rotate(Vec3(0, 18.f * dt, 0), true);
}

// Leaves the garage with something the player owns: an owned entry becomes the selection, and one
// not owned falls back to the earlier selection. The settings are flushed before the flow moves on
// or the garage closes.
void MainMenuUI::GarageNext() {
    if (carMode) {
        if (GameSettings::OwnsCar(browseCar)) GameSettings::SetSelectedCar(browseCar);
        else browseCar = GameSettings::SelectedCar();
    } else {
        if (GameSettings::OwnsGirl(browseGirl)) GameSettings::SetSelectedGirl(browseGirl);
        else browseGirl = GameSettings::SelectedGirl();
    }
    GameSettings::Flush();
    RefreshCoins();
    if (playFlow) FlowAdvance();
    else CloseGarage();
}

void MainMenuUI::BuyBrowsed() {
    if (BrowsedOwned()) return;
    int price = BrowsedPrice();
    // The item is given only after Spend succeeds. On a refusal nothing changes but the info text,
    // which names the shortfall: a price of 500 with 320 coins shows 180.
    if (GameSettings::Spend(price)) {
        if (carMode) GameSettings::GiveCar(browseCar);
        else GameSettings::GiveGirl(browseGirl);
        RefreshGarage();
        RefreshCoins();
        return;
    }
    Say(garageInfo, "金币不足,还差 " + std::to_string(price - GameSettings::Coins()) + " 枚.");
}

void MainMenuUI::WatchGarageUnlock() {
    // The tab and index are copied before the advert, because the player may browse on before the
    // answer comes and must get the item the advert was opened for.
    bool car = carMode;
    int index = car ? browseCar : browseGirl;
    if (car ? GameSettings::OwnsCar(index) : GameSettings::OwnsGirl(index)) return;
    Ref<MainMenuUI> self(this);
    auto done = std::make_shared<bool>(false);
    Constant::Ensure()->openVideo([self, done, car, index] {
        if (*done) return; // a repeated host answer unlocks once
        *done = true;
        if (car) GameSettings::GiveCar(index);
        else GameSettings::GiveGirl(index);
        GameSettings::Flush();
        // The item is already stored here, so it is kept even when the menu has gone; only the
        // redraw needs the menu.
        if (self) {
            self->RefreshGarage();
            self->RefreshCoins();
        }
    });
}

} // namespace Tovrin
