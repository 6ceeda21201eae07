// Replays fuzz inputs without libFuzzer: tovrin_fuzz_replay TARGET PATH...
// Every file under each PATH (folders are walked, in name order) goes through
// the target once. CTest runs this over each target's corpus, so every input
// that ever crashed keeps being checked by the ordinary and sanitizer builds.
#include "fuzz/FuzzTarget.h"
#include "engine/scene/Engine.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <vector>

namespace tovrin_fuzz {
namespace {
std::map<std::string, TargetFn>& Targets() {
    static std::map<std::string, TargetFn> m;
    return m;
}
} // namespace

void RegisterTarget(const char* name, TargetFn fn) { Targets()[name] = fn; }

} // namespace tovrin_fuzz

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    auto& targets = tovrin_fuzz::Targets();
    if (argc < 3 || !targets.count(argv[1])) {
        std::cerr << "usage: tovrin_fuzz_replay TARGET PATH...\ntargets:";
        for (auto& [name, fn] : targets) std::cerr << " " << name;
        std::cerr << "\n";
        return 2;
    }
    tovrin_fuzz::TargetFn fn = targets[argv[1]];
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i) {
        std::error_code ec;
        fs::path p = argv[i];
        if (fs::is_directory(p, ec)) {
            for (auto& e : fs::recursive_directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path());
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        } else {
            std::cerr << "tovrin_fuzz_replay: no such file or folder '" << p.string() << "'\n";
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    // An empty corpus would pass without checking anything.
    if (files.empty()) {
        std::cerr << "tovrin_fuzz_replay: no inputs found\n";
        return 2;
    }
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        // Report the input before running it: a failed check aborts the process.
        std::cerr << "input " << f.string() << " (" << bytes.size() << " bytes)\n";
        // A copy the exact size of the input, as libFuzzer passes it, so ASan sees any read past its end.
        uint8_t* data = new uint8_t[bytes.size() ? bytes.size() : 1];
        std::copy(bytes.begin(), bytes.end(), data);
        fn(data, bytes.size());
        delete[] data;
    }
    // Scenes go before the engine's statics do: their components unregister from those.
    eng::Engine::ResetForTests();
    std::cout << argv[1] << ": " << files.size() << " inputs replayed, every check held\n";
    return 0;
}
