// The menu's start-up: in a window its buttons come on screen and answer before
// the town square behind them is drawn; the square, its camera and the dressed
// preview car follow a frame later and nothing the menu needs goes missing.
#include "tests/TestSupport.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "content/MenuArt.h"
#include "content/MenuScene.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiTexture.h"
#include "game/car/CarRig.h"
#include "game/core/GameSettings.h"
#include "game/menu/MainMenuUI.h"
#include "game/menu/Turntable.h"
#include <gtest/gtest.h>

using namespace eng;
using namespace Tovrin;

namespace {

Camera* SquareCamera() { return FindObjectOfType<Camera>(true); }

// One drawn frame, as the game's window loop runs it.
void DrawnFrame() {
    Engine::Frame(1.f / 60.f);
    Window::Present();
    Input::BeginFrame();
}

// Frames until the sky over the square has faded away (or a generous cap).
int FramesUntilTheCoverIsGone() {
    int n = 0;
    for (; n < 200; ++n) {
        GameObject* cover = GameObject::Find("BackdropCover");
        if (!cover || !cover->activeSelf()) return n;
        DrawnFrame();
    }
    return n;
}

class MenuStartUpTest : public WindowTest {
protected:
    // A first start's menu after its first shown frame.
    static MainMenuUI* FirstFrameMenu() {
        PlayerPrefs::DeleteAll();
        if (!SceneManager::LoadSceneNow("MainMenu")) return nullptr;
        DrawnFrame();
        return MainMenuUI::Instance;
    }
};

} // namespace

TEST_F(MenuStartUpTest, TheButtonsComeFirstAndTheSquareFadesInWithTheDressedPreview) {
    if (!Ready()) return;
    MainMenuUI* ui = FirstFrameMenu();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->offlineWired) << "the first shown frame has its buttons wired";
    EXPECT_TRUE(ui->mainColumn->activeInHierarchy());
    Camera* cam = SquareCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_FALSE(cam->enabled()) << "the square is not drawn in the first frame";
    GameObject* cover = GameObject::Find("BackdropCover");
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->activeInHierarchy());
    EXPECT_EQ(cover->transform()->GetSiblingIndex(), 0) << "the sky lies under every button";

    DrawnFrame();
    ASSERT_TRUE(ui->preview && ui->turntable) << "the second frame builds the showroom and the preview";
    ASSERT_NE(ui->preview->Car(), nullptr) << "the preview is dressed before it comes on screen";
    EXPECT_FALSE(cam->enabled()) << "one step a frame, so that a tap between them is taken";
    DrawnFrame();
    EXPECT_TRUE(cam->enabled()) << "the third frame draws the square";
    EXPECT_EQ(ui->preview->Car()->displayName, ui->cars->Get(GameSettings::SelectedCar())->displayName);

    // The sky fades out over its time rather than vanishing, then is gone for good.
    DrawnFrame();
    DrawnFrame();
    float alpha = cover->GetComponent<CanvasGroup>()->alpha;
    EXPECT_GT(alpha, 0.f);
    EXPECT_LT(alpha, 1.f);
    int left = FramesUntilTheCoverIsGone();
    EXPECT_LT(left, 200);
    EXPECT_GE(left + 3, int(MenuBackdropFadeSeconds * 60.f) - 2) << "a fade, not a cut";
    EXPECT_TRUE(cam->enabled());
}

