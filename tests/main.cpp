#include <gtest/gtest.h>
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The leak check runs at exit, after the GL and sound drivers have closed the plugins they
// opened; a leak inside one of those then shows as "<unknown module>", which no suppression in
// scripts/lsan.supp can name, and fails a test that passed. Under the sanitizers every library
// stays loaded to the end, so that each report names its library.
extern "C" __attribute__((visibility("default"), used)) int dlclose(void*) { return 0; }
#endif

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
