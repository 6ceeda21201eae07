/*
 * Keeps the hazard warnings in one constant table of key and line, read by both the lookup and the
 * full list, so a new entry reaches both.
 */
#include "game/car/SisterLines.h"
#include <utility>

namespace Tovrin {

namespace {
const std::pair<const char*, const char*> Warnings[] = {
    {"ducks", "鸭子!停车停车停车!"}, {"carwash", "洗车!把车窗关好!"}, {"backingCar", "小心,那辆车在倒车!"},
    {"dog", "狗!别撞到狗!"},         {"ball", "球!路上有个球!"},      {"cow", "牛!牛有优先通行权吧."},
};
} // namespace

// The match is exact, case included: "ducks" finds its line, while "Ducks" gives nullopt.
std::optional<std::string> SisterLines::Get(const std::string& key) {
    for (auto& [k, line] : Warnings)
        if (key == k) return std::string(line);
    return std::nullopt;
}

std::vector<std::string> SisterLines::WarningLines() {
    std::vector<std::string> out;
    for (auto& w : Warnings) out.push_back(w.second);
    return out;
}

std::vector<std::string> SisterLines::AllLines() { return {}; }

std::optional<std::string> SisterLines::Ack(const std::string&) { return std::nullopt; }

} // namespace Tovrin
