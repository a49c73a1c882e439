// fontgen: turns the glyph pictures in tools/glyphs/ into the binary bitmap
// fonts the editor carries, written as a C++ header of byte arrays.
//
//   fontgen OUTPUT.h ARRAY SOURCE [ARRAY SOURCE ...]
//
// Source format: "font NAME", "widths MIN MAX", then for each code 32..126 a
// line "glyph 'c'" followed by exactly 12 picture rows of "#" (ink) and "."
// (empty), all of the same length. A glyph ends at a blank line, the next
// keyword or the end of the file. Between glyphs, a line starting with "#"
// that holds another character than "#" and "." is a comment. Any fault
// stops the tool with "file:line: message" and no output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int PictureRows = 12;   // rows of every glyph picture
constexpr int FirstCode = 32, LastCode = 126;
constexpr int HeaderSize = 3352;  // magic, name, 256 glyph entries, bitmap size
constexpr int NameSize = 17;
constexpr int TableOffset = 20, EntrySize = 13, BitmapSizeOffset = 3348;
constexpr int WidthLimit = 64;

struct Glyph {
    bool defined = false;
    int line = 0;
    int width = 0;
    std::vector<std::string> rows;
};

struct FontSource {
    std::string path;
    std::string name;
    int minWidth = 0, maxWidth = 0;
    int widthsLine = 0;
    Glyph glyphs[256];
};

[[noreturn]] void Fail(const std::string& path, int line, const std::string& message) {
    if (line > 0)
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, message.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
    std::exit(1);
}

bool IsPictureRow(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c != '#' && c != '.') return false;
    return true;
}

std::string GlyphLabel(int code) {
    return "glyph '" + std::string(1, char(code)) + "'";
}

// Checks the picture of one glyph once its block has ended.
void CloseGlyph(const FontSource& f, int code, Glyph& g) {
    const std::string label = GlyphLabel(code);
    if (int(g.rows.size()) != PictureRows)
        Fail(f.path, g.line, label + " has " + std::to_string(g.rows.size()) +
             " rows; every glyph has " + std::to_string(PictureRows));
    g.width = int(g.rows[0].size());
    for (size_t r = 1; r < g.rows.size(); r++)
        if (int(g.rows[r].size()) != g.width)
            Fail(f.path, g.line + int(r) + 1, "row " + std::to_string(r) + " of " + label + " is " +
                 std::to_string(g.rows[r].size()) + " wide, its first row " + std::to_string(g.width));
    if (f.widthsLine == 0)
        Fail(f.path, g.line, label + " comes before the \"widths\" line");
    if (g.width < f.minWidth || g.width > f.maxWidth)
        Fail(f.path, g.line, label + " is " + std::to_string(g.width) + " pixels wide; " +
             f.name + " allows " + std::to_string(f.minWidth) + " to " + std::to_string(f.maxWidth));
}

