// The pixelate, painting, texture, tone and line libraries of the program folder run
// through the exchange record by the small host, against values worked out from
// their formulas at a few settings and rectangles; their describe calls.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin_kit.h"

namespace {

using namespace pkit;

// Transparency T counts as well as the three colours, so a library that disturbs T fails the image
// comparisons even when its colours are right.
bool Same(const PluginPixel& a, const PluginPixel& b) {
    return a.R == b.R && a.G == b.G && a.B == b.B && a.T == b.T;
}

// A fixed, varied picture: each channel has its own formula and wraps at 256, which makes swapped
// channels and misplaced pixels likely to show. At (3, 2) it gives R 133, G 15, B 109, T 6.
PluginPixel Picture(int x, int y) {
    return PluginPixel{uint8_t((x * 37 + y * 11) & 255), uint8_t((x * x + 3 * y) & 255), uint8_t((y * 53 + x) & 255),
                       uint8_t((x * y) & 255)};
}

// The argument is an int so that sums below 0 or above 255 arrive whole; narrowing first would
// wrap 245 + 16 to 5 instead of stopping at 255.
uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// What the small host reads outside the layer.
PluginPixel Read(const Image& img, int x, int y) {
    return img.Inside(x, y) ? img.px[size_t(y * img.w + x)] : PluginPixel{255, 255, 255, 255};
}

// Runs a library over the rectangle with the given value slots; the steps taken.
int RunWith(const char* file, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            std::initializer_list<std::pair<int, int>> values, PluginRecord* out = nullptr) {
    Library lib(EffectPath(file));
    EXPECT_TRUE(lib.Loaded()) << file;
    // A failed EXPECT does not leave the function, and ASSERT needs a void one, so the return is
    // explicit. No test expects -1 as a step count.
    if (!lib.Loaded()) return -1;
    // A caller's record takes precedence over the rectangle arguments, so tests that need a
    // pattern or colours pass four zeros here and set the rectangle in the record.
    PluginRecord r = out ? *out : MakeRecord(PluginRun, x1, y1, x2, y2);
    for (auto [slot, v] : values) r.Values[slot] = int16_t(v);
    int steps = lib.Run(r);
    if (out) *out = r;
    return steps;
}

// The count goes up at each differing pixel, but only the first five are named, because ++wrong is
// compared with 6 after it has grown. The total is checked once at the end.
void ExpectImage(const Image& want) {
    int wrong = 0;
    for (int y = 0; y < want.h; ++y)
        for (int x = 0; x < want.w; ++x)
            if (!Same(want.px[size_t(y * want.w + x)], g_image.At(x, y)) && ++wrong < 6)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(wrong, 0);
}

// ---- describe calls ----

std::vector<uint8_t> Entry(uint8_t type, uint8_t slot, const std::string& label, int extra = -1) {
    // An expected control entry: type, slot, length, the letters without a terminator, and one
    // more byte if extra is not negative. Entry(3, 0, "Amount:") gives 3, 0, 7 and seven letters;
    // a choice adds the number of the string slot that holds its items.
    std::vector<uint8_t> v{type, slot, uint8_t(label.size())};
    v.insert(v.end(), label.begin(), label.end());
    if (extra >= 0) v.push_back(uint8_t(extra));
    return v;
}

// Each item is two zero bytes, a length and the text; two 0xFF bytes close the list. "black and
// white" and "RGB color" take 18 + 12 + 2 = 32 bytes.
std::vector<uint8_t> Items(std::initializer_list<std::string> items) {
    std::vector<uint8_t> v;
    for (const std::string& s : items) {
        v.push_back(0), v.push_back(0), v.push_back(uint8_t(s.size()));
        v.insert(v.end(), s.begin(), s.end());
    }
    v.push_back(0xFF), v.push_back(0xFF);
    return v;
}

TEST(SurfaceFilters, DescribeTheirControls) {
    // In this table a type 3 entry goes with three value slots and a type 4 entry with one, so
    // "Light:" sits at slot 7, right after the choice at slot 6.
    struct Case {
        const char* file;
        std::vector<std::vector<uint8_t>> entries;
        std::vector<int> values;               // slots 0 .. size - 1
        std::vector<uint8_t> items;            // string slot 15, when a choice uses it
    } cases[] = {
        {"efxtiles.so", {Entry(3, 0, "X Size:"), Entry(3, 3, "Y Size:")}, {16, 2, 64, 16, 2, 64}, {}},
        {"efxwash.so", {Entry(3, 0, "Visibility:")}, {16, 0, 100}, {}},
        {"efxweave.so", {Entry(3, 0, "Amount:")}, {1, 1, 32}, {}},
        {"efxmono.so", {Entry(4, 0, "Colors:", 15)}, {1}, Items({"black and white", "RGB color"})},
        {"efxbands.so", {Entry(3, 0, "Divider:"), Entry(3, 3, "Light source:")}, {32, 2, 192, 1, 0, 1}, {}},
        {"efxlines.so",
         {Entry(3, 0, "Height:"), Entry(3, 3, "Start from:"), Entry(4, 6, "Scanlines:", 15), Entry(3, 7, "Light:")},
         {1, 1, 16, 0, 0, 16, 1, 32, 1, 64},
         Items({"darken", "lighten", "foreground", "background"})},
        {"efxdabs.so", {}, {}, {}},
        {"efxcarve.so", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Library lib(EffectPath(c.file));
        ASSERT_TRUE(lib.Loaded());
        PluginRecord r = MakeRecord(PluginDescribe, 0, 0, 0, 0);
        r.ImageNumber = 0;
        lib.Call(r, PluginDescribe);
        ASSERT_EQ(+r.OK, 1);
        EXPECT_EQ(+r.Count, int(c.entries.size()));
        std::vector<uint8_t> want;
        for (const auto& e : c.entries) want.insert(want.end(), e.begin(), e.end());
        // The entries lie end to end in the order of the table. Only as many bytes as expected are
        // compared; the count checked above is what catches a surplus entry.
        EXPECT_EQ(std::vector<uint8_t>(r.Controls, r.Controls + want.size()), want);
        std::vector<int> values(r.Values, r.Values + c.values.size());
        EXPECT_EQ(values, c.values);
        if (!c.items.empty()) {
            // Read as raw bytes from the start of the slot, because the list contains zero bytes
            // and would be cut short as zero-terminated text.
            const uint8_t* s = reinterpret_cast<const uint8_t*>(&r.Strings[15]);
            EXPECT_EQ(std::vector<uint8_t>(s, s + c.items.size()), c.items);
        }
    }
}

// ---- gradients pixelate ----

// Each block from its four corners (read at the image's edge where the block
// reaches past it), written only inside the rectangle.
Image PixelateReference(const Image& src, int x1, int y1, int x2, int y2, int sx, int sy) {
    Image out = src;
    // Without this floor a size of 0 would divide by zero in the loop bounds below.
    sx = std::max(sx, 1), sy = std::max(sy, 1);
    // The bound is inclusive so that a partial last block is done: width 40 with size 16 gives 40
    // / 16 = 2, hence columns 0, 1 and 2. When the size divides evenly, the surplus block lies
    // past the edge and its pixels are skipped.
    for (int j = 0; j <= (y2 - y1 + 1) / sy; ++j)
        for (int i = 0; i <= (x2 - x1 + 1) / sx; ++i) {
            int bx1 = x1 + i * sx, by1 = y1 + j * sy, bx2 = bx1 + sx - 1, by2 = by1 + sy - 1;
            auto corner = [&](int x, int y) { return Read(src, std::min(x, src.w - 1), std::min(y, src.h - 1)); };
            PluginPixel A = corner(bx1, by1), B = corner(bx2, by1), C = corner(bx1, by2), D = corner(bx2, by2);
            for (int ci = 0; ci < sx; ++ci)
                for (int rj = 0; rj < sy; ++rj) {
                    int x = bx1 + ci, y = by1 + rj;
                    if (x > x2 || y > y2) continue;
                    auto ch = [&](int a, int b, int c, int d) {
                        // Across, the fraction is (ci + 1) / sx, so the last column equals the
                        // right corners and the first is already one step in. Down, it is rj / sy,
                        // so the first row lies on the top line and the bottom line is not
                        // reached. With a 40, b 80 and sx 2 the top row is 60, 80.
                        double top = a + (b - a) * double(ci + 1) / sx, bottom = c + (d - c) * double(ci + 1) / sx;
                        return uint8_t(std::nearbyint(top + (bottom - top) * rj / sy));
                    };
                    PluginPixel& p = out.px[size_t(y * out.w + x)];
                    p.R = ch(A.R, B.R, C.R, D.R), p.G = ch(A.G, B.G, C.G, D.G), p.B = ch(A.B, B.B, C.B, D.B);
                }
        }
    return out;
}

TEST(GradientsPixelate, BlendsEachBlockBetweenItsCorners) {
    // One worked block, 4 x 2 with red corners 0, 100 / 200, 40: the top row runs
    // 25, 50, 75, 100; the lower row is halfway to the bottom line 160, 120, 80, 40,
    // halves going to the even neighbour (92.5 to 92, 77.5 to 78).
    MakeImage(4, 2, [](int x, int y) {
        // The 9s lie between the corners and must have no influence; a library that sampled them
        // would miss the expected rows. T differs at each pixel so that a moved or overwritten
        // value shows.
        const int red[2][4] = {{0, 9, 9, 100}, {200, 9, 9, 40}};
        return PluginPixel{uint8_t(red[y][x]), 7, 7, uint8_t(10 * x + y)};
    });
    EXPECT_EQ(RunWith("efxtiles.so", 0, 0, 3, 1, {{0, 4}, {3, 2}}), 1) << "the run call does the work";
    const int want[2][4] = {{25, 50, 75, 100}, {92, 85, 78, 70}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(g_image.At(x, y).R, want[y][x]) << x << "," << y;
            EXPECT_EQ(g_image.At(x, y).G, 7);
            EXPECT_EQ(g_image.At(x, y).T, 10 * x + y) << "transparency stays as read";
        }

    struct Case {
        int sx, sy, x1, y1, x2, y2;
    } cases[] = {
        {16, 16, 0, 0, 39, 15},   // three block columns, the last with 8 columns inside
        {16, 16, 0, 0, 47, 19},   // blocks reaching past the image
        {4, 3, 2, 1, 13, 10},     {5, 7, 0, 0, 47, 19}, {2, 2, 7, 3, 7, 3},
        {64, 64, 0, 0, 47, 19},   {1, 1, 0, 0, 47, 19}, // size 1 leaves every pixel as it was
        {0, -4, 0, 0, 47, 19},    // no size below 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "x" << c.sy << " over " << c.x1 << "," << c.y1 << "-" << c.x2
                                        << "," << c.y2);
        MakeImage(48, 20, Picture);
        Image want = PixelateReference(g_image, c.x1, c.y1, c.x2, c.y2, c.sx, c.sy);
        RunWith("efxtiles.so", c.x1, c.y1, c.x2, c.y2, {{0, c.sx}, {3, c.sy}});
        ExpectImage(want);
        // Comparing colours would miss an outside pixel that was written back unchanged, so the
        // write counts are checked too.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 48; ++x)
                if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) {
                    EXPECT_EQ(g_image.writes[size_t(y * 48 + x)], 0) << "outside, " << x << "," << y;
                }
    }
}

