// picgen: turns the text pictures of tools/pictures into the byte arrays
// that gui/sprite_pictures.cpp includes.
//
//   picgen <output header> <picture.txt>...
//
// A picture file, one character per pixel:
//   ; a comment line
//   name ArrowPointerPicture      the array's name
//   kind levels                   levels: a built-in picture, 2 bits a channel
//                                 palette: a 6-bit palette picture
//   size 12 18                    width and height
//   halo 333 1                    levels only: every transparent pixel beside a
//                                 black (000) one, left, right, above or below,
//                                 takes this colour, so that black outlines read
//                                 on dark buttons as well as on light ones; none
//                                 within the optional margin (1: the outer ring,
//                                 where a button's bevel lies under the picture)
//   legend
//   . transparent                 levels only: the transparent colour (index 4)
//   K 000 ; outline               levels: red, green, blue level 0..3 (64 L + 63)
//   K 1f2e3d                      palette: red, green, blue in hex (kept as 6 bits);
//                                 the legend's order is the palette's order
//   pixels
//   K...........                  height rows of width characters
//
// For a palette picture the colour of the first pixel is the transparent one.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    std::string name, kind;
    int width = 0, height = 0;
    int halo = -1;                 // the rim's level code, -1 none
    int haloMargin = 0;            // rows and columns at the edges the rim keeps off
    std::vector<uint8_t> bytes;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
    std::exit(1);
}

// A levels colour of three digits 0..3, red first, as its picture byte.
uint8_t LevelCode(const std::string& file, int line, const std::string& value) {
    if (value.size() != 3) Fail(file, line, "levels need three digits 0..3");
    uint8_t code = 0;
    for (int i = 0; i < 3; ++i) {
        if (value[i] < '0' || value[i] > '3') Fail(file, line, "levels are 0..3");
        code |= uint8_t((value[i] - '0') << (2 * i));
    }
    // Index 4 is the colour every built-in picture leaves transparent.
    if (code == 4) Fail(file, line, "level 010 is the transparent colour; name it transparent");
    return code;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

Picture Read(const std::string& file) {
    std::ifstream in(file);
    if (!in) Fail(file, 0, "cannot open");
    Picture p;
    std::map<char, uint8_t> legend;
    std::vector<uint8_t> palette;   // 6-bit R, G, B per entry
    std::vector<std::string> rows;
    enum { Header, Legend, Pixels } part = Header;
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        std::string line = part == Pixels ? raw : Trim(raw);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (part != Pixels && (line.empty() || line[0] == ';')) continue;
        if (part == Header) {
            std::istringstream s(line);
            std::string word;
            s >> word;
            if (word == "name") s >> p.name;
            else if (word == "kind") s >> p.kind;
            else if (word == "size") s >> p.width >> p.height;
            else if (word == "halo") {
                std::string value;
                s >> value;
                p.halo = LevelCode(file, n, value);
                if (!(s >> p.haloMargin)) p.haloMargin = 0;
                if (p.haloMargin < 0) Fail(file, n, "a negative margin");
            } else if (word == "legend") part = Legend;
            else Fail(file, n, "unknown header line");
            if (p.kind != "" && p.kind != "levels" && p.kind != "palette") Fail(file, n, "unknown kind");
        } else if (part == Legend) {
            if (line == "pixels") { part = Pixels; continue; }
            char c = line[0];
            std::string value = line.substr(1);
            if (size_t sc = value.find(';'); sc != std::string::npos) value.resize(sc);   // a remark
            value = Trim(value);
            if (legend.count(c)) Fail(file, n, "character defined twice");
            if (p.kind == "levels") {
                if (value == "transparent") { legend[c] = 4; continue; }
                legend[c] = LevelCode(file, n, value);
            } else {
                if (value.size() != 6) Fail(file, n, "palette colours are six hex digits");
                unsigned long rgb = std::strtoul(value.c_str(), nullptr, 16);
                if (palette.size() >= 3 * 256) Fail(file, n, "more than 256 colours");
                legend[c] = uint8_t(palette.size() / 3);
                palette.push_back(uint8_t(((rgb >> 16) & 255) >> 2));
                palette.push_back(uint8_t(((rgb >> 8) & 255) >> 2));
                palette.push_back(uint8_t((rgb & 255) >> 2));
            }
        } else {
            if (line.empty() && int(rows.size()) == p.height) continue;
            rows.push_back(line);
        }
    }
    if (p.name.empty() || p.kind.empty() || p.width <= 0 || p.height <= 0 || p.width > 65535 ||
        p.height > 65535)
        Fail(file, n, "name, kind and size are needed");
    if (int(rows.size()) != p.height) Fail(file, n, "wrong number of rows");
    if (p.kind == "levels") {
        p.bytes = {'X', 'I', 0x1A, uint8_t(p.width), uint8_t(p.width >> 8), uint8_t(p.height),
                   uint8_t(p.height >> 8), 8, 4, 0, 0, 0};
    } else {
        palette.resize(768, 0);
        p.bytes = palette;
    }
    for (int y = 0; y < p.height; ++y) {
        if (int(rows[y].size()) != p.width)
            Fail(file, 0, "row " + std::to_string(y + 1) + " is not " + std::to_string(p.width) + " wide");
        for (char c : rows[y]) {
            auto it = legend.find(c);
            if (it == legend.end()) Fail(file, 0, std::string("character not in the legend: ") + c);
            p.bytes.push_back(it->second);
        }
    }
    if (p.halo >= 0) {
        if (p.kind != "levels") Fail(file, 0, "a halo needs a levels picture");
        const size_t header = 12;
        const std::vector<uint8_t> before(p.bytes.begin() + header, p.bytes.end());
        auto black = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < p.width && y < p.height && before[size_t(y) * p.width + x] == 0;
        };
        const int m = p.haloMargin;
        for (int y = m; y < p.height - m; ++y)
            for (int x = m; x < p.width - m; ++x)
                if (before[size_t(y) * p.width + x] == 4 &&
                    (black(x - 1, y) || black(x + 1, y) || black(x, y - 1) || black(x, y + 1)))
                    p.bytes[header + size_t(y) * p.width + x] = uint8_t(p.halo);
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: picgen <header> <picture.txt>...\n");
        return 2;
    }
    std::ostringstream out;
    out << "// Generated by picgen from tools/pictures; edit the text pictures instead.\n"
           "#pragma once\n#include <cstdint>\n\n";
    for (int i = 2; i < argc; ++i) {
        Picture p = Read(argv[i]);
        out << "// " << p.name << ": " << p.kind << " picture " << p.width << " x " << p.height << "\n";
        out << "alignas(4) const uint8_t " << p.name << "[" << p.bytes.size() << "] = {";
        for (size_t k = 0; k < p.bytes.size(); ++k) {
            if (k % 24 == 0) out << "\n   ";
            out << " " << int(p.bytes[k]) << ",";
        }
        out << "\n};\n\n";
    }
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    return file.good() ? 0 : 1;
}
