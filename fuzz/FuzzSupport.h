#pragma once
// Set-up shared by the targets: a headless engine and a scratch data folder of
// the process's own, made once and removed at exit. The folder is in memory
// (/dev/shm) where there is one: the settings store syncs every commit, and
// a disk would make that the whole cost of a run.
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/Engine.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tovrin_fuzz {

inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        std::error_code ec;
        std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/tovrin-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl.data());
        if (!d) std::abort();
        std::string s = d;
        static std::string forExit = s;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(forExit, ec);
        });
        return s;
    }();
    return dir;
}

// The replay driver unloads every scene before main returns. libFuzzer ends
// with exit() instead, and the loaded scenes would then be destroyed after
// engine registries they unregister from (those made by whichever scene came
// first): a crash at exit that is no fault of the input. Under libFuzzer the
// process ends there, keeping its exit status, without static destruction
// (its leak checks run per input, not at exit).
inline void EndWithoutStaticTeardown() {
#ifdef TOVRIN_LIBFUZZER
    static bool done = [] {
        ScratchDir();
        on_exit(
            [](int status, void*) {
                std::error_code ec;
                std::filesystem::remove_all(ScratchDir(), ec);
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(status);
            },
            nullptr);
        return true;
    }();
    (void)done;
#endif
}

// Headless engine, settings and progress in the scratch folder, log kept quiet
// (a fuzzer that prints a warning per input spends its time printing).
inline void InitEngineOnce() {
    static bool done = [] {
        eng::Paths::SetDataDir(ScratchDir() + "/data");
        std::filesystem::create_directories(ScratchDir() + "/data");
        eng::Log::SetEcho(std::getenv("TOVRIN_FUZZ_LOG") != nullptr);
        eng::Engine::ResetForTests();
        eng::Engine::SetHeadless(true);
        EndWithoutStaticTeardown();
        return true;
    }();
    (void)done;
}

inline std::string Bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Printable form of an input for a failed check's message.
inline std::string Shown(const std::string& s, size_t max = 200) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < s.size() && i < max; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') out += char(c);
        else out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    if (s.size() > max) out += "...";
    return out;
}

// Well-formed UTF-8 sequences (lead byte and continuation bytes; not overlongs).
inline bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!n || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

} // namespace tovrin_fuzz
