// A data folder of the test's own, named after the test, with the settings store
// closed before and after: every store test starts from nothing and leaves the
// shared data folder as it found it.
#pragma once
#include <gtest/gtest.h>
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include <filesystem>
#include <string>

class PrefsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        original = eng::Paths::DataDir();
        dir = original + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        eng::PlayerPrefs::Close(false);
        eng::Paths::SetDataDir(dir);
        eng::Log::ClearCaptured();
    }
    void TearDown() override {
        eng::PlayerPrefs::Close(false);
        eng::Paths::SetDataDir(original);
    }
    std::string original, dir;
};
