/*
 * Collects options in a list built on first use and finds them by exact flag, the first registered
 * winning among duplicates.
 */
#include "engine/platform/CommandLine.h"

namespace eng {
namespace {
std::vector<CliOption>& List() {
    static std::vector<CliOption> v;
    return v;
}
} // namespace
void CommandLine::Register(CliOption o) { List().push_back(std::move(o)); }
const std::vector<CliOption>& CommandLine::Options() { return List(); }
const CliOption* CommandLine::Find(const std::string& flag) {
    for (auto& o : List())
        if (o.flag == flag) return &o;
    return nullptr;
}
} // namespace eng
