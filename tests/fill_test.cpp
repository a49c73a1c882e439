// The fill can and the magic wand on small images: the tolerance at several
// fuzziness values with and without the alpha option, connected areas against a
// plain 4-neighbour search, partial selection levels, layers away from the origin
// and outside the image, a key that stops a large fill, undo; and the Fill dialog
// with each of its sources, its opacity, the mask and the selection.
#include "imagekit.h"
#include "paint/toolopts.h"
#include "paint_testkit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>
#include <vector>

#include "gui/vg.h"
#include "gui/menu.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/undo.h"
#include "paint/colour.h"
#include "paint/fill.h"
#include "paint/filldlg.h"
#include "paint/loaders.h"
#include "paint/mouse.h"
#include "paint/tools.h"
#include "vidgate/vgmem.h"

namespace {

using ptest::UsePattern;

using namespace itest;
using Px4 = std::array<int, 4>;

template <class T>
T V(T v) {
    return v;
}

int Nearest(double v) { return int(std::nearbyint(v)); }   // halves to even
int RefPull(int v, int t, int w) { return v + Nearest(w * (t - v) / 255.0); }
int RefMix(int c1, int c2, int alpha) { return c1 + int(std::floor((c2 - c1) * (255 - alpha) / 256.0)); }

class FillTest : public ImageTest {
protected:
    int16_t savedFuzz = 0, savedUndo = 0, savedPattern = 0;
    bool savedIgnore = false;
    PaintColor savedFore, savedBack;

    void SetUp() override {
        ImageTest::SetUp();
        vgmem::Reset();
        savedFuzz = FillFuzziness, savedIgnore = FillIgnoreAlpha, savedUndo = UndoSteps;
        savedFore = ForegroundColor, savedBack = BackgroundColor, savedPattern = ActivePattern;
        UndoSteps = 16;
        InitUndo();
        InitToolSelection();
        FillFuzziness = 0;
        FillIgnoreAlpha = false;
        FillWithChoice = 1;
        FillOpacity = 100;
        ForegroundColor = PaintColor{255, 0, 0};
        BackgroundColor = PaintColor{0, 0, 255};
        FreePatterns();
    }
    void TearDown() override {
        CloseFillDialog();
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        vgmem::Reset();
        for (int k = 1; k <= kMaxImages; ++k) DiscardUndo(uint16_t(k));
        FreePatterns();
        FillFuzziness = savedFuzz, FillIgnoreAlpha = savedIgnore, UndoSteps = savedUndo;
        ForegroundColor = savedFore, BackgroundColor = savedBack, ActivePattern = savedPattern;
        InitToolSelection();
        ImageTest::TearDown();
    }

    // Direct access to a layer's bytes (layer coordinates), past every rule of the writes.
    static void Put(uint16_t n, uint16_t layer, int x, int y, Pixel p) {
        const LayerRecord& l = Img(n).Layer(layer);
        WriteBlock(&p, 4, l.PixelBlock, (y * l.Width + x) * 4);
    }
    static Px4 Get(uint16_t n, uint16_t layer, int x, int y) {
        const LayerRecord& l = Img(n).Layer(layer);
        Pixel p{};
        ReadBlock(l.PixelBlock, (y * l.Width + x) * 4, &p, 4);
        return P(p);
    }
    static void FillAll(uint16_t n, uint16_t layer, Pixel p) {
        const LayerRecord& l = Img(n).Layer(layer);
        for (int y = 0; y < l.Height; ++y)
            for (int x = 0; x < l.Width; ++x) Put(n, layer, x, y, p);
    }
    static std::vector<uint8_t> Bytes(BlockHandle h) {
        std::vector<uint8_t> v(size_t(BlockTable[h].size));
        std::memcpy(v.data(), BlockTable[h].memory, v.size());
        return v;
    }
    static std::vector<uint8_t> LayerBytes(uint16_t n, uint16_t layer) { return Bytes(Img(n).Layer(layer).PixelBlock); }
    static std::vector<uint8_t> SelectionBytes(uint16_t n) { return Bytes(Img(n).SelectionBlock); }
    // A selection of the image's size at 0, 0, every level v.
    static void Select(uint16_t n, uint8_t v) {
        ImageSlot& s = Img(n);
        BlockHandle b = 0;
        AllocBlock(b, s.Width * s.Height);
        s.SelectionBlock = b;
        s.SelectionWidth = s.Width, s.SelectionHeight = s.Height;
        s.SelectionX = s.SelectionY = 0;
        s.HasSelection = 1;
        std::memset(BlockTable[b].memory, v, size_t(s.Width * s.Height));
    }
    static void SetLevel(uint16_t n, int x, int y, uint8_t v) {
        static_cast<uint8_t*>(BlockTable[Img(n).SelectionBlock].memory)[y * Img(n).SelectionWidth + x] = v;
    }
    // Runs the tool at an image point (zoom 0, no scrolling: the view point is the image point).
    static void Click(uint16_t n, uint16_t layer, int x, int y) { FloodFillAt(n, layer, x, y); }
};

// The 4-connected area of cells for which inside(x, y) holds, from (sx, sy).
template <class F>
std::vector<uint8_t> Area(int w, int h, int sx, int sy, F inside) {
    std::vector<uint8_t> in(size_t(w * h), 0);
    std::queue<std::pair<int, int>> q;
    q.push({sx, sy});
    in[size_t(sy * w + sx)] = 1;
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop();
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& e : d) {
            const int nx = x + e[0], ny = y + e[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || in[size_t(ny * w + nx)] || !inside(nx, ny)) continue;
            in[size_t(ny * w + nx)] = 1;
            q.push({nx, ny});
        }
    }
    return in;
}

