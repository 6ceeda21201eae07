/*
 * Drives the UI with simulated mouse, touch, wheel, text and key input and checks how buttons,
 * sliders, scroll views and input fields respond. A step sets the input and then runs a frame, and
 * the state is read after that frame. The last argument of MouseFrame presses with 1, releases
 * with -1 and leaves the button alone with 0, so a press followed by 0 steps is a drag. Most
 * expected positions assume a 1280 x 720 screen with y pointing up.
 */
#include "tests/engine/UiTestSupport.h"
#include "engine/platform/Automation.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include <sstream>

using namespace eng;

namespace {

// Pointer input reaches the controls through an event system, so each test gets one once the base
// set-up has run.
class UiEventTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::CreateEventSystem();
    }
    // The default anchors cover x 512..768 and y 288..432 when the parent fills a 1280 x 720
    // canvas, so (640, 360) is the middle. The counter is captured by reference and has to outlive
    // the button's last click.
    Button* CountingButton(Transform* parent, const std::string& name, int& clicks, float x0 = 0.4f, float y0 = 0.4f,
                           float x1 = 0.6f, float y1 = 0.6f) {
        Button* b = ui::CreateButton(parent, name, name, Color(0.2f, 0.4f, 0.8f, 1.f));
        b->GetComponent<RectTransform>()->SetAnchorRect(x0, y0, x1, y1);
        b->onClick.Subscribe([&clicks] { ++clicks; });
        return b;
    }
};

TEST_F(UiEventTest, FrontMostTargetWinsAcrossOverlappingCanvases) {
    // The two buttons get the same anchors on equal canvases and overlap completely; only the
    // orders 0 and 5 tell them apart.
    GameObject* back = ui::CreateCanvas("Back", {1280, 720}, 0);
    GameObject* front = ui::CreateCanvas("Front", {1280, 720}, 5);
    int backClicks = 0, frontClicks = 0;
    CountingButton(back->transform(), "backButton", backClicks);
    Button* fb = CountingButton(front->transform(), "frontButton", frontClicks);
    const Vec2 mid(640, 360);

    auto top = EventSystem::RaycastAll(mid);
    ASSERT_GE(top.size(), 2u);
    EXPECT_EQ(top.front().gameObject->name, "frontButton");
    Click(mid);
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);

    // Sort order decides, not creation order.
    back->GetComponent<Canvas>()->sortingOrder = 10;
    Click(mid);
    EXPECT_EQ(backClicks, 1);
    EXPECT_EQ(frontClicks, 1);

    // Graphics that do not take hits let them through; so does a group that does not block.
    back->GetComponent<Canvas>()->sortingOrder = 0;
    // The whole subtree is switched off, because a single graphic still taking hits would catch
    // the click before the back canvas.
    for (Graphic* g : fb->GetComponentsInChildren<Graphic>()) g->raycastTarget = false;
    Click(mid);
    EXPECT_EQ(backClicks, 2);
    for (Graphic* g : fb->GetComponentsInChildren<Graphic>()) g->raycastTarget = true;
    auto* group = front->AddComponent<CanvasGroup>();
    // The graphics take hits again by now, so the group alone has to let the click through.
    group->blocksRaycasts = false;
    Click(mid);
    EXPECT_EQ(backClicks, 3);
    EXPECT_EQ(frontClicks, 1);

    // Inside one canvas the later sibling is in front.
    group->blocksRaycasts = true;
    int over = 0;
    // Same parent and same anchors as frontButton, so only the sibling order decides.
    CountingButton(front->transform(), "laterButton", over);
    Click(mid);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(frontClicks, 1);
}

