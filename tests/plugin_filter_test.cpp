// The three blur libraries of the program folder run through the exchange record
// by a small host, against values worked out from their formulas; their describe
// and information calls; the checks every PluginMain makes first.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "plugin_kit.h"

namespace {

using namespace pkit;

// Builds the test image row by row, so pixel (x, y) sits at index y * w + x, which LoadPattern and
// the references count on. Each channel follows its own formula and wraps at 256: at (7, 0) R is
// 259 & 255 = 3. Swapped channels or axes therefore show up as wrong values.
std::vector<PluginPixel> Pattern(int w, int h) {
    std::vector<PluginPixel> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.push_back(PluginPixel{uint8_t((x * 37 + y * 11) & 255), uint8_t((x * x + 3 * y) & 255),
                                    uint8_t((y * 53 + x) & 255), uint8_t((x * y) & 255)});
    return v;
}

void LoadPattern(int w, int h) {
    std::vector<PluginPixel> p = Pattern(w, h);
    MakeImage(w, h, [&](int x, int y) { return p[size_t(y * w + x)]; });
}

bool Same(const PluginPixel& a, const PluginPixel& b) {
    return a.R == b.R && a.G == b.G && a.B == b.B && a.T == b.T;
}

// Handles count from 1, so entry 0 is left out. Tests compare this number before and after a run
// instead of expecting zero, so only a block the run itself left behind makes them fail.
int BlocksInUse() {
    int n = 0;
    for (int h = 1; h <= MaxBlocks; ++h) n += BlockTable[h].inUse;
    return n;
}

// Radial blur as its formula reads, one sine and cosine per sample and pixel.
std::vector<PluginPixel> RadialReference(const std::vector<PluginPixel>& img, int w, int angle, int quality,
                                         int x1, int y1, int x2, int y2) {
    // Samples are read from img and results go to out, so a blurred pixel is not sampled again.
    // Pixels outside the rectangle keep their old value through this copy.
    std::vector<PluginPixel> out = img;
    // Integer halves: a width of 21 puts the centre in column 10, a width of 8 in column 4,
    // counted from the rectangle's left edge and not the image's.
    int W = x2 - x1 + 1, H = y2 - y1 + 1, cx = W / 2, cy = H / 2;
    // The mask thins the samples by one bit of k. With angle 10, quality 1 skips k = 8, 9 and 10
    // and takes 7 samples; quality 2 skips 4 to 7 and takes 6; any other quality skips none.
    int mask = quality == 1 ? 8 : quality == 2 ? 4 : 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            double a = (angle / 2.0) * std::numbers::pi / 180;
            int s[4] = {0, 0, 0, 0}, n = 0;
            for (int k = 1; k <= angle; ++k) {
                // A skipped k also leaves the angle where it is, because the step down stands at
                // the end of the loop body. Angle 10 at quality 2 so samples 5, 4, 3, 2, 1 and 0
                // degrees, with no gaps and nothing on the negative side.
                if (k & mask) continue;
                double dx = x - x1 - cx, dy = y - y1 - cy;
                double sx = dx * std::cos(a) - dy * std::sin(a), sy = dx * std::sin(a) + dy * std::cos(a);
                // Rounds to the nearest pixel, halves to the even one in the default rounding
                // mode, then clamps inside the rectangle. The clamp works on coordinates relative
                // to the rectangle, so x1 and y1 are added only when the pixel is fetched.
                int px = std::clamp(int(std::nearbyint(sx + cx)), 0, W - 1);
                int py = std::clamp(int(std::nearbyint(sy + cy)), 0, H - 1);
                const PluginPixel& p = img[size_t((py + y1) * w + px + x1)];
                s[0] += p.R, s[1] += p.G, s[2] += p.B, s[3] += p.T;
                a -= std::numbers::pi / 180;
                ++n;
            }
            // The average drops its fraction. With an angle of 1 or more there is at least one
            // sample, since k = 1 passes both masks; with zero or a negative angle n stays 0 and
            // the pixel is left alone.
            if (n) out[size_t(y * w + x)] = PluginPixel{uint8_t(s[0] / n), uint8_t(s[1] / n), uint8_t(s[2] / n),
                                                        uint8_t(s[3] / n)};
        }
    return out;
}

