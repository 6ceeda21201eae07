#pragma once
#include <string>

namespace eng {

// Where the game keeps its files.
class Paths {
public:
    // The data folder: --data-dir, else $TOVRIN_DATA_DIR, else $XDG_DATA_HOME/tovrin,
    // else ~/.local/share/tovrin. Created on first use.
    static const std::string& DataDir();
    static void SetDataDir(const std::string& dir);
    // Generated content (voice packs, music loops): $TOVRIN_CONTENT_DIR or <build>/generated.
    static std::string ContentDir();
    // The source tree (fonts and other files shipped in the repo).
    static std::string SourceDir();
    static bool EnsureDir(const std::string& dir);
};

} // namespace eng
