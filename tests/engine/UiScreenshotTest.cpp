// Draws UI in a real GL window and reads the pixels back.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Graphics.h"
#include "engine/render/PngCodec.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include <SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace eng;

namespace {

class UiScreenshotTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
#if defined(__SANITIZE_ADDRESS__)
        // The GL driver is unloaded at exit, so its own allocations cannot be told apart
        // from ours; our leaks are caught by the headless UI tests.
        __lsan_disable();
        lsanOff = true;
#endif
        if (!Window::Open("Tovrin UI test", 1280, 720)) GTEST_SKIP() << "no GL window";
        Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        Window::Close();
        EngineTest::TearDown();
#if defined(__SANITIZE_ADDRESS__)
        if (lsanOff) __lsan_enable();
#endif
    }
    bool lsanOff = false;
    // Runs frames with rendering and returns the last one, top row first.
    std::vector<uint8_t> Capture(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            Window::PumpEvents();
            Engine::Frame(1.f / 60.f);
        }
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(Graphics::ReadScreen(px, w, h));
        Window::Present();
        return px;
    }
    void Save(const std::vector<uint8_t>& px, const std::string& name) {
        std::string dir = std::string(TOVRIN_BUILD_DIR) + "/screenshots";
        std::filesystem::create_directories(dir);
        png::Write(dir + "/" + name, Screen::width(), Screen::height(), px.data());
    }
    // Ink mask of a screen rectangle (y from the bottom, as the UI measures it).
    std::vector<bool> Mask(const std::vector<uint8_t>& px, int x0, int y0, int w, int h, int& ink) {
        std::vector<bool> m(size_t(w) * h);
        ink = 0;
        int H = Screen::height(), W = Screen::width();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int row = H - 1 - (y0 + y);
                const uint8_t* p = &px[(size_t(row) * W + x0 + x) * 4];
                bool on = p[0] > 128 && p[1] > 128 && p[2] > 128;
                m[size_t(y) * w + x] = on;
                ink += on;
            }
        return m;
    }
};

TEST_F(UiScreenshotTest, ChineseGlyphsAreDrawnNotBoxes) {
    GameObject* canvas = ui::CreateCanvas("Canvas", {1280, 720});
    ui::CreatePanel(canvas->transform(), Color::Black(), "Back");
    const char* chars[] = {"第", "课", "停"};
    for (int i = 0; i < 3; ++i) {
        Text* t = ui::CreateText(canvas->transform(), chars[i], 96, Color::White(), TextAnchor::MiddleCenter,
                                 Font::Chinese());
        // 128 x 128 pixel cells side by side from (100, 300).
        t->rectTransform()->SetAnchorRect((100.f + i * 160) / 1280.f, 300.f / 720.f, (228.f + i * 160) / 1280.f,
                                          428.f / 720.f);
    }
    auto px = Capture();
    Save(px, "chinese-glyphs.png");
    int ink[3];
    std::vector<bool> masks[3];
    for (int i = 0; i < 3; ++i) {
        masks[i] = Mask(px, 100 + i * 160, 300, 128, 128, ink[i]);
        // A real glyph covers some of its cell, never nearly all or none of it.
        EXPECT_GT(ink[i], 128 * 128 / 20) << chars[i];
        EXPECT_LT(ink[i], 128 * 128 / 2) << chars[i];
    }
    // Missing-glyph boxes would look alike; real characters differ.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            int diff = 0;
            for (size_t k = 0; k < masks[a].size(); ++k) diff += masks[a][k] != masks[b][k];
            EXPECT_GT(diff, std::min(ink[a], ink[b]) / 3) << chars[a] << " vs " << chars[b];
        }
}

// A window closed and opened again has a new GL context, whose textures and programs start
// empty: the glyph atlas, the sprite atlas and the UI's programs are made again in it rather
// than drawn with names of the old one.
TEST_F(UiScreenshotTest, DrawsTheSameInANewContext) {
    GameObject* canvas = ui::CreateCanvas("Canvas", {1280, 720});
    ui::CreatePanel(canvas->transform(), Color::Black(), "Back");
    Text* t = ui::CreateText(canvas->transform(), "停", 96, Color::White(), TextAnchor::MiddleCenter, Font::Chinese());
    t->rectTransform()->SetAnchorRect(100.f / 1280.f, 300.f / 720.f, 228.f / 1280.f, 428.f / 720.f);
    Image* plate = ui::CreatePanel(canvas->transform(), Color(0.1f, 0.8f, 0.3f), "Plate", 16);
    ui::SetRect(plate->gameObject(), 0.5f, 0.5f, 0.7f, 0.7f);
    int inkBefore = 0, inkAfter = 0;
    auto before = Capture();
    Mask(before, 100, 300, 128, 128, inkBefore);
    Window::Close();
    ASSERT_TRUE(Window::Open("Tovrin UI test", 1280, 720));
    Screen::SetSize(1280, 720);
    auto after = Capture();
    Mask(after, 100, 300, 128, 128, inkAfter);
    EXPECT_GT(inkBefore, 128 * 128 / 20);
    EXPECT_EQ(inkAfter, inkBefore);
    // The plate's middle: a sprite-page quad, drawn through the re-made sprite atlas.
    const size_t mid = (size_t(720 - 1 - 432) * 1280 + 768) * 4;
    EXPECT_LT(after[mid], 60);
    EXPECT_GT(after[mid + 1], 170);
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + mid, after.begin() + mid + 3),
              std::vector<uint8_t>(before.begin() + mid, before.begin() + mid + 3));
}