TEST(GradientsPixelate, FlatCornersGiveAFlatBlockAndTheRightColumnMeetsTheRightCorners) {
    MakeImage(8, 8, [](int x, int y) {
        // Only the four corners of the first 4 x 4 block share a colour; its twelve other pixels
        // are varied, so using any of them would spoil the flat result.
        bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
        return corner ? PluginPixel{60, 70, 80, 0} : Picture(x, y);
    });
    Image before = g_image;
    RunWith("efxtiles.so", 0, 0, 7, 7, {{0, 4}, {3, 4}});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_TRUE(Same(g_image.At(x, y), (PluginPixel{60, 70, 80, before.At(x, y).T})));
    // The block to its right: its top-right pixel is exactly its top-right corner.
    EXPECT_TRUE(Same(g_image.At(7, 0), before.At(7, 0)));
}

// ---- water painting ----

TEST(WaterPainting, OnOneColourOnlyTheReliefShows) {
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{2, 1, 6, 5}, {0, 0, 11, 9}, {4, 4, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        // On one colour a dab copies what is already there, so the random pass leaves no trace and
        // the outcome is exact.
        MakeImage(12, 10, [](int, int) { return PluginPixel{100, 50, 245, 7}; });
        EXPECT_EQ(RunWith("efxdabs.so", c.x1, c.y1, c.x2, c.y2, {}), c.y2 - c.y1 + 1);
        // Every pixel right of the left column and below the top row, one column and
        // one row beyond the rectangle, is 16 lighter (blue stops at 255).
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                // Each rectangle pixel is paired with its lower right neighbour, which is
                // lightened unless it is the brighter of the two. A pixel has a single upper left
                // partner, so it gains 16 once. A rectangle of just (4, 4) changes only (5, 5).
                bool lit = x > c.x1 && x <= c.x2 + 1 && y > c.y1 && y <= c.y2 + 1;
                PluginPixel want = lit ? PluginPixel{116, 66, 255, 7} : PluginPixel{100, 50, 245, 7};
                EXPECT_TRUE(Same(g_image.At(x, y), want)) << x << "," << y;
            }
    }
}

