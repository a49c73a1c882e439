// The colour models over every colour, the palette file after each palette
// command, the HTML code field, and the colour window and Color picker.
#include <cmath>
#include <cstring>
#include "gui/ctrl.h"
#include "tests/paint_testkit.h"
#include "tests/savekit.h"
#include "vidgate/vgmem.h"

namespace {

using ptest::PaintTest;
using ptest::ReadBytes;
using ptest::WriteBytes;

// The models written out plainly from their definitions, for comparison.
int Near(double v) { return int(std::nearbyint(v)); }

// Black is the smallest of the three complements, and the rest is scaled by what black leaves. For
// (200, 150, 50), K is 55, C is 0, M is 255 x 50 / 200 = 63.75, so 64, and Y is 191.25, so 191.
void RefCmyk(int r, int g, int b, int out[4]) {
    double rr = r / 255.0, gg = g / 255.0, bb = b / 255.0;
    double k = 1 - rr;
    if (1 - gg < k) k = 1 - gg;
    if (1 - bb < k) k = 1 - bb;
    double d = 1 - k;
    // Pure black leaves d at 0. The numerators are 0 as well, so a tiny divisor gives 0 for C, M
    // and Y instead of 0 / 0.
    if (d == 0) d = 0.00000001;
    out[0] = Near(255 * (1 - rr - k) / d);
    out[1] = Near(255 * (1 - gg - k) / d);
    out[2] = Near(255 * (1 - bb - k) / d);
    out[3] = Near(255 * k);
}

// Hue is in degrees, saturation and value run from 0 to 255. For (200, 100, 101) delta is 100 and
// s is 127.5, which rounds to 128; h is (0.99 - 1) x 60 = -0.6, which wraps to 359.4 and rounds to
// 359.
void RefHsv(int r, int g, int b, int out[3]) {
    int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double delta = mx - mn, s = mx == 0 ? 0 : 255.0 * delta / mx, h = 0;
    // Greys and black have no saturation, so they skip the divisions by delta and keep hue 0.
    if (s != 0) {
        double rc = (mx - r) / delta, gc = (mx - g) / delta, bc = (mx - b) / delta;
        h = r == mx ? bc - gc : g == mx ? 2 + rc - bc : 4 + gc - rc;
        h *= 60;
        // Negative when red is the largest and blue exceeds green. The later rounding can still
        // give 360: (255, 0, 1) comes to about 359.76.
        if (h < 0) h += 360;
    }
    out[0] = Near(h), out[1] = Near(s), out[2] = mx;
}

// The hue circle is cut into six sectors of 60 degrees; the whole part of hh picks the row and f
// is the position inside it. Hue 120 at full s and v gives hh = 2 and f = 0, so row 2 holds p = 0,
// v = 255 and t = 0, which is green.
void RefRgb(int h, int s, int v, int out[3]) {
    if (s == 0) {
        out[0] = out[1] = out[2] = v;
        return;
    }
    // RefHsv can produce 360, which would index a seventh row in a table of six.
    if (h == 360) h = 0;
    double hh = h / 60.0, f = hh - int(hh), ss = s / 255.0;
    double p = v * (1 - ss), q = v * (1 - ss * f), t = v * (1 - ss * (1 - f));
    double c[6][3] = {{double(v), t, p}, {q, double(v), p}, {p, double(v), t},
                      {p, q, double(v)}, {t, p, double(v)}, {double(v), p, q}};
    for (int k = 0; k < 3; ++k) out[k] = Near(std::min(c[int(hh)][k], 255.0));
}

// Walks all 256 x 256 x 256 colours through RGB to CMYK, RGB to HSV and back, and compares every
// stage with the plain models.
TEST(ColourModels, EveryColourMatchesItsDefinition) {
    long mismatches = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                uint8_t c, m, y, k, rr, gg, bb, s, v;
                uint16_t h;
                int ref[4], hsv[3], back[3];
                RgbToCmyk(uint8_t(r), uint8_t(g), uint8_t(b), c, m, y, k);
                RefCmyk(r, g, b, ref);
                RgbToHsv(uint8_t(r), uint8_t(g), uint8_t(b), h, s, v);
                RefHsv(r, g, b, hsv);
                HsvToRgb(h, s, v, rr, gg, bb);
                // The way back is compared with the reference and not with r, g and b, because the
                // rounded hue and saturation cannot tell all colours apart.
                RefRgb(hsv[0], hsv[1], hsv[2], back);
                const bool same = c == ref[0] && m == ref[1] && y == ref[2] && k == ref[3] && h == hsv[0] &&
                                  s == hsv[1] && v == hsv[2] && rr == back[0] && gg == back[1] && bb == back[2];
                // The counter goes up on every mismatch, but only the first five are printed, so a
                // broken model does not flood the output.
                if (!same && ++mismatches <= 5) ADD_FAILURE() << "colour " << r << "," << g << "," << b;
            }
    EXPECT_EQ(mismatches, 0);
    // CMYK back to RGB over the whole cube of CMY at a few blacks.
    for (int k : {0, 1, 128, 254, 255})
        for (int c = 0; c < 256; c += 3)
            for (int m = 0; m < 256; m += 5)
                for (int y = 0; y < 256; y += 7) {
                    uint8_t r, g, b;
                    CmykToRgb(uint8_t(c), uint8_t(m), uint8_t(y), uint8_t(k), r, g, b);
                    double d = 1 - k / 255.0;
                    if (d == 0) d = 0.00000001;
                    // Ink x is scaled by what black leaves and then added to black. With k = 128,
                    // x = 0 gives 127 and x = 255 gives 0. The cap at 1 keeps rounding in the sum
                    // from going below zero.
                    auto one = [&](int x) { return Near(255 * (1 - std::min(1.0, x / 255.0 * d + k / 255.0))); };
                    ASSERT_EQ(r, one(c));
                    ASSERT_EQ(g, one(m));
                    ASSERT_EQ(b, one(y));
                }
}