TEST_F(UiEventTest, ClickNeedsPressAndReleaseOverTheSameInteractableButton) {
    GameObject* canvas = ui::CreateCanvas("Canvas");
    int clicks = 0;
    Button* b = CountingButton(canvas->transform(), "b", clicks);
    Vec2 on = Center(b->gameObject()), off(50, 50);

    MouseFrame(on, 0);
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject());
    MouseFrame(off, 0);
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());

    // Press, move and release are separate frames, so the button sees the pointer leave while it
    // is held.
    MouseFrame(on, 1);
    MouseFrame(off, 0);
    MouseFrame(off, -1);
    EXPECT_EQ(clicks, 0); // released elsewhere

    MouseFrame(off, 1);
    MouseFrame(on, 0);
    MouseFrame(on, -1);
    EXPECT_EQ(clicks, 0); // pressed elsewhere

    b->interactable = false;
    // The same click at the same point fails here and counts below, so the flag alone makes the
    // difference.
    Click(on);
    EXPECT_EQ(clicks, 0);
    b->interactable = true;
    Click(on);
    EXPECT_EQ(clicks, 1);

    // A touch works like the mouse.
    Input::BeginFrame();
    // Began and Ended come in successive frames at one point, as a press and release would, and
    // take the count from 1 to 2.
    Input::SetTouches({Touch{3, on, Vec2(0), TouchPhase::Began}});
    Engine::Frame(1.f / 60.f);
    Input::BeginFrame();
    Input::SetTouches({Touch{3, on, Vec2(0), TouchPhase::Ended}});
    Engine::Frame(1.f / 60.f);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiEventTest, ColourTintFollowsTheButtonState) {
    GameObject* canvas = ui::CreateCanvas("Canvas");
    int clicks = 0;
    Button* b = CountingButton(canvas->transform(), "b", clicks);
    b->colors.fadeDuration = 0; // instant, so one frame shows the state
    Graphic* g = b->targetGraphic.Get();
    Vec2 on = Center(b->gameObject());
    MouseFrame(Vec2(5, 5), 0);
    EXPECT_EQ(g->CurrentTint(), b->colors.normalColor);
    MouseFrame(on, 0);
    EXPECT_EQ(g->CurrentTint(), b->colors.highlightedColor);
    MouseFrame(on, 1);
    EXPECT_EQ(g->CurrentTint(), b->colors.pressedColor);
    // The pointer is still over the button after the release, so the tint returns to highlighted
    // and not to normal.
    MouseFrame(on, -1);
    EXPECT_EQ(g->CurrentTint(), b->colors.highlightedColor);
    b->interactable = false;
    // No input changes here, but the tint follows the new state only when a frame runs.
    Engine::Frame(1.f / 60.f);
    EXPECT_EQ(g->CurrentTint(), b->colors.disabledColor);
    // Fading takes its time.
    b->interactable = true;
    b->colors.fadeDuration = 0.5f;
    Run(0.1f);
    Color mid = g->CurrentTint();
    // A fifth of the fade time has passed, so alpha has left the disabled value and not yet
    // reached 1.
    EXPECT_GT(mid.a, b->colors.disabledColor.a);
    EXPECT_LT(mid.a, 1.f);
}

TEST_F(UiEventTest, MaskClipsHitsAndGroupsDisableControls) {
    GameObject* canvas = ui::CreateCanvas("Canvas");
    // The window covers x 320..640. The button's anchors, 0.5 to 1.5 of that width, put it at x
    // 480..800.
    GameObject* window = ui::CreateRect(canvas->transform(), "Window", 0.25f, 0.25f, 0.5f, 0.5f);
    window->AddComponent<RectMask2D>();
    int clicks = 0;
    // Half of the button hangs out of the masked window.
    Button* b = CountingButton(window->transform(), "b", clicks, 0.5f, 0.2f, 1.5f, 0.8f);
    Rect inside = window->GetComponent<RectTransform>()->WorldRect();
    Click(Vec2(inside.xMax() - 5, inside.center().y));
    EXPECT_EQ(clicks, 1);
    // x = 660 is still over the button but outside the window, so only the mask can stop this
    // click.
    Click(Vec2(inside.xMax() + 20, inside.center().y));
    EXPECT_EQ(clicks, 1);
    auto* group = window->AddComponent<CanvasGroup>();
    group->interactable = false;
    // The button's own flag is untouched; the group above it is what makes this false.
    EXPECT_FALSE(b->IsInteractable());
    Click(Vec2(inside.xMax() - 5, inside.center().y));
    EXPECT_EQ(clicks, 1);
}