TEST(WaterPainting, TheReliefDarkensTheDarkerOfTwoDiagonalNeighbours) {
    // P (0, 0) darker than Q (1, 1): P loses 16 (down to 0); every other pair has its
    // Q outside the image and is left alone.
    MakeImage(2, 2, [](int x, int y) { return PluginPixel{uint8_t(x == y ? (x ? 200 : 10) : 90), 0, 0, 0}; });
    // The calls are made one by one instead of through Run, because the image has to be copied
    // between the last step and done, which applies the relief.
    Library lib(EffectPath("efxdabs.so"));
    ASSERT_TRUE(lib.Loaded());
    PluginRecord r = MakeRecord(PluginRun, 0, 0, 1, 1);
    *lib.data = &r;
    lib.main(PluginRun);
    // The dab pass is random; the relief is what this case is about, so it runs on
    // the image as it stands after the steps.
    int32_t finished = 0;
    while (!finished) lib.thread(&finished);
    Image afterDabs = g_image;
    lib.done();
    // The image is taken by value and changed during the scan, so a later pair would see the
    // effect of an earlier one. In a 2 x 2 image only (0, 0) has a lower right neighbour.
    auto relief = [](Image img) {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                if (!img.Inside(x + 1, y + 1)) continue;
                PluginPixel p = Read(img, x, y), q = Read(img, x + 1, y + 1);
                auto l = [](const PluginPixel& v) { return (v.R + v.G + v.B) / 3; };
                if (l(p) < l(q)) {
                    p.R = Clamp(p.R - 16), p.G = Clamp(p.G - 16), p.B = Clamp(p.B - 16);
                    img.At(x, y) = p;
                } else {
                    q.R = Clamp(q.R + 16), q.G = Clamp(q.G + 16), q.B = Clamp(q.B + 16);
                    img.At(x + 1, y + 1) = q;
                }
            }
        return img;
    };
    ExpectImage(relief(afterDabs));
}