// Fixed expected values, so a mistake shared by the code and the models above would still show up
// here.
TEST(ColourModels, KnownValues) {
    struct Cmyk { int r, g, b, c, m, y, k; };
    for (const Cmyk& t : {Cmyk{0, 0, 0, 0, 0, 0, 255}, Cmyk{255, 255, 255, 0, 0, 0, 0},
                          Cmyk{255, 0, 0, 0, 255, 255, 0}}) {
        uint8_t c, m, y, k;
        RgbToCmyk(uint8_t(t.r), uint8_t(t.g), uint8_t(t.b), c, m, y, k);
        EXPECT_EQ((std::array<int, 4>{c, m, y, k}), (std::array<int, 4>{t.c, t.m, t.y, t.k})) << t.r << "," << t.g;
    }
    uint8_t r, g, b;
    CmykToRgb(0, 0, 0, 255, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 0, 0}));
    struct Hsv { int r, g, b, h, s, v; };
    for (const Hsv& t : {Hsv{255, 0, 0, 0, 255, 255}, Hsv{0, 255, 0, 120, 255, 255}, Hsv{0, 0, 255, 240, 255, 255},
                         Hsv{128, 128, 128, 0, 0, 128}, Hsv{200, 100, 101, 359, 128, 200}}) {
        uint16_t h;
        uint8_t s, v;
        RgbToHsv(uint8_t(t.r), uint8_t(t.g), uint8_t(t.b), h, s, v);
        EXPECT_EQ((std::array<int, 3>{h, s, v}), (std::array<int, 3>{t.h, t.s, t.v})) << t.r << "," << t.g;
    }
    HsvToRgb(120, 255, 255, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 255, 0}));
    // A hue of 360 is red again, and so is anything past it.
    HsvToRgb(360, 255, 255, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 0, 0}));
    HsvToRgb(720, 255, 255, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 0, 0}));
}

// A code has six hex digits in either case, or three that are each doubled: #F80 reads as FF 88
// 00, which is 255, 136, 0. One leading # is optional and blanks around the code are accepted;
// other lengths, a second #, a blank inside and non-hex letters are refused.
TEST(HtmlCode, ParsesAndFormats) {
    struct Case { const char* text; bool ok; int r, g, b; };
    const Case cases[] = {
        {"#FF8000", true, 255, 128, 0}, {"ff8000", true, 255, 128, 0}, {"#0a0B0c", true, 10, 11, 12},
        {" #102030 ", true, 16, 32, 48}, {"#F80", true, 255, 136, 0},  {"#FF800", false, 0, 0, 0},
        {"#FF80001", false, 0, 0, 0},    {"#GG0000", false, 0, 0, 0},  {"", false, 0, 0, 0},
        {"#", false, 0, 0, 0},           {"##FF8000", false, 0, 0, 0}, {"12 456", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No expected colour contains a 7, so a parser that reports success without setting a
        // channel fails the comparison.
        uint8_t r = 7, g = 7, b = 7;
        EXPECT_EQ(ParseHtmlCode(c.text, r, g, b), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b})) << c.text;
        }
    }
    // Single-digit values are padded and letters are upper case: 10 becomes 0A.
    EXPECT_EQ(FormatHtmlCode(255, 10, 0).Str(), "#FF0A00");
}