TEST(RadialBlur, MatchesItsFormulaAtSeveralSettings) {
    Library lib(EffectPath("efxspin.so"));
    ASSERT_TRUE(lib.Loaded());
    // The rectangles include the whole image, an inner part and a single column, where every
    // sample's x is clamped to the same place. Angle 400 at quality 2 takes 200 samples, from 200
    // degrees down to 1.
    struct Case {
        int angle, quality, x1, y1, x2, y2;
    } cases[] = {
        {5, 2, 0, 0, 20, 16},  {10, 1, 0, 0, 20, 16}, {10, 2, 3, 2, 17, 11},
        {10, 3, 0, 0, 20, 16}, {45, 3, 5, 5, 5, 12},  {180, 1, 1, 0, 19, 15}, {400, 2, 0, 0, 20, 16},
    };
    const int w = 21, h = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " quality " << c.quality);
        LoadPattern(w, h);
        // The run changes g_image in place, so the reference needs this copy of the source pixels.
        std::vector<PluginPixel> before = g_image.px;
        PluginRecord r = MakeRecord(PluginRun, c.x1, c.y1, c.x2, c.y2);
        r.Values[0] = int16_t(c.angle);
        r.Values[3] = int16_t(c.quality);
        int blocks = BlocksInUse();
        EXPECT_EQ(lib.Run(r), c.y2 - c.y1 + 1) << "one row a step";
        EXPECT_EQ(+r.OK, 1);
        EXPECT_EQ(BlocksInUse(), blocks) << "the copy is freed at the end";
        std::vector<PluginPixel> want = RadialReference(before, w, c.angle, c.quality, c.x1, c.y1, c.x2, c.y2);
        int wrong = 0;
        // Mismatches are counted first, so a wrong formula gives one failure instead of up to 357.
        // The whole image is compared, which also catches writes outside the rectangle.
        for (size_t i = 0; i < want.size(); ++i) wrong += !Same(want[i], g_image.px[i]);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(RadialBlur, OneDegreeKeepsTheCentreAndEdgesTakeTheNearestPixel) {
    Library lib(EffectPath("efxspin.so"));
    ASSERT_TRUE(lib.Loaded());
    // Angle 1: one sample at half a degree; a pixel at distance 2 from the centre
    // moves by far less than half a pixel and keeps its value.
    LoadPattern(9, 9);
    std::vector<PluginPixel> before = g_image.px;
    PluginRecord r = MakeRecord(PluginRun, 0, 0, 8, 8);
    r.Values[0] = 1, r.Values[3] = 3;
    lib.Run(r);
    // The farthest pixels tested, such as (2, 2), lie 2.83 from the centre (4, 4). Half a degree
    // is about 0.0087 radians, so they move by about 0.025 of a pixel and round back to
    // themselves.
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x) EXPECT_TRUE(Same(g_image.At(x, y), before[size_t(y * 9 + x)])) << x << "," << y;

    // A corner sample rotated out of the rectangle takes the nearest edge pixel of the
    // copy: a 1-pixel-high rectangle samples only its own row.
    MakeImage(5, 3, [](int x, int y) { return PluginPixel{uint8_t(y == 1 ? 40 * x : 255), 0, 0, 0}; });
    r = MakeRecord(PluginRun, 0, 1, 4, 1);
    r.Values[0] = 90, r.Values[3] = 3;
    lib.Run(r);
    // Row 1 holds 0, 40, 80, 120 and 160, so an average over that row alone cannot pass 160, while
    // the rows above and below hold 255.
    for (int x = 0; x < 5; ++x) EXPECT_LE(g_image.At(x, 1).R, 160) << "no sample from rows 0 or 2";
    EXPECT_EQ(g_image.At(0, 0).R, 255);
}