TEST(WaterPainting, DabsCarryOnlyColoursOfTheImageAndStayNearTheRectangle) {
    const int x1 = 8, y1 = 6, x2 = 27, y2 = 25;
    // The largest values are 245, 217 and 66, so no channel wraps and a colour names its source
    // position: R / 7 is the column and G / 7 the row.
    MakeImage(36, 32, [](int x, int y) { return PluginPixel{uint8_t(x * 7), uint8_t(y * 7), uint8_t(x + y), 3}; });
    Image before = g_image;
    Library lib(EffectPath("efxdabs.so"));
    ASSERT_TRUE(lib.Loaded());
    PluginRecord r = MakeRecord(PluginRun, x1, y1, x2, y2);
    *lib.data = &r;
    lib.main(PluginRun);
    int32_t finished = 0;
    while (!finished) lib.thread(&finished);
    int changed = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 36; ++x) {
            const PluginPixel& p = g_image.At(x, y);
            bool near = x >= x1 - 3 && x <= x2 + 3 && y >= y1 - 3 && y <= y2 + 3;
            if (!near) {
                EXPECT_EQ(g_image.writes[size_t(y * 36 + x)], 0) << x << "," << y;
            }
            // A dab's colour is that of the pixel it was taken from: x * 7, y * 7, x + y.
            EXPECT_TRUE(p.R % 7 == 0 && p.G % 7 == 0 && p.B == p.R / 7 + p.G / 7) << x << "," << y;
            changed += !Same(p, before.At(x, y));
        }
    // At those odds the chance of no dab at all is (15/16) to the power 400, about 6 in 10 to the
    // 12th, so randomness will hardly fail this check.
    EXPECT_GT(changed, 0) << "400 pixels, each a dab with odds 1 in 16";
    // A run cut short before its rows are done gets no relief.
    lib.done();
    MakeImage(12, 10, [](int, int) { return PluginPixel{100, 50, 200, 0}; });
    // Assigned into the same variable, because the library's data pointer was set to its address
    // earlier and is not set again.
    r = MakeRecord(PluginRun, 0, 0, 11, 9);
    lib.main(PluginRun);
    // One step for ten rows, then done. The image has one colour, so dabs cannot show and any
    // change would have to come from the relief.
    lib.thread(&finished);
    lib.done();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_TRUE(Same(g_image.At(x, y), (PluginPixel{100, 50, 200, 0})));
}

// ---- water paper ----

TEST(WaterPaper, TintsByTheTableEntryOfEachBrightness) {
    // Table entry 64 is 255, 245, 235; 200 is 223, 213, 203; 240 is 63, 53, 43; 10 is 40, 30, 20.
    // The mix moves c by ((t - c) x (255 - alpha)) div 256, rounded down.
    struct Case {
        // In the first case alpha 214 leaves a weight of 41, and (255 - 64) x 41 / 256 = 30.6, so
        // red goes from 64 to 94.
        int visibility;
        PluginPixel in, want;
    } cases[] = {
        {16, {64, 64, 64, 5}, {94, 92, 91, 5}},       // alpha 214
        {100, {64, 64, 64, 5}, {254, 244, 234, 5}},   // alpha 0
        {0, {64, 64, 64, 5}, {64, 64, 64, 5}},        // alpha 255: unchanged
        {50, {200, 200, 200, 0}, {211, 206, 201, 0}}, // alpha 127: a half rounds down
        {50, {250, 240, 230, 9}, {156, 146, 136, 9}},
        {100, {0, 0, 30, 1}, {39, 29, 20, 1}},
        {150, {64, 64, 64, 5}, {254, 244, 234, 5}},   // above 100 counts as 100
        {-20, {64, 64, 64, 5}, {64, 64, 64, 5}},      // below 0 counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "visibility " << c.visibility << " on " << int(c.in.R));
        MakeImage(5, 4, [&](int x, int y) { return x == 0 || y == 0 ? PluginPixel{1, 2, 3, 4} : c.in; });
        EXPECT_EQ(RunWith("efxwash.so", 1, 1, 4, 3, {{0, c.visibility}}), 3);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_TRUE(Same(g_image.At(x, y), x == 0 || y == 0 ? PluginPixel{1, 2, 3, 4} : c.want))
                    << x << "," << y;
    }
}

