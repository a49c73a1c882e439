// resgen: makes the brushes, patterns, gradients and palette the editor ships
// from the readable descriptions in tools/resources.
//
//   resgen brushes   <brushes.txt>   <BRUSHES directory>   BRUSH.INF and the brush files
//   resgen patterns  <patterns.txt>  <PATTERNS directory>  one ".ptx" file per pattern
//   resgen gradients <gradients.txt> <GRADIENT directory>  one ".grd" file per gradient
//   resgen palette   <palette.txt>   <palette file>        the colours' bytes
//
// In the descriptions "#" starts a comment line and fields are separated by ";".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ends the program with status 1, so output files written before the failure stay on disk. The
// noreturn mark is what lets PatternValue end in a call to it without a return value.
[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "resgen: %s\n", text.c_str());
    std::exit(1);
}

// Strips carriage returns too, so a description with CRLF line ends reads the same as one with LF.
// A string of blanks gives an empty one.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// An empty field between two separators is kept, but one after the last separator is not: "a;;b"
// gives three parts, "a;b;" gives two. The callers' field counts depend on this.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) out.push_back(Trim(part));
    return out;
}

// The description's lines that are neither empty nor comments.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// Decimal only, with an optional sign. The whole string must be used up, so "12a" and an empty
// field both fail.
int Number(const std::string& s) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end) Fail("not a number: " + s);
    return int(v);
}

// Channels stay fractional through mixing and averaging and are rounded once, in Byte, when they
// are written.
struct Rgb {
    double r, g, b;
};
Rgb Colour(const std::string& s) {
    const auto p = Split(s, ',');
    if (p.size() != 3) Fail("not a colour: " + s);
    return {double(Number(p[0])), double(Number(p[1])), double(Number(p[2]))};
}
// t = 0 gives a and t = 1 gives b; values outside that range are held at the nearer end.
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Rounds halves away from zero, then limits: 127.5 gives 128, -3 gives 0 and 300 gives 255. The
// bounds are longs because lround returns long and clamp needs one type.
uint8_t Byte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Binary mode keeps the "\r\n" pairs the callers build unchanged on Windows. A failed open is also
// caught by the test after the write. The directory must already exist.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) Fail("cannot write " + path);
}

// Least significant byte first, whatever the host's byte order: 256 becomes 0, 1, 0, 0. The
// unsigned cast keeps the sign out of the shift.
void PutInt32(std::string& s, int32_t v) {
    for (int i = 0; i < 4; ++i) s += char((uint32_t(v) >> (8 * i)) & 255);
}

// A xorshift generator. The same seed repeats the same sequence, so a description gives the same
// picture on each run. The state must not start at 0, since 0 would then follow forever.
struct Random {
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uses the low 24 bits, so the result is at least 0 and below 1.
    double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }
};

// Periodic value noise over a w x h picture with `cells` lattice cells across.
struct Noise {
    int cells;
    std::vector<double> v;
    // Takes c * c values from the shared generator, so the order in which noises are built decides
    // their content.
    Noise(int c, Random& rnd) : cells(c), v(size_t(c) * c) {
        for (double& x : v) x = rnd.Unit();
    }
    // The double remainder wraps negative coordinates as well: with 4 cells, -1 gives -1 + 4 = 3.
    // This wrapping is what makes the noise periodic.
    double At(int x, int y) const { return v[size_t((y % cells + cells) % cells) * cells + (x % cells + cells) % cells]; }
    double Sample(double u, double w) const {
        const int x0 = int(std::floor(u)), y0 = int(std::floor(w));
        double fx = u - x0, fy = w - y0;
        // Smoothstep weights have zero slope at both ends, so no crease shows along the lattice
        // lines. A fraction of 0.25 becomes 0.0625 * 2.5 = 0.15625.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const double a = At(x0, y0) + (At(x0 + 1, y0) - At(x0, y0)) * fx;
        const double b = At(x0, y0 + 1) + (At(x0 + 1, y0 + 1) - At(x0, y0 + 1)) * fx;
        return a + (b - a) * fy;
    }
};
struct Fractal {
    std::vector<Noise> octaves;
    // Each octave doubles the lattice: base 4 and count 5 give 4, 8, 16, 32 and 64 cells. At least
    // one octave is needed, because At divides by the sum of the weights.
    Fractal(Random& rnd, int base, int count) {
        for (int i = 0; i < count; ++i) octaves.emplace_back(base << i, rnd);
    }
    // x, y in 0..1 of the picture; wraps at 1.
    double At(double x, double y) const {
        double sum = 0, weight = 0, amp = 1;
        for (const Noise& n : octaves) {
            sum += amp * n.Sample(x * n.cells, y * n.cells);
            weight += amp;
            amp *= 0.5;
        }
        // Dividing by the weights, 1 + 0.5 + 0.25 and so on, keeps the result in 0..1 for whatever
        // number of octaves.
        return sum / weight;
    }
};