TEST(RadialBlur, NoAngleOrNoRectangleChangesNothing) {
    Library lib(EffectPath("efxspin.so"));
    ASSERT_TRUE(lib.Loaded());
    // Each case has to end as a success with the image untouched and no block left in use. The
    // empty rectangle has its right edge, 4, left of its left edge, 5.
    struct Case {
        const char* what;
        int angle, x1, y1, x2, y2;
    } cases[] = {
        {"angle 0", 0, 0, 0, 7, 7}, {"negative angle", -3, 0, 0, 7, 7}, {"empty rectangle", 5, 5, 5, 4, 7},
        {"rectangle outside the image", 5, 20, 20, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadPattern(8, 8);
        std::vector<PluginPixel> before = g_image.px;
        PluginRecord r = MakeRecord(PluginRun, c.x1, c.y1, c.x2, c.y2);
        r.Values[0] = int16_t(c.angle), r.Values[3] = 2;
        int blocks = BlocksInUse();
        lib.Run(r);
        EXPECT_EQ(+r.OK, 1);
        EXPECT_EQ(BlocksInUse(), blocks);
        for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Same(before[i], g_image.px[i]));
    }
}

TEST(RadialBlur, DescribesItsAngleAndQuality) {
    Library lib(EffectPath("efxspin.so"));
    ASSERT_TRUE(lib.Loaded());
    PluginRecord r = MakeRecord(PluginDescribe, 0, 0, 0, 0);
    // Describing must work with no image open.
    r.ImageNumber = 0;
    lib.Call(r, PluginDescribe);
    ASSERT_EQ(+r.OK, 1);
    EXPECT_EQ(+r.Count, 2);
    // Each entry is a type, a value slot, a label length and the label; the choice adds the string
    // slot of its items, 15. The number field uses value slots 0 to 2, which is why the choice
    // keeps its value in slot 3.
    const uint8_t controls[] = {3, 0, 6, 'A', 'n', 'g', 'l', 'e', ':', 4, 3, 8, 'Q', 'u', 'a', 'l', 'i', 't', 'y', ':', 15};
    EXPECT_EQ(std::memcmp(r.Controls, controls, sizeof controls), 0);
    EXPECT_EQ((std::vector<int>{r.Values[0], r.Values[1], r.Values[2], r.Values[3]}),
              (std::vector<int>{5, 1, 180, 2}));
    // "low", "medium", "high": 2 + 1 + 3, 2 + 1 + 6 and 2 + 1 + 4 bytes, then -1.
    const uint8_t items[] = {0, 0, 3, 'l', 'o', 'w', 0, 0, 6, 'm', 'e', 'd', 'i', 'u', 'm',
                             0, 0, 4, 'h', 'i', 'g', 'h', 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(&r.Strings[15], items, sizeof items), 0);
}

// Diagonal blur as its formula reads, through the same outside rule as the host.
void DiagonalReference(Image& img, int x1, int y1, int x2, int y2) {
    // Outside the image every channel reads as 255, so the lowest row of an image is blurred
    // against white.
    auto get = [&](int x, int y) { return img.Inside(x, y) ? img.At(x, y) : PluginPixel{255, 255, 255, 255}; };
    // Works in place from the bottom row up and from right to left, so each pixel sees right and
    // lower neighbours that are already blurred; another order gives other values. The image's
    // last column is left out: in an image 10 wide, a rectangle reaching column 9 starts at column
    // 8.
    for (int row = y2; row >= y1; --row)
        for (int pass = 0; pass < 3; ++pass)
            for (int x = std::min(x2, img.w - 2); x >= x1; --x) {
                PluginPixel a = get(x + 1, row), b = get(x, row + 1), c = get(x + 1, row + 1), d = get(x, row);
                // The weights 1, 1, 2 and 1 add up to 5, so the result stays within 255. T is not
                // touched and keeps the value read into d.
                d.R = uint8_t((a.R + b.R + 2 * c.R + d.R) / 5);
                d.G = uint8_t((a.G + b.G + 2 * c.G + d.G) / 5);
                d.B = uint8_t((a.B + b.B + 2 * c.B + d.B) / 5);
                if (img.Inside(x, row)) img.At(x, row) = d;
            }
}