TEST(WaterPaper, EveryPixelOfAVariedPictureFollowsTheMixAgainOnTheNextFrame) {
    // Many brightness and channel values in one run, then a second run of the same
    // loaded library at another visibility (as a range run's next frame is prepared):
    // every pixel is mixed toward the table entry of its own brightness.
    auto tableRed = [](int i) { return i < 64 ? 4 * i : i < 128 ? 255 - 4 * (i - 64) : i < 192 ? 4 * (i - 128) : 255 - 4 * (i - 192); };
    // floor is needed because integer division would cut negative moves toward zero. From 250
    // toward 63 with alpha 127 the move is -187 x 128 / 256 = -93.5, which must become -94 and
    // give 156, not 157.
    auto mix = [](int c, int t, int alpha) { return int(c + std::floor(double((t - c) * (255 - alpha)) / 256)); };
    // One library object serves both passes, so values it kept from the first visibility would
    // spoil the second.
    Library lib(EffectPath("efxwash.so"));
    ASSERT_TRUE(lib.Loaded());
    MakeImage(64, 40, Picture);
    for (int visibility : {73, 16}) {
        SCOPED_TRACE(testing::Message() << "visibility " << visibility);
        const int alpha = int(std::nearbyint((100 - visibility) * 2.55));
        Image want = g_image;
        for (PluginPixel& p : want.px) {
            // Brightness is taken before the channels are overwritten. The red table value serves
            // for the others too: green is 10 lower and blue 20 lower, but not below 0.
            const int l = (p.R + p.G + p.B) / 3, t = tableRed(l);
            p.R = uint8_t(mix(p.R, t, alpha));
            p.G = uint8_t(mix(p.G, std::max(t - 10, 0), alpha));
            p.B = uint8_t(mix(p.B, std::max(t - 20, 0), alpha));
        }
        PluginRecord r = MakeRecord(PluginRun, 0, 0, 63, 39);
        r.Values[0] = int16_t(visibility);
        EXPECT_EQ(lib.Run(r), 40);
        ExpectImage(want);
    }
}

// ---- add pattern ----

