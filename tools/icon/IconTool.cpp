// Writes the game's icon as PNG files for the desktop: tovrin_icon OUTDIR SIZE...
// gives OUTDIR/SIZExSIZE/apps/<name>.png, the layout of the hicolor icon theme.
#include "content/GameIcon.h"
#include "engine/render/PngCodec.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTDIR NAME SIZE...\n", argv[0]);
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::string name = argv[2];
    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "bad icon size '%s'\n", argv[i]);
            return 2;
        }
        std::string s = std::to_string(size);
        std::filesystem::path dir = out / (s + "x" + s) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string file = (dir / (name + ".png")).string();
        auto px = Tovrin::DrawGameIcon(size);
        if (!eng::png::Write(file, size, size, px.data())) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
