// Appends the plug-in trailer to a library file: the last step of each plug-in's build.
//   plugtrailer FILE KIND FLAGS TEXT...
// KIND is M, N, O or P; the texts are the kind's, in file order (M: group, name;
// N: name, extension pattern; O and P: name). A file that already ends with this very
// trailer is left as it is, so running the step twice appends nothing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugins/api/vxplugin.h"

int main(int argc, char** argv) {
    if (argc < 5 || std::string(argv[2]).size() != 1) {
        std::fprintf(stderr, "usage: plugtrailer FILE KIND FLAGS TEXT...\n");
        return 2;
    }
    uint16_t kind = uint8_t(argv[2][0]);
    if (kind < KindEffect || kind > KindBrushFX) {
        std::fprintf(stderr, "plugtrailer: kind must be M, N, O or P\n");
        return 2;
    }
    uint16_t flags = uint16_t(std::strtoul(argv[3], nullptr, 0));
    std::vector<std::string> texts(argv + 4, argv + argc);
    std::vector<uint8_t> trailer = BuildPluginTrailer(kind, texts, flags);

    std::vector<uint8_t> file;
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "plugtrailer: cannot read %s\n", argv[1]);
            return 1;
        }
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (file.size() >= trailer.size() &&
        std::equal(trailer.begin(), trailer.end(), file.end() - long(trailer.size())))
        return 0;
    std::ofstream out(argv[1], std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(trailer.data()), std::streamsize(trailer.size()));
    if (!out) {
        std::fprintf(stderr, "plugtrailer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
