// The feature layer's wardrobe popup on the menu: the sister it shows wears the
// stored outfit, pressing an item she owns wears it, one she does not own is
// bought for 300 coins only when there are enough, and every model of her is
// dressed again while another sister shown at the same time keeps her own clothes.
#include "tests/TestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "game/car/CarRig.h"
#include "game/core/GameSettings.h"
#include "game/features/OfflineFeatures.h"
#include "game/localization/ChineseLocalization.h"
#include "game/localization/LocalizationManager.h"
#include "engine/ui/Text.h"
#include "game/menu/MainMenuUI.h"
#include "game/sister/GirlCatalog.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/Wardrobe.h"
#include <set>

using namespace eng;
using namespace Tovrin;

namespace {

// The item a closet has on in a slot: all its parts on and no part that only
// another item of the slot has (-1 when none matches).
int Wearing(Wardrobe& closet, WearSlot slot) {
    const auto& items = closet.Items(slot);
    for (size_t i = 0; i < items.size(); ++i) {
        std::set<GameObject*> mine;
        bool on = true;
        for (auto& p : items[i].parts) {
            mine.insert(p.Get());
            on = on && p->activeSelf();
        }
        for (size_t k = 0; k < items.size() && on; ++k)
            for (auto& p : items[k].parts)
                if (!mine.count(p.Get()) && p->activeSelf()) on = false;
        if (on && !items[i].parts.empty()) return int(i);
    }
    return -1;
}

Wardrobe* ClosetOf(CarRig* rig) {
    return rig && rig->Avatar() ? rig->Avatar()->GetComponentInChildren<Wardrobe>(true) : nullptr;
}

Button* ButtonNamed(OfflineFeatures& f, const std::string& name) {
    if (!f.popup) return nullptr;
    for (Button* b : f.popup->GetComponentsInChildren<Button>(true))
        if (b->gameObject()->name == name) return b;
    return nullptr;
}

// The buttons of a row are made slot by slot, item by item: the n-th button of the
// slot's row (after the close button).
Button* ItemButton(OfflineFeatures& f, Wardrobe& closet, WearSlot slot, int item) {
    auto buttons = f.popup->GetComponentsInChildren<Button>(true);
    size_t index = 1;
    for (int s = 0; s < int(slot); ++s) index += size_t(closet.Count(WearSlot(s)));
    index += size_t(item);
    return index < buttons.size() ? buttons[index] : nullptr;
}

} // namespace

