/*
 * Gathers text tables from named callbacks into one list without duplicates. The static objects
 * below add their callbacks during program start, but no table is read until LinesWithSource calls
 * them. Lines is the same result with the source names dropped.
 */
#include "game/voice/SisterLineCatalog.h"
#include "game/car/SisterLines.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelManager.h"
#include "game/localization/ChineseLocalization.h"
#include <set>

namespace Tovrin {

namespace {

// A function-local static is built on first use, so a SisterLineSource in another source file can
// register before this file's own globals exist.
std::vector<std::pair<std::string, SisterLineCatalog::Source>>& Sources() {
    static std::vector<std::pair<std::string, SisterLineCatalog::Source>> sources;
    return sources;
}

// The tables that already exist; later components register their own.
SisterLineSource pilotLines("pilot", [] { return SisterPilot::Lines(); });
SisterLineSource warningLines("warnings", [] { return SisterLines::WarningLines(); });
SisterLineSource lessonLines("lesson", [] {
    std::vector<std::string> out(ChineseLocalization::LevelIntros.begin(), ChineseLocalization::LevelIntros.end());
    out.insert(out.end(), {LevelManager::CompleteLine, LevelManager::TooManyLine, LevelManager::MineLine,
                           LevelManager::BeltLine, LevelManager::EngineLine});
    return out;
});

} // namespace

void SisterLineCatalog::Register(const std::string& name, Source lines) {
    Sources().emplace_back(name, std::move(lines));
}

std::vector<std::pair<std::string, std::string>> SisterLineCatalog::LinesWithSource() {
    std::vector<std::pair<std::string, std::string>> out;
    // The set spans all sources: a text returned by both "pilot" and "lesson" appears once, under
    // "pilot", which registers earlier.
    std::set<std::string> seen;
    for (auto& [name, source] : Sources())
        for (auto& line : source())
            if (!line.empty() && seen.insert(line).second) out.emplace_back(name, line);
    return out;
}

std::vector<std::string> SisterLineCatalog::Lines() {
    std::vector<std::string> out;
    for (auto& [name, line] : LinesWithSource()) out.push_back(line);
    return out;
}

} // namespace Tovrin
