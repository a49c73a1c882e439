// skingen: makes the skins' textures, seamless 8-bit palette BMP files.
//
//   skingen <out.bmp> <kind> <width> <height> <seed> <dark r,g,b> <light r,g,b>
//
// kind: noise (soft clouds), brushed (brushed metal streaks), tiles (bevelled
// tiles with a grain). Every texture wraps at its edges, so tiling it over the
// desktop or a window shows no seams. The palette is a ramp of 256 colours
// from the dark to the light colour; each pixel's value picks one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "picbmp.h"

namespace {

struct Random {
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }
};

// Periodic value noise: a lattice of cells x cells random values, smoothly interpolated.
struct Lattice {
    int cells;
    std::vector<double> v;
    Lattice(int c, Random& rnd) : cells(c), v(size_t(c) * c) {
        for (double& x : v) x = rnd.Unit();
    }
    double At(int x, int y) const { return v[size_t((y % cells + cells) % cells) * cells + (x % cells + cells) % cells]; }
    // u, w in lattice units (0..cells)
    double Sample(double u, double w) const {
        int x0 = int(std::floor(u)), y0 = int(std::floor(w));
        double fx = u - x0, fy = w - y0;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        double a = At(x0, y0) + (At(x0 + 1, y0) - At(x0, y0)) * fx;
        double b = At(x0, y0 + 1) + (At(x0 + 1, y0 + 1) - At(x0, y0 + 1)) * fx;
        return a + (b - a) * fy;
    }
};

// Fractal noise in 0..1 at pixel (x, y) of a w x h texture.
double Fractal(const std::vector<Lattice>& octaves, int x, int y, int w, int h) {
    double sum = 0, weight = 0, amp = 1;
    for (const Lattice& l : octaves) {
        sum += amp * l.Sample(double(x) * l.cells / w, double(y) * l.cells / h);
        weight += amp;
        amp *= 0.55;
    }
    return sum / weight;
}

std::vector<double> Noise(int w, int h, Random& rnd) {
    std::vector<Lattice> octaves;
    for (int c = 4; c <= std::min(w, h) / 2 && octaves.size() < 5; c *= 2) octaves.emplace_back(c, rnd);
    if (octaves.empty()) octaves.emplace_back(2, rnd);
    std::vector<double> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out[size_t(y) * w + x] = Fractal(octaves, x, y, w, h);
    return out;
}

std::vector<double> Brushed(int w, int h, Random& rnd) {
    // Random grain smeared along each row (wrapping), with a slow shade per row.
    std::vector<double> grain(size_t(w) * h), out(size_t(w) * h);
    for (double& g : grain) g = rnd.Unit();
    Lattice rows(std::max(2, h / 8), rnd);
    const int reach = std::max(2, w / 6);
    for (int y = 0; y < h; ++y) {
        double shade = rows.Sample(0.5, double(y) * rows.cells / h);
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -reach; k <= reach; ++k) s += grain[size_t(y) * w + (x + k + w) % w];
            s /= 2 * reach + 1;
            out[size_t(y) * w + x] = 0.5 + (s - 0.5) * 6.0 * 0.5 + (shade - 0.5) * 0.35;
        }
    }
    return out;
}

std::vector<double> Tiles(int w, int h, Random& rnd) {
    std::vector<double> out = Noise(w, h, rnd);
    const int tile = std::max(8, std::min(w, h) / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int tx = x % tile, ty = y % tile;
            double v = 0.55 + (out[size_t(y) * w + x] - 0.5) * 0.5;
            if (tx == 0 || ty == 0) v = 0.95;                       // lit upper and left edges
            else if (tx == tile - 1 || ty == tile - 1) v = 0.05;    // shaded lower and right edges
            else if (tx == 1 || ty == 1) v = std::min(1.0, v + 0.2);
            else if (tx == tile - 2 || ty == tile - 2) v = std::max(0.0, v - 0.2);
            out[size_t(y) * w + x] = v;
        }
    return out;
}

bool ParseColor(const char* text, int rgb[3]) {
    return std::sscanf(text, "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]) == 3;
}

}  // namespace

int main(int argc, char** argv) {
    int dark[3], light[3];
    if (argc != 8 || !ParseColor(argv[6], dark) || !ParseColor(argv[7], light)) {
        std::fprintf(stderr, "usage: skingen <out.bmp> noise|brushed|tiles <width> <height> <seed> <r,g,b> <r,g,b>\n");
        return 2;
    }
    std::string kind = argv[2];
    int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    if (w < 4 || h < 4 || w > 1024 || h > 1024) {
        std::fprintf(stderr, "skingen: size out of range\n");
        return 2;
    }
    Random rnd{uint32_t(std::strtoul(argv[5], nullptr, 10)) * 2654435761u + 1};
    std::vector<double> v;
    if (kind == "noise") {
        v = Noise(w, h, rnd);
        // stretch the narrow spread of summed octaves to the whole ramp
        for (double& x : v) x = 0.5 + (x - 0.5) * 2.2;
    } else if (kind == "brushed") v = Brushed(w, h, rnd);
    else if (kind == "tiles") v = Tiles(w, h, rnd);
    else {
        std::fprintf(stderr, "skingen: unknown kind %s\n", kind.c_str());
        return 2;
    }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette[3 * i + c] = uint8_t(dark[c] + (light[c] - dark[c]) * i / 255);
    std::vector<uint8_t> indices(v.size());
    for (size_t i = 0; i < v.size(); ++i) indices[i] = uint8_t(std::lround(std::clamp(v[i], 0.0, 1.0) * 255));
    if (!PicBmpWrite(argv[1], PicBmpEncode(w, h, palette, indices))) {
        std::fprintf(stderr, "skingen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
