#pragma once
// The sister's warnings about hazards, asked for by key by the world's triggers.
#include <optional>
#include <string>
#include <vector>

namespace Tovrin {

class SisterLines {
public:
    // The warning for a hazard key; none for an empty or unknown key.
    static std::optional<std::string> Get(const std::string& key);
    static std::vector<std::string> AllLines();
    // Every warning of the table (what the voice packs must cover).
    static std::vector<std::string> WarningLines();
    static std::optional<std::string> Ack(const std::string& key);
};

} // namespace Tovrin