struct TestPattern {
    // record.Pixels points into rgb, so the object must live as long as the run, and a copy would
    // go on pointing at the original's bytes.
    PatternRecord record{};
    std::vector<uint8_t> rgb;
    TestPattern(int w, int h, const std::vector<int>& greys) {
        for (int v : greys) rgb.insert(rgb.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
        record.Width = w, record.Height = h;
        // Taken last: while rgb still grows it may move its storage and leave the pointer behind.
        record.Pixels = rgb.data();
    }
};

// The shift for a pattern brightness l: nearest(l / k - 256 / k / 2), k = (33 - amount) / 10.
int Shift(int l, int amount) {
    // A larger amount makes k smaller and the shift stronger. Amount 1 gives k 3.2, so 200 becomes
    // 62.5 - 40 = 22.5; amount 32 gives k 0.1, so 127 becomes 1270 - 1280 = -10. Amount 33 would
    // divide by zero, so callers stay at 32 or below.
    double k = (33 - amount) / 10.0;
    return int(std::nearbyint(l / k - 256 / k / 2));
}

TEST(AddPattern, ShiftsByThePatternBrightness) {
    EXPECT_EQ(Shift(0, 1), -40);
    EXPECT_EQ(Shift(200, 1), 22) << "22.5 to the even 22";
    EXPECT_EQ(Shift(255, 1), 40);
    EXPECT_EQ(Shift(127, 32), -10);
    EXPECT_EQ(Shift(100, 23), -28);
    for (int amount : {1, 5, 23, 32}) EXPECT_EQ(Shift(128, amount), 0);

    // A 3 x 2 pattern tiled from the rectangle's left edge and the image's top.
    const std::vector<int> greys = {0, 128, 200, 255, 60, 129};
    struct Case {
        int amount, x1, y1, x2, y2;
    } cases[] = {{1, 1, 1, 6, 4}, {32, 0, 0, 7, 4}, {23, 2, 3, 7, 3}, {0, 1, 1, 6, 4}, {50, 1, 1, 6, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount);
        TestPattern pattern(3, 2, greys);
        MakeImage(8, 5, [](int x, int y) { return PluginPixel{uint8_t(30 * x), 120, uint8_t(250 - y), 6}; });
        Image want = g_image;
        int amount = std::clamp(c.amount, 1, 32);
        for (int y = c.y1; y <= c.y2; ++y)
            for (int x = c.x1; x <= c.x2; ++x) {
                // For the rectangle starting at (2, 3), the first pixel takes pattern row 3 mod 2
                // = 1 and column 0, grey 60. Amount 23 makes k 1, so the shift is 60 - 128 = -68.
                int d = Shift(greys[size_t((y % 2) * 3 + (x - c.x1) % 3)], amount);
                PluginPixel& p = want.At(x, y);
                p.R = Clamp(p.R + d), p.G = Clamp(p.G + d), p.B = Clamp(p.B + d);
            }
        PluginRecord r = MakeRecord(PluginRun, c.x1, c.y1, c.x2, c.y2);
        r.Pattern = &pattern.record;
        EXPECT_EQ(RunWith("efxweave.so", 0, 0, 0, 0, {{0, c.amount}}, &r), c.y2 - c.y1 + 1);
        EXPECT_EQ(+r.OK, 1);
        ExpectImage(want);
    }
}

TEST(AddPattern, RefusesToRunWithoutAPattern) {
    TestPattern empty(0, 4, {});
    TestPattern noPixels(2, 2, {1, 2, 3, 4});
    noPixels.record.Pixels = nullptr;
    // Three ways of having no pattern: no record, a record of width 0, and one without pixels. The
    // cast gives the list items one type, without which the list could not be deduced.
    for (PatternRecord* pattern : {static_cast<PatternRecord*>(nullptr), &empty.record, &noPixels.record}) {
        MakeImage(4, 4, Picture);
        Image before = g_image;
        PluginRecord r = MakeRecord(PluginRun, 0, 0, 3, 3);
        r.Pattern = pattern;
        RunWith("efxweave.so", 0, 0, 0, 0, {{0, 5}}, &r);
        EXPECT_EQ(+r.OK, 0);
        EXPECT_EQ(r.ErrorText.View(), "You will need patterns installed to run this effect.");
        ExpectImage(before);
    }
}

// ---- black and white ----

const int Bayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

TEST(BlackAndWhite, DithersByTheOrderedMatrix) {
    // Mid grey: white where the threshold is below 128, 32 of every 64 pixels.
    MakeImage(8, 8, [](int, int) { return PluginPixel{128, 128, 128, 0}; });
    EXPECT_EQ(RunWith("efxmono.so", 0, 0, 7, 7, {{0, 1}}), 8);
    int white = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) white += g_image.At(x, y).R == 255;
    // Thresholds are 4 x entry + 3, and 4 x 31 + 3 = 127 is the highest below 128, so entries 0 to
    // 31 turn white.
    EXPECT_EQ(white, 32);

    struct Case {
        int mode, x1, y1, x2, y2;
    } cases[] = {{1, 0, 0, 18, 12}, {1, 3, 2, 17, 11}, {2, 3, 2, 17, 11}, {2, 0, 5, 9, 5}};
    auto picture = [](int x, int y) {
        return PluginPixel{uint8_t(x * 14), uint8_t(y * 21), uint8_t(x == 0 ? 255 : x == 1 ? 0 : x * y * 3),
                           uint8_t(x + y)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x1 << "," << c.y1);
        MakeImage(19, 13, picture);
        Image want = g_image;
        for (int y = c.y1; y <= c.y2; ++y)
            for (int x = c.x1; x <= c.x2; ++x) {
                // The first index counts columns from the rectangle's left edge, the second image rows.
                int t = 4 * Bayer[(x - c.x1) % 8][y % 8] + 3;
                PluginPixel& p = want.At(x, y);
                if (c.mode == 1) {
                    int l = (p.R + p.G + p.B) / 3;
                    p.R = p.G = p.B = t < l ? 255 : 0;
                } else {
                    // The channels meet the same threshold separately, so mode 2 can yield eight
                    // colours where mode 1 yields two.
                    p.R = t < p.R ? 255 : 0, p.G = t < p.G ? 255 : 0, p.B = t < p.B ? 255 : 0;
                }
            }
        RunWith("efxmono.so", c.x1, c.y1, c.x2, c.y2, {{0, c.mode}});
        ExpectImage(want);
    }

    // Brightness 255 is white except where the threshold is 255; 0 is always black;
    // any other mode leaves the image alone.
    MakeImage(8, 8, [](int x, int) { return PluginPixel{uint8_t(x < 4 ? 255 : 0), uint8_t(x < 4 ? 255 : 0), 255, 1}; });
    // The rectangle starts at (0, 0), so the checks below can index the matrix with x and y
    // directly. Entry 63 gives the threshold 4 x 63 + 3 = 255, and 255 < 255 fails.
    RunWith("efxmono.so", 0, 0, 7, 7, {{0, 2}});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(g_image.At(x, y).R, x < 4 && Bayer[x][y] != 63 ? 255 : 0) << x << "," << y;
            EXPECT_EQ(g_image.At(x, y).B, Bayer[x][y] != 63 ? 255 : 0) << x << "," << y;
        }
    MakeImage(6, 3, Picture);
    Image before = g_image;
    EXPECT_EQ(RunWith("efxmono.so", 0, 0, 5, 2, {{0, 3}}), 3);
    ExpectImage(before);
}