// ---------------------------------------------------------------- brushes

double Fade(double d, double hardness) {
    // d: 0 at the centre, 1 at the edge; full up to hardness, then a smooth fall.
    if (d >= 1) return 0;
    // With hardness 1 every d that gets here returns, so the division below is not reached with a
    // zero divisor. With hardness 0.5, d = 0.75 gives t = 0.5 and a result of 0.5.
    if (d <= hardness) return 1;
    const double t = (d - hardness) / (1 - hardness);
    return 1 - t * t * (3 - 2 * t);
}

// Returns one coverage byte per pixel, row by row, 255 being full. The meaning of extra depends on
// the shape: the number of dots for spatter, degrees for ellipse, the number of points for star;
// round and square ignore it.
std::vector<uint8_t> BrushPixels(const std::string& shape, int w, int h, double hardness, int extra) {
    std::vector<uint8_t> px(size_t(w) * h, 0);
    // The centre is in pixel-centre coordinates while the radii are half the full sides. For w = 4
    // that is 1.5 and 2, so the outermost samples fall at -0.9375 and 0.9375, just inside the
    // edge.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double rx = w / 2.0, ry = h / 2.0;
    Random rnd{uint32_t(0x9E3779B9u ^ uint32_t(w * 131 + extra))};
    if (shape == "spatter") {
        std::vector<double> acc(px.size(), 0);
        for (int i = 0; i < extra; ++i) {
            // The square root spreads the dots evenly over the disc's area; without it they would
            // crowd at the centre.
            const double a = rnd.Unit() * 2 * M_PI, r = std::sqrt(rnd.Unit()) * (std::min(rx, ry) - 2);
            const double dx = cx + r * std::cos(a), dy = cy + r * std::sin(a);
            const double size = 0.8 + rnd.Unit() * std::max(1.0, std::min(rx, ry) / 6);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double d = std::hypot(x - dx, y - dy) / size;
                    // The strongest dot wins instead of a sum, so overlapping dots stay within
                    // 0..1 and their order does not matter.
                    acc[size_t(y) * w + x] = std::max(acc[size_t(y) * w + x], Fade(d, hardness));
                }
        }
        for (size_t i = 0; i < px.size(); ++i) px[i] = Byte(255 * acc[i]);
        return px;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each pixel sampled at 4 x 4 points, so small brushes keep soft edges.
            double sum = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double u = (x + (sx + 0.5) / 4 - 0.5 - cx) / rx, v = (y + (sy + 0.5) / 4 - 0.5 - cy) / ry;
                    double d;
                    if (shape == "round") {
                        d = std::hypot(u, v);
                    } else if (shape == "square") {
                        d = std::max(std::abs(u), std::abs(v));
                    } else if (shape == "ellipse") {
                        // Turns the sample point by extra degrees, then stretches the second axis
                        // fourfold, which leaves an ellipse a quarter as thick as it is long.
                        const double a = extra * M_PI / 180;
                        const double p = u * std::cos(a) + v * std::sin(a), q = -u * std::sin(a) + v * std::cos(a);
                        d = std::hypot(p, q / 0.25);
                    } else if (shape == "star") {
                        const double a = std::atan2(v, u), r = std::hypot(u, v);
                        // The outline's radius swings between 1 at the tips and 0.45 between them.
                        // Taking the absolute value of the half-angle cosine gives extra tips per
                        // turn and closes the outline for odd numbers too.
                        const double edge = 0.45 + 0.55 * std::pow(std::abs(std::cos(a * extra / 2)), 3);
                        d = r / edge;
                    } else {
                        Fail("unknown brush shape " + shape);
                    }
                    sum += Fade(d, hardness);
                }
            px[size_t(y) * w + x] = Byte(255 * sum / 16);
        }
    // A 1 x 1 brush is a single full dot.
    if (w == 1 && h == 1) px[0] = 255;
    return px;
}