// A maze of cells: open where a fixed pseudo-random draw says so, with a few long
// walls so that the area winds down, up and back.
bool MazeOpen(int x, int y) {
    if (x == 7 && y < 14) return false;
    if (x == 15 && y > 3) return false;
    if (y == 10 && x > 18 && x < 28) return false;
    const uint32_t v = uint32_t(x * 73856093u) ^ uint32_t(y * 19349663u);
    return (v % 7) != 0;
}

// ---------------------------------------------------------------- the fill can

TEST_F(FillTest, FuzzinessAndTheAlphaOptionDecideHowFarTheFillReaches) {
    // Row 1 holds the seed and six near colours; every other pixel is a far wall.
    // Distances from the seed 100,100,100,0 with T / without T, worked from the formula:
    //   (101,101,101,0) 3/4=0 | 3/3=1;  (100,100,100,3) 3/4=0 | 0;  (104,100,100,0) 4/4=1 | 4/3=1;
    //   (110,110,100,40) 60/4=15 | 20/3=6;  (100,100,100,255) 255/4=63 | 0;  (140,140,140,0) 120/4=30 | 120/3=40.
    // The walk stops at the first colour out of reach, so the fill covers a prefix.
    const Pixel row[8] = {{100, 100, 100, 0}, {101, 101, 101, 0},   {100, 100, 100, 3}, {104, 100, 100, 0},
                          {110, 110, 100, 40}, {100, 100, 100, 255}, {140, 140, 140, 0}, {0, 0, 0, 0}};
    struct Case {
        bool ignoreAlpha;
        int16_t fuzziness;
        int reach;   // row pixels 1..reach are filled beside the seed
    } cases[] = {
        {false, 0, 2}, {false, 1, 3}, {false, 15, 4}, {false, 62, 4}, {false, 63, 6}, {false, 64, 6},
        {true, 0, 0},  {true, 1, 3},  {true, 6, 5},   {true, 39, 5},  {true, 40, 6},
    };
    const uint16_t n = CreateImage(8, 3, 72, "near", 3);
    FillAll(n, 1, Pixel{0, 0, 0, 0});
    for (int x = 0; x < 8; ++x) Put(n, 1, x, 1, row[x]);
    const auto before = LayerBytes(n, 1);
    FillKind = 1;
    for (const Case& c : cases) {
        FillIgnoreAlpha = c.ignoreAlpha;
        FillFuzziness = c.fuzziness;
        Img(n).Changed = 0;
        Click(n, 1, 0, 1);
        const std::string name = std::string(c.ignoreAlpha ? "ignore alpha" : "with alpha") + " fuzziness " +
                                 std::to_string(c.fuzziness);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool filled = y == 1 && x <= c.reach;
                const Px4 want = filled ? Px4{255, 0, 0, 0} : y == 1 ? P(row[x]) : Px4{0, 0, 0, 0};
                EXPECT_EQ(Get(n, 1, x, y), want) << name << " at " << x << "," << y;
            }
        EXPECT_EQ(V(Img(n).Changed), 1) << name;
        ASSERT_EQ(UndoCount(n), 1) << name;
        EXPECT_EQ(UndoOperation(n), "fill");
        UndoStep(n);
        EXPECT_EQ(LayerBytes(n, 1), before) << name;
    }
}