// ---- posterize ----

TEST(Posterize, DropsEveryChannelToItsLevel) {
    struct Case {
        int divider, light;
        // With light 0 a value drops to the multiple of the divider at or below it. Light 1 then
        // adds what the highest level lacks to 255: divider 32 has the top level 224 and adds 31,
        // so 100 goes to 96 and then 127; divider 192 adds 63.
        std::vector<std::pair<int, int>> map;  // channel value in, out
    } cases[] = {
        {32, 0, {{0, 0}, {31, 0}, {32, 32}, {100, 96}, {224, 224}, {255, 224}}},
        {32, 1, {{0, 31}, {31, 31}, {100, 127}, {224, 255}, {255, 255}}},
        {192, 0, {{0, 0}, {191, 0}, {192, 192}, {255, 192}}},
        {192, 1, {{0, 63}, {191, 63}, {192, 255}, {255, 255}}},
        {2, 1, {{0, 1}, {1, 1}, {254, 255}, {255, 255}}},
        {0, 1, {{0, 0}, {77, 77}, {255, 255}}},     // no divider below 1: unchanged
        {-7, 0, {{0, 0}, {77, 77}, {255, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "divider " << c.divider << " light " << c.light);
        int n = int(c.map.size());
        MakeImage(n, 2, [&](int x, int) {
            uint8_t v = uint8_t(c.map[size_t(x)].first);
            return PluginPixel{v, v, v, 44};
        });
        // Each channel alone: green and blue get the values of other columns.
        for (int x = 0; x < n; ++x) {
            // Row 0 is grey, so a library that used one channel's level for the others would pass
            // there; row 1 has three different values per pixel and exposes it.
            g_image.At(x, 1).G = uint8_t(c.map[size_t((x + 1) % n)].first);
            g_image.At(x, 1).B = uint8_t(c.map[size_t((x + 2) % n)].first);
        }
        EXPECT_EQ(RunWith("efxbands.so", 0, 0, n - 1, 1, {{0, c.divider}, {3, c.light}}), 2);
        for (int x = 0; x < n; ++x) {
            EXPECT_EQ(g_image.At(x, 0).R, c.map[size_t(x)].second);
            EXPECT_EQ(g_image.At(x, 1).R, c.map[size_t(x)].second);
            EXPECT_EQ(g_image.At(x, 1).G, c.map[size_t((x + 1) % n)].second);
            EXPECT_EQ(g_image.At(x, 1).B, c.map[size_t((x + 2) % n)].second);
            EXPECT_EQ(g_image.At(x, 1).T, 44);
        }
    }
}

// ---- emboss ----

TEST(EmbossMonochrome, ReliefOfTheUpperLeftNeighbour) {
    // On a flat image a pixel minus its neighbour is 0, which leaves the middle value 127. The
    // rectangle starts at (1, 1), so its first row and column find real neighbours outside it.
    MakeImage(6, 5, [](int, int) { return PluginPixel{90, 200, 3, 8}; });
    EXPECT_EQ(RunWith("efxcarve.so", 1, 1, 5, 4, {}), 4);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 6; ++x) EXPECT_TRUE(Same(g_image.At(x, y), (PluginPixel{127, 127, 127, 8}))) << x << "," << y;

    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{0, 0, 11, 8}, {2, 2, 9, 6}, {3, 0, 3, 8}, {0, 4, 11, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        MakeImage(12, 9, Picture);
        Image want = g_image;
        // A second copy, because the neighbour must be the original value. Taken from want, flat
        // 90 would give 127 at one pixel and then 90 + 127 - 127 = 90 at the next on the diagonal.
        const Image before = g_image;
        for (int y = c.y1; y <= c.y2; ++y)
            for (int x = c.x1; x <= c.x2; ++x) {
                // At the image's top row and left column the neighbour is taken at the edge.
                PluginPixel p = Read(before, std::max(x - 1, 0), std::max(y - 1, 0));
                PluginPixel& q = want.At(x, y);
                q.R = Clamp(q.R + 127 - p.R), q.G = Clamp(q.G + 127 - p.G), q.B = Clamp(q.B + 127 - p.B);
            }
        EXPECT_EQ(RunWith("efxcarve.so", c.x1, c.y1, c.x2, c.y2, {}), c.y2 - c.y1 + 1);
        ExpectImage(want);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) {
                    EXPECT_EQ(g_image.writes[size_t(y * 12 + x)], 0);
                }
    }
}

// ---- video interlace ----