// Fields: display name, file, shape, width, height, hardness in percent, extra. BRUSH.INF is
// written last, so a bad line stops the run before the index is replaced.
void MakeBrushes(const std::string& src, const std::string& dir) {
    std::string inf = "; Brushes: display name;brush file\r\n[Brushes]\r\n";
    for (const std::string& line : ReadLines(src)) {
        const auto f = Split(line, ';');
        if (f.size() != 7) Fail("a brush needs 7 fields: " + line);
        const int w = Number(f[3]), h = Number(f[4]);
        if (w < 1 || h < 1 || w > 256 || h > 256) Fail("brush sides outside 1..256: " + line);
        const auto px = BrushPixels(f[2], w, h, Number(f[5]) / 100.0, Number(f[6]));
        // Layout: an 8-byte tag, three 32-bit numbers, then the pixels. A 16 x 16 brush takes 20 +
        // 256 = 276 bytes.
        std::string file = "VXBRUSH1";
        PutInt32(file, 0);
        PutInt32(file, w);
        PutInt32(file, h);
        file.append(reinterpret_cast<const char*>(px.data()), px.size());
        WriteFile(dir + "/" + f[1], file);
        inf += f[0] + ";" + f[1] + "\r\n";
    }
    WriteFile(dir + "/BRUSH.INF", inf);
}

// ---------------------------------------------------------------- patterns