TEST(DiagonalBlur, PullsPixelsTowardTheirLowerRightNeighbours) {
    Library lib(EffectPath("efxsmear.so"));
    ASSERT_TRUE(lib.Loaded());
    // One worked pixel: a 2 x 2 image whose right column and lower row are 100 and the
    // pixel itself 0; its lower neighbours lie outside (255): three passes of
    // (100 + 255 + 2 x 255 + D) div 5 over D = 0, 173, 207.
    MakeImage(2, 2, [](int x, int y) { return PluginPixel{uint8_t(x || y ? 100 : 0), 0, 0, 9}; });
    PluginRecord r = MakeRecord(PluginRun, 0, 0, 1, 1);
    lib.Run(r);
    // Row 1 first: its pixel 0 sees A = 100, B = C = 255 and D = 100.
    int d = 100;
    // The three passes give 193, 211 and 215, each dropping its fraction.
    for (int i = 0; i < 3; ++i) d = (100 + 255 + 2 * 255 + d) / 5;
    EXPECT_EQ(g_image.At(0, 1).R, d);
    int top = 0;
    // Row 0 must use the finished 215 from below, not the original 100: the passes give 103, 123
    // and 127. Column 1 is the last one and stays at 100.
    for (int i = 0; i < 3; ++i) top = (100 + d + 2 * 100 + top) / 5;
    EXPECT_EQ(g_image.At(0, 0).R, top);
    EXPECT_EQ(g_image.At(0, 0).T, 9) << "transparency stays";

    // The whole image, an inner rectangle, and a single row that reaches the last column.
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{0, 0, 9, 6}, {3, 1, 7, 4}, {4, 2, 9, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        LoadPattern(10, 7);
        Image want = g_image;
        DiagonalReference(want, c.x1, c.y1, c.x2, c.y2);
        PluginRecord run = MakeRecord(PluginRun, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(lib.Run(run), c.y2 - c.y1 + 1);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 10; ++x) {
                EXPECT_TRUE(Same(want.At(x, y), g_image.At(x, y))) << x << "," << y;
                // Looks at the write counts and not only at the values, so storing an unchanged
                // pixel back into the last column or left of the rectangle fails too.
                if (x < c.x1 || x == 9) {
                    EXPECT_EQ(g_image.writes[size_t(y * 10 + x)], 0) << x << "," << y;
                }
            }
    }
}

TEST(NoiseRemover, PullsStrongNeighboursTogetherAlongTheRow) {
    Library lib(EffectPath("efxcalm.so"));
    ASSERT_TRUE(lib.Loaded());
    // Pairs are taken from left to right, and a changed pixel is the left half of the next pair.
    // In the row of three, 200 and 100 become 168 and 132; then 132 and 60 differ by 72, are
    // pulled by 32 as well, and end at 100 and 92.
    struct Case {
        std::vector<int> row, want;
    } cases[] = {
        {{200, 100}, {168, 132}},            // difference 100: pull 32
        {{100, 200}, {132, 168}},
        {{120, 100}, {112, 108}},            // difference 20: pull 8
        {{140, 100}, {124, 116}},            // difference 40: pull 16
        {{110, 100}, {110, 100}},            // difference 10: unchanged
        {{116, 100}, {116, 100}},            // difference 16: unchanged
        {{0, 255}, {32, 223}},
        {{200, 100, 60}, {168, 100, 92}},    // the second pair reads 132, as changed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row[0] << "," << c.row[1]);
        int n = int(c.row.size());
        // G runs opposite to R, so in one pair R may fall while G rises; each channel needs its
        // own sign. T is constant at 77 and must come through unchanged.
        MakeImage(n, 1, [&](int x, int) {
            uint8_t v = uint8_t(c.row[size_t(x)]);
            return PluginPixel{v, uint8_t(255 - v), v, 77};
        });
        PluginRecord r = MakeRecord(PluginRun, 0, 0, n - 1, 0);
        EXPECT_EQ(lib.Run(r), 1);
        for (int x = 0; x < n; ++x) {
            EXPECT_EQ(g_image.At(x, 0).R, c.want[size_t(x)]);
            EXPECT_EQ(g_image.At(x, 0).G, 255 - c.want[size_t(x)]);
            EXPECT_EQ(g_image.At(x, 0).T, 77);
        }
    }
}