class Palette : public PaintTest {
protected:
    // Appending byte by byte keeps zero bytes, which a C string would end at. Three bytes make one
    // colour.
    std::string Colours(std::initializer_list<int> bytes) {
        std::string s;
        for (int b : bytes) s += char(b);
        return s;
    }
    // Entry i, counted from 1, gets the grey i - 1. Past 255 the cast keeps the low byte, so long
    // palettes repeat their greys.
    void WriteGreys(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += std::string(3, char(i));
        WriteBytes(Real("TEST.PAL"), s);
    }
};

// Eight bytes make two colours, and the two bytes left over are dropped. 5000 bytes would make
// 1666 colours and are cut to 1024.
TEST_F(Palette, LoadsAtMost1024ColoursAndAWholeNumberOfEntries) {
    struct Case { size_t bytes; int count; };
    for (const Case& c : {Case{0, 0}, Case{3, 1}, Case{8, 2}, Case{3072, 1024}, Case{5000, 1024}}) {
        WriteBytes(Real("TEST.PAL"), std::string(c.bytes, '\x11'));
        LoadPaletteFile();
        EXPECT_EQ(PaletteCount, c.count) << c.bytes;
        EXPECT_EQ(PaletteScrollPos, 1);
        // The limit is whole rows of 17 less 2, so it can be negative: an empty palette gives -2,
        // and 1024 colours give 60 - 2 = 58.
        EXPECT_EQ(PaletteScrollMax, c.count / 17 - 2);
    }
    // The last case left 1024 colours loaded, so a count of 0 shows that a missing file clears the
    // palette instead of keeping the old one.
    std::filesystem::remove(Real("TEST.PAL"));
    LoadPaletteFile();
    EXPECT_EQ(PaletteCount, 0) << "a missing file is an empty palette";
}