// The pattern's value 0..1 at pixel (x, y) of a w x h tile.
double PatternValue(const std::string& kind, int x, int y, int w, int h, const Fractal& noise) {
    const double u = double(x) / w, v = double(y) / h;
    const double n = noise.At(u, v);
    if (kind == "bricks") {
        // Four rows, every second one shifted by half a brick. The even row count lets the
        // alternation carry on across the tile's top and bottom edges.
        const int rowH = h / 4, row = y / rowH;
        const int shift = (row % 2) * (w / 4);
        const int bx = (x + shift) % (w / 2), by = y % rowH;
        const bool mortar = bx < 2 || by < 2;
        return mortar ? 0.85 + 0.1 * n : 0.15 + 0.5 * n;
    }
    if (kind == "checker") return ((x * 2 / w) + (y * 2 / h)) % 2 ? 1.0 : 0.0;
    // Whole numbers of periods along both axes make opposite edges of the tile meet.
    if (kind == "stripes") return 0.5 + 0.5 * std::sin(2 * M_PI * 2 * (u + v));
    if (kind == "dots") {
        const double dx = std::fmod(u * 2, 1.0) - 0.5, dy = std::fmod(v * 2, 1.0) - 0.5;
        return std::hypot(dx, dy) < 0.3 ? 1.0 : 0.0;
    }
    if (kind == "weave") {
        const int cell = w / 4, cx = x / cell, cy = y / cell;
        const bool across = (cx + cy) % 2 == 0;
        const double t = across ? std::sin(M_PI * (y % cell) / cell) : std::sin(M_PI * (x % cell) / cell);
        return 0.2 + 0.7 * t * (0.8 + 0.2 * n);
    }
    if (kind == "granite") {
        // Runs through the finest octave's 64 cells twice. A speck above 0.8 jumps to 1 and adds
        // 0.5, others add at most 0.12; the sum can reach 1.1, hence the clamp.
        const double speck = noise.octaves.back().Sample(u * 128, v * 128);
        return std::clamp(0.6 * n + 0.5 * (speck > 0.8 ? 1.0 : speck * 0.3), 0.0, 1.0);
    }
    if (kind == "wood") {
        const double dx = std::sin(2 * M_PI * u), dy = std::cos(2 * M_PI * v);
        const double rings = 4 * std::hypot(dx, dy * 0.3) + 2 * n;
        return 0.5 + 0.5 * std::sin(2 * M_PI * rings);
    }
    // The power widens the light areas and leaves thin dark veins where the sine crosses zero: 0.1
    // is raised to about 0.4.
    if (kind == "marble") return std::pow(std::abs(std::sin(2 * M_PI * (u + 3 * n))), 0.4);
    if (kind == "tiles") {
        const int bx = x % (w / 2), by = y % (h / 2);
        if (bx < 2 || by < 2) return 0.0;
        const double edge = std::min({bx, by, w / 2 - bx, h / 2 - by}) / 6.0;
        return 0.6 + 0.3 * std::min(edge, 1.0) + 0.1 * n;
    }
    if (kind == "canvas") {
        const double a = 0.5 + 0.5 * std::sin(2 * M_PI * 16 * u), b = 0.5 + 0.5 * std::sin(2 * M_PI * 16 * v);
        return 0.3 + 0.35 * a * b + 0.35 * n;
    }
    if (kind == "scales") {
        const int cell = w / 4;
        const int row = y / (cell / 2);
        const double ox = (row % 2) * cell / 2.0;
        // py runs from -cell / 2 to -1, so distance is measured from a point at the foot of the
        // row, where a scale is brightest. For w = 64, rows are 8 pixels high and odd ones shift
        // by 8.
        const double px = std::fmod(x + ox, double(cell)) - cell / 2.0, py = (y % (cell / 2)) - cell / 2.0;
        const double d = std::hypot(px, py) / (cell / 2.0);
        return d < 1 ? 0.3 + 0.7 * (1 - d) : 0.1;
    }
    if (kind == "waves") return 0.5 + 0.5 * std::sin(2 * M_PI * (3 * v + 0.5 * std::sin(2 * M_PI * u) + 0.6 * n));
    Fail("unknown pattern kind " + kind);
}

// Fields: name, file, kind, width, height, seed, dark colour, light colour. PatternValue picks the
// place between the two colours.
void MakePatterns(const std::string& src, const std::string& dir) {
    for (const std::string& line : ReadLines(src)) {
        const auto f = Split(line, ';');
        if (f.size() != 8) Fail("a pattern needs 8 fields: " + line);
        const int w = Number(f[3]), h = Number(f[4]);
        if (w < 1 || h < 1 || w > 256 || h > 256) Fail("pattern sides outside 1..256: " + line);
        if (f[0].size() > 32) Fail("pattern name longer than 32 characters: " + line);
        // The + 1 keeps seed 0 from giving the generator a zero state.
        Random rnd{uint32_t(Number(f[5])) * 2654435761u + 1};
        const Fractal noise(rnd, 4, 5);
        const Rgb dark = Colour(f[6]), light = Colour(f[7]);
        std::vector<Rgb> full(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) full[size_t(y) * w + x] = Mix(dark, light, PatternValue(f[2], x, y, w, h, noise));
        constexpr int pw = 32, ph = 32;
        std::string file = "PTX1";
        PutInt32(file, pw);
        PutInt32(file, ph);
        PutInt32(file, w);
        PutInt32(file, h);
        // The name's length goes in one byte, which the limit of 32 above ensures is enough.
        file += char(f[0].size());
        file += f[0];
        // The preview: each pixel the average of the block of the tile it covers.
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                // A block is at least one pixel wide, so small tiles repeat pixels: for w = 16,
                // preview columns 0 and 1 both show tile column 0. For w = 256 a block spans 8
                // columns.
                const int x0 = x * w / pw, x1 = std::max(x0 + 1, (x + 1) * w / pw);
                const int y0 = y * h / ph, y1 = std::max(y0 + 1, (y + 1) * h / ph);
                Rgb s{0, 0, 0};
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) {
                        const Rgb& c = full[size_t(yy) * w + xx];
                        s.r += c.r, s.g += c.g, s.b += c.b;
                    }
                const double n = double(x1 - x0) * (y1 - y0);
                file += char(Byte(s.r / n));
                file += char(Byte(s.g / n));
                file += char(Byte(s.b / n));
            }
        for (const Rgb& c : full) {
            file += char(Byte(c.r));
            file += char(Byte(c.g));
            file += char(Byte(c.b));
        }
        WriteFile(dir + "/" + f[1], file);
    }
}

