#pragma once
// Every line the sister can say anywhere in the game, gathered from the tables
// of the components that say them. The voice-pack generator records one clip
// for each, so a line added to any registered table is voiced by rebuilding.
#include <functional>
#include <string>
#include <vector>

namespace Tovrin {

class SisterLineCatalog {
public:
    using Source = std::function<std::vector<std::string>()>;
    // A component with lines of its own registers a source under a short name.
    static void Register(const std::string& name, Source lines);
    // Unique non-empty lines in registration order (first occurrence wins).
    static std::vector<std::string> Lines();
    // The same, each with the name of the first source that has it.
    static std::vector<std::pair<std::string, std::string>> LinesWithSource();
};

struct SisterLineSource {
    SisterLineSource(const std::string& name, SisterLineCatalog::Source lines) {
        SisterLineCatalog::Register(name, std::move(lines));
    }
};

} // namespace Tovrin