// Controls remember their ancestors' groups: each change to the hierarchy must still show.
TEST_F(UiEventTest, GroupChangesReachControlsTheyAlreadyAsked) {
    GameObject* canvas = ui::CreateCanvas("Canvas");
    GameObject* outer = ui::CreateRect(canvas->transform(), "Outer", 0, 0, 1, 1);
    GameObject* inner = ui::CreateRect(outer->transform(), "Inner", 0, 0, 1, 1);
    GameObject* elsewhere = ui::CreateRect(canvas->transform(), "Elsewhere", 0, 0, 1, 1);
    int clicks = 0;
    Button* b = CountingButton(inner->transform(), "b", clicks);
    // Asked before any group exists, so an answer kept from here would be wrong after the next
    // step.
    EXPECT_TRUE(b->IsInteractable());

    auto* off = outer->AddComponent<CanvasGroup>();
    off->interactable = false;
    EXPECT_FALSE(b->IsInteractable()) << "group added above";
    auto* shield = inner->AddComponent<CanvasGroup>();
    // The shield leaves its own interactable flag alone; it only cuts off outer's group, which is
    // still switched off.
    shield->ignoreParentGroups = true;
    EXPECT_TRUE(b->IsInteractable()) << "nearer group ignores the ones above";
    shield->SetEnabled(false);
    EXPECT_FALSE(b->IsInteractable()) << "a disabled group does not shield";
    shield->SetEnabled(true);
    EXPECT_TRUE(b->IsInteractable());
    // Destruction is deferred, so the shield must stop counting at once while pending, and still
    // not count after the frames that remove it.
    Destroy(shield);
    EXPECT_FALSE(b->IsInteractable()) << "group pending destruction";
    Run(0.1f);
    EXPECT_FALSE(b->IsInteractable()) << "after the flush";

    b->transform()->SetParent(elsewhere->transform(), false);
    EXPECT_TRUE(b->IsInteractable()) << "moved out from under the group";
    b->transform()->SetParent(inner->transform(), false);
    EXPECT_FALSE(b->IsInteractable()) << "moved back";
    // The raw pointer must not be used once outer and its children are destroyed; the Ref can
    // still be tested and reads false.
    Ref<Button> alive(b);
    Destroy(outer);
    Run(0.1f);
    EXPECT_FALSE(alive) << "went with its parents";
}

TEST_F(UiEventTest, SliderFollowsPressAndDrag) {
    GameObject* canvas = ui::CreateCanvas("Canvas");
    Slider* s = ui::CreateSlider(canvas->transform(), "s", 0, 100, 50);
    s->GetComponent<RectTransform>()->SetAnchorRect(0.25f, 0.45f, 0.75f, 0.55f); // x 320..960
    std::vector<float> seen;
    s->onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
    float y = 360;
    MouseFrame({480, y}, 0);
    // Pressing the track moves the value to the pointer: (480 - 320) / 640 = 0.25, which is 25 on
    // the 0..100 range. Dragging to 800 gives 0.75, so 75.
    MouseFrame({480, y}, 1);
    EXPECT_NEAR(s->value(), 25, 0.01f);
    MouseFrame({800, y}, 0);
    EXPECT_NEAR(s->value(), 75, 0.01f);
    MouseFrame({2000, y + 200}, 0); // past the end, off the control: clamped, still dragging
    EXPECT_NEAR(s->value(), 100, 0.01f);
    MouseFrame({2000, y + 200}, -1);
    // One event each for 25, 75 and 100; the hover before the press and the release at the end add
    // none.
    ASSERT_EQ(seen.size(), 3u);
    // The fill and handle show the value.
    s->wholeNumbers = true;
    // 33.4 becomes 33, and the anchors follow the rounded value: 33 / 100 = 0.33. Using 33.4 would
    // give 0.334, well outside the tolerance.
    s->SetValue(33.4f);
    EXPECT_EQ(s->value(), 33.f);
    EXPECT_NEAR(s->fillRect->anchorMax.x, 0.33f, 1e-5f);
    EXPECT_NEAR(s->handleRect->anchorMin.x, 0.33f, 1e-5f);
}