TEST_F(EngineTest, OfflineWardrobePopupDressesHerFromTheStoreAndPressingWearsOrBuys) {
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
    Frame();
    MainMenuUI* ui = MainMenuUI::Instance;
    ASSERT_TRUE(ui && ui->preview && ui->girls);
    auto* features = ui->GetComponent<OfflineFeatures>();
    ASSERT_NE(features, nullptr);
    const std::string girl = ui->girls->Get(GameSettings::SelectedGirl())->name;
    GameSettings::GiveWear(girl, WearSlot::Dress, 2);
    GameSettings::SetWorn(girl, WearSlot::Dress, 2);
    GameSettings::GiveWear(girl, WearSlot::Glasses, 3);
    GameSettings::SetWorn(girl, WearSlot::Glasses, 3);

    features->OpenWardrobe();
    ASSERT_TRUE(features->popup);
    EXPECT_EQ(features->popup->name, "姐妹衣橱 - " + ChineseLocalization::GirlName(girl));
    Wardrobe* shown = features->WardrobeCloset();
    ASSERT_NE(shown, nullptr) << "the popup shows her";
    EXPECT_EQ(Wearing(*shown, WearSlot::Dress), 2) << "the stored dress, not her default";
    EXPECT_EQ(Wearing(*shown, WearSlot::Glasses), 3);
    EXPECT_EQ(Wearing(*shown, WearSlot::Hair), 0);
    EXPECT_NE(ButtonNamed(*features, "✓ 3"), nullptr) << "the worn dress is ticked";
    EXPECT_NE(ButtonNamed(*features, "2\n300币"), nullptr) << "an item not hers shows its price";

    // Too few coins: nothing bought, nothing worn, the same popup.
    ASSERT_EQ(GameSettings::Coins(), GameSettings::StartCoins);
    GameObject* before = features->popup.Get();
    Button* hair1 = ItemButton(*features, *shown, WearSlot::Hair, 1);
    ASSERT_TRUE(hair1);
    ASSERT_EQ(hair1->gameObject()->name, "2\n300币");
    hair1->onClick.Invoke();
    EXPECT_EQ(GameSettings::Coins(), GameSettings::StartCoins);
    EXPECT_FALSE(GameSettings::OwnsWear(girl, WearSlot::Hair, 1));
    EXPECT_EQ(GameSettings::Worn(girl, WearSlot::Hair), 0);
    EXPECT_EQ(features->popup.Get(), before);
    EXPECT_EQ(Wearing(*shown, WearSlot::Hair), 0);

    // Enough coins: bought, worn at once, on her in the popup and on the menu's car.
    GameSettings::SetCoins(1000);
    hair1->onClick.Invoke();
    EXPECT_EQ(GameSettings::Coins(), 1000 - GameSettings::WearPrice);
    EXPECT_TRUE(GameSettings::OwnsWear(girl, WearSlot::Hair, 1));
    EXPECT_EQ(GameSettings::Worn(girl, WearSlot::Hair), 1);
    EXPECT_NE(features->popup.Get(), before) << "the popup is drawn again";
    EXPECT_EQ(features->WardrobeCloset(), shown) << "the same model of her, dressed again";
    EXPECT_EQ(Wearing(*shown, WearSlot::Hair), 1);
    EXPECT_NE(ButtonNamed(*features, "✓ 2"), nullptr);
    Wardrobe* menuSister = ClosetOf(ui->preview.Get());
    ASSERT_NE(menuSister, nullptr);
    EXPECT_EQ(Wearing(*menuSister, WearSlot::Hair), 1) << "the menu's sister is dressed again too";
    EXPECT_EQ(Wearing(*menuSister, WearSlot::Dress), 2);

    // An item she owns is only put on; another sister on show keeps her own clothes.
    ui->OpenGarage(false);
    ui->Browse(+1);
    Frame();
    ASSERT_NE(ui->preview->Girl()->name, girl);
    Wardrobe* other = ClosetOf(ui->preview.Get());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(Wearing(*other, WearSlot::Dress), 0);
    features->OpenWardrobe();
    shown = features->WardrobeCloset();
    Button* dress0 = ItemButton(*features, *shown, WearSlot::Dress, 0);
    ASSERT_TRUE(dress0);
    ASSERT_EQ(dress0->gameObject()->name, "1");
    dress0->onClick.Invoke();
    EXPECT_EQ(GameSettings::Coins(), 1000 - GameSettings::WearPrice);
    EXPECT_EQ(GameSettings::Worn(girl, WearSlot::Dress), 0);
    EXPECT_EQ(Wearing(*shown, WearSlot::Dress), 0);
    EXPECT_EQ(Wearing(*other, WearSlot::Dress), 0);
    EXPECT_EQ(Wearing(*other, WearSlot::Hair), 0) << "not dressed by the popup's sister's choices";
}

TEST_F(EngineTest, OfflineWardrobePopupWithoutACarRigSaysWhereToChooseHer) {
    GameObject* host = GameObject::Create("Host");
    auto* features = host->AddComponent<OfflineFeatures>();
    Frame();
    features->OpenWardrobe();
    ASSERT_TRUE(features->popup);
    EXPECT_EQ(features->popup->name, "请先在车库选择姐妹");
    EXPECT_EQ(features->WardrobeCloset(), nullptr);
}

// The popup names her as the garage does, in the game's Chinese whatever language the
// shell's own screens are set to; what she wears stays stored under her catalogue name.
TEST_F(EngineTest, OfflineWardrobePopupNamesHerAsTheGarageDoesInEitherShellLanguage) {
    for (const char* lang : {LocalizationManager::chinese, LocalizationManager::english}) {
        SCOPED_TRACE(lang);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetString("lang", lang);
        LocalizationManager::ResetForTests();
        ASSERT_EQ(LocalizationManager::GetInstance().language, lang);
        ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
        Frame();
        MainMenuUI* ui = MainMenuUI::Instance;
        ASSERT_TRUE(ui && ui->girls && ui->garageName);
        ui->OpenGarage(false);
        const std::string key = ui->BrowsedGirl(), shown = ui->garageName->text;
        ASSERT_EQ(shown, "索菲娅");
        auto* features = ui->GetComponent<OfflineFeatures>();
        ASSERT_NE(features, nullptr);
        features->OpenWardrobe();
        ASSERT_TRUE(features->popup);
        EXPECT_EQ(features->popup->name, "姐妹衣橱 - " + shown);
        Text* title = features->popup->GetComponentInChildren<Text>();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text, features->popup->name);
        EXPECT_EQ(features->wardrobeGirl, key);
        ASSERT_NE(key, shown);
        GameSettings::GiveWear(key, WearSlot::Dress, 1);
        features->OpenWardrobe();
        Button* dress1 = ButtonNamed(*features, "2");
        ASSERT_NE(dress1, nullptr) << "the second dress, hers now";
        dress1->onClick.Invoke();
        EXPECT_EQ(GameSettings::Worn(key, WearSlot::Dress), 1) << "stored under her catalogue name";
        EXPECT_EQ(GameSettings::Worn(shown, WearSlot::Dress), 0) << "not under the name shown";
        ui->CloseGarage();
    }
    LocalizationManager::ResetForTests();
}
