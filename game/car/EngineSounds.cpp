/*
 * Keeps makers by name: Register replaces an earlier one, and Load runs the maker anew each time.
 */
#include "game/car/EngineSounds.h"
#include <map>

namespace Tovrin {

namespace {
// Created on first use, so static initialisers elsewhere can register in any order.
std::map<std::string, EngineSounds::Maker>& Makers() {
    static std::map<std::string, EngineSounds::Maker> m;
    return m;
}
} // namespace

void EngineSounds::Register(const std::string& name, Maker make) { Makers()[name] = std::move(make); }

std::shared_ptr<EngineSounds> EngineSounds::Load(const std::string& name) {
    auto it = Makers().find(name);
    return it == Makers().end() || !it->second ? nullptr : it->second();
}

} // namespace Tovrin
