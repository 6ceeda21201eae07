// The wardrobe cards' pictures taken from inside a button press whose handler has
// already sent its own panel away (as a popup does when it redraws itself): the
// pictures are taken, and nothing is torn down while the press still runs. Run it
// in the sanitizer build too: freeing the pressed button under its own handler
// shows there as a use after free.
#include "tests/TestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiFactory.h"
#include "game/car/CarRig.h"
#include "game/core/GameSettings.h"
#include "game/menu/MainMenuUI.h"
#include "game/menu/WardrobeThumbnails.h"
#include "game/sister/GirlCatalog.h"

using namespace eng;
using namespace Tovrin;

namespace {
// Notes when its object is really gone (not merely marked to go).
class GoneFlag : public Component {
public:
    bool* gone = nullptr;
    void OnDestroy() override {
        if (gone) *gone = true;
    }
};
} // namespace

TEST_F(WindowTest, WardrobeThumbnailsTakenFromAButtonPressLeaveThePressedPanelUntilTheFrameEnds) {
    if (!Ready()) return;
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
    // In a window the square with the preview car comes in behind the menu's first frame.
    for (int i = 0; i < 3; ++i) Frame();
    MainMenuUI* ui = MainMenuUI::Instance;
    ASSERT_TRUE(ui && ui->preview && ui->girls);
    // A sister and a slot no other picture of this run has taken yet.
    const int girl = int(ui->girls->girls.size()) - 1;
    GameSettings::GiveGirl(girl);
    ui->OpenGarage(false);
    for (int i = 0; i < girl; ++i) ui->Browse(+1);
    Frame();
    ASSERT_EQ(ui->browseGirl, girl);

    GameObject* panel = ui::CreateRect(ui->transform(), "PressedPanel");
    bool gone = false;
    panel->AddComponent<GoneFlag>()->gone = &gone;
    Button* button = ui::CreateButton(panel->transform(), "pressMe", "衣橱", Color::White(), 20, nullptr);
    const int before = WardrobeThumbnails::Taken();
    bool goneDuringPress = true;
    int takenDuringPress = 0;
    button->onClick.Subscribe([&] {
        Destroy(panel);
        ui->OpenWear(int(WearSlot::Glasses));
        takenDuringPress = WardrobeThumbnails::Taken() - before;
        goneDuringPress = gone;
    });
    ASSERT_TRUE(button->Press());

    EXPECT_GT(takenDuringPress, 0) << "the glasses were photographed inside the press";
    EXPECT_FALSE(goneDuringPress) << "the pressed panel outlived its own press";
    EXPECT_FALSE(GameObject::Find("Wardrobe camera")) << "the photo camera is off at once";
    Frame();
    EXPECT_TRUE(gone) << "and both went at the end of the frame";
    EXPECT_TRUE(ui->wearOpen);
}
