// The custom brush generator, a dab of the custom brush, the brush and
// pattern previews, the Brushes window (strips, clicks, actual-size views,
// the Information page) and the Custom brush dialog. Expected intensities are
// worked out by hand from the profile and ring formulas.
#include "paint_testkit.h"
#include "imagekit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "gui/ctrl.h"
#include "gui/menu.h"
#include "image/view.h"
#include "paint/brushwin.h"
#include "paint/custombrush.h"
#include "paint/engine.h"
#include "paint/toolopts.h"
#include "paint/tools.h"
#include "shell/menubar.h"

namespace {

using ptest::PutInt32;
using ptest::WriteBytes;

// Packed record fields are read through a copy.
const uint8_t* PixelsOf(int i) { return PatternList[i]->Pixels; }

int Nearest(double v) { return int(std::nearbyint(v)); }
// A screen channel moved toward black by intensity v: c + round(v x (0 - c) / 255).
int Dark(int c, int v) { return c + Nearest(v * (0.0 - c) / 255.0); }

BrushRecord* NewBrush(int w, int h, uint8_t (*f)(int x, int y), const char* name = "b") {
    auto* b = new BrushRecord;
    b->Name = name;
    b->Width = w, b->Height = h;
    b->Coverage = static_cast<uint8_t*>(std::malloc(size_t(w * h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->Coverage[y * w + x] = f(x, y);
    return b;
}

// A pattern file: header, name, preview of pw x ph, then the full pixels (cut to fullBytes).
std::string PatternFile(const std::string& name, int pw, int ph, int w, int h, int fullBytes = -1) {
    std::string s = "VXPT";
    PutInt32(s, pw), PutInt32(s, ph), PutInt32(s, w), PutInt32(s, h);
    s += char(name.size());
    s += name;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) s += char(10 + x), s += char(20 + y), s += char(name[0]);
    std::string full;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) full += char(x * 3), full += char(y * 5), full += char(x + y);
    if (fullBytes >= 0) full.resize(size_t(fullBytes));
    return s + full;
}

class CustomBrush : public ptest::PaintTest {
protected:
    WindowPosition savedPosition;
    void SetUp() override {
        PaintTest::SetUp();
        ControlPainter = PaintControlList;
        savedPosition = BrushWindowPosition;
        InitBrushWindow();
        FreeBrushes();
        FreePatterns();
    }
    void TearDown() override {
        CloseCustomBrushDialog();
        CloseBrushWindow();
        InitBrushWindow();
        CustomBrushGenerator = nullptr;
        PointerInfoHook = nullptr;
        BrushWindowPosition = savedPosition;
        PaintTest::TearDown();
    }
    void Use(int16_t shape, int16_t size, int16_t hardness, int16_t offset) {
        CustomBrushSettings = CustomBrushSettingSet{};
        CustomBrushSettings.Shape = shape, CustomBrushSettings.Size = size;
        CustomBrushSettings.Hardness = hardness, CustomBrushSettings.Offset = offset;
    }
    static int AddBrush(BrushRecord* b) {
        BrushList[++BrushCount] = b;
        return BrushCount;
    }
    // Screen position of a window-relative point of the Brushes window's client area.
    static void Client(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        int32_t ox, oy, r, b;
        GetClientArea(BrushWindow, ox, oy, r, b);
        sx = WindowTable[BrushWindow].X1 + ox + x;
        sy = WindowTable[BrushWindow].Y1 + oy + y;
    }
};

// ---------------------------------------------------------------- the generator

TEST_F(CustomBrush, ProfileRisesFromTheRimValueToFullAboveTheCore) {
    // entry k = nearest(H + k x (255 - H) / (d + 1)) for k <= d = 1023 - 4 x O, 255 above.
    const std::tuple<int, int, int, int> cases[] = {
        {0, 140, 0, 0},     {0, 140, 232, 128},  // 127.5: the half goes to the even 128
        {0, 140, 463, 254}, {0, 140, 464, 255}, {100, 0, 0, 100},  {100, 0, 512, 178},  // 177.5
        {100, 0, 1023, 255}, {0, 255, 1, 64},   {0, 255, 2, 128},  {0, 255, 3, 191},
        {0, 255, 4, 255},   {255, 0, 0, 255},   {255, 0, 700, 255},
    };
    for (auto [h, o, k, want] : cases) {
        BuildBrushProfile(h, o);
        EXPECT_EQ(BrushProfile[k], want) << "hardness " << h << " offset " << o << " entry " << k;
    }
}

TEST_F(CustomBrush, ShapesSizesHardnessAndOffsetGiveTheWorkedIntensities) {
    struct Case {
        const char* name;
        int16_t shape, size, hardness, offset;
        std::vector<std::tuple<int, int, int>> pixels;   // x, y, intensity
    };
    const Case cases[] = {
        {"size 1", 1, 1, 0, 140, {{0, 0, 255}}},
        // r = 1: the four neighbours of the centre are on the rim; (0, 0) lies outside the circle.
        {"size 2 circle", 1, 2, 77, 0, {{1, 1, 255}, {1, 0, 77}, {0, 1, 77}, {0, 0, 0}}},
        // r = 6, q = 36 / 1024: idx = nearest(d2 x 1024 / 36), intensity = profile[1023 - idx], d = 463.
        {"size 12 circle",
         1,
         12,
         0,
         140,
         {{6, 6, 255}, {0, 6, 0}, {9, 6, 255}, {10, 6, 255}, {11, 6, 171}, {11, 7, 156}, {1, 3, 31}, {0, 0, 0},
          {11, 11, 0}}},
        {"hardness 255 circle", 1, 7, 255, 0, {{3, 3, 255}, {0, 3, 255}, {3, 6, 255}, {0, 0, 0}, {1, 0, 0}}},
        // r = 4: ring k has idx k x 256; d = 1023, entry e = nearest(50 + e x 205 / 1024).
        {"size 9 rectangle",
         2,
         9,
         50,
         0,
         {{4, 4, 255}, {5, 4, 204}, {6, 6, 152}, {1, 4, 101}, {0, 8, 50}, {8, 0, 50}}},
        // r = 2: rings 0..2 at 255, 127, 0; the ring of column and row 4 is dropped.
        {"size 4 rectangle", 2, 4, 0, 0, {{2, 2, 255}, {3, 3, 127}, {1, 1, 127}, {0, 0, 0}, {3, 0, 0}}},
    };
    for (const Case& c : cases) {
        FreeBrushes();
        Use(c.shape, c.size, c.hardness, c.offset);
        LoadBrushes();   // the loader builds entry 1 through the generator hook
        ASSERT_GE(BrushCount, 1);
        const BrushRecord& b = *BrushList[1];
        EXPECT_EQ(b.Name.Str(), "Custom " + std::to_string(c.size) + "x" + std::to_string(c.size)) << c.name;
        ASSERT_EQ(b.Width, c.size) << c.name;
        ASSERT_EQ(b.Height, c.size) << c.name;
        for (auto [x, y, v] : c.pixels) EXPECT_EQ(GetBrushPixel(x, y), v) << c.name << " at " << x << "," << y;
    }
    // Outside the brush nothing is stored or read.
    SetBrushPixel(-1, 0, 9);
    SetBrushPixel(4, 4, 9);
    EXPECT_EQ(GetBrushPixel(4, 4), 0);
    EXPECT_EQ(GetBrushPixel(-1, 0), 0);
    // Sizes outside 1..160 are held to it.
    Use(1, 500, 0, 140);
    BuildCustomBrush();
    EXPECT_EQ(BrushList[1]->Width, 160);
    EXPECT_EQ(BrushList[1]->Name.Str(), "Custom 160x160");
}

TEST_F(CustomBrush, TexturizeSubtractsThePatternsBrightness) {
    // Pattern 1 is read from its file; pattern 2 is the active one, in memory.
    std::string file = "VXPT";
    PutInt32(file, 1), PutInt32(file, 1), PutInt32(file, 2), PutInt32(file, 1);
    file += char(1);
    file += "a";
    file += std::string(3, '\0');
    file += std::string("\x1e\x1e\x1e\xc8\x64\x00", 6);   // brightness 30, then (200 + 100 + 0) div 3 = 100
    WriteBytes(Real("a.ptx"), file);
    WriteBytes(Real("b.ptx"), PatternFile("b", 1, 1, 1, 1));
    ActivePattern = 2;
    LoadPatterns();
    ASSERT_EQ(PatternCount, 2);
    std::memcpy(PatternList[2]->Pixels, "\x96\x96\x96", 3);   // brightness 150
    BrushList[1] = new BrushRecord;
    BrushCount = 1;
    Use(1, 3, 255, 0);   // r = 1: the centre and its four neighbours at 255
    CustomBrushSettings.Method = 2;
    CustomBrushSettings.Pattern = 1;
    BuildCustomBrush();
    const int want1[3][3] = {{0, 155, 0}, {225, 155, 225}, {0, 155, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(GetBrushPixel(x, y), want1[y][x]) << x << "," << y;
    EXPECT_EQ(PixelsOf(1), nullptr) << "the texture's pixels were read for the build only";
    CustomBrushSettings.Pattern = 2;
    BuildCustomBrush();
    EXPECT_EQ(GetBrushPixel(1, 1), 105);
    EXPECT_EQ(GetBrushPixel(0, 0), 0);
    // A pattern index that names nothing leaves the brush untextured.
    CustomBrushSettings.Pattern = 9;
    BuildCustomBrush();
    EXPECT_EQ(GetBrushPixel(1, 1), 255);
}

// ---------------------------------------------------------------- a dab of it

class CustomBrushDab : public itest::ImageTest {
protected:
    int16_t savedBrush = 0;
    void SetUp() override {
        ImageTest::SetUp();
        ControlPainter = PaintControlList;
        savedBrush = ActiveBrush;
        InitToolSelection();
        InitToolOptions();
        InitBrushWindow();
        FreeBrushes();
    }
    void TearDown() override {
        FreeBrushes();
        InitToolSelection();
        InitBrushWindow();
        CustomBrushGenerator = nullptr;
        PointerInfoHook = nullptr;
        ActiveBrush = savedBrush;
        ImageTest::TearDown();
    }
};

TEST_F(CustomBrushDab, TheRingsComposeTheColourByTheirIntensities) {
    CustomBrushSettings.Shape = 2, CustomBrushSettings.Size = 9;
    CustomBrushSettings.Hardness = 50, CustomBrushSettings.Offset = 0;
    BrushList[1] = new BrushRecord;
    BrushCount = 1;
    BuildCustomBrush();
    ActiveBrush = 1;
    const uint16_t n = CreateImage(40, 30, 72, "dab", 3);
    ASSERT_NE(n, 0);
    const LayerRecord& l = Img(n).Layer(1);
    const Pixel grey{100, 100, 100, 0};
    for (int i = 0; i < 40 * 30; ++i) WriteBlock(&grey, 4, l.PixelBlock, i * 4);
    CurrentTool = ToolBrush;
    PaintMode = 1;
    BeginStroke(n);
    StrokeColor = StrokeRgb{250, 20, 0};
    BrushDab(20, 15);
    auto at = [&](int x, int y) {
        Pixel p{};
        GetLayerPixel(n, 1, x, y, p);
        return std::array<int, 4>{p.R, p.G, p.B, p.T};
    };
    auto pull = [](int v, int t, int c) { return v + Nearest(c * (t - v) / 255.0); };
    // Rings 0..4 hold 255, 204, 152, 101 and 50; the brush's corner (0, 0) lies at (16, 11).
    const std::pair<std::array<int, 2>, int> cases[] = {
        {{20, 15}, 255}, {{21, 15}, 204}, {{18, 13}, 152}, {{17, 15}, 101}, {{16, 11}, 50}, {{24, 19}, 50}};
    for (auto [p, c] : cases)
        EXPECT_EQ(at(p[0], p[1]), (std::array<int, 4>{pull(100, 250, c), pull(100, 20, c), pull(100, 0, c), 0}))
            << p[0] << "," << p[1];
    EXPECT_EQ(at(21, 15), (std::array<int, 4>{220, 36, 20, 0}));
    EXPECT_EQ(at(15, 15), (std::array<int, 4>{100, 100, 100, 0}));
    EXPECT_EQ(at(25, 15), (std::array<int, 4>{100, 100, 100, 0}));
}

// ---------------------------------------------------------------- previews

TEST_F(CustomBrush, BrushPreviewAtActualSizeAndReduced) {
    ScreenFillRect(0, 0, ScreenMaxX, ScreenMaxY, MakeColor(200, 100, 50));
    BrushList[1] = new BrushRecord;
    BrushCount = 1;
    const int small = AddBrush(NewBrush(5, 3, [](int x, int y) { return uint8_t(40 * x + 60 * y); }));
    const int wide = AddBrush(NewBrush(130, 20, [](int x, int y) { return uint8_t((x * 7 + y * 13) & 255); }));
    const auto before = Snapshot();
    // 5 x 3 in a 23 x 23 cell: left 10 + 11 - 2, top 10 + 11 - 1.
    DrawBrushPreview(small, 10, 10, 32, 32);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j) {
            const int v = (40 * j + 60 * i) & 255;
            EXPECT_EQ(Rgb(19 + j, 20 + i), (std::array<int, 3>{Dark(200, v), Dark(100, v), Dark(50, v)}))
                << j << "," << i;
        }
    EXPECT_EQ(Px(18, 20), At(before, 18, 20));
    EXPECT_EQ(Px(24, 20), At(before, 24, 20));
    EXPECT_EQ(Px(12, 12), At(before, 12, 12)) << "no reduction label at actual size";
    // 130 x 20 in a 60 x 60 cell: k = 3, 43 x 6 pixels at (100 + 29 - 21, 100 + 29 - 3).
    DrawBrushPreview(wide, 100, 100, 159, 159);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 43; ++j) {
            const int v = (3 * j * 7 + 3 * i * 13) & 255;
            ASSERT_EQ(Rgb(108 + j, 126 + i), (std::array<int, 3>{Dark(200, v), Dark(100, v), Dark(50, v)}))
                << j << "," << i;
        }
    EXPECT_EQ(Px(151, 126), At(before, 151, 126));
    EXPECT_EQ(Px(108, 132), At(before, 108, 132));
    // "3x" in the label colour over its desktop-coloured outline.
    bool label = false, outline = false;
    for (int y = 101; y <= 118; ++y)
        for (int x = 101; x <= 120; ++x) label |= Px(x, y) == Window_TextColor, outline |= Px(x, y) == DesktopColor;
    EXPECT_TRUE(label);
    EXPECT_TRUE(outline);
    // A brush that names nothing draws nothing.
    const auto now = Snapshot();
    DrawBrushPreview(7, 200, 200, 230, 230);
    DrawBrushPreview(0, 200, 200, 230, 230);
    EXPECT_EQ(Snapshot(), now);
}

TEST_F(CustomBrush, PatternTilesReadTheActivePatternsPixelsWhenFirstNeeded) {
    WriteBytes(Real("a.ptx"), PatternFile("Bricks (large)", 30, 30, 30, 30));
    WriteBytes(Real("c.ptx"), PatternFile("Cloth", 4, 4, 6, 4));
    WriteBytes(Real("d.ptx"), PatternFile("Dull", 2, 2, 5, 5, 10));   // full pixels cut short
    ActivePattern = 1;
    LoadPatterns();
    ASSERT_EQ(PatternCount, 3);
    ASSERT_NE(PixelsOf(1), nullptr);
    ScreenFillRect(0, 0, ScreenMaxX, ScreenMaxY, MakeColor(1, 2, 3));
    // Not the active pattern: only its preview, and no pixels read.
    DrawPatternTile(2, 50, 50, 72, 72);
    EXPECT_EQ(PixelsOf(2), nullptr);
    EXPECT_EQ(Rgb(53, 51), (std::array<int, 3>{13, 21, 'C'}));
    EXPECT_EQ(Rgb(54, 51), (std::array<int, 3>{1, 2, 3})) << "a preview of 4 x 4 stays 4 x 4";
    // The large preview is cut to its cell.
    DrawPatternTile(1, 100, 100, 122, 122);
    EXPECT_EQ(Rgb(122, 122), (std::array<int, 3>{32, 42, 'B'}));
    EXPECT_EQ(Rgb(123, 100), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(Rgb(100, 123), (std::array<int, 3>{1, 2, 3}));
    // A newly active pattern gets its pixels; the old one's are freed.
    ActivePattern = 2;
    DrawPatternTile(2, 50, 50, 72, 72);
    EXPECT_EQ(PixelsOf(1), nullptr);
    ASSERT_NE(PixelsOf(2), nullptr);
    const uint8_t* p = PatternList[2]->Pixels + (2 * 6 + 5) * 3;   // pixel (5, 2)
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{15, 10, 7}));
    // One whose file falls short is grey 191.
    ActivePattern = 3;
    DrawPatternTile(3, 50, 50, 72, 72);
    EXPECT_EQ(PixelsOf(2), nullptr);
    ASSERT_NE(PixelsOf(3), nullptr);
    for (int i = 0; i < 5 * 5 * 3; ++i) ASSERT_EQ(PixelsOf(3)[i], 191) << i;
}

// ---------------------------------------------------------------- the window

TEST_F(CustomBrush, WindowPlacesItselfAndClampsItsScrollPositions) {
    LoadBrushes();
    for (int i = 2; i <= 20; ++i) AddBrush(NewBrush(5, 5, [](int, int) { return uint8_t(255); }));
    for (int i = 1; i <= 10; ++i) WriteBytes(Real("p" + std::to_string(i) + ".ptx"), PatternFile("p" + std::to_string(100 + i), 2, 2, 2, 2));
    ActivePattern = 9;
    LoadPatterns();
    ASSERT_EQ(PatternCount, 10);
    struct Case {
        int16_t brush, pattern;
        int16_t brushPos, patternPos;
    };
    // 20 brushes: positions 2..14; 10 patterns: 1..3.
    const Case cases[] = {{18, 9, 14, 3}, {3, 1, 2, 1}, {10, 6, 7, 2}, {20, 10, 14, 3}};
    BrushWindowPosition = {};
    for (const Case& c : cases) {
        ActiveBrush = c.brush, ActivePattern = c.pattern;
        BrushWindowPage = 3;
        OpenBrushWindow();
        ASSERT_NE(BrushWindow, 0);
        EXPECT_EQ(BrushScrollPos, c.brushPos) << c.brush;
        EXPECT_EQ(PatternScrollPos, c.patternPos) << c.pattern;
        EXPECT_EQ(BrushScrollMax, 14);
        EXPECT_EQ(PatternScrollMax, 3);
        EXPECT_EQ(BrushWindowPage, 1);
        CloseBrushWindow();
        EXPECT_EQ(BrushWindow, 0);
    }
    // The default place, then the saved one.
    OpenBrushWindow();
    const WindowRecord& w = WindowTable[BrushWindow];
    EXPECT_EQ((std::array<int, 4>{w.X1, w.Y1, w.X2, w.Y2}), (std::array<int, 4>{439, 21, 639, 111}));
    EXPECT_EQ(w.Title.Str(), "Brushes");
    EXPECT_EQ(int(w.Flags), CloseBox | MinimizeBox | FloatingTool);
    CloseBrushWindow();
    BrushWindowPosition = {100, 200, 1};
    OpenBrushWindow();
    EXPECT_EQ((std::array<int, 4>{WindowTable[BrushWindow].X1, WindowTable[BrushWindow].Y1,
                                  WindowTable[BrushWindow].X2, WindowTable[BrushWindow].Y2}),
              (std::array<int, 4>{100, 200, 300, 290}));
    // Opening it again keeps the one window.
    const uint16_t first = BrushWindow;
    OpenBrushWindow();
    EXPECT_EQ(BrushWindow, first);
    CloseBrushWindow();
    // Few brushes: the strip shows them all, position 2 and a maximum below it.
    FreeBrushes();
    FreePatterns();
    LoadBrushes();
    for (int i = 2; i <= 4; ++i) AddBrush(NewBrush(5, 5, [](int, int) { return uint8_t(255); }));
    ActiveBrush = 4;
    OpenBrushWindow();
    EXPECT_EQ(BrushScrollPos, 2);
    EXPECT_EQ(BrushScrollMax, -2);
    EXPECT_EQ(PatternScrollPos, 1);
    for (int i = 2; i <= 4; ++i) {
        int32_t sx, sy;
        Client(26 + 24 * (i - 2) + 1 + 11, 22 + 11, sx, sy);
        EXPECT_EQ(Rgb(sx, sy), (std::array<int, 3>{0, 0, 0})) << "brush " << i << " shown";
    }
}

TEST_F(CustomBrush, StripClicksChooseBrushesAndPatterns) {
    LoadBrushes();
    for (int i = 2; i <= 12; ++i) AddBrush(NewBrush(5, 5, [](int, int) { return uint8_t(255); }));
    const int big = AddBrush(NewBrush(40, 40, [](int x, int y) { return uint8_t(x * 6 + y); }, "Big"));
    for (int i = 1; i <= 3; ++i) WriteBytes(Real("p" + std::to_string(i) + ".ptx"), PatternFile("p" + std::to_string(i), 2, 2, 2, 2));
    ActivePattern = 1;
    LoadPatterns();
    ActiveBrush = 1;
    OpenBrushWindow();
    ASSERT_EQ(BrushScrollPos, 2);
    BrushStripClick(27 + 24 * 1 + 5, 10);   // the second cell after the custom brush
    EXPECT_EQ(ActiveBrush, 3);
    BrushStripClick(10, 10);
    EXPECT_EQ(ActiveBrush, 1);
    BrushStripClick(26 + 24 * 7 + 2, 10);    // past the seventh cell
    EXPECT_EQ(ActiveBrush, 1);
    BrushScrollPos = 7;                       // cells 7..13
    BrushStripClick(27 + 24 * 6 + 5, 10);
    EXPECT_EQ(ActiveBrush, big);
    // The active 40 x 40 brush is shown while the button is held; with none held
    // the view goes at once and leaves the screen as it was.
    DrawWindow(BrushWindow);
    const auto before = Snapshot();
    BrushStripClick(27 + 24 * 6 + 5, 10);
    EXPECT_EQ(ActiveBrush, big);
    EXPECT_EQ(Snapshot(), before);
    // Patterns: cells from x = 1.
    BrushWindowPage = 2;
    DrawWindow(BrushWindow);
    PatternStripClick(1 + 24 * 2 + 3, 10);
    EXPECT_EQ(ActivePattern, 3);
    ASSERT_NE(PixelsOf(3), nullptr);
    EXPECT_EQ(PixelsOf(1), nullptr);
    PatternStripClick(1 + 24 * 3 + 3, 10);   // no fourth pattern
    EXPECT_EQ(ActivePattern, 3);
}

TEST_F(CustomBrush, ActualSizeViewsStayOnScreenAndPutTheScreenBack) {
    ScreenFillRect(0, 0, ScreenMaxX, ScreenMaxY, MakeColor(200, 100, 50));
    LoadBrushes();
    const int big = AddBrush(NewBrush(40, 40, [](int x, int y) { return uint8_t(x * 6 + y); }));
    const auto before = Snapshot();
    Sprite* under = nullptr;
    int32_t x = 0, y = 0;
    ASSERT_TRUE(DrawBrushActualSize(big, 300, 200, under, x, y));
    EXPECT_EQ(x, 300 - 20 - 3);
    EXPECT_EQ(y, 200 - 20 - 3);
    for (auto [j, i] : {std::pair{0, 0}, {39, 0}, {17, 23}, {39, 39}}) {
        const int v = (j * 6 + i) & 255;
        EXPECT_EQ(Rgb(x + 3 + j, y + 3 + i), (std::array<int, 3>{Dark(200, v), Dark(100, v), Dark(50, v)}));
    }
    EXPECT_NE(Px(x, y), At(before, x, y)) << "the raised frame";
    EXPECT_EQ(Px(x + 46, y), At(before, x + 46, y));
    RestoreActualSize(under, x, y);
    EXPECT_EQ(under, nullptr);
    EXPECT_EQ(Snapshot(), before);
    // At the bottom-left corner it moves right and up onto the screen.
    ASSERT_TRUE(DrawBrushActualSize(big, 5, 470, under, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, ScreenMaxY - 45);
    RestoreActualSize(under, x, y);
    EXPECT_EQ(Snapshot(), before);
    // A brush larger than the screen shows the part the screen holds, from the corner.
    const int huge = AddBrush(NewBrush(MaxBrushSide, 700, [](int x, int y) { return uint8_t(x + 2 * y); }));
    ASSERT_TRUE(DrawBrushActualSize(huge, 320, 240, under, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    for (auto [j, i] : {std::pair{0, 0}, {100, 50}, {ScreenMaxX - 3, ScreenMaxY - 3}}) {
        const int v = (j + 2 * i) & 255;
        uint8_t r, g, b;
        ColorToRgb(At(before, 3 + j, 3 + i), r, g, b);
        EXPECT_EQ(Rgb(3 + j, 3 + i), (std::array<int, 3>{Dark(r, v), Dark(g, v), Dark(b, v)})) << j << "," << i;
    }
    RestoreActualSize(under, x, y);
    EXPECT_EQ(Snapshot(), before);
    // The active pattern at its size, centred on the pointer.
    WriteBytes(Real("a.ptx"), PatternFile("a", 2, 2, 30, 20));
    ActivePattern = 1;
    LoadPatterns();
    ASSERT_TRUE(DrawPatternActualSize(1, 320, 240, under, x, y));
    EXPECT_EQ(x, 305);
    EXPECT_EQ(y, 230);
    EXPECT_EQ(Rgb(x + 10, y + 8), (std::array<int, 3>{30, 40, 18}));
    RestoreActualSize(under, x, y);
    EXPECT_EQ(Snapshot(), before);
    // Centred on a pointer at the top-right corner it would leave the screen: it moves in.
    ASSERT_TRUE(DrawPatternActualSize(1, 635, 2, under, x, y));
    EXPECT_EQ(x, ScreenMaxX - 29);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(Rgb(ScreenMaxX - 19, 8), (std::array<int, 3>{30, 40, 18}));
    RestoreActualSize(under, x, y);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(DrawPatternActualSize(2, 320, 240, under, x, y));
    EXPECT_EQ(under, nullptr);
}

TEST_F(CustomBrush, InformationPageFollowsThePointer) {
    LoadBrushes();
    OpenBrushWindow();
    const uint8_t colour[4] = {10, 20, 30, 128};
    PointerInfo = PointerInformation{};
    BrushWindowPage = 3;
    DrawWindow(BrushWindow);
    const auto zero = Snapshot();
    // The image-window handler's update redraws the page: no image, so the point is kept as given.
    UpdatePointerInfo(0, 123, 45, 7, 8, colour);
    EXPECT_EQ(PointerInfo.X, 123);
    EXPECT_NE(Snapshot(), zero);
    const auto shown = Snapshot();
    DrawWindow(BrushWindow);
    EXPECT_EQ(Snapshot(), shown) << "the update drew what the page shows";
    // On another page the update draws nothing.
    BrushWindowPage = 1;
    DrawWindow(BrushWindow);
    const auto strip = Snapshot();
    UpdatePointerInfo(0, 1, 2, 3, 4, colour);
    EXPECT_EQ(Snapshot(), strip);
}

// ---------------------------------------------------------------- the dialog

std::vector<std::string> ItemTexts(const uint8_t* list) {
    std::vector<std::string> v;
    MenuItem item;
    for (int n = 1; GetMenuItem(n, list, item); ++n)
        v.push_back((item.flags == MenuDisabled ? "-" : "") + std::string(item.text));
    return v;
}

TEST_F(CustomBrush, DialogListsEveryPatternAndRegeneratesTheBrush) {
    // 128 patterns of 32-character names: all of them in the drop-down.
    for (int i = 1; i <= 128; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Pattern number %03d abcdefghijklm", i);
        WriteBytes(Real("p" + std::to_string(i) + ".ptx"), PatternFile(name, 1, 1, 1, 1));
    }
    WriteBytes(Real("zz.ptx"), PatternFile("Bricks (large)", 1, 1, 1, 1));   // the 129th is not listed
    ActivePattern = 1;
    LoadPatterns();
    ASSERT_EQ(PatternCount, 128);
    LoadBrushes();
    OpenCustomBrushDialog();
    ASSERT_NE(CustomBrushWindow, 0);
    EXPECT_EQ(WindowTable[CustomBrushWindow].Title.Str(), "Custom brush");
    EXPECT_EQ(WindowTable[CustomBrushWindow].X2 - WindowTable[CustomBrushWindow].X1 + 1, 260);
    ASSERT_NE(CustomPatternNames, nullptr);
    const auto names = ItemTexts(CustomPatternNames);
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names[127], "Pattern number 128 abcdefghijklm");
    // Every change repaints the dialog, which builds brush 1 anew.
    CustomBrushSettings.Size = 20;
    CustomBrushSettings.Shape = 2;
    DrawWindow(CustomBrushWindow);
    EXPECT_EQ(BrushList[1]->Name.Str(), "Custom 20x20");
    EXPECT_EQ(GetBrushPixel(0, 0), 0);
    EXPECT_EQ(GetBrushPixel(10, 10), 255);
    // Opening it again brings the same window forward.
    const uint16_t first = CustomBrushWindow;
    OpenCustomBrushDialog();
    EXPECT_EQ(CustomBrushWindow, first);
    CloseCustomBrushDialog();
    EXPECT_EQ(CustomBrushWindow, 0);
    EXPECT_EQ(CustomPatternNames, nullptr);
}

// A click anywhere in the dialog shows the changed brush 1 in the Brushes tab.
TEST_F(CustomBrush, DialogClicksRefreshTheBrushesTab) {
    LoadBrushes();
    OpenBrushWindow();
    ASSERT_NE(BrushWindow, 0);
    OpenCustomBrushDialog();
    ASSERT_NE(CustomBrushWindow, 0);
    auto clickDialog = [] {
        int32_t ox, oy, r, b;
        GetClientArea(CustomBrushWindow, ox, oy, r, b);
        const int32_t x = WindowTable[CustomBrushWindow].X1 + ox + 10, y = WindowTable[CustomBrushWindow].Y1 + oy + 150;
        for (const std::string& l : {"move " + std::to_string(x) + " " + std::to_string(y), std::string("down left"),
                                     std::string("up left")})
            ASSERT_TRUE(vgmem::RunScriptLine(l)) << l;
        while (!MouseButtonDown(LeftButton) && vgmem::Pending()) {
        }
        HandleWindowClick(CustomBrushWindow);
        while (vgmem::Pending()) VgPoll();
        MouseButtons = 0;
    };
    ASSERT_TRUE(wtest::MarkWindow(BrushWindow));
    clickDialog();
    EXPECT_TRUE(wtest::Repainted(BrushWindow));
    // The Patterns tab does not show brushes.
    BrushWindowPage = 2;
    ASSERT_TRUE(wtest::MarkWindow(BrushWindow));
    clickDialog();
    EXPECT_FALSE(wtest::Repainted(BrushWindow));
}

TEST_F(CustomBrush, PatternNamesAreCutBeforeTheParenthesis) {
    WriteBytes(Real("a.ptx"), PatternFile("Bricks (large)", 1, 1, 1, 1));
    WriteBytes(Real("b.ptx"), PatternFile("Cloth", 1, 1, 1, 1));
    LoadPatterns();
    BuildCustomPatternNames();
    EXPECT_EQ(ItemTexts(CustomPatternNames), (std::vector<std::string>{"Bricks ", "Cloth"}));
    FreePatterns();
    BuildCustomPatternNames();
    EXPECT_EQ(ItemTexts(CustomPatternNames), (std::vector<std::string>{"-none"}));
    LoadBrushes();
    OpenCustomBrushDialog();
    // With no pattern, "texturize" cannot be chosen.
    bool found = false;
    ControlCursor c;
    int drop = 0;
    for (bool more = FirstControl(CustomBrushWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlDropDown && ++drop == 2) {
            const auto* list = static_cast<const uint8_t*>(ControlPointer(c, DropListAt));
            EXPECT_EQ(ItemTexts(list), (std::vector<std::string>{"normal", "-texturize"}));
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(CustomBrush, MenuItemsOpenTheWindowAndTheDialog) {
    LoadBrushes();
    auto* b = new MenuBuild;
    BuildMenu(7, *b);
    RunMenuAction(7, 13, *b);
    EXPECT_NE(BrushWindow, 0);
    RunMenuAction(7, 203, *b);
    EXPECT_NE(CustomBrushWindow, 0);
    delete b;
}

}  // namespace