// ---------------------------------------------------------------- gradients

void MakeGradients(const std::string& src, const std::string& dir) {
    for (const std::string& line : ReadLines(src)) {
        // Here the file comes first and the name second, the reverse of brushes and patterns.
        const auto f = Split(line, ';');
        if (f.size() < 4 || f.size() > 18) Fail("a gradient needs a file, a name and 2..16 stops: " + line);
        if (f[1].size() > 32) Fail("gradient name longer than 32 characters: " + line);
        std::string text = f[1] + "\r\n" + std::to_string(f.size() - 2) + "\r\n";
        int previous = 0;
        for (size_t i = 2; i < f.size(); ++i) {
            // Splits at single spaces, so two in a row make an empty part and the stop is refused.
            const auto v = Split(f[i], ' ');
            if (v.size() != 5) Fail("a stop needs 5 numbers: " + f[i]);
            const int position = Number(v[0]);
            // Equal neighbouring positions are accepted; only a step backwards fails.
            if (position < previous || position > 100) Fail("stop positions out of order: " + line);
            if ((i == 2 && position != 0) || (i + 1 == f.size() && position != 100))
                Fail("the end stops sit at 0 and 100: " + line);
            previous = position;
            char stop[32];
            // Position is 0..100 and the mask limits the rest to 0..255 (256 becomes 0), so a line
            // has 21 characters and fits the buffer.
            std::snprintf(stop, sizeof stop, "%03d %03d %03d %03d %03d\r\n", position, Number(v[1]) & 255,
                          Number(v[2]) & 255, Number(v[3]) & 255, Number(v[4]) & 255);
            text += stop;
        }
        WriteFile(dir + "/" + f[0], text);
    }
}

// ---------------------------------------------------------------- palette

void MakePalette(const std::string& src, const std::string& out) {
    std::string bytes;
    for (const std::string& line : ReadLines(src)) {
        std::stringstream in(line);
        std::string word;
        // Line breaks carry no meaning; colours simply follow one another as three bytes without a
        // header. "1F2E3D" becomes 31, 46, 61.
        while (in >> word) {
            if (word.size() != 6) Fail("a colour is six hexadecimal digits: " + word);
            const unsigned long v = std::strtoul(word.c_str(), nullptr, 16);
            bytes += char((v >> 16) & 255);
            bytes += char((v >> 8) & 255);
            bytes += char(v & 255);
        }
    }
    if (bytes.size() > 3 * 1024) Fail("a palette holds at most 1024 colours");
    WriteFile(out, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) Fail("usage: resgen brushes|patterns|gradients|palette <description> <output>");
    const std::string mode = argv[1];
    if (mode == "brushes") MakeBrushes(argv[2], argv[3]);
    else if (mode == "patterns") MakePatterns(argv[2], argv[3]);
    else if (mode == "gradients") MakeGradients(argv[2], argv[3]);
    else if (mode == "palette") MakePalette(argv[2], argv[3]);
    else Fail("unknown kind " + mode);
    return 0;
}
