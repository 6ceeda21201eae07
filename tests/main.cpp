#include <gtest/gtest.h>
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Every test process gets a fresh data folder of its own.
    char tmpl[] = "/tmp/tovrin-test-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir) {
        setenv("TOVRIN_DATA_DIR", dir, 1);
        eng::Paths::SetDataDir(dir);
    }
    eng::Log::SetEcho(std::getenv("TOVRIN_TEST_LOG") != nullptr);
    int rc = RUN_ALL_TESTS();
    if (dir) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