// By its button or by any other way in (the play-setup flow, a script), the same.
TEST_F(MenuStartUpTest, OpeningTheGarageInTheFirstFrameBringsTheSquareAtOnce) {
    if (!Ready()) return;
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "the sister shop's button" : "OpenGarage itself");
        MainMenuUI* ui = FirstFrameMenu();
        ASSERT_NE(ui, nullptr);
        Camera* cam = SquareCamera();
        ASSERT_TRUE(cam && !cam->enabled());

        // The player taps the sister shop the moment the menu shows.
        if (byButton) ASSERT_TRUE(ui->sisterShopButton->Press());
        else ui->OpenGarage(false);
        EXPECT_TRUE(ui->garageOpen);
        EXPECT_FALSE(ui->carMode);
        EXPECT_TRUE(cam->enabled()) << "the garage has its camera";
        EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor) << "and has moved it to the showroom";
        ASSERT_TRUE(ui->preview && ui->turntable);
        EXPECT_LT(glm::length(ui->preview->transform()->position() - ui->turntable->transform()->position()), 1e-4f);
        ASSERT_NE(ui->preview->Girl(), nullptr);
        GameObject* cover = GameObject::Find("BackdropCover");
        EXPECT_TRUE(!cover || !cover->activeSelf()) << "the garage cuts to its studio with no sky over it";
        DrawnFrame();
        EXPECT_EQ(ui->OpenPage(), "garage");

        // Closing gives the square back; the preview stays dressed.
        ui->CloseGarage();
        for (int i = 0; i < 40; ++i) DrawnFrame();
        EXPECT_FALSE(ui->garageOpen);
        EXPECT_TRUE(cam->enabled());
        EXPECT_NE(ui->preview->Car(), nullptr);
        cover = GameObject::Find("BackdropCover");
        EXPECT_TRUE(!cover || !cover->activeSelf());
    }
}

TEST_F(MenuStartUpTest, StartingALessonFromTheFirstFrameLoadsIt) {
    if (!Ready()) return;
    MainMenuUI* ui = FirstFrameMenu();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->continueButton->Press());
    for (int i = 0; i < 4 && SceneManager::ActiveSceneName() == "MainMenu"; ++i) DrawnFrame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), GameSettings::GameScene);
}

// Headless nothing is drawn: the square, its camera and the preview are there at once.
TEST_F(EngineTest, HeadlessTheMenuHasItsSquareFromTheStart) {
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
    Frame();
    MainMenuUI* ui = MainMenuUI::Instance;
    ASSERT_NE(ui, nullptr);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->enabled());
    EXPECT_EQ(GameObject::Find("BackdropCover"), nullptr);
    ASSERT_TRUE(ui->preview && ui->turntable);
    EXPECT_NE(ui->preview->Car(), nullptr);
}

// The pictures painted ahead on their own thread are the ones painted on demand:
// asked for while the painter is busy, each comes out whole and the right size.
TEST(MenuArtTest, PicturesPaintedAheadAreCompleteWhileThePainterRuns) {
    MenuArt::PaintAhead();
    const char* names[] = {"uiart/wheel", "uiart/arc", "uiart/coin", "uiart/city", "ExtraUnlockVideo"};
    const int sizes[][2] = {{320, 320}, {96, 96}, {64, 64}, {128, 128}, {140, 94}};
    for (size_t i = 0; i < std::size(names); ++i) {
        auto sprite = MenuArt::Get(names[i]);
        ASSERT_NE(sprite, nullptr) << names[i];
        ASSERT_NE(sprite->texture, nullptr) << names[i];
        const UiTexture& tex = *sprite->texture;
        EXPECT_EQ(tex.width(), sizes[i][0]) << names[i];
        EXPECT_EQ(tex.height(), sizes[i][1]) << names[i];
        // Whole: both halves of the picture carry paint, none of it still being written.
        const auto& px = tex.pixels();
        ASSERT_EQ(px.size(), size_t(tex.width()) * size_t(tex.height()) * 4) << names[i];
        size_t half = px.size() / 2;
        int top = 0, bottom = 0;
        for (size_t p = 3; p < px.size(); p += 4) (p < half ? top : bottom) += px[p] > 0;
        EXPECT_GT(top, 0) << names[i];
        EXPECT_GT(bottom, 0) << names[i];
        EXPECT_EQ(MenuArt::Get(names[i]), sprite) << "painted once";
    }
    EXPECT_EQ(MenuArt::Get("uiart/none"), nullptr);
    MenuArt::PaintAhead(); // a second call starts nothing
}