TEST(VideoInterlace, ChangesBandsOfRows) {
    struct Case {
        // In the table a row changes when (row + start) / height is even. With height 2 and start
        // 1, row 0 gives 1 / 2 = 0 and changes, rows 1 and 2 give 1 and do not, and row 3 gives 4
        // / 2 = 2 and does.
        int height, start, kind, light;
        std::vector<int> rows;                 // rows of the rectangle (from y1) that change
    } cases[] = {
        {2, 0, 1, 32, {0, 1, 4, 5, 8}},
        {2, 1, 1, 32, {0, 3, 4, 7, 8}},
        {1, 0, 2, 50, {0, 2, 4, 6, 8}},
        {3, 0, 3, 32, {0, 1, 2, 6, 7, 8}},
        {1, 1, 4, 32, {1, 3, 5, 7}},
        {0, 0, 1, 32, {0, 2, 4, 6, 8}},        // no height below 1
        {1, -1, 1, 32, {1, 3, 5, 7}},
        {16, 16, 1, 64, {}},
        {2, 0, 5, 32, {}},                     // any other kind: rows read and written back as they were
    };
    const uint8_t fore[3] = {1, 2, 3}, back[3] = {250, 251, 252};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " start " << c.start << " kind " << c.kind);
        MakeImage(7, 12, [](int x, int y) { return PluginPixel{uint8_t(20 * x + y), uint8_t(240 - x), 30, 9}; });
        Image want = g_image;
        // Rows in the table count from y1, so row 0 is image row 2. Columns 0 and 6 lie outside
        // the rectangle and must stay as they are.
        const int y1 = 2, y2 = 10;
        for (int row : c.rows)
            for (int x = 1; x <= 5; ++x) {
                PluginPixel& p = want.At(x, y1 + row);
                if (c.kind == 1) p.R = Clamp(p.R - c.light), p.G = Clamp(p.G - c.light), p.B = Clamp(p.B - c.light);
                if (c.kind == 2) p.R = Clamp(p.R + c.light), p.G = Clamp(p.G + c.light), p.B = Clamp(p.B + c.light);
                if (c.kind == 3) p.R = fore[0], p.G = fore[1], p.B = fore[2];
                if (c.kind == 4) p.R = back[0], p.G = back[1], p.B = back[2];
            }
        PluginRecord r = MakeRecord(PluginRun, 1, y1, 5, y2);
        std::memcpy(r.Foreground, fore, 3);
        std::memcpy(r.Background, back, 3);
        EXPECT_EQ(RunWith("efxlines.so", 0, 0, 0, 0, {{0, c.height}, {3, c.start}, {6, c.kind}, {7, c.light}}, &r), 9);
        ExpectImage(want);
    }
}

// ---- every filter ----

TEST(SurfaceFilters, KeepToTheImageWhateverTheRectangle) {
    TestPattern pattern(2, 2, {0, 255, 90, 180});
    struct Case {
        // The first two rectangles overlap the 9 x 7 image, the third is empty because it ends
        // left of where it starts, and the last two miss the image.
        int x1, y1, x2, y2;
    } rects[] = {{-50, -50, 200, 200}, {-3, 2, 3, 30}, {5, 5, 4, 9}, {40, 40, 60, 60}, {-20, -20, -1, -1}};
    for (const char* file : {"efxtiles.so", "efxdabs.so", "efxwash.so", "efxweave.so", "efxmono.so", "efxbands.so",
                             "efxcarve.so", "efxlines.so"}) {
        for (const Case& c : rects) {
            SCOPED_TRACE(testing::Message() << file << " " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
            MakeImage(9, 7, Picture);
            Image before = g_image;
            PluginRecord r = MakeRecord(PluginRun, c.x1, c.y1, c.x2, c.y2);
            r.Pattern = &pattern.record;
            // One set of values serves the eight libraries: slot 0 acts as a tile size,
            // visibility, amount, mode, divider or height, depending on which library runs.
            r.Values[0] = 3, r.Values[3] = 1, r.Values[6] = 2, r.Values[7] = 40;
            int steps = RunWith(file, 0, 0, 0, 0, {}, &r);
            EXPECT_EQ(+r.OK, 1);
            bool inside = c.x2 >= std::max(c.x1, 0) && c.y2 >= std::max(c.y1, 0) && c.x1 < 9 && c.y1 < 7;
            if (!inside) {
                EXPECT_EQ(steps, 1) << "nothing to do: done at once";
                ExpectImage(before);
            } else if (std::string(file) != "efxtiles.so") {
                // For rows 2 to 30 the image ends at row 6, so 6 - 2 + 1 = 5 steps. The tile
                // library is left out because it does its work in the run call.
                EXPECT_EQ(steps, std::min(c.y2, 6) - std::max(c.y1, 0) + 1) << "one row of the image a step";
            }
        }
    }
}

}  // namespace