// Positions count from 1. Each command is checked against the whole file, so both the order of the
// colours and the immediate save are covered, and every step builds on the file the previous one
// left.
TEST_F(Palette, CommandsRewriteTheFile) {
    WriteBytes(Real("TEST.PAL"), Colours({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    LoadPaletteFile();
    ASSERT_EQ(PaletteCount, 3);
    EXPECT_TRUE(InsertPaletteColor(2, 100, 101, 102));
    EXPECT_EQ(ReadBytes(Real("TEST.PAL")), Colours({1, 2, 3, 100, 101, 102, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(InsertPaletteColor(5, 200, 201, 202));   // the cell after the last colour
    EXPECT_EQ(ReadBytes(Real("TEST.PAL")), Colours({1, 2, 3, 100, 101, 102, 4, 5, 6, 7, 8, 9, 200, 201, 202}));
    EXPECT_TRUE(DeletePaletteColor(1));
    EXPECT_EQ(ReadBytes(Real("TEST.PAL")), Colours({100, 101, 102, 4, 5, 6, 7, 8, 9, 200, 201, 202}));
    // Four colours are left, so position 5 is refused and both the count and the 12 bytes stay.
    EXPECT_FALSE(DeletePaletteColor(5)) << "past the count nothing happens";
    EXPECT_EQ(PaletteCount, 4);
    EXPECT_EQ(ReadBytes(Real("TEST.PAL")).size(), 12u);
}

TEST_F(Palette, ChangesRepaintAnOpenPaletteTab) {
    WriteGreys(20);
    LoadPaletteFile();
    OpenColorWindow();
    ASSERT_NE(ColorWindow, 0);
    ColorWindowPage = 2;
    // The lambdas capture nothing, so they convert to plain function pointers. They run in order
    // on one palette: 20 colours become 21, then 38, then 37.
    const std::pair<const char*, bool (*)()> changes[] = {
        {"insert", [] { return InsertPaletteColor(1, 9, 9, 9); }},
        {"insert a gradient", [] { return InsertPaletteGradient(1); }},
        {"delete", [] { return DeletePaletteColor(1); }},
    };
    for (const auto& [name, change] : changes) {
        // The window is marked anew before each change, so that an earlier repaint does not count
        // for this one.
        ASSERT_TRUE(wtest::MarkWindow(ColorWindow));
        ASSERT_TRUE(change()) << name;
        EXPECT_TRUE(wtest::Repainted(ColorWindow)) << name;
    }
    // The Color tab does not show the palette.
    ColorWindowPage = 1;
    ASSERT_TRUE(wtest::MarkWindow(ColorWindow));
    ASSERT_TRUE(InsertPaletteColor(1, 9, 9, 9));
    EXPECT_FALSE(wtest::Repainted(ColorWindow));
}

// 17 colours give 17 / 17 - 2 = -1. Deleting one leaves no full row, so the limit drops to -2 and
// the position, set to 3 by hand, returns to 1. With 99 left the limit is 5 - 2 = 3.
TEST_F(Palette, ScrollLimitsFollowTheCount) {
    WriteGreys(17);
    LoadPaletteFile();
    EXPECT_EQ(PaletteScrollMax, -1);
    PaletteScrollPos = 3;
    DeletePaletteColor(4);
    EXPECT_EQ(PaletteScrollPos, 1);
    EXPECT_EQ(PaletteScrollMax, -2);
    WriteGreys(100);
    LoadPaletteFile();
    DeletePaletteColor(1);
    EXPECT_EQ(PaletteScrollMax, 99 / 17 - 2);
    EXPECT_EQ(PaletteScrollPos, 1);
}

// Each delete moves the next colour into place 10, so repeating the same position eats the line.
// Only entries 10 to 20 exist: eleven deletes succeed, the twelfth returns false, and 9 colours or
// 27 bytes remain.
TEST_F(Palette, DeleteLineStopsAtTheEnd) {
    WriteGreys(20);
    LoadPaletteFile();
    for (int k = 0; k < 17; ++k)
        if (!DeletePaletteColor(10)) break;
    EXPECT_EQ(PaletteCount, 9);
    EXPECT_EQ(ReadBytes(Real("TEST.PAL")).size(), 27u);
}

TEST_F(Palette, InsertGradientSpreadsTheCurrentGradient) {
    WriteBytes(Real("TEST.PAL"), Colours({9, 9, 9, 50, 60, 70}));
    LoadPaletteFile();
    ForegroundColor = {0, 0, 0};
    BackgroundColor = {255, 255, 255};
    ActiveGradient = 1;
    LoadGradients();
    // The gradient takes 17 entries from position 2, so the 2 colours become 19.
    ASSERT_TRUE(InsertPaletteGradient(2));
    ASSERT_EQ(PaletteCount, 19);
    // Entry 2 + j holds nearest(j x 255 / 17); the clicked colour moved 17 places on.
    for (int j = 0; j < 17; ++j) EXPECT_EQ(PaletteColors[2 + j][0], std::nearbyint(j * 15.0)) << j;
    // The step is 255 / 17 = 15 and j ends at 16, so the last entry is 240 and does not reach 255.
    EXPECT_EQ(PaletteColors[18][0], 240) << "close to white";
    EXPECT_EQ(PaletteColors[19][0], 50);
    EXPECT_EQ(PaletteColors[1][0], 9);
    EXPECT_EQ(ReadBytes(Real("TEST.PAL")).size(), 19u * 3);
}

// 1020 + 17 would pass 1024, and the gradient is refused as a whole instead of being cut short.
// Single colours still fit four times, and the fifth is refused.
TEST_F(Palette, RefusesToGrowPast1024Colours) {
    WriteGreys(1020);
    LoadPaletteFile();
    EXPECT_FALSE(InsertPaletteGradient(1));
    EXPECT_EQ(PaletteCount, 1020);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(InsertPaletteColor(1, 1, 1, 1));
    EXPECT_FALSE(InsertPaletteColor(1, 1, 1, 1));
    EXPECT_EQ(PaletteCount, 1024);
    EXPECT_EQ(ReadBytes(Real("TEST.PAL")).size(), 3072u);
}

// A save killed half way, and one that finds the disk full (with its message),
// leave the old file as it was.
TEST_F(Palette, AKilledOrFailedSaveLeavesTheOldFileWhole) {
    // 200 colours make 600 bytes and one more makes 603, so a stop at 300 falls in the middle of
    // the write.
    WriteGreys(200);
    const std::string old = ReadBytes(Real("TEST.PAL"));
    LoadPaletteFile();
    EXPECT_TRUE(skit::KilledWhileWriting(300, [] { InsertPaletteColor(1, 9, 9, 9); }));
    EXPECT_EQ(ReadBytes(Real("TEST.PAL")), old);
    // The 300 bytes that were written sit in a leftover file, apart from the palette file, which
    // is why the old one survives.
    EXPECT_EQ(skit::LeftoverSize(dir), 300);
    {
        // The scope ends the full disk before the message and the files are examined.
        skit::DiskFull full(300);
        ASSERT_TRUE(full.Active());
        // The insert still returns true: the result tells whether the palette in memory changed,
        // not whether the save worked.
        EXPECT_TRUE(InsertPaletteColor(1, 9, 9, 9));
    }
    ASSERT_NE(MessageWindow, 0);
    std::string shown;
    ControlCursor c;
    // Walks the controls of the message window and joins the text of its labels, so the comparison
    // also fails if an extra label appears.
    for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel) shown += std::string(ControlText(c, LabelTextAt));
    EXPECT_EQ(shown, "Error saving palette to disk.");
    EXPECT_EQ(ReadBytes(Real("TEST.PAL")), old);
    // The one leftover is from the killed save above; the failed save adds none.
    EXPECT_EQ(skit::Leftovers(dir).size(), 1u);
}

TEST_F(Palette, SaveFailureIsReportedAndTheChangeKept) {
    WriteGreys(2);
    LoadPaletteFile();
    // Pointing Gradients at a folder that does not exist makes the save fail.
    Gradients = Win("missing") + "\\";
    const int16_t before = MessageQueueCount;
    EXPECT_TRUE(InsertPaletteColor(1, 5, 5, 5));
    EXPECT_EQ(PaletteCount, 3);
    // The message may be on screen already or still waiting in the queue; either counts as
    // reported.
    EXPECT_TRUE(MessageWindow != 0 || MessageQueueCount > before);
}

// ---------------------------------------------------------------- windows

class ColourWindows : public PaintTest {};

TEST_F(ColourWindows, PaletteClicksSetTheForeground) {
    // Two colours, (10, 20, 30) and (40, 50, 60). The length is passed to give exactly six bytes.
    WriteBytes(Real("TEST.PAL"), std::string("\x0A\x14\x1E\x28\x32\x3C", 6));
    LoadPaletteFile();
    OpenColorWindow();
    ASSERT_NE(ColorWindow, 0);
    EXPECT_EQ(ColorWindowPage, 1);
    // A colour found in neither entry, so the first click has to change it.
    ForegroundColor = {1, 1, 1};
    PaletteClick(15, 5);   // the second cell
    EXPECT_EQ(ForegroundColor.Red, 40);
    EXPECT_EQ(ForegroundColor.Blue, 60);
    PaletteClick(10, 5);   // a grid line
    PaletteClick(25, 5);   // the empty cell after the last colour
    PaletteClick(35, 5);   // beyond it
    // Red is still 40 from the first click, so none of the three clicks after it picked a colour.
    EXPECT_EQ(ForegroundColor.Red, 40);
}

TEST_F(ColourWindows, SpectrumAndHueWalks) {
    uint8_t c[3];
    // The hue bar: 12 per step; green reaches 255 at step 22, red falls after it.
    HueWalkColor(0, 12, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{255, 0, 0}));
    // 21 x 12 = 252. One step more would be 264 and is held at 255, and the excess is not carried
    // over: step 23 takes a full 12 from red and gives 243.
    HueWalkColor(21, 12, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{255, 252, 0}));
    HueWalkColor(22, 12, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{255, 255, 0}));
    HueWalkColor(23, 12, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{243, 255, 0}));
    HueWalkColor(1000, 12, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{255, 0, 0})) << "after six phases it stays";
    // The spectrum over 190 x 44: middle row 22 is the hue, the bottom fades to
    // black, the top to white.
    SpectrumWalk(0, 0, 189, 43, false, 0, 22, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{255, 0, 0}));
    SpectrumWalk(0, 0, 189, 43, false, 0, 43, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{0, 0, 0}));
    SpectrumWalk(0, 0, 189, 43, false, 0, 0, c);
    // 22 rows up from the middle with a gain of 255 / 22 each: white.
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{255, 255, 255}));
    // Eleven of the 22 rows up is half way to white: 11 x 255 / 22 = 127.5, which rounds to 128.
    SpectrumWalk(0, 0, 189, 43, false, 0, 11, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{255, 128, 128}));
    // On the middle row, three columns raise green by 8 each, to 24.
    SpectrumWalk(0, 0, 189, 43, false, 3, 22, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{255, 24, 0}));
    // Picking the same point has to set the foreground to the colour the walk gave.
    PickSpectrumColor(3, 22);
    EXPECT_EQ(ForegroundColor.Green, 24);
}

