// helpc: the help compiler. Builds VEXAL.HLP from readable page and picture
// sources.
//
//   helpc <output file> <source>...
//
// A page source (name.page):
//   ; a comment line
//   page main                 the key (1..8 characters)
//   title Welcome             the title (up to 32 characters)
//   size 240 270              width and height in pixels
//   background ff ff ee       red, green, blue in hex
//   picture 8 8 logo          a picture of the sources at x, y
//   text 10 40                lines of text at x, y, 12 rows apart, up to "end"
//   A line; {b} bold, {n} normal, {t} the pen to column 80
//   end
// Coordinates run 0..255; the lines of one text record may run below 255. Pages
// do not refer to one another: the viewer shows the page the Help menu asks for.
// A picture source (name.pic) is a 6-bit palette picture:
//   picture logo
//   size 16 16
//   legend
//   . 3f3f3f                  a character and its red, green, blue (6 bits, hex)
//   pixels
//   ................          height rows of width characters
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Page {
    std::string key, title;
    int width = 0, height = 0;
    int bg[3] = {255, 255, 255};
    std::vector<uint8_t> content;
};

struct Picture {
    int width = 0, height = 0;
    uint8_t palette[768] = {};
    std::vector<uint8_t> indices;
    int number = 0;                       // place in the picture area, from 1
};

std::map<std::string, Picture> Pictures;
std::vector<std::string> PictureOrder;
std::vector<Page> Pages;

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
    std::exit(1);
}

uint8_t Swap(uint8_t b) { return uint8_t(((b << 4) | (b >> 4)) & 255); }

void Word(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v & 255));
    out.push_back(uint8_t((v >> 8) & 255));
}

void Long(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A stored string: the length byte, then the characters with nibbles swapped.
void Stored(std::vector<uint8_t>& out, const std::string& s) {
    out.push_back(uint8_t(s.size()));
    for (unsigned char c : s) out.push_back(Swap(c));
}

// The markup of a text line turned into the fonts' control bytes.
std::string Markup(const std::string& file, int line, const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 3, "{b}") == 0) {
            out += '\x07';
            i += 2;
        } else if (s.compare(i, 3, "{t}") == 0) {
            out += "\x09\x50";          // the pen to the line start + 80
            i += 2;
        } else if (s.compare(i, 3, "{n}") == 0) {
            out += '\x06';
            i += 2;
        } else {
            out += s[i];
        }
    }
    if (out.size() > 255) Fail(file, line, "line longer than 255 characters");
    return out;
}

int Coordinate(const std::string& file, int line, int v) {
    if (v < 0 || v > 255) Fail(file, line, "coordinate outside 0..255");
    return v;
}

std::vector<std::string> ReadLines(const std::string& file) {
    std::ifstream in(file);
    if (!in) Fail(file, 0, "cannot open");
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

void ReadPicture(const std::string& file) {
    const std::vector<std::string> lines = ReadLines(file);
    std::string name;
    Picture p;
    std::map<char, int> legend;
    enum { Head, Legend, Pixels } mode = Head;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& l = lines[n];
        const int ln = int(n + 1);
        if (l.empty() || l[0] == ';') continue;
        std::istringstream s(l);
        if (mode == Head) {
            std::string word;
            s >> word;
            if (word == "picture") s >> name;
            else if (word == "size") s >> p.width >> p.height;
            else if (word == "legend") mode = Legend;
            else Fail(file, ln, "unknown line");
        } else if (mode == Legend) {
            if (l.rfind("pixels", 0) == 0) {
                mode = Pixels;
                continue;
            }
            const char c = l[0];
            unsigned rgb = 0;
            if (std::sscanf(l.c_str() + 1, " %x", &rgb) != 1) Fail(file, ln, "bad legend colour");
            const int index = int(legend.size());
            if (index > 255) Fail(file, ln, "more than 256 colours");
            legend[c] = index;
            p.palette[3 * index] = uint8_t((rgb >> 16) & 63);
            p.palette[3 * index + 1] = uint8_t((rgb >> 8) & 63);
            p.palette[3 * index + 2] = uint8_t(rgb & 63);
        } else {
            if (int(l.size()) != p.width) Fail(file, ln, "row width differs from the size");
            for (char c : l) {
                auto it = legend.find(c);
                if (it == legend.end()) Fail(file, ln, std::string("no legend for '") + c + "'");
                p.indices.push_back(uint8_t(it->second));
            }
        }
    }
    if (name.empty() || p.width <= 0 || p.height <= 0) Fail(file, 0, "picture needs a name and a size");
    if (int(p.indices.size()) != p.width * p.height) Fail(file, 0, "row count differs from the size");
    if (Pictures.count(name)) Fail(file, 0, "picture " + name + " defined twice");
    p.number = int(PictureOrder.size()) + 1;
    Pictures[name] = p;
    PictureOrder.push_back(name);
}

