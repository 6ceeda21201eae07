#include "engine/platform/Paths.h"
#include <cstdlib>
#include <filesystem>

namespace eng {
namespace {
std::string gDataDir;
}

const std::string& Paths::DataDir() {
    if (gDataDir.empty()) {
        if (const char* e = std::getenv("TOVRIN_DATA_DIR"); e && *e) gDataDir = e;
        else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) gDataDir = std::string(x) + "/tovrin";
        else if (const char* h = std::getenv("HOME"); h && *h) gDataDir = std::string(h) + "/.local/share/tovrin";
        else gDataDir = "./tovrin-data";
        EnsureDir(gDataDir);
    }
    return gDataDir;
}

void Paths::SetDataDir(const std::string& dir) {
    gDataDir = dir;
    EnsureDir(gDataDir);
}

std::string Paths::ContentDir() {
    if (const char* e = std::getenv("TOVRIN_CONTENT_DIR"); e && *e) return e;
    return std::string(TOVRIN_BUILD_DIR) + "/generated";
}

std::string Paths::SourceDir() { return TOVRIN_SOURCE_DIR; }

bool Paths::EnsureDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

} // namespace eng
