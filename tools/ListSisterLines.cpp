// Lists every line the sister can say, gathered from the game's own tables,
// as the JSON the voice-pack generator reads. Rewrites the file only when the
// list changed, so the packs are rebuilt only for a new or changed line.
//
//   tovrin_lines OUT.json      (no argument: print to standard output)
#include "game/voice/SisterLineCatalog.h"
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

int main(int argc, char** argv) {
    nlohmann::json lines = nlohmann::json::array(), sources = nlohmann::json::array();
    for (auto& [source, line] : Tovrin::SisterLineCatalog::LinesWithSource()) {
        lines.push_back(line);
        sources.push_back(source);
    }
    std::string text = nlohmann::json{{"lines", lines}, {"sources", sources}}.dump(1) + "\n";
    if (argc < 2) return std::cout << text, 0;
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return 0;
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    return out ? 0 : 1;
}