FontSource ReadSource(const std::string& path) {
    FontSource f;
    f.path = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, 0, "cannot open the glyph source");
    std::string line;
    int lineNo = 0;
    int open = -1;   // code of the glyph whose rows are being read
    auto close = [&]() {
        if (open >= 0) CloseGlyph(f, open, f.glyphs[open]);
        open = -1;
    };
    while (std::getline(in, line)) {
        lineNo++;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty()) { close(); continue; }
        const bool keyword = line.rfind("font ", 0) == 0 || line.rfind("widths ", 0) == 0 ||
                             line.rfind("glyph ", 0) == 0;
        if (!keyword && open >= 0) {
            Glyph& g = f.glyphs[open];
            if (!IsPictureRow(line)) {
                const size_t bad = line.find_first_not_of("#.");
                Fail(path, lineNo, "row " + std::to_string(g.rows.size()) + " of " + GlyphLabel(open) +
                     " holds '" + line[bad] + "'; rows hold only '#' and '.'");
            }
            if (int(g.rows.size()) >= PictureRows)
                Fail(path, g.line, GlyphLabel(open) + " has more than " + std::to_string(PictureRows) +
                     " rows; every glyph has " + std::to_string(PictureRows));
            if (int(line.size()) > WidthLimit)
                Fail(path, lineNo, GlyphLabel(open) + " is " + std::to_string(line.size()) +
                     " pixels wide; no glyph is wider than " + std::to_string(WidthLimit));
            g.rows.push_back(line);
            continue;
        }
        if (!keyword) {
            if (line[0] == '#' && !IsPictureRow(line)) continue;   // comment
            Fail(path, lineNo, IsPictureRow(line) ? "picture row outside a glyph"
                                                  : "cannot read \"" + line + "\"");
        }
        close();
        if (line.rfind("font ", 0) == 0) {
            if (!f.name.empty()) Fail(path, lineNo, "a second \"font\" line");
            f.name = line.substr(5);
            if (f.name.empty() || int(f.name.size()) > NameSize - 1)
                Fail(path, lineNo, "a font name has 1 to " + std::to_string(NameSize - 1) + " characters");
        } else if (line.rfind("widths ", 0) == 0) {
            std::istringstream s(line.substr(7));
            int lo = 0, hi = 0;
            std::string rest;
            if (!(s >> lo >> hi) || (s >> rest) || lo < 1 || hi < lo || hi > WidthLimit)
                Fail(path, lineNo, "\"widths\" wants two numbers MIN MAX with 1 <= MIN <= MAX <= " +
                     std::to_string(WidthLimit));
            if (f.name.empty()) Fail(path, lineNo, "\"widths\" comes before the \"font\" line");
            f.minWidth = lo;
            f.maxWidth = hi;
            f.widthsLine = lineNo;
        } else if (line.rfind("glyph ", 0) == 0) {
            std::string arg = line.substr(6);
            if (arg.size() != 3 || arg[0] != '\'' || arg[2] != '\'')
                Fail(path, lineNo, "\"glyph\" wants one character in single quotes, as in glyph 'A'");
            int code = uint8_t(arg[1]);
            if (code < FirstCode || code > LastCode)
                Fail(path, lineNo, "glyph code " + std::to_string(code) + " lies outside 32..126");
            if (f.glyphs[code].defined)
                Fail(path, lineNo, GlyphLabel(code) + " is defined twice (first on line " +
                     std::to_string(f.glyphs[code].line) + ")");
            f.glyphs[code].defined = true;
            f.glyphs[code].line = lineNo;
            open = code;
        }
    }
    close();
    if (f.name.empty()) Fail(path, 0, "no \"font\" line");
    if (f.widthsLine == 0) Fail(path, 0, "no \"widths\" line");
    for (int c = FirstCode; c <= LastCode; c++)
        if (!f.glyphs[c].defined)
            Fail(path, 0, GlyphLabel(c) + " (code " + std::to_string(c) + ") is missing");
    return f;
}

void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The font file: header with the glyph table, then the glyph bits packed
// row after row, least significant bit first, each glyph on a byte boundary.
std::vector<uint8_t> BuildFont(const FontSource& f) {
    std::vector<uint8_t> out(HeaderSize, 0);
    out[0] = 'X';
    out[1] = 'F';
    out[2] = 0x1A;
    for (size_t i = 0; i < f.name.size(); i++) out[3 + i] = uint8_t(f.name[i]);
    std::vector<uint8_t> bits;
    for (int c = FirstCode; c <= LastCode; c++) {
        const Glyph& g = f.glyphs[c];
        int height = 0;
        for (int r = 0; r < PictureRows; r++)
            if (g.rows[r].find('#') != std::string::npos) height = r + 1;
        if (height == 0) height = 1;   // a glyph without ink keeps one row
        const size_t entry = TableOffset + size_t(c) * EntrySize;
        out[entry] = 1;
        Put32(out, entry + 1, g.width);
        Put32(out, entry + 5, height);
        Put32(out, entry + 9, int32_t(bits.size()));
        const size_t start = bits.size();
        bits.resize(start + (size_t(g.width) * height + 7) / 8, 0);
        for (int r = 0; r < height; r++)
            for (int x = 0; x < g.width; x++)
                if (g.rows[r][x] == '#') {
                    const size_t k = size_t(r) * g.width + x;
                    bits[start + k / 8] |= uint8_t(1u << (k % 8));
                }
    }
    Put32(out, BitmapSizeOffset, int32_t(bits.size()));
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: fontgen OUTPUT.h ARRAY SOURCE [ARRAY SOURCE ...]\n");
        return 2;
    }
    const std::string output = argv[1];
    std::ostringstream text;
    text << "// Generated by fontgen from the glyph pictures in tools/glyphs; do not edit.\n"
            "#pragma once\n#include <cstdint>\n";
    for (int i = 2; i + 1 < argc; i += 2) {
        const FontSource f = ReadSource(argv[i + 1]);
        const std::vector<uint8_t> data = BuildFont(f);
        text << "\n// \"" << f.name << "\": " << data.size() << " bytes\n";
        text << "static const uint8_t " << argv[i] << "[" << data.size() << "] = {";
        for (size_t k = 0; k < data.size(); k++) {
            if (k % 20 == 0) text << "\n   ";
            text << ' ' << unsigned(data[k]) << ',';
        }
        text << "\n};\n";
    }
    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::string temp = output + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text.str();
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", temp.c_str());
            std::remove(temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", output.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