TEST_F(UiEventTest, ScrollViewClampsScrollsAndHidesItsBar) {
    GameObject* canvas = ui::CreateCanvas("Canvas");
    ScrollRect* sr = ui::CreateScrollView(canvas->transform(), "List");
    sr->GetComponent<RectTransform>()->SetAnchorRect(0.25f, 0.25f, 0.75f, 0.75f);
    // Without inertia the content stays where a wheel step or drag leaves it, so positions can be
    // compared exactly.
    sr->inertia = false;
    int clicks = 0;
    Button* item = CountingButton(sr->content->transform(), "item", clicks, 0, 0.9f, 1, 1);
    // The view is 360 high at most (0.25 to 0.75 of 720), so 200 leaves nothing to scroll and 2000
    // below does.
    sr->content->sizeDelta = Vec2(0, 200); // shorter than the viewport
    Run(0.05f);
    EXPECT_FALSE(sr->verticalScrollbar->gameObject()->activeSelf());
    EXPECT_FALSE(sr->CanScrollVertically());

    sr->content->sizeDelta = Vec2(0, 2000);
    Run(0.05f);
    EXPECT_TRUE(sr->verticalScrollbar->gameObject()->activeSelf());
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.f, 1e-4f);
    Vec2 mid = Center(sr->gameObject());

    // Wheel down scrolls down; wheel up at the top stays clamped at the top.
    MouseFrame(mid, 0);
    float y0 = sr->content->anchoredPosition.y;
    Input::BeginFrame();
    Input::AddScroll({0, -2});
    Engine::Frame(1.f / 60.f);
    // Scrolling down raises the content, so a wheel step of -2 adds to anchoredPosition.y.
    EXPECT_NEAR(sr->content->anchoredPosition.y - y0, 2 * sr->scrollSensitivity, 1e-3f);
    // 200 steps of +3 go far beyond the 2 to be undone, so only the clamp can stop the content at
    // y0.
    for (int i = 0; i < 200; ++i) {
        Input::BeginFrame();
        Input::AddScroll({0, 3});
        Engine::Frame(1.f / 60.f);
    }
    EXPECT_NEAR(sr->content->anchoredPosition.y, y0, 1e-3f);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.f, 1e-4f);

    // Dragging up moves the content with the pointer; the button under the drag is not clicked.
    Vec2 start = Center(item->gameObject());
    MouseFrame(start, 1);
    // The pointer goes to 40 and then to 150 above the press point. The content follows the total
    // of 150, not the sum of both offsets, divided by the canvas scale because anchoredPosition is
    // in canvas units.
    MouseFrame(start + Vec2(0, 40), 0);
    MouseFrame(start + Vec2(0, 150), 0);
    MouseFrame(start + Vec2(0, 150), -1);
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(sr->content->anchoredPosition.y - y0, 150.f / canvas->GetComponent<Canvas>()->scaleFactor(), 0.5f);
    EXPECT_LT(sr->verticalNormalizedPosition(), 1.f);

    // Far past the bottom it clamps there; the bar reports it.
    sr->content->anchoredPosition.y += 10000;
    // The position was written directly, so frames have to run before it is clamped and the bar
    // shows it.
    Run(0.05f);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0.f, 1e-4f);
    EXPECT_NEAR(sr->verticalScrollbar->value(), 0.f, 1e-4f);
    // Dragging the bar's handle to the top scrolls back up.
    sr->verticalScrollbar->SetValue(1.f);
    // No frame runs in between: setting the bar moves the content at once.
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.f, 1e-3f);
    // A plain click on an item still clicks.
    Run(0.05f);
    // The item fills the top tenth of the content, so it is in view again. Its centre is worked
    // out anew because the content has moved, and a count of 1 shows the drag above added nothing.
    Click(Center(item->gameObject()));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventTest, InputFieldTakesFocusTextEditingAndReturn) {
    GameObject* canvas = ui::CreateCanvas("Canvas");
    InputField* f = ui::CreateInputField(canvas->transform(), "CommandInput", "type here", Font::Chinese());
    std::vector<std::string> submitted, ended;
    f->onSubmit.Subscribe([&](const std::string& s) { submitted.push_back(s); });
    f->onEndEdit.Subscribe([&](const std::string& s) { ended.push_back(s); });
    auto type = [](const std::string& s) {
        Input::BeginFrame();
        Input::AddText(s);
        Engine::Frame(1.f / 60.f);
    };
    // Press and release get a frame each, so pressing the same key twice in a row, as with
    // LeftArrow below, counts as two presses.
    auto key = [](Key k) {
        Input::BeginFrame();
        Input::SetKey(k, true);
        Engine::Frame(1.f / 60.f);
        Input::BeginFrame();
        Input::SetKey(k, false);
        Engine::Frame(1.f / 60.f);
    };

    type("ignored");
    EXPECT_EQ(f->text(), ""); // not focused yet
    Click(Center(f->gameObject()));
    ASSERT_TRUE(f->isFocused());
    EXPECT_TRUE(InputField::AnyFocused());
    type("go ");
    type("左转\n"); // committed by an input method; line breaks are dropped
    EXPECT_EQ(f->text(), "go 左转");
    EXPECT_EQ(f->textComponent->text, "go 左转");
    EXPECT_FALSE(f->placeholder->enabled());
    key(Key::Backspace); // one whole character, not one byte
    EXPECT_EQ(f->text(), "go 左");
    // Two steps left from the end of "go 左" put the caret right after "go", so typing "to" there
    // gives "goto 左".
    key(Key::LeftArrow);
    key(Key::LeftArrow);
    type("to");
    EXPECT_EQ(f->text(), "goto 左");
    // The caret goes back to the end first; Return then submits the whole text and adds no line
    // break to it.
    key(Key::End);
    key(Key::Return);
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0], "goto 左");
    EXPECT_TRUE(f->isFocused()); // ready for the next command

    // Pressing elsewhere ends editing.
    Click(Vec2(5, 5));
    EXPECT_FALSE(f->isFocused());
    // A single entry shows that Return submitted without ending the edit; only the press elsewhere
    // ended it.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], "goto 左");
    EXPECT_FALSE(InputField::AnyFocused());

    // The limit counts characters.
    f->characterLimit = 3;
    f->SetText("");
    Click(Center(f->gameObject()));
    // Five characters are typed and the first three stay. They take nine bytes in UTF-8, so a
    // limit counted in bytes would keep just one.
    type("第一次上路");
    EXPECT_EQ(f->text(), "第一次");
    Run(0.05f);
    EXPECT_FALSE(f->placeholder->enabled());
    SceneManager::UnloadAll(); // ends editing while the handlers' captures still live
    // The field was still focused, so unloading has to hand over its text through onEndEdit.
    EXPECT_EQ(ended.back(), "第一次");
}

TEST_F(UiEventTest, ClickCommandPressesButtonsByName) {
    GameObject* canvas = ui::CreateCanvas("Canvas");
    int clicks = 0;
    Button* b = CountingButton(canvas->transform(), "start", clicks);
    std::ostringstream out;
    std::string err;
    // The click has taken effect by the time RunLine returns; no frame is run before the count is
    // read.
    EXPECT_TRUE(Automation::RunLine("click start", out, err)) << err;
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Automation::RunLine("click nothing", out, err));
    // The message has to name the button that was not found.
    EXPECT_NE(err.find("nothing"), std::string::npos);
    b->interactable = false;
    EXPECT_FALSE(Automation::RunLine("click start", out, err));
    b->interactable = true;
    // The button is interactable again here, so being inactive is reason enough to refuse the
    // command.
    b->gameObject()->SetActive(false);
    EXPECT_FALSE(Automation::RunLine("click start", out, err));
    // The three refused commands left the count at 1.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Automation::State()["ui"]["buttons"].is_array());
}

} // namespace