TEST_F(UiScreenshotTest, UiTestSceneDraws) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("ui-test"));
    // Every quad drawn each frame, so that the counts below are of a whole frame.
    UiRenderer::useLayer = false;
    auto px = Capture(5);
    UiRenderer::useLayer = true;
    Save(px, "ui-test.png");
    EXPECT_GT(UiRenderer::lastBatches, 0);
    EXPECT_LE(UiRenderer::lastBatches, 4); // one atlas for sprites and glyphs: few batches
    // Each batch splits only where sprites and text take turns.
    EXPECT_GE(UiRenderer::lastDrawCalls, UiRenderer::lastBatches);
    EXPECT_LE(UiRenderer::lastDrawCalls, 80);
    // The primary button's teal plate is on screen where the layout puts it.
    auto* b = GameObject::Find("Primary");
    ASSERT_NE(b, nullptr);
    Rect r = b->GetComponent<RectTransform>()->WorldRect();
    int x = int(r.x + 6), y = Screen::height() - 1 - int(r.center().y);
    const uint8_t* p = &px[(size_t(y) * Screen::width() + x) * 4];
    EXPECT_LT(p[0], 80);
    EXPECT_GT(p[1], 120);
    EXPECT_GT(p[2], 140);
}

// The interface kept in a layer: a frame like the one before draws nothing again, yet the
// window shows what drawing every quad shows; what changes (text, a moved panel, a texture's
// pixels under the same quad) is drawn again, and only about where it changed.
TEST_F(UiScreenshotTest, LayerRedrawsOnlyWhatChanged) {
    // No backdrop: tiles left behind must be cleared, not merely painted over.
    GameObject* canvas = ui::CreateCanvas("Canvas", {1280, 720});
    Image* card = ui::CreatePanel(canvas->transform(), Color(1.f, 0.6f, 0.1f, 0.8f), "Card", 16);
    ui::SetRect(card->gameObject(), 0.05f, 0.6f, 0.35f, 0.9f);
    Text* label =
        ui::CreateText(canvas->transform(), "时间 3 秒", 40, Color::White(), TextAnchor::MiddleCenter, Font::Chinese());
    ui::SetRect(label->gameObject(), 0.6f, 0.1f, 0.9f, 0.3f);
    auto tex = UiTexture::FromRGBA(2, 2, std::vector<uint8_t>(16, 255).data());
    for (int i = 0; i < 4; ++i) tex->pixels()[size_t(i) * 4 + 2] = 0; // yellow
    tex->MarkAllDirty();
    Image* pic = ui::CreatePanel(canvas->transform(), Color::White(), "Picture");
    pic->SetSprite(Sprite::FromTexture(tex), Image::Type::Simple);
    ui::SetRect(pic->gameObject(), 0.45f, 0.45f, 0.55f, 0.55f);

    // A frame with every quad drawn onto the window; the layer is out of date after it.
    auto direct = [&] {
        UiRenderer::useLayer = false;
        auto px = Capture(1);
        UiRenderer::useLayer = true;
        return px;
    };
    auto maxDiff = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int d = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[i + k]) - int(b[i + k])));
        return d;
    };
    auto at = [](const std::vector<uint8_t>& px, int x, int y) { // y from the bottom
        return &px[(size_t(Screen::height() - 1 - y) * Screen::width() + x) * 4];
    };

    auto first = Capture(1);
    const int shown = UiRenderer::lastTilesShown;
    EXPECT_EQ(UiRenderer::lastTilesDrawn, shown); // a new layer: all of it
    EXPECT_GT(shown, 60);
    EXPECT_LT(shown, 300);
    auto still = Capture(1);
    EXPECT_EQ(UiRenderer::lastTilesDrawn, 0);
    EXPECT_EQ(UiRenderer::lastDrawCalls, 0);
    EXPECT_LE(maxDiff(still, first), 0);
    // The layer only rounds premultiplied colour once more than drawing straight does.
    EXPECT_LE(maxDiff(still, direct()), 2);
    Capture(1);
    EXPECT_EQ(UiRenderer::lastTilesDrawn, shown);

    label->text = "时间 4 秒";
    auto changed = Capture(1);
    EXPECT_GT(UiRenderer::lastTilesDrawn, 0);
    EXPECT_LT(UiRenderer::lastTilesDrawn, shown / 3);
    EXPECT_GT(maxDiff(changed, still), 100);
    EXPECT_LE(maxDiff(changed, direct()), 2);
    Capture(1);

    // Same quad, new pixels: yellow to blue.
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = &tex->pixels()[size_t(i) * 4];
        p[0] = 0, p[1] = 0, p[2] = 255;
    }
    tex->MarkAllDirty();
    auto recoloured = Capture(1);
    EXPECT_GT(UiRenderer::lastTilesDrawn, 0);
    EXPECT_LT(UiRenderer::lastTilesDrawn, shown / 3);
    const uint8_t* c = at(recoloured, 640, 360);
    EXPECT_LT(c[0], 40);
    EXPECT_GT(c[2], 200);

    // Moved: where the card was shows the window's background again.
    EXPECT_GT(at(recoloured, 100, 600)[0], 150);
    ui::SetRect(card->gameObject(), 0.05f, 0.05f, 0.35f, 0.35f);
    auto moved = Capture(1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(at(moved, 100, 600)[k], at(moved, 1270, 710)[k]) << k;
    EXPECT_GT(at(moved, 100, 150)[0], 150);
    EXPECT_LE(maxDiff(moved, direct()), 2);
}

