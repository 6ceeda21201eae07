#pragma once
#include "tests/TestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"

// UI tests: a fresh scene, a 1280 x 720 screen, pointer helpers.
class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        eng::Screen::SetSize(1280, 720);
        EngineTest::TearDown();
    }
    // One frame with the mouse at p and the left button going down, held or up.
    static void MouseFrame(const eng::Vec2& p, int action /* 1 down, 0 hold/move, -1 up */) {
        eng::Input::BeginFrame();
        eng::Input::SetMousePosition(p);
        if (action == 1) eng::Input::SetMouseButton(0, true);
        if (action == -1) eng::Input::SetMouseButton(0, false);
        eng::Engine::Frame(1.f / 60.f);
    }
    static void Click(const eng::Vec2& p) {
        MouseFrame(p, 0);
        MouseFrame(p, 1);
        MouseFrame(p, -1);
    }
    static eng::Vec2 Center(eng::GameObject* go) {
        return go->GetComponent<eng::RectTransform>()->WorldRect().center();
    }
};
