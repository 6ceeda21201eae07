#pragma once
#include <gtest/gtest.h>
#include "engine/core/Log.h"
#include "engine/core/Time.h"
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
