#pragma once
// One fuzz target per file. Each file defines its entry with TOVRIN_FUZZ_TARGET:
// under libFuzzer (TOVRIN_LIBFUZZER) that is LLVMFuzzerTestOneInput of its own
// executable; otherwise it registers with the replay driver (Replay.cpp), which
// runs every target in one executable over the files of its corpus.
//
// A target asserts what must hold with FUZZ_CHECK: a failed check prints the
// condition and aborts, which libFuzzer and the replay driver both report as a
// crash with the input that caused it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovrin_fuzz {

using TargetFn = int (*)(const uint8_t* data, size_t size);

[[noreturn]] inline void CheckFailed(const char* cond, const char* file, int line, const std::string& detail) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s%s%s\n", file, line, cond, detail.empty() ? "" : "\n  ",
                 detail.c_str());
    std::fflush(stderr);
    std::abort();
}

#ifndef TOVRIN_LIBFUZZER
void RegisterTarget(const char* name, TargetFn fn);
struct TargetRegistrar {
    TargetRegistrar(const char* name, TargetFn fn) { RegisterTarget(name, fn); }
};
#endif

} // namespace tovrin_fuzz

#define FUZZ_CHECK(cond, detail)                                                                                       \
    do {                                                                                                               \
        if (!(cond)) ::tovrin_fuzz::CheckFailed(#cond, __FILE__, __LINE__, (detail));                                  \
    } while (0)

#ifdef TOVRIN_LIBFUZZER
#define TOVRIN_FUZZ_TARGET(name, fn)                                                                                   \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fn(data, size); }
#else
#define TOVRIN_FUZZ_TARGET(name, fn) static ::tovrin_fuzz::TargetRegistrar fuzzTargetRegistrar_(name, fn);
#endif
