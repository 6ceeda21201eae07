#include "engine/platform/Paths.h"
#include "engine/platform/CommandLine.h"
#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>

// Where P/share/tovrin lies seen from P/bin; the install rules pass the real one.
#ifndef TOVRIN_INSTALL_DATA_FROM_BIN
#define TOVRIN_INSTALL_DATA_FROM_BIN "../share/tovrin"
#endif

namespace eng {
namespace fs = std::filesystem;
namespace {
std::string gDataDir;

// An installed copy is told apart from a build folder by its data folder holding the
// generated content: a build folder never has P/share/tovrin/generated next to it.
std::string FindInstalledDataDir() {
    const std::string& exe = Paths::ExecutableDir();
    if (exe.empty()) return {};
    std::error_code ec;
    fs::path data = fs::path(exe) / TOVRIN_INSTALL_DATA_FROM_BIN;
    if (!fs::is_directory(data / "generated", ec)) return {};
    return fs::weakly_canonical(data, ec).string();
}

// For packagers: shows which folders this copy of the game reads.
CliRegistration gPathsOption(CliOption{"--paths", 0, "", "print the data, content and shipped-files folders",
                                       [](const std::vector<std::string>&) {
                                           std::cout << "data: " << Paths::DataDir() << "\n"
                                                     << "content: " << Paths::ContentDir() << "\n"
                                                     << "shipped: " << Paths::SourceDir() << "\n";
                                           return 0;
                                       }});
} // namespace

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

const std::string& Paths::ExecutableDir() {
    static const std::string dir = [] {
        std::error_code ec;
        // The kernel's link resolves symbolic links to the binary (a /usr/games/tovrin link).
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!ec && !self.empty()) return self.parent_path().string();
        std::string base;
        if (char* b = SDL_GetBasePath()) {
            base = b;
            SDL_free(b);
        }
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        return base;
    }();
    return dir;
}

const std::string& Paths::InstalledDataDir() {
    static const std::string dir = FindInstalledDataDir();
    return dir;
}

std::string Paths::ContentDir() {
    if (const char* e = std::getenv("TOVRIN_CONTENT_DIR"); e && *e) return e;
    if (!InstalledDataDir().empty()) return InstalledDataDir() + "/generated";
    // Every binary of a build (game, tests, benchmarks) sits in the build folder's top.
    if (!ExecutableDir().empty()) return ExecutableDir() + "/generated";
    return std::string(TOVRIN_BUILD_DIR) + "/generated";
}

std::string Paths::SourceDir() {
    if (!InstalledDataDir().empty()) return InstalledDataDir();
    return TOVRIN_SOURCE_DIR;
}

bool Paths::EnsureDir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec);
}

} // namespace eng
