// Where a copy of the game run from its build folder looks for its files (the installed
// layout is checked from outside by tests/install/installed-game.sh).
#include "engine/platform/Paths.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

using eng::Paths;
namespace fs = std::filesystem;

TEST(Paths, RunFromTheBuildFolderItReadsTheBuildsContentAndTheSourceTree) {
    const char* over = std::getenv("TOVRIN_CONTENT_DIR");
    if (over && *over) GTEST_SKIP() << "TOVRIN_CONTENT_DIR is set";
    // The test runner sits in the build folder like the game does.
    EXPECT_TRUE(fs::equivalent(Paths::ExecutableDir(), TOVRIN_BUILD_DIR));
    EXPECT_EQ(Paths::InstalledDataDir(), "") << "a build folder taken for an installed copy";
    EXPECT_EQ(Paths::ContentDir(), Paths::ExecutableDir() + "/generated");
    EXPECT_EQ(Paths::SourceDir(), TOVRIN_SOURCE_DIR);
}