// Real window events: SDL mouse, wheel, text input and keys reach the controls.
// Windowed tests share one X server and its one pointer: another test's window moving
// it would drag our slider. Pointer events here carry our own mouse id, and the filter
// below drops every pointer event without it.
constexpr Uint32 OurMouse = 77;
int OnlyOurPointer(void*, SDL_Event* e) {
    switch (e->type) {
    case SDL_MOUSEMOTION: return e->motion.which == OurMouse;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e->button.which == OurMouse;
    case SDL_MOUSEWHEEL: return e->wheel.which == OurMouse;
    default: return 1;
    }
}

void PushMouse(Uint32 type, Vec2 screen, int button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    int x = int(screen.x), y = Screen::height() - int(screen.y);
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = OurMouse;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = OurMouse;
        e.button.button = Uint8(button);
        e.button.x = x;
        e.button.y = y;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&e);
}

TEST_F(UiScreenshotTest, ControlsAnswerWindowEvents) {
    SDL_SetEventFilter(OnlyOurPointer, nullptr);
    struct Unfilter {
        ~Unfilter() { SDL_SetEventFilter(nullptr, nullptr); }
    } unfilter;
    ASSERT_TRUE(SceneManager::LoadSceneNow("ui-test"));
    Capture(2);
    auto centre = [](const char* name) {
        return GameObject::Find(name)->GetComponent<RectTransform>()->WorldRect().center();
    };
    auto text = [](const char* name) {
        for (Text* t : FindObjectsOfType<Text>())
            if (t->text.rfind(name, 0) == 0) return t->text;
        return std::string();
    };

    // Click the primary button twice.
    for (int i = 0; i < 2; ++i) {
        PushMouse(SDL_MOUSEMOTION, centre("Primary"));
        Capture(1);
        PushMouse(SDL_MOUSEBUTTONDOWN, centre("Primary"));
        Capture(1);
        PushMouse(SDL_MOUSEBUTTONUP, centre("Primary"));
        Capture(1);
    }
    EXPECT_EQ(text("Clicks:"), "Clicks: 2");

    // Drag the slider to its left quarter.
    Slider* slider = FindObjectOfType<Slider>();
    Rect track = slider->GetComponent<RectTransform>()->WorldRect();
    Vec2 from = centre("Handle"), to(track.x + track.width * 0.25f, track.center().y);
    PushMouse(SDL_MOUSEMOTION, from);
    PushMouse(SDL_MOUSEBUTTONDOWN, from);
    Capture(1);
    PushMouse(SDL_MOUSEMOTION, to);
    Capture(1);
    PushMouse(SDL_MOUSEBUTTONUP, to);
    Capture(1);
    EXPECT_EQ(slider->value(), 25.f);
    EXPECT_EQ(text("25"), "25 %");

    // Scroll the list with the wheel.
    ScrollRect* list = FindObjectOfType<ScrollRect>();
    PushMouse(SDL_MOUSEMOTION, centre("List"));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.which = OurMouse;
    wheel.wheel.y = -4;
    SDL_PushEvent(&wheel);
    Capture(2);
    EXPECT_LT(list->verticalNormalizedPosition(), 1.f);

    // Click the field, type through SDL text input (as an input method commits), press Return.
    PushMouse(SDL_MOUSEMOTION, centre("CommandInput"));
    PushMouse(SDL_MOUSEBUTTONDOWN, centre("CommandInput"));
    PushMouse(SDL_MOUSEBUTTONUP, centre("CommandInput"));
    Capture(1);
    InputField* field = FindObjectOfType<InputField>();
    ASSERT_TRUE(field->isFocused());
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", "你好 go left");
    SDL_PushEvent(&typed);
    Capture(1);
    EXPECT_EQ(field->text(), "你好 go left");
    auto shot = Capture(20); // long enough for the caret to show
    Save(shot, "ui-test-typed.png");
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    key.key.state = SDL_PRESSED;
    SDL_PushEvent(&key);
    Capture(1);
    key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    SDL_PushEvent(&key);
    Capture(1);
    EXPECT_EQ(text("Sent:"), "Sent: 你好 go left");
    EXPECT_EQ(field->text(), "");
    Save(Capture(2), "ui-test-after.png");
}

} // namespace