// The foreground, the CMYK values and the HTML code describe one colour. The test changes one of
// them at a time and redraws; drawing the window is what brings the others into line, so each
// DrawWindow has to come before its checks.
TEST_F(ColourWindows, PickerFollowsTheSideTheUserChanged) {
    ForegroundColor = {200, 100, 50};
    OpenPickerWindow();
    ASSERT_NE(PickerWindow, 0);
    uint8_t c, m, y, k;
    RgbToCmyk(200, 100, 50, c, m, y, k);
    EXPECT_EQ((std::array<int, 4>{PickerCMYK[0], PickerCMYK[1], PickerCMYK[2], PickerCMYK[3]}),
              (std::array<int, 4>{c, m, y, k}));
    EXPECT_EQ(HtmlCode.Str(), "#C86432");
    // K to 255: the foreground turns black.
    PickerCMYK[3] = 255;
    DrawWindow(PickerWindow);
    EXPECT_EQ((std::array<int, 3>{ForegroundColor.Red, ForegroundColor.Green, ForegroundColor.Blue}),
              (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(PickerChanged, 1);
    EXPECT_EQ(HtmlCode.Str(), "#000000");
    // Then R: all four CMYK values are recomputed from the colour.
    ForegroundColor.Red = 128;
    DrawWindow(PickerWindow);
    RgbToCmyk(128, 0, 0, c, m, y, k);
    EXPECT_EQ((std::array<int, 4>{PickerCMYK[0], PickerCMYK[1], PickerCMYK[2], PickerCMYK[3]}),
              (std::array<int, 4>{c, m, y, k}));
    // K is 127 here, and 127 / 2.55 = 49.8 shows as 50%.
    EXPECT_EQ(PickerPercent[3].Str(), std::to_string(int(std::nearbyint(k / 2.55))) + "%");
    // A code typed into the HTML field becomes the colour; a bad one is put back.
    HtmlCode = "#00FF80";
    DrawWindow(PickerWindow);
    EXPECT_EQ((std::array<int, 3>{ForegroundColor.Red, ForegroundColor.Green, ForegroundColor.Blue}),
              (std::array<int, 3>{0, 255, 128}));
    // Not a valid code, so the field returns to the code of the current colour.
    HtmlCode = "#zz";
    DrawWindow(PickerWindow);
    EXPECT_EQ(HtmlCode.Str(), "#00FF80");
    ColorPickerChanged(0, 0);
    EXPECT_EQ(PickerChanged, 0);
    // The shade square: the foreground at the top left, black at the bottom.
    PickShadeColor(0, 0);
    EXPECT_EQ((std::array<int, 3>{ForegroundColor.Red, ForegroundColor.Green, ForegroundColor.Blue}),
              (std::array<int, 3>{0, 255, 128}));
    // Red goes from 0 to 127.5, so 128; green is already 255; blue goes from 128 to 191.5, so 192.
    PickShadeColor(64, 0);   // half way to white: s + 64 (255 - s) / 128
    EXPECT_EQ((std::array<int, 3>{ForegroundColor.Red, ForegroundColor.Green, ForegroundColor.Blue}),
              (std::array<int, 3>{128, 255, 192}));
    // One step along the hue bar from pure red adds 12 to green, the same step size as in the hue
    // walk above.
    PickHueBarColor(1, 5);
    EXPECT_EQ((std::array<int, 3>{ForegroundColor.Red, ForegroundColor.Green, ForegroundColor.Blue}),
              (std::array<int, 3>{255, 12, 0}));
}

// Opening a window that is already open keeps its number, and opening a rolled-up one unrolls it.
// Closing sets the number back to 0, which stands for no window.
TEST_F(ColourWindows, OpeningAgainKeepsOneWindow) {
    OpenColorWindow();
    const uint16_t first = ColorWindow;
    OpenColorWindow();
    EXPECT_EQ(ColorWindow, first);
    MinimizeWindow(ColorWindow);
    EXPECT_TRUE(WindowTable[ColorWindow].RolledUp);
    OpenColorWindow();
    EXPECT_FALSE(WindowTable[ColorWindow].RolledUp);
    OpenPickerWindow();
    const uint16_t picker = PickerWindow;
    OpenPickerWindow();
    EXPECT_EQ(PickerWindow, picker);
    CloseColorPicker();
    EXPECT_EQ(PickerWindow, 0);
    CloseColorWindow();
    EXPECT_EQ(ColorWindow, 0);
}

}  // namespace
