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
    // Generated content (voice packs, music loops): $TOVRIN_CONTENT_DIR, else the installed
    // copy beside the executable (P/share/tovrin/generated for P/bin/tovrin), else the
    // build folder's own (<folder of the executable>/generated).
    static std::string ContentDir();
    // Files shipped with the game (the repo's resources/): P/share/tovrin when installed,
    // the source tree when run from the build folder.
    static std::string SourceDir();
    // P/share/tovrin of an installed copy, or empty when the game runs from its build folder.
    static const std::string& InstalledDataDir();
    // The folder of the running executable, with no trailing slash.
    static const std::string& ExecutableDir();
    static bool EnsureDir(const std::string& dir);
};

} // namespace eng