// Page sources refer to pictures by name; they are resolved once all are read.
struct PendingPage {
    std::string file;
    std::vector<std::string> lines;
};

void ReadPage(const PendingPage& src) {
    Page p;
    const std::string& file = src.file;
    for (size_t n = 0; n < src.lines.size(); ++n) {
        const std::string& l = src.lines[n];
        const int ln = int(n + 1);
        if (l.empty() || l[0] == ';') continue;
        std::istringstream s(l);
        std::string word;
        s >> word;
        if (word == "page") {
            s >> p.key;
            if (p.key.empty() || p.key.size() > 8) Fail(file, ln, "key of 1..8 characters");
        } else if (word == "title") {
            std::getline(s >> std::ws, p.title);
            if (p.title.size() > 32) Fail(file, ln, "title longer than 32 characters");
        } else if (word == "size") {
            s >> p.width >> p.height;
            if (p.width < 1 || p.width > 2048 || p.height < 1 || p.height > 2048) Fail(file, ln, "bad page size");
        } else if (word == "background") {
            unsigned r, g, b;
            if (!(s >> std::hex >> r >> g >> b) || r > 255 || g > 255 || b > 255) Fail(file, ln, "bad background");
            p.bg[0] = int(r), p.bg[1] = int(g), p.bg[2] = int(b);
        } else if (word == "picture") {
            int x, y;
            std::string name;
            s >> x >> y >> name;
            auto it = Pictures.find(name);
            if (it == Pictures.end()) Fail(file, ln, "no picture " + name);
            p.content.push_back(1);
            Word(p.content, Coordinate(file, ln, x));
            Word(p.content, Coordinate(file, ln, y));
            Word(p.content, it->second.number);
        } else if (word == "text") {
            int x, y;
            s >> x >> y;
            p.content.push_back(2);
            Word(p.content, Coordinate(file, ln, x));
            Word(p.content, Coordinate(file, ln, y));
            Word(p.content, 0);
            Word(p.content, 0);
            for (++n; n < src.lines.size() && src.lines[n] != "end"; ++n) {
                // An empty line of the source is a line of one blank: length 0 ends the record.
                const std::string text = src.lines[n].empty() ? " " : Markup(file, int(n + 1), src.lines[n]);
                Stored(p.content, text);
            }
            if (n >= src.lines.size()) Fail(file, ln, "text without end");
            p.content.push_back(0);
        } else {
            Fail(file, ln, "unknown line");
        }
    }
    if (p.key.empty() || p.width == 0) Fail(file, 0, "page needs a key and a size");
    if (p.content.size() > 4096) Fail(file, 0, "page content larger than 4096 bytes");
    for (const Page& q : Pages)
        if (q.key == p.key) Fail(file, 0, "page " + p.key + " defined twice");
    Pages.push_back(p);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: helpc <output> <source>...\n");
        return 2;
    }
    std::vector<PendingPage> pages;
    for (int i = 2; i < argc; ++i) {
        const std::string f = argv[i];
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".pic") == 0) ReadPicture(f);
        else pages.push_back({f, ReadLines(f)});
    }
    for (const PendingPage& p : pages) ReadPage(p);
    if (Pages.empty() || Pages.size() > 256) Fail(argv[2], 0, "1..256 pages");

    // Header, directory, the contents one after the other, then the picture area.
    std::vector<uint8_t> out;
    const char magic[] = "Vexalon help file\x1A";
    out.insert(out.end(), magic, magic + 18);
    const uint32_t directoryEnd = uint32_t(28 + 57 * Pages.size());
    uint32_t contents = 0;
    for (const Page& p : Pages) contents += uint32_t(p.content.size());
    Word(out, int(Pages.size()));
    Long(out, directoryEnd);
    Long(out, directoryEnd + contents);
    uint32_t offset = 0;
    for (const Page& p : Pages) {
        std::vector<uint8_t> key, title;
        Stored(key, p.key);
        Stored(title, p.title);
        key.resize(9, 0);
        title.resize(33, 0);
        out.insert(out.end(), key.begin(), key.end());
        out.insert(out.end(), title.begin(), title.end());
        Word(out, p.width);
        Word(out, p.height);
        for (int c = 0; c < 3; ++c) out.push_back(uint8_t(p.bg[c]));
        Long(out, offset);
        Long(out, uint32_t(p.content.size()));
        offset += uint32_t(p.content.size());
    }
    for (const Page& p : Pages) out.insert(out.end(), p.content.begin(), p.content.end());
    for (const std::string& name : PictureOrder) {
        const Picture& p = Pictures[name];
        Word(out, p.width);
        Word(out, p.height);
        out.insert(out.end(), p.palette, p.palette + 768);
        out.insert(out.end(), p.indices.begin(), p.indices.end());
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}
