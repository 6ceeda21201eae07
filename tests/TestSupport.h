#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/platform/Input.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

// Resets the engine to an empty headless scene before each test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Engine::ResetForTests();
        eng::Engine::SetHeadless(true);
        eng::Log::ClearCaptured();
        eng::SceneManager::LoadEmpty("test");
    }
    void TearDown() override { eng::Engine::ResetForTests(); }
    // Runs frames of 1/60 s until game time has advanced by seconds.
    static void Run(float seconds) { eng::Engine::Advance(seconds, 1.f / 60.f); }
    static void Frame() { Run(1.f / 60.f); }
};

// An EngineTest with a hidden 320 x 240 window and its GL context; skipped without an X
// display (scripts/test starts Xvfb). Fixtures that add to SetUp return when it skipped.
class WindowTest : public EngineTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display: GL tests need X (scripts/test starts Xvfb)";
        EngineTest::SetUp();
        ASSERT_TRUE(eng::Window::Open("test window", 320, 240, true));
    }
    void TearDown() override {
        EngineTest::TearDown();
        eng::Window::Close();
        eng::Engine::SetHeadless(true);
    }
    bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }
};
