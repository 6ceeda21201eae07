// The menu scene in-process: what it reports to the host and the start-up rule.
#include "tests/TestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "game/core/GameSettings.h"
#include "game/menu/MainMenuUI.h"
#include "game/shell/Constant.h"
#include "game/shell/Health.h"

using namespace eng;
using namespace Tovrin;

namespace {
int ReportsOf(int n) {
    int count = 0;
    for (auto& e : Log::Captured())
        if (e.text == "changeState " + std::to_string(n)) ++count;
    return count;
}
} // namespace

TEST_F(EngineTest, MenuReportsTheMainColumnEachTimeItComesBackAndItsPanelsWhenShown) {
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
    Frame();
    MainMenuUI* ui = MainMenuUI::Instance;
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ReportsOf(1), 1) << "the main column is on screen at start";
    EXPECT_EQ(ReportsOf(11), 0) << "hidden panels report nothing yet";
    ASSERT_TRUE(ui->levelSettingsButton->Press());
    Frame();
    EXPECT_EQ(ReportsOf(11), 1) << "the time page came on screen";
    ASSERT_TRUE(ui->closeTime->Press());
    Frame();
    EXPECT_EQ(ReportsOf(1), 2) << "the main column reports again after having been hidden";

    // A panel opened twice reports twice; the start button is ignored during the flow.
    ASSERT_TRUE(ui->levelSettingsButton->Press());
    ui->StartGame();
    Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
    EXPECT_EQ(ReportsOf(11), 2);
}

TEST_F(EngineTest, TheStartUpScreenComesFirstWhateverSceneOpened) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
    Health::Initialize();
    Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "health");
    Health::Initialize(); // already there: stays
    Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "health");
}

TEST_F(EngineTest, SpinWithoutAWheelPaysNothing) {
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
    Frame();
    MainMenuUI* ui = MainMenuUI::Instance;
    ASSERT_NE(ui, nullptr);
    // Take the wheel out of the panel: the spin button must not pay.
    if (Transform* w = ui->spinPanel->transform()->FindDeep("Wheel")) DestroyImmediate(w->gameObject());
    ui->wheel.Reset();
    ui->Open(ui->spinPanel);
    ui->SpinTapped();
    Run(3.f);
    EXPECT_EQ(GameSettings::Coins(), 100);
    EXPECT_FALSE(ui->localSpinning);
}