TEST(NoiseRemover, KeepsToItsRectangle) {
    Library lib(EffectPath("efxcalm.so"));
    ASSERT_TRUE(lib.Loaded());
    // Neighbours differ by 250 everywhere, so every pixel that belongs to a handled pair is
    // written. Column 3 must not be paired with column 4, which lies outside the rectangle.
    MakeImage(6, 4, [](int x, int) { return PluginPixel{uint8_t(x % 2 ? 250 : 0), 0, 0, 0}; });
    PluginRecord r = MakeRecord(PluginRun, 1, 1, 3, 2);
    EXPECT_EQ(lib.Run(r), 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            bool inside = x >= 1 && x <= 3 && (y == 1 || y == 2);
            EXPECT_EQ(g_image.writes[size_t(y * 6 + x)] != 0, inside) << x << "," << y;
        }
}

// The checks of every PluginMain, shown through each library's information call.
TEST(PluginApi, EveryLibraryChecksTheRecordFirst) {
    for (const char* file : {"efxspin.so", "efxsmear.so", "efxcalm.so", "efxtiles.so", "efxdabs.so", "efxwash.so",
                             "efxweave.so", "efxmono.so", "efxbands.so", "efxcarve.so", "efxlines.so"}) {
        SCOPED_TRACE(file);
        Library lib(EffectPath(file));
        ASSERT_TRUE(lib.Loaded());
        // The order of the checks matters. The old version also comes without an image and without
        // a procedure, yet must report the version. The missing procedure is reported even for an
        // information call, while describe and information pass without an image.
        struct Case {
            const char* what;
            uint16_t version;
            uint8_t command;
            uint16_t image;
            bool dropProc;
            const char* error;
        } cases[] = {
            {"old version", 0x01FF, PluginRun, 0, true, "Incompatibile API found, plugin cannot be run."},
            {"run without an image", 0x0200, PluginRun, 0, false,
             "Communication with API failed. There was no image specified."},
            {"a missing procedure", 0x0200, PluginInfo, 1, true,
             "Communication with API failed. Some procedures not specified."},
            {"describe without an image", 0x0200, PluginDescribe, 0, false, ""},
            {"information", 0x0200, PluginInfo, 0, false, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            MakeImage(4, 4, [](int, int) { return PluginPixel{}; });
            PluginRecord r = MakeRecord(c.command, 0, 0, 3, 3);
            r.Version = c.version;
            r.ImageNumber = c.image;
            if (c.dropProc) r.BlendColorProc = nullptr;
            // Count and OK start with values the call has to replace: a good call must set OK to 1
            // itself, and a refused run must bring Count down to 0.
            r.Count = 9;
            r.OK = 0;
            lib.Call(r, c.command);
            EXPECT_EQ(+r.OK, c.error[0] ? 0 : 1);
            EXPECT_EQ(r.ErrorText.View(), c.error);
            if (c.command == PluginInfo && !c.error[0]) {
                EXPECT_EQ(+r.Count, 1);
            } else if (c.command == PluginRun) {
                EXPECT_EQ(+r.Count, 0);
            }
        }
    }
}

}  // namespace