TEST_F(FillTest, FillsTheConnectedAreaOnceEvenWithTheColourInReach) {
    // The fill colour lies within the tolerance of the seed colour, and partial levels
    // of a selection weigh the writes: every pixel must still be written exactly once.
    const int w = 32, h = 20;
    const uint16_t n = CreateImage(w, h, 72, "maze", 3);
    const Pixel open{252, 2, 1, 0}, wall{20, 20, 20, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Put(n, 1, x, y, MazeOpen(x, y) ? open : wall);
    Select(n, 255);
    SetLevel(n, 3, 3, 128);   // half-way: 252 + round(1.51) = 254, 2 + round(-1.004) = 1, 1 + round(-0.502) = 0
    SetLevel(n, 21, 5, 0);    // kept, yet the fill passes through it
    FillFuzziness = 10;
    FillKind = 1;
    ASSERT_TRUE(MazeOpen(1, 1) && MazeOpen(3, 3) && MazeOpen(21, 5));
    const auto area = Area(w, h, 1, 1, MazeOpen);
    ASSERT_TRUE(area[3 * w + 3] && area[5 * w + 21]);
    int reached = 0;
    for (uint8_t a : area) reached += a;
    ASSERT_GT(reached, 200);   // the maze winds through most of the image
    const auto before = LayerBytes(n, 1);
    Click(n, 1, 1, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Px4 want = MazeOpen(x, y) ? P(open) : P(wall);
            if (area[size_t(y * w + x)]) want = Px4{255, 0, 0, 0};
            if (x == 3 && y == 3) want = Px4{RefPull(252, 255, 128), RefPull(2, 0, 128), RefPull(1, 0, 128), 0};
            if (x == 21 && y == 5) want = P(open);
            EXPECT_EQ(Get(n, 1, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(Get(n, 1, 3, 3), (Px4{254, 1, 0, 0}));   // a second write would give 255, 0, 0
    UndoStep(n);
    EXPECT_EQ(LayerBytes(n, 1), before);
}

// Colours scattered around the seed colour on layers of several widths (rows that the
// wide match steps cover whole, in part, or with single pixels left over), at several
// tolerances with and without the alpha option: the fill can paints and the wand
// selects exactly the 4-connected area of pixels within the distance.
TEST_F(FillTest, ScatteredColoursFillExactlyTheAreaWithinTheDistance) {
    const Pixel seed{120, 60, 200, 30};
    struct Case {
        int width, height;
        bool ignoreAlpha;
        int16_t fuzziness;
        int16_t kind;   // 1 fill can, 2 magic wand
    } cases[] = {
        {7, 9, false, 0, 1},  {9, 7, false, 3, 1},   {16, 6, true, 2, 1},  {17, 8, false, 6, 1},
        {40, 5, true, 7, 1},  {70, 6, false, 11, 1}, {70, 6, true, 64, 1}, {33, 7, false, 4, 2},
        {33, 7, true, 5, 2},
    };
    uint32_t draw = 99;
    auto next = [&](int spread) {
        draw = draw * 1664525u + 1013904223u;
        return int((draw >> 8) % uint32_t(2 * spread + 1)) - spread;
    };
    for (const Case& c : cases) {
        const std::string name = "width " + std::to_string(c.width) + " fuzziness " + std::to_string(c.fuzziness) +
                                 (c.ignoreAlpha ? " ignoring alpha" : "") + (c.kind == 2 ? " wand" : " can");
        const uint16_t n = CreateImage(c.width, c.height, 72, "scatter", 3);
        std::vector<Pixel> pixels(size_t(c.width * c.height));
        std::vector<uint8_t> selected(pixels.size(), 0);
        for (size_t k = 0; k < pixels.size(); ++k) {
            // Most pixels near the seed, some at it, some far; the wand finds a few selected already.
            const int spread = k % 6 == 0 ? 120 : k % 6 == 1 ? 0 : c.fuzziness + 1;
            auto near = [&](int v) { return uint8_t(std::clamp(v + next(spread), 0, 255)); };
            pixels[k] = Pixel{near(seed.R), near(seed.G), near(seed.B), near(seed.T)};
            if (c.kind == 2 && k % 13 == 4) selected[k] = uint8_t(1 + k % 200);
        }
        pixels[0] = seed;
        selected[0] = 0;
        for (size_t k = 0; k < pixels.size(); ++k) Put(n, 1, int(k) % c.width, int(k) / c.width, pixels[k]);
        if (c.kind == 2) {
            Select(n, 0);
            for (size_t k = 0; k < pixels.size(); ++k)
                SetLevel(n, int(k) % c.width, int(k) / c.width, selected[k]);
        }
        FillIgnoreAlpha = c.ignoreAlpha;
        FillFuzziness = c.fuzziness;
        FillKind = c.kind;
        auto within = [&](int x, int y) {
            const Pixel& p = pixels[size_t(y * c.width + x)];
            const int rgb = std::abs(p.R - seed.R) + std::abs(p.G - seed.G) + std::abs(p.B - seed.B);
            const int distance = c.ignoreAlpha ? rgb / 3 : (rgb + std::abs(p.T - seed.T)) / 4;
            return distance <= c.fuzziness && (c.kind == 1 || selected[size_t(y * c.width + x)] == 0);
        };
        const auto area = Area(c.width, c.height, 0, 0, within);
        int reached = 0;
        for (uint8_t a : area) reached += a;
        EXPECT_GT(reached, c.width) << name << ": the area should reach beyond a row";
        Click(n, 1, 0, 0);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const size_t k = size_t(y * c.width + x);
                if (c.kind == 1) {
                    const Px4 want = area[k] ? Px4{255, 0, 0, 0} : P(pixels[k]);
                    ASSERT_EQ(Get(n, 1, x, y), want) << name << " at " << x << "," << y;
                } else {
                    ASSERT_EQ(GetSelectionPixel(n, x, y), area[k] ? 255 : selected[k]) << name << " at " << x << "," << y;
                }
            }
        Img(n).Changed = 0;   // closed without the question of saving
        CloseImageSlot(n);
    }
}

// Wide areas of one colour broken by single wall pixels and short walls at every
// offset: the long free stretches between them, beside walls and open rows above and
// below, are where the walk passes many pixels at once. The fill can and the wand
// take exactly the 4-connected area.
TEST_F(FillTest, WideAreasBrokenByPostsFillExactlyTheConnectedArea) {
    const int w = 101, h = 37;
    struct Case {
        uint32_t seed;
        int density;   // one wall pixel in density
        int16_t kind;
    } cases[] = {{1, 23, 1}, {2, 61, 1}, {3, 9, 1}, {4, 37, 2}};
    for (const Case& c : cases) {
        const std::string name = "walls 1 in " + std::to_string(c.density) + (c.kind == 2 ? " wand" : " can");
        std::vector<uint8_t> wall(size_t(w * h), 0);
        uint32_t draw = c.seed;
        for (auto& v : wall) {
            draw = draw * 1664525u + 1013904223u;
            v = (draw >> 9) % uint32_t(c.density) == 0;
        }
        for (int x = 10; x < 60; ++x) wall[size_t(12 * w + x)] = 1;   // a long wall across
        for (int y = 5; y < 30; ++y) wall[size_t(y * w + 77)] = 1;    // and one down
        wall[0] = 0;
        const uint16_t n = CreateImage(w, h, 72, "posts", 3);
        const Pixel open{40, 90, 140, 0}, post{200, 200, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Put(n, 1, x, y, wall[size_t(y * w + x)] ? post : open);
        FillKind = c.kind;
        Click(n, 1, 0, 0);
        const auto area = Area(w, h, 0, 0, [&](int x, int y) { return !wall[size_t(y * w + x)]; });
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t k = size_t(y * w + x);
                if (c.kind == 1) {
                    const Px4 want = area[k] ? Px4{255, 0, 0, 0} : wall[k] ? P(post) : P(open);
                    ASSERT_EQ(Get(n, 1, x, y), want) << name << " at " << x << "," << y;
                } else {
                    ASSERT_EQ(GetSelectionPixel(n, x, y), area[k] ? 255 : 0) << name << " at " << x << "," << y;
                }
            }
        Img(n).Changed = 0;   // closed without the question of saving
        CloseImageSlot(n);
    }
}

TEST_F(FillTest, LayerAwayFromTheOriginFillsItsWholeAreaAlsoOutsideTheImage) {
    // Layer 2 reaches past the image on the left and the bottom; the press is in image
    // coordinates, the area in layer coordinates.
    const uint16_t n = CreateImage(24, 16, 72, "off", 3);
    const uint16_t l2 = NewLayer(n, 30, 20, 0, 0, 0, 255);
    ASSERT_EQ(l2, 2);
    Img(n).Layer(2).X = -5, Img(n).Layer(2).Y = 3;
    const Pixel open{10, 200, 10, 255}, wall{0, 0, 0, 0};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) Put(n, 2, x, y, MazeOpen(x, y) ? open : wall);
    const auto layer1 = LayerBytes(n, 1), before = LayerBytes(n, 2);
    FillKind = 1;
    // Image point (-4, 4) is layer point (1, 1).
    Click(n, 2, -4, 4);
    const auto area = Area(30, 20, 1, 1, MazeOpen);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const Px4 want = area[size_t(y * 30 + x)] ? Px4{255, 0, 0, 0} : MazeOpen(x, y) ? P(open) : P(wall);
            EXPECT_EQ(Get(n, 2, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(LayerBytes(n, 1), layer1);
    UndoStep(n);
    EXPECT_EQ(LayerBytes(n, 2), before);
}

TEST_F(FillTest, ClicksThatDoNothing) {
    const uint16_t n = CreateImage(10, 10, 72, "none", 3);
    FillAll(n, 1, Pixel{255, 0, 0, 0});   // already the fill colour
    Put(n, 1, 5, 5, Pixel{1, 2, 3, 0});
    const auto before = LayerBytes(n, 1);
    struct Case {
        const char* name;
        int16_t kind;
        int x, y;
    } cases[] = {
        {"seed has the fill colour", 1, 2, 2},
        {"no fill kind chosen", 0, 5, 5},
        {"left of the layer", 1, -1, 5},
        {"below the layer", 1, 5, 10},
    };
    for (const Case& c : cases) {
        FillKind = c.kind;
        Img(n).Changed = 0;
        Click(n, 1, c.x, c.y);
        EXPECT_EQ(LayerBytes(n, 1), before) << c.name;
        EXPECT_EQ(UndoCount(n), 0) << c.name;
        EXPECT_EQ(V(Img(n).Changed), 0) << c.name;
        EXPECT_EQ(V(Img(n).HasSelection), 0) << c.name;
    }
}

TEST_F(FillTest, OnTheMaskTheFillCanWritesTheColoursGrey) {
    const uint16_t n = CreateImage(8, 4, 72, "mask", 2);
    const auto pixels = LayerBytes(n, 1);
    Img(n).EditTarget = 1;
    FillKind = 1;
    ForegroundColor = PaintColor{30, 60, 120};   // grey (30 + 60 + 120) div 3 = 70
    // Without a mask there is nothing to read or write: no undo step either.
    Click(n, 1, 1, 1);
    EXPECT_EQ(UndoCount(n), 0);
    LayerRecord& l = Img(n).Layer(1);
    BlockHandle mask = 0;
    AllocBlock(mask, 32);
    std::memset(BlockTable[mask].memory, 200, 32);
    for (int y = 0; y < 4; ++y) static_cast<uint8_t*>(BlockTable[mask].memory)[y * 8 + 5] = 0;   // a wall
    l.MaskBlock = mask;
    l.HasMask = 1;
    const auto before = Bytes(mask);
    Click(n, 1, 1, 1);
    std::vector<uint8_t> want(32, 70);
    for (int y = 0; y < 4; ++y) want[size_t(y * 8 + 5)] = 0, want[size_t(y * 8 + 6)] = 200, want[size_t(y * 8 + 7)] = 200;
    EXPECT_EQ(Bytes(mask), want);
    EXPECT_EQ(LayerBytes(n, 1), pixels);
    UndoStep(n);
    EXPECT_EQ(Bytes(mask), before);
    Img(n).EditTarget = 0;
}

TEST_F(FillTest, AWaitingKeyStopsALargeFillAndStaysForTheMainLoop) {
    const int side = 512;
    const uint16_t n = CreateImage(side, side, 72, "large", 3);
    FillAll(n, 1, Pixel{9, 9, 9, 0});
    const auto before = LayerBytes(n, 1);
    FillKind = 1;
    // The key arrives after forty polls: each change of the buttons ends one poll's batch.
    for (int k = 0; k < 20; ++k) vgmem::Press(vgmem::ButtonRight), vgmem::Release(vgmem::ButtonRight);
    vgmem::Key('q');
    Click(n, 1, side / 2, side / 2);
    int filled = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) filled += Get(n, 1, x, y) == Px4{255, 0, 0, 0};
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, side * side / 4);   // a few dozen rows at most
    EXPECT_EQ(filled % side, 0);          // whole rows: the fill stops between two runs
    ASSERT_NE(KeyPressed(), 0);
    EXPECT_EQ(ReadKey(), 'q');
    EXPECT_EQ(V(Img(n).Changed), 1);
    UndoStep(n);
    EXPECT_EQ(LayerBytes(n, 1), before);

    // Without a key the same fill covers everything.
    Click(n, 1, 3, 3);
    filled = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) filled += Get(n, 1, x, y) == Px4{255, 0, 0, 0};
    EXPECT_EQ(filled, side * side);
}

TEST_F(FillTest, TheFillToolTakesPressesThroughTheImageWindow) {
    InitCompositor();
    const uint16_t n = CreateImage(120, 80, 72, "win", 3);
    FillAll(n, 1, Pixel{50, 50, 50, 0});
    for (int y = 0; y < 80; ++y) Put(n, 1, 30, y, Pixel{0, 0, 0, 0});   // a wall down column 30
    const uint16_t w = OpenImageWindow(n, 1);
    ASSERT_NE(w, 0);
    ActivateWindow(w);
    while (!DirtyRegions[n].Done) RenderPending();
    Img(n).Zoom = 2;   // the view point is twice the image point
    CurrentTool = ToolFill;
    FillKind = 1;
    // Client (16 + 40, 16 + 20) is view (40, 20), image (20, 10): left of the wall.
    ImageMousePress(int16_t(16 + 40), int16_t(16 + 20));
    EXPECT_EQ(Get(n, 1, 0, 0), (Px4{255, 0, 0, 0}));
    EXPECT_EQ(Get(n, 1, 29, 79), (Px4{255, 0, 0, 0}));
    EXPECT_EQ(Get(n, 1, 30, 5), (Px4{0, 0, 0, 0}));
    EXPECT_EQ(Get(n, 1, 31, 5), (Px4{50, 50, 50, 0}));
    // The magic wand by the same press: view (80, 20) is image (40, 10), right of the wall.
    FillKind = 2;
    ImageMousePress(int16_t(16 + 80), int16_t(16 + 20));
    ASSERT_EQ(V(Img(n).HasSelection), 1);
    EXPECT_EQ(GetSelectionPixel(n, 31, 0), 255);
    EXPECT_EQ(GetSelectionPixel(n, 119, 79), 255);
    EXPECT_EQ(GetSelectionPixel(n, 30, 0), 0);
    EXPECT_EQ(GetSelectionPixel(n, 29, 0), 0);
    CurrentTool = 0;
}

// ---------------------------------------------------------------- the magic wand

TEST_F(FillTest, MagicWandMakesASelectionAndAddsToOne) {
    const int w = 32, h = 20;
    const uint16_t n = CreateImage(w, h, 72, "wand", 3);
    const Pixel open{100, 150, 200, 0}, wall{0, 0, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Put(n, 1, x, y, MazeOpen(x, y) ? open : wall);
    const auto pixels = LayerBytes(n, 1);
    FillKind = 2;
    // Without a selection: one of the image's size at 0, 0 is made, only the area at 255.
    Click(n, 1, 1, 1);
    ASSERT_EQ(V(Img(n).HasSelection), 1);
    EXPECT_EQ(V(Img(n).SelectionWidth), w);
    EXPECT_EQ(V(Img(n).SelectionHeight), h);
    EXPECT_EQ(V(Img(n).SelectionX), 0);
    EXPECT_EQ(V(Img(n).SelectionY), 0);
    const auto area = Area(w, h, 1, 1, MazeOpen);
    std::vector<uint8_t> want(size_t(w * h));
    for (size_t i = 0; i < want.size(); ++i) want[i] = area[i] ? 255 : 0;
    EXPECT_EQ(SelectionBytes(n), want);
    EXPECT_EQ(LayerBytes(n, 1), pixels);
    EXPECT_EQ(UndoCount(n), 0);   // the wand changes no pixels and selections record no step

    // A second click inside the selected area spreads no further: only the clicked
    // pixel itself is selected again at 255.
    SetLevel(n, 1, 1, 40);
    Click(n, 1, 1, 1);
    EXPECT_EQ(SelectionBytes(n), want);

    // An existing selection: selected pixels stop the spread and keep their levels.
    Img(n).Changed = 0;
    std::memset(BlockTable[Img(n).SelectionBlock].memory, 0, size_t(w * h));
    for (int y = 0; y < h; ++y) SetLevel(n, 3, y, 90);   // a selected column cuts the area
    SetLevel(n, 25, 15, 7);
    Click(n, 1, 1, 1);
    const auto left = Area(w, h, 1, 1, [](int x, int y) { return MazeOpen(x, y) && x != 3; });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int level = x == 3 ? 90 : (x == 25 && y == 15) ? 7 : left[size_t(y * w + x)] ? 255 : 0;
            EXPECT_EQ(GetSelectionPixel(n, x, y), level) << x << "," << y;
        }
    EXPECT_EQ(V(Img(n).Changed), 1);
}

TEST_F(FillTest, MagicWandOnALayerAwayFromTheOriginAndPastTheImage) {
    // A layer of one colour hanging over the image's left and top edges: the pixels
    // outside the image cannot be selected, and the wand must still come to its end.
    const uint16_t n = CreateImage(20, 12, 72, "wand", 3);
    ASSERT_EQ(NewLayer(n, 16, 10, 0, 0, 0, 0), 2);
    Img(n).Layer(2).X = -6, Img(n).Layer(2).Y = -3;
    FillAll(n, 2, Pixel{7, 7, 7, 0});
    Put(n, 2, 10, 8, Pixel{200, 7, 7, 0});   // image point (4, 5): another colour
    FillKind = 2;
    Click(n, 2, 0, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool under = x <= 9 && y <= 6 && !(x == 4 && y == 5);
            EXPECT_EQ(GetSelectionPixel(n, x, y), under ? 255 : 0) << x << "," << y;
        }
}

// ---------------------------------------------------------------- the Fill dialog

// The texts of the dialog's labels, joined by "|".
std::string Labels(uint16_t window) {
    std::string t;
    ControlCursor c;
    for (bool more = FirstControl(window, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel) t += (t.empty() ? "" : "|") + std::string(ControlText(c, LabelTextAt));
    return t;
}
std::vector<const uint8_t*> DropLists(uint16_t window) {
    std::vector<const uint8_t*> lists;
    ControlCursor c;
    for (bool more = FirstControl(window, c); more; more = NextControl(c))
        if (c.header.Type == CtlDropDown) lists.push_back(static_cast<const uint8_t*>(ControlPointer(c, DropListAt)));
    return lists;
}

TEST_F(FillTest, DialogShowsItsListsAndKeepsItsChoices) {
    const uint16_t n = CreateImage(8, 8, 72, "dlg", 3);
    Img(n).Layer(1).Name = "Base";
    ASSERT_EQ(NewLayer(n, 8, 8, 0, 0, 0, 255), 2);
    Img(n).Layer(2).Name = "Top";
    Img(n).CurrentLayer = 2;
    ShowFillDialog(n);
    ASSERT_NE(FillDialogWindow, 0);
    EXPECT_EQ(WindowTable[FillDialogWindow].Title.View(), "Fill with...");
    EXPECT_EQ(V(WindowTable[FillDialogWindow].X2) - V(WindowTable[FillDialogWindow].X1) + 1, 220);
    EXPECT_EQ(FillDialogLayer, 2);
    EXPECT_EQ(Labels(FillDialogWindow), "Layer:|With:|Opacity:|%");
    auto lists = DropLists(FillDialogWindow);
    ASSERT_EQ(lists.size(), 2u);
    ShortString t;
    GetMenuItemText(t, 1, lists[0]);
    EXPECT_EQ(t.View(), "Base");
    GetMenuItemText(t, 2, lists[0]);
    EXPECT_EQ(t.View(), "Top");
    EXPECT_EQ(CountMenuItems(lists[1]), 16);
    MenuItem item;
    ASSERT_TRUE(GetMenuItem(4, lists[1], item));
    EXPECT_EQ(item.text, "Active pattern");
    EXPECT_EQ(item.flags, MenuDisabled);   // no pattern installed
    ASSERT_TRUE(GetMenuItem(5, lists[1], item));
    EXPECT_EQ(item.flags, MenuSeparator);
    ASSERT_TRUE(GetMenuItem(16, lists[1], item));
    EXPECT_EQ(item.text, "Magenta color");
    // Opening it again brings the same window forward.
    const uint16_t first = FillDialogWindow;
    ShowFillDialog(n);
    EXPECT_EQ(FillDialogWindow, first);
    // Choice and opacity survive Cancel and the next opening.
    FillWithChoice = 8;
    FillOpacity = 30;
    CloseFillDialog();
    EXPECT_EQ(FillDialogWindow, 0);
    EXPECT_EQ(UndoCount(n), 0);
    ShowFillDialog(n);
    EXPECT_EQ(FillWithChoice, 8);
    EXPECT_EQ(FillOpacity, 30);
    CloseFillDialog();

    // The mask and the selection as edit targets replace the layer list with a label.
    Img(n).EditTarget = 1;
    ShowFillDialog(n);
    EXPECT_EQ(Labels(FillDialogWindow), "Layer:|With:|Opacity:|Top (Mask)|%");
    EXPECT_EQ(DropLists(FillDialogWindow).size(), 1u);
    CloseFillDialog();
    Img(n).EditTarget = 2;
    ShowFillDialog(n);
    EXPECT_EQ(Labels(FillDialogWindow), "Layer:|With:|Opacity:|Selection|%");
    CloseFillDialog();
    Img(n).EditTarget = 0;
}

TEST_F(FillTest, DialogFillsWithEverySourceAtFullAndHalfOpacity) {
    // Layer 2 lies off the image on every side; its pixels carry each kind of transparency.
    const uint16_t n = CreateImage(6, 4, 72, "src", 3);
    ASSERT_EQ(NewLayer(n, 9, 6, 0, 0, 0, 0), 2);
    Img(n).Layer(2).X = -2, Img(n).Layer(2).Y = -1;
    Img(n).CurrentLayer = 1;
    auto original = [](int x, int y) {
        const uint8_t t[3] = {0, 100, 255};
        return Pixel{uint8_t(20 * x), uint8_t(30 * y), uint8_t(5 + x + y), t[(x + y) % 3]};
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) Put(n, 2, x, y, original(x, y));
    const auto layer1 = LayerBytes(n, 1), before = LayerBytes(n, 2);
    // A 4 x 3 pattern; its columns count from the layer's left edge, its rows are image rows.
    auto pattern = [](int x, int y) { return std::array<uint8_t, 3>{uint8_t(60 * x), uint8_t(80 * y + 10), 200}; };
    UsePattern(4, 3, pattern);
    ForegroundColor = PaintColor{10, 20, 30};
    BackgroundColor = PaintColor{240, 230, 220};
    struct Colour {
        int16_t choice;
        int r, g, b, t;   // t -1: the opacity's weight
    } colours[] = {
        {1, 10, 20, 30, 0},     {2, 240, 230, 220, 0}, {3, 255, 255, 255, -1}, {6, 0, 0, 0, 0},
        {7, 63, 63, 63, 0},     {8, 127, 127, 127, 0}, {9, 191, 191, 191, 0},  {10, 255, 255, 255, 0},
        {11, 255, 0, 0, 0},     {12, 255, 255, 0, 0},  {13, 0, 255, 0, 0},     {14, 0, 255, 255, 0},
        {15, 0, 0, 255, 0},     {16, 255, 0, 255, 0},  {4, 0, 0, 0, 0},
    };
    for (int16_t opacity : {100, 50}) {
        const int o = opacity == 100 ? 255 : 127, a = 255 - o;   // 50 x 2.55 with the half rounded down
        for (const Colour& c : colours) {
            const std::string name = "choice " + std::to_string(c.choice) + " at " + std::to_string(opacity);
            ShowFillDialog(n);
            ASSERT_NE(FillDialogWindow, 0);
            FillDialogLayer = 2;
            FillWithChoice = c.choice;
            FillOpacity = opacity;
            FillLayer();
            EXPECT_EQ(FillDialogWindow, 0);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 9; ++x) {
                    const Pixel q = original(x, y);
                    Px4 want;
                    if (c.choice == 4) {
                        const int iy = y - 1;   // the image row of layer row y
                        const auto p = pattern(x % 4, ((iy % 3) + 3) % 3);
                        if (opacity == 100) want = {p[0], p[1], p[2], 0};
                        else if (q.T == 0) want = {RefMix(q.R, p[0], a), RefMix(q.G, p[1], a), RefMix(q.B, p[2], a), 0};
                        else if (q.T < 255)
                            want = {RefPull(q.R, p[0], o), RefPull(q.G, p[1], o), RefPull(q.B, p[2], o), RefPull(q.T, 0, o)};
                        else want = {p[0], p[1], p[2], a};
                    } else {
                        const int ct = c.t < 0 ? o : c.t;
                        if (opacity == 100) want = {c.r, c.g, c.b, ct};
                        else if (q.T < 255)
                            want = {RefPull(q.R, c.r, o), RefPull(q.G, c.g, o), RefPull(q.B, c.b, o), RefPull(q.T, ct, o)};
                        else want = {c.r, c.g, c.b, a};
                    }
                    EXPECT_EQ(Get(n, 2, x, y), want) << name << " at " << x << "," << y;
                }
            EXPECT_EQ(LayerBytes(n, 1), layer1) << name;
            EXPECT_EQ(V(Img(n).Changed), 1);
            // The undo step holds the whole layer, also its part outside the image.
            ASSERT_EQ(UndoCount(n), 1) << name;
            EXPECT_EQ(UndoOperation(n), "fill");
            UndoStep(n);
            EXPECT_EQ(LayerBytes(n, 2), before) << name;
            Img(n).Changed = 0;
        }
    }
    // "Transparent" at full opacity: every pixel white and clear.
    ShowFillDialog(n);
    FillDialogLayer = 2;
    FillWithChoice = 3;
    FillOpacity = 100;
    FillLayer();
    EXPECT_EQ(Get(n, 2, 0, 0), (Px4{255, 255, 255, 255}));
    EXPECT_EQ(Get(n, 2, 8, 5), (Px4{255, 255, 255, 255}));
}

TEST_F(FillTest, DialogFillsTheMaskAsGreyAndTheSelectionLevels) {
    const uint16_t n = CreateImage(6, 4, 72, "mask", 2);
    LayerRecord& l = Img(n).Layer(1);
    BlockHandle mask = 0;
    AllocBlock(mask, 24);
    std::memset(BlockTable[mask].memory, 200, 24);
    l.MaskBlock = mask;
    l.HasMask = 1;
    const auto pixels = LayerBytes(n, 1);
    Img(n).EditTarget = 1;
    ForegroundColor = PaintColor{30, 60, 120};
    ShowFillDialog(n);
    FillWithChoice = 1;
    FillOpacity = 50;
    FillLayer();
    // The mask byte reads as grey 200, 200, 200, 0; each channel is pulled toward the
    // colour by 127/255 (115, 130, 160) and the grey of that is written: 405 div 3.
    const int grey = (RefPull(200, 30, 127) + RefPull(200, 60, 127) + RefPull(200, 120, 127)) / 3;
    EXPECT_EQ(grey, 135);
    EXPECT_EQ(Bytes(mask), std::vector<uint8_t>(24, uint8_t(grey)));
    EXPECT_EQ(LayerBytes(n, 1), pixels);
    UndoStep(n);
    EXPECT_EQ(Bytes(mask), std::vector<uint8_t>(24, 200));

    // The selection: its levels become the colour's grey.
    Img(n).EditTarget = 2;
    Select(n, 10);
    ShowFillDialog(n);
    FillWithChoice = 8;   // Gray 50%
    FillOpacity = 100;
    FillLayer();
    EXPECT_EQ(SelectionBytes(n), std::vector<uint8_t>(24, 127));
    EXPECT_EQ(LayerBytes(n, 1), pixels);
    Img(n).EditTarget = 0;
}

}  // namespace
