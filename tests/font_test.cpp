// The built-in bitmap fonts, their generator and the text procedures, drawn
// into the memory backend's frame buffer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/widget.h"
#include "vidgate/vgmem.h"

namespace {

// The display is opened at this size, and Grab, Changed and the full-frame loops take W as the row
// length and H as the row count. They have to match the mode, or a pixel index y * W + x would
// point at the wrong place.
constexpr int W = 240, H = 96;

// Codes come in as a list because a text may hold a zero byte in its middle, where a string built
// from a literal would end. Bytes({'o', 0, 'l'}) is three bytes long. The cast also brings codes
// such as 200 into a char.
std::string Bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s.push_back(char(c));
    return s;
}

// Made into a std::string so that comparisons look at the characters and not at the addresses of
// two arrays.
std::string CurrentName() { return std::string(CurrentFont.name); }

// Leaves font 1 selected as a side effect. The uint8_t cast keeps codes above 127 from becoming
// negative indexes where char is signed.
int Width1(char c) {
    SelectFont(1);
    return CurrentFont.glyph[uint8_t(c)].width;
}
int Width2(char c) {
    SelectFont(2);
    // The width must be read before font 1 comes back, because CurrentFont then describes the
    // other face.
    int w = CurrentFont.glyph[uint8_t(c)].width;
    SelectFont(1);
    return w;
}

// The glyph pictures of a source file, by code.
std::map<int, std::vector<std::string>> ReadPictures(const std::string& path) {
    std::map<int, std::vector<std::string>> pics;
    std::ifstream in(path);
    std::string line;
    // -1 means outside a picture block, so heading lines and anything else between blocks are
    // passed over.
    int code = -1;
    while (std::getline(in, line)) {
        // The rfind from position 0 is a "starts with" test. The prefix takes seven characters, so
        // the glyph itself is line[7], and the closing quote makes nine.
        if (line.rfind("glyph '", 0) == 0 && line.size() == 9) {
            code = uint8_t(line[7]);
            // Naming the entry creates it, so a glyph without rows is still counted and then fails
            // the check for 12 rows instead of going unnoticed.
            pics[code];
        } else if (line.empty()) {
            code = -1;
        } else if (code >= 0 && line.find_first_not_of("#.") == std::string::npos) {
            // Rows are appended from top to bottom, so the index in the vector is the y within the
            // glyph. A second block for the same code would add to the first and break the count
            // of 12.
            pics[code].push_back(line);
        }
    }
    return pics;
}

std::string SourcePath(const char* file) { return std::string(VX_SOURCE_DIR) + "/tools/glyphs/" + file; }

// One display serves the whole suite, and SetUp puts back the clip, the pixels and the font before
// each test. ShadeAmount is not among them, so a test that changes it has to restore it itself.
class Font : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // If the mode cannot be set, the assertion returns before the frame buffer is mapped. At
        // 32 bits the tests can compare a frame pixel directly with the colour they drew, such as
        // 0x102030.
        ASSERT_TRUE(SetVideoMode(W, H, 32, true));
        MapFrameBuffer();
    }
    static void TearDownTestSuite() { CloseDisplay(); }
    void SetUp() override {
        // The corners are inclusive, so the last column and row are ScreenMaxX and ScreenMaxY.
        // This undoes a clip left by an earlier test.
        ClipRect = {0, 0, ScreenMaxX, ScreenMaxY};
        ClearScreen(0);
        SelectFont(1);
    }
    void TearDown() override { SelectFont(1); }   // later suites start in the normal font
    // Takes a copy of the frame, so a test can clear the screen, draw the same thing another way
    // and still compare with the first picture.
    static std::vector<uint32_t> Grab() {
        std::vector<uint32_t> px(size_t(W) * H);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) px[size_t(y) * W + x] = vgmem::FramePixel(x, y);
        return px;
    }
    // Pixels that differ between two grabs, as (x, y) pairs.
    static std::vector<std::pair<int, int>> Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        // The pairs come out row by row, and from left to right within a row. A list of expected
        // pixels must be in that order to compare equal; an empty result means the two pictures
        // are identical.
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (a[size_t(y) * W + x] != b[size_t(y) * W + x]) out.push_back({x, y});
        return out;
    }
};

TEST_F(Font, BuiltInFontsHaveTheLayoutAndSizes) {
    struct Expect { int number; const char* name; int minW, maxW, bitmapSize; };
    for (Expect e : {Expect{1, "System", 1, 11, 562}, Expect{2, "System Bold", 2, 13, 631}}) {
        SCOPED_TRACE(e.name);
        size_t size = 0;
        const uint8_t* data = BuiltInFontData(e.number, size);
        ASSERT_NE(data, nullptr);
        // This has to hold before the memcpy below, which reads a whole BitmapFont from data.
        ASSERT_GE(size, sizeof(BitmapFont));
        BitmapFont f;
        std::memcpy(&f, data, sizeof f);
        EXPECT_EQ(0, std::memcmp(f.magic, "XF\x1A", 3));
        // The array starts zeroed and strncpy fills at most 16 bytes, so byte 17 stays zero.
        // Comparing all 17 also catches stray bytes behind a short name such as "System".
        char name[17] = {};
        std::strncpy(name, e.name, 16);
        EXPECT_EQ(0, std::memcmp(f.name, name, 17));   // zero-padded
        EXPECT_EQ(size_t(f.bitmapSize), size - sizeof(BitmapFont));

        // minW starts above the widths expected here, so the first present glyph replaces it.
        int minW = 99, maxW = 0, maxH = 0;
        int32_t next = 0;   // glyphs follow each other in the bitmap without gaps
        for (int c = 0; c < 256; c++) {
            const GlyphEntry& g = f.glyph[c];
            // Codes outside 32..126 have no glyph in either built-in font. They are skipped before
            // the offset check because they take no room in the bitmap.
            if (c < 32 || c > 126) {
                EXPECT_EQ(int(g.present), 0) << c;
                continue;
            }
            ASSERT_EQ(int(g.present), 1) << c;
            EXPECT_EQ(int(g.offset), next) << c;
            // A glyph takes width x height bits, rounded up to whole bytes, so the next one starts
            // on a byte boundary. "A" is 7 x 9 = 63 bits, which makes 8 bytes; a space of 4 x 1
            // bits still takes one.
            next = g.offset + (g.width * g.height + 7) / 8;
            minW = std::min(minW, int(g.width));
            maxW = std::max(maxW, int(g.width));
            maxH = std::max(maxH, int(g.height));
        }
        // After the last glyph, next is the end of the packed data, so equality here rules out
        // unused bytes at the tail.
        EXPECT_EQ(next, int(f.bitmapSize));
        EXPECT_EQ(int(f.bitmapSize), e.bitmapSize);
        EXPECT_EQ(minW, e.minW);
        EXPECT_EQ(maxW, e.maxW);
        EXPECT_EQ(maxH, 12);
        EXPECT_EQ(int(f.glyph[' '].width), 4);
        EXPECT_EQ(int(f.glyph[' '].height), 1);
        // A glyph stores its own height although its source picture has 12 rows: capitals keep 9
        // and the letters with descenders keep 11.
        for (char c = 'A'; c <= 'Z'; c++) EXPECT_EQ(int(f.glyph[uint8_t(c)].height), 9) << c;
        for (char c : std::string("gjpqy")) EXPECT_EQ(int(f.glyph[uint8_t(c)].height), 11) << c;
    }
    size_t size = 0;
    BitmapFont f;
    std::memcpy(&f, BuiltInFontData(1, size), sizeof f);
    EXPECT_EQ(int(f.glyph['A'].width), 7);
    // The built-in numbers are 1 and 2; another number gives a null pointer.
    EXPECT_EQ(BuiltInFontData(3, size), nullptr);
}

// Every glyph of both fonts, drawn, shows exactly its source picture: the
// generator's packing and the drawing agree with what was drawn by hand.
TEST_F(Font, EveryGlyphDrawsItsSourcePicture) {
    struct Face { int number; const char* file; };
    for (Face face : {Face{1, "system.txt"}, Face{2, "systembold.txt"}}) {
        const auto pics = ReadPictures(SourcePath(face.file));
        // Codes 32 to 126 make 95 glyphs. A picture that ReadPictures failed to recognise would
        // show here.
        ASSERT_EQ(pics.size(), 95u) << face.file;
        for (const auto& [code, rows] : pics) {
            SCOPED_TRACE(std::string(face.file) + " glyph " + char(code));
            // rows[y] is indexed up to 11 below, so the count must be checked first.
            ASSERT_EQ(rows.size(), 12u);
            ClearScreen(0);
            SelectFont(uint8_t(face.number));
            DrawString(20, 30, std::string(1, char(code)), 0xFFFFFF);
            const int w = int(rows[0].size());
            // The area checked reaches three rows above and below the picture and two columns to
            // each side, so ink that strays out of the glyph's cell fails too.
            for (int y = -3; y < 15; y++)
                for (int x = -2; x < w + 2; x++) {
                    // The range tests come first because && stops at the first false one, which
                    // keeps rows[y][x] from being read in the margin.
                    const bool ink = y >= 0 && y < 12 && x >= 0 && x < w && rows[y][x] == '#';
                    ASSERT_EQ(vgmem::FramePixel(20 + x, 30 + y), ink ? 0xFFFFFFu : 0u) << x << "," << y;
                }
        }
    }
}

TEST_F(Font, TextWidthFollowsTheMeasuringRules) {
    struct Case { const char* what; std::string text; int startFont; int width; const char* endFont; };
    // The Width1 and Width2 calls run while this table is built and leave font 1 selected, which
    // is why the loop selects the start font for each case. A present glyph counts its width plus
    // 1, so "A" is 7 + 1 = 8. In the last case a bold "A" is followed by 2 for byte 255, then by 8
    // for an "A" measured in System.
    const Case cases[] = {
        {"empty", "", 1, 0, "System"},
        {"A", "A", 1, 8, "System"},
        {"space", " ", 1, 5, "System"},
        {"two letters", "AW", 1, Width1('A') + Width1('W') + 2, "System"},
        {"absent codes 0..31 add nothing", Bytes({8, 10, 31}), 1, 0, "System"},
        {"absent codes above 31 add 2", Bytes({127, 128, 200}), 1, 6, "System"},
        {"accents and underline add nothing", Bytes({'A', 0, 1, 2, 3, 4, 5}), 1, 8, "System"},
        {"byte 9 adds nothing, its operand is measured", Bytes({9, 100}), 1, Width1('d') + 1, "System"},
        {"an operand 7 switches to bold", Bytes({9, 7, 'A'}), 1, Width2('A') + 1, "System Bold"},
        {"bold then normal", Bytes({7, 'A', 6, 'A'}), 1, Width2('A') + 1 + 8, "System"},
        {"bold stays", Bytes({'A', 7, 'A'}), 1, 8 + Width2('A') + 1, "System Bold"},
        {"byte 255 adds 2 and selects System", Bytes({'A', 255, 'A'}), 2, Width2('A') + 1 + 2 + 8, "System"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectFont(uint8_t(c.startFont));
        // Measuring carries out the font switches in the text, so the name is checked after this
        // call and shows the font the text ended in.
        EXPECT_EQ(TextWidth(c.text), c.width);
        EXPECT_EQ(CurrentName(), c.endFont);
    }
}

TEST_F(Font, SelectFontNumbers) {
    // The 3 comes straight after a 2. If an unknown number were ignored, System Bold would still
    // be current there; the expected result is a fall back to System.
    const std::pair<int, const char*> cases[] = {{2, "System Bold"}, {1, "System"}, {2, "System Bold"},
                                                 {3, "System"}, {0, "System"}, {4, "System"}, {255, "System"}};
    for (auto [n, name] : cases) {
        SelectFont(uint8_t(n));
        EXPECT_EQ(CurrentName(), name) << n;
    }
}

TEST_F(Font, LettersAdvanceByWidthPlusOneAndAbsentCodesByTwo) {
    // The expected picture is made from single letters at positions worked out by hand. "A" is 7
    // wide, so "B" starts at 10 + 7 + 1 = 18.
    DrawString(10, 20, "A", 0xFFFFFF);
    DrawString(18, 20, "B", 0xFFFFFF);
    DrawString(18 + Width1('B') + 1 + 2, 20, "C", 0xFFFFFF);   // after B and one absent code
    const auto expected = Grab();
    ClearScreen(0);
    DrawString(10, 20, Bytes({'A', 'B', 200, 'C'}), 0xFFFFFF);
    EXPECT_TRUE(Changed(expected, Grab()).empty());
}

TEST_F(Font, AccentMarksSitOverThePreviousLetter) {
    // "o" has no ink in row 0, so each mark shows whole; c = x + width div 2.
    const int x = 40, y = 30, c = x + Width1('o') / 2;
    // The index is the accent code, and the list holds the pixels it adds to the bare letter. Code
    // 0, for example, is a ring of four pixels around an open centre at (c, y - 1).
    const std::vector<std::pair<int, int>> marks[] = {
        {{c, y - 2}, {c - 1, y - 1}, {c + 1, y - 1}, {c, y}},
        {{c + 1, y - 1}, {c, y}},
        {{c - 1, y - 1}, {c, y}, {c + 1, y - 1}},
        {{c - 1, y - 1}, {c + 1, y - 1}},
        {{c - 1, y}, {c, y - 1}, {c + 1, y}},
    };
    DrawString(x, y, "o", 0xFFFFFF);
    const auto plain = Grab();
    for (int b = 0; b <= 4; b++) {
        SCOPED_TRACE(b);
        ClearScreen(0);
        DrawString(x, y, Bytes({'o', b}), 0xFFFFFF);
        auto changed = Changed(plain, Grab());
        auto want = marks[b];
        // Sorted by row and then by column, the order Changed reports. The last mark, listed from
        // left to right, becomes (c, y - 1), (c - 1, y), (c + 1, y).
        std::sort(want.begin(), want.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(changed, want);
        // The mark does not move the pen: a following letter lands where it would without it.
        ClearScreen(0);
        DrawString(x, y, Bytes({'o', b, 'l'}), 0xFFFFFF);
        // The "l" has ink in its first column on this row. Its pen position is the letter's width
        // plus one, with nothing added for the mark.
        EXPECT_EQ(vgmem::FramePixel(x + Width1('o') + 1, y + 4), 0xFFFFFFu);
    }
    // With no letter before it, a mark or an underline draws nothing.
    ClearScreen(0);
    DrawString(x, y, Bytes({0, 1, 2, 3, 4, 5}), 0xFFFFFF);
    EXPECT_TRUE(Changed(std::vector<uint32_t>(size_t(W) * H, 0), Grab()).empty());
}

TEST_F(Font, KeyLetterUnderlineSpansThePreviousLetter) {
    const int x = 30, y = 20, wF = Width1('F');
    DrawString(x, y, Bytes({'F', 5, 'i', 'l', 'e'}), 0xFFFFFF);
    // The underline lies on row y + 10, below the nine rows of a capital, so ink found here comes
    // from the underline and not from the letter. One column on each side is included to show that
    // it is neither too long nor shifted.
    for (int i = x - 1; i <= x + wF; i++)
        EXPECT_EQ(vgmem::FramePixel(i, y + 10), (i >= x && i < x + wF) ? 0xFFFFFFu : 0u) << i;
    // Only "F" is marked: nothing else on that row.
    for (int i = x + wF; i < W; i++) ASSERT_EQ(vgmem::FramePixel(i, y + 10), 0u) << i;
}

TEST_F(Font, ByteNineSetsThePenFromTheLineStart) {
    // The three beginnings leave the pen at the line start, a little to the right, and beyond the
    // target. Ten W's of 11 + 1 pixels take it from 10 to 130, so the last case has to move it
    // back.
    for (const std::string before : {"", "ii", "WWWWWWWWWW"}) {
        SCOPED_TRACE(before);
        ClearScreen(0);
        // The operand counts from the x given to DrawString: 10 + 100 = 110, whatever was drawn
        // before.
        DrawString(10, 20, before + Bytes({9, 100, 'I'}), 0xFFFFFF);
        for (int row = 0; row < 9; row++) EXPECT_EQ(vgmem::FramePixel(110, 20 + row), 0xFFFFFFu);
        EXPECT_EQ(vgmem::FramePixel(111, 24), 0u);
    }
    // A 9 at the very end has no operand and does nothing.
    ClearScreen(0);
    DrawString(10, 20, Bytes({'I', 9}), 0xFFFFFF);
    EXPECT_EQ(vgmem::FramePixel(10, 20), 0xFFFFFFu);
}

TEST_F(Font, FontSwitchesInsideTextStayAfterDrawing) {
    DrawString(5, 5, Bytes({'a', 7, 'b'}), 0xFFFFFF);
    EXPECT_EQ(CurrentName(), "System Bold");
    // This call begins in bold, left over from the one before, so the return to System is the work
    // of the 6.
    DrawString(5, 5, Bytes({'a', 6, 'b'}), 0xFFFFFF);
    EXPECT_EQ(CurrentName(), "System");
    // Bold letters are drawn with the bold glyphs.
    ClearScreen(0);
    DrawString(5, 5, Bytes({7, 'W'}), 0xFFFFFF);
    const auto viaSwitch = Grab();
    ClearScreen(0);
    // The reference uses SelectFont in place of the code 7 and must come out pixel for pixel the
    // same.
    SelectFont(2);
    DrawString(5, 5, "W", 0xFFFFFF);
    EXPECT_TRUE(Changed(viaSwitch, Grab()).empty());
}

// Clipping is per pixel: inside the clip rectangle the text is exactly the
// unclipped text, outside it nothing changes.
TEST_F(Font, ClippingAtEachEdge) {
    // Wide and narrow letters, descenders, a ring and an underline are all in the text, so the
    // clip is tried on glyphs and on the marks drawn beside them.
    const std::string text = Bytes({'W', 'a', 'g', 'y', 0, 'Q', 5, '|'});
    const int x = 50, y = 30;
    // The background is neither black nor the text colour, so a wrongly written pixel of either
    // kind shows.
    ClearScreen(0x102030);
    DrawString(x, y, text, 0xFFFFFF);
    const auto full = Grab();
    struct Clip { const char* edge; ClipRectangle r; };
    // The edges are inclusive. With the right edge at x + 12 = 62, the 11-pixel "W" at 50 is whole
    // and the "a" starting at 62 shows its first column.
    const Clip clips[] = {
        {"left", {x + 5, 0, ScreenMaxX, ScreenMaxY}},
        {"right", {0, 0, x + 12, ScreenMaxY}},
        {"top", {0, y + 4, ScreenMaxX, ScreenMaxY}},
        {"bottom", {0, 0, ScreenMaxX, y + 6}},
        {"all four", {x + 3, y + 2, x + 20, y + 9}},
    };
    for (const Clip& c : clips) {
        SCOPED_TRACE(c.edge);
        ClipRect = {0, 0, ScreenMaxX, ScreenMaxY};
        ClearScreen(0x102030);
        PushClip(c.r.x1, c.r.y1, c.r.x2, c.r.y2);
        DrawString(x, y, text, 0xFFFFFF);
        PopClip();
        const auto got = Grab();
        // Counts text pixels inside the clip. Without this a rectangle that held no text would
        // pass while proving nothing.
        int inkInside = 0;
        for (int py = 0; py < H; py++)
            for (int px = 0; px < W; px++) {
                const bool inside = px >= c.r.x1 && px <= c.r.x2 && py >= c.r.y1 && py <= c.r.y2;
                const uint32_t want = inside ? full[size_t(py) * W + px] : 0x102030u;
                ASSERT_EQ(got[size_t(py) * W + px], want) << px << "," << py;
                inkInside += inside && want == 0xFFFFFFu;
            }
        EXPECT_GT(inkInside, 0);
    }
}

TEST_F(Font, LinesOutsideTheClipBandDrawNothingButKeepTheirFontSwitches) {
    PushClip(0, 40, ScreenMaxX, 60);
    // Below the band by two rows: the ring mark would reach row 60, yet nothing is drawn.
    DrawString(20, 62, Bytes({'o', 0, 7}), 0xFFFFFF);
    EXPECT_EQ(CurrentName(), "System Bold");
    // 16 rows above: nothing; 15 rows above: only what lies inside (here nothing
    // reaches the band, but the text is walked and its switch counts).
    DrawString(20, 40 - 16, Bytes({'|', 6}), 0xFFFFFF);
    EXPECT_EQ(CurrentName(), "System");
    PopClip();
    EXPECT_TRUE(Changed(std::vector<uint32_t>(size_t(W) * H, 0), Grab()).empty());
    // At the band's bottom row a capital shows its top row only.
    PushClip(0, 40, ScreenMaxX, 60);
    // Row 60 is still inside because the band's edge is inclusive; the letter's second row at 61
    // falls outside.
    DrawString(20, 60, "I", 0xFFFFFF);
    PopClip();
    EXPECT_EQ(vgmem::FramePixel(20, 60), 0xFFFFFFu);
    EXPECT_EQ(vgmem::FramePixel(20, 61), 0u);
}

TEST_F(Font, ShadowDarkensBelowRightOfEveryInkPixel) {
    // The checks in this test are EXPECTs, which do not leave the function, so the line that puts
    // this value back is reached even after a failure.
    const int16_t savedShade = ShadeAmount;
    ShadeAmount = 30;
    const uint32_t grey = MakeColor(20, 110, 120);
    // 20 - 30 stops at 0, 110 - 30 = 80 and 120 - 30 = 90.
    const uint32_t dark = MakeColor(0, 80, 90);   // each channel less 30, limited at 0
    ClearScreen(grey);
    const int x = 30, y = 20;
    DrawShadowText(x, y, Bytes({'I', 5}), 0xFFFFFF);
    for (int row = 0; row < 9; row++) {
        EXPECT_EQ(vgmem::FramePixel(x, y + row), 0xFFFFFFu) << row;
        EXPECT_EQ(ScreenGetPixel(x + 1, y + row + 1), dark) << row;
    }
    // The shadow is shifted by one pixel both ways, so the pixel right of the top row, and those
    // left of the letter, keep the background.
    EXPECT_EQ(ScreenGetPixel(x + 1, y), grey);
    EXPECT_EQ(ScreenGetPixel(x - 1, y + 1), grey);
    // The underline has no shadow.
    EXPECT_EQ(vgmem::FramePixel(x, y + 10), 0xFFFFFFu);
    EXPECT_EQ(ScreenGetPixel(x + 1, y + 11), grey);
    // Accent pixels get one: the acute's (c + 1, y - 1) darkens (c + 2, y).
    ClearScreen(grey);
    DrawShadowText(x, y, Bytes({'o', 1}), 0xFFFFFF);
    const int c = x + Width1('o') / 2;
    EXPECT_EQ(vgmem::FramePixel(c + 1, y - 1), 0xFFFFFFu);
    EXPECT_EQ(ScreenGetPixel(c + 2, y), dark);
    // With no shade (as the display test program runs) the shadow leaves the screen as it was.
    ShadeAmount = 0;
    ClearScreen(grey);
    DrawShadowText(x, y, "I", 0xFFFFFF);
    EXPECT_EQ(ScreenGetPixel(x + 1, y + 1), grey);
    ShadeAmount = savedShade;
}

TEST_F(Font, ShadowOnBlackStaysBlackAndObeysTheClip) {
    PushClip(0, 0, 40, 40);
    // The "W" covers columns 36 to 46, so the clip edge at 40 cuts through both the letter and its
    // shadow.
    DrawShadowText(36, 30, "W", 0xFFFFFF);
    PopClip();
    for (int py = 0; py < H; py++)
        for (int px = 0; px < W; px++) {
            const uint32_t p = vgmem::FramePixel(px, py);
            // Darkening black is limited at 0, so the shadow cannot be told from the background. A
            // value that wrapped round below zero would show as a third colour.
            ASSERT_TRUE(p == 0 || p == 0xFFFFFFu) << px << "," << py;
            if (px > 40 || py > 40) {
                ASSERT_EQ(p, 0u) << px << "," << py;
            }
        }
}

TEST_F(Font, CenteredTextStartsHalfItsWidthLeft) {
    for (const std::string text : {"I", "A", "Hello", ""}) {
        SCOPED_TRACE(text);
        ClearScreen(0);
        // The half is an integer division: "A" measures 8, so it starts at 96. The empty text
        // measures 0 and leaves the screen blank both times.
        DrawString(int16_t(100 - TextWidth(text) / 2), 30, text, 0xFFFFFF);
        const auto expected = Grab();
        ClearScreen(0);
        DrawTextCentered(100, 30, text, 0xFFFFFF);
        EXPECT_TRUE(Changed(expected, Grab()).empty());
    }
    // A text that switches font midway starts in the caller's font, not in
    // the one the measuring ended with.
    const std::string mixed = Bytes({'a', 'b', 7, 'c', 'd'});
    const int w = TextWidth(mixed);
    // Measuring ended in bold because of the 7. Font 1 must be current again before the reference
    // is drawn, and once more before the centred call, since DrawString leaves bold behind too.
    SelectFont(1);
    ClearScreen(0);
    DrawString(int16_t(100 - w / 2), 30, mixed, 0xFFFFFF);
    const auto expected = Grab();
    SelectFont(1);
    ClearScreen(0);
    DrawTextCentered(100, 30, mixed, 0xFFFFFF);
    EXPECT_TRUE(Changed(expected, Grab()).empty());
    EXPECT_EQ(CurrentName(), "System Bold");
}

// A damaged table can name any width, height or offset; the text procedures
// must not read outside the font's bitmap. Such a glyph counts as absent.
TEST_F(Font, DamagedGlyphTableNeverReadsOutsideTheBitmap) {
    size_t size = 0;
    const uint8_t* data = BuiltInFontData(1, size);
    // Measured in the undamaged built-in font, before a damaged copy becomes current.
    const int widthB = Width1('B');
    struct Damage { const char* what; int32_t width, height, offset; };
    const Damage damages[] = {
        {"offset past the end", 7, 9, 1 << 30},
        {"offset negative", 7, 9, -5},
        {"last bits past the end", 7, 9, -1},   // -1: placed so the glyph ends one byte late
        {"huge width", 0x7FFFFFFF, 9, 0},
        {"negative height", 7, -3, 0},
        {"wide and tall", 60000, 60000, 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // The table is changed in a copy because the built-in data is const and is read again for
        // the next case.
        std::vector<uint8_t> copy(data, data + size);
        BitmapFont f;
        std::memcpy(&f, copy.data(), sizeof f);
        f.glyph['A'].width = d.width;
        f.glyph['A'].height = d.height;
        // An "A" of 7 x 9 takes 8 bytes. In the 562-byte bitmap it starts at 562 - 8 + 1 = 555 and
        // so needs byte 562, one past the last.
        f.glyph['A'].offset = d.offset == -1 ? f.bitmapSize - (7 * 9 + 7) / 8 + 1 : d.offset;
        std::memcpy(copy.data(), &f, sizeof f);
        // Keep the bitmap at the end of an exact-size buffer, so ASan sees any overrun.
        std::vector<uint8_t> exact(copy);
        // The font as a whole is accepted, since its magic and sizes are right; the damage is
        // judged glyph by glyph.
        ASSERT_TRUE(SelectFontData(exact.data(), exact.size()));
        EXPECT_FALSE(GlyphUsable('A'));
        EXPECT_TRUE(GlyphUsable('B'));
        // The unusable "A" adds 2 like an absent code above 31, and "B" its width plus 1.
        EXPECT_EQ(TextWidth("AB"), 2 + widthB + 1);
        ClearScreen(0);
        SelectFontData(exact.data(), exact.size());
        // The accent and the underline follow the damaged letter, so its width must not be used
        // for placing them either. No pixels are compared here; the call is made for the reads it
        // does.
        DrawShadowText(10, 10, Bytes({'A', 0, 5, 'B'}), 0xFFFFFF);
        // The built-in font is selected again while exact still exists, so later drawing does not
        // depend on a buffer that is gone.
        SelectFont(1);
    }
    // A file that is not a font, or whose bitmap size overruns it, is refused
    // and the current font stays.
    SelectFont(2);
    std::vector<uint8_t> bad(data, data + size);
    bad[0] = 'Y';
    EXPECT_FALSE(SelectFontData(bad.data(), bad.size()));
    // One byte short of the header, then one byte short of the bitmap the header announces.
    EXPECT_FALSE(SelectFontData(data, sizeof(BitmapFont) - 1));
    EXPECT_FALSE(SelectFontData(data, size - 1));   // bitmap one byte short
    EXPECT_FALSE(SelectFontData(nullptr, 0));
    EXPECT_EQ(CurrentName(), "System Bold");
}

TEST(FontDepth16, GlyphsAndShadowAt16Bits) {
    // This test opens its own display because it needs another depth, and closes it again at the
    // end.
    ASSERT_TRUE(SetVideoMode(64, 32, 16, true));
    MapFrameBuffer();
    // MakeColor gives a value for the current mode, so it has to be called after the mode is set.
    // Comparing through it also allows for the coarser channels at 16 bits.
    const uint32_t bg = MakeColor(200, 200, 200);
    ClearScreen(bg);
    SelectFont(1);
    const int16_t savedShade = ShadeAmount;
    ShadeAmount = 40;
    DrawShadowText(4, 4, "I", WhiteColor);
    EXPECT_EQ(ScreenGetPixel(4, 4), WhiteColor);
    EXPECT_EQ(ScreenGetPixel(4, 12), WhiteColor);
    EXPECT_EQ(ScreenGetPixel(4, 13), bg);
    // The shadow of the letter's pixel at (4, 5): 200 - 40 = 160 in each channel.
    EXPECT_EQ(ScreenGetPixel(5, 6), MakeColor(200 - ShadeAmount, 200 - ShadeAmount, 200 - ShadeAmount));
    EXPECT_EQ(ScreenGetPixel(5, 4), bg);
    ShadeAmount = savedShade;
    SelectFont(1);
    CloseDisplay();
}

// ---- the generator ----

struct RunResult { int status; std::string output; };

RunResult RunFontgen(const std::string& args) {
    // The shell joins the error stream to the output, so the text caught here includes the
    // generator's messages. It also splits args at spaces.
    const std::string cmd = std::string(VX_BIN_DIR) + "/../tools/fontgen " + args + " 2>&1";
    RunResult r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    // The pipe is read to its end before this call, which waits for the program and returns its
    // wait status.
    const int st = pclose(p);
    // A program ended by a signal gives -1, which cannot be mistaken for the exit status 1 of a
    // refusal.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A file that cannot be opened gives an empty string, so callers check for that.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An existing file is replaced. The stream closes on return, so the generator started afterwards
// reads the full text.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The picture block of one glyph in a source text: from its "glyph" line to the blank line after it.
size_t GlyphBlock(const std::string& src, char c, size_t& length) {
    const std::string head = std::string("glyph '") + c + "'\n";
    const size_t at = src.find(head);
    const size_t end = src.find("\n\n", at);
    // The length takes in the line end of the last row but not the blank line, so at + length is
    // the place to insert one more row. The last block may have no blank line after it and then
    // runs to the end of the text.
    length = (end == std::string::npos ? src.size() : end + 1) - at;
    return at;
}

class FontGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/vxfontXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        source = ReadText(SourcePath("system.txt"));
        // The mutations look for glyph blocks in this text and would have nothing to cut or extend
        // in an empty one.
        ASSERT_FALSE(source.empty());
    }
    // rmdir takes empty directories alone, so the files go first. Removing one that was not
    // created simply fails.
    void TearDown() override {
        std::remove((dir + "/src.txt").c_str());
        std::remove((dir + "/out.h").c_str());
        rmdir(dir.c_str());
    }
    std::string dir, source;
};

TEST_F(FontGenerator, RegeneratesTheBuiltInFontExactly) {
    for (auto [file, number] : {std::pair{"system.txt", 1}, std::pair{"systembold.txt", 2}}) {
        SCOPED_TRACE(file);
        const RunResult r = RunFontgen(dir + "/out.h Data " + SourcePath(file));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string text = ReadText(dir + "/out.h");
        const size_t open = text.find('{');
        ASSERT_NE(open, std::string::npos);
        std::vector<uint8_t> bytes;
        std::istringstream in(text.substr(open + 1));
        unsigned v;
        // Takes whatever character follows a number, so the last value is kept whether a comma or
        // the brace comes after it. The loop stops when no further number can be read.
        char comma;
        while (in >> v >> comma) bytes.push_back(uint8_t(v));
        size_t size = 0;
        const uint8_t* data = BuiltInFontData(number, size);
        // The sizes must agree before memcmp runs over size bytes of both.
        ASSERT_EQ(bytes.size(), size);
        EXPECT_EQ(0, std::memcmp(bytes.data(), data, size));
    }
}

TEST_F(FontGenerator, RefusesMalformedSourceWithAClearMessage) {
    // mutate takes the source by value and returns a changed copy, so each case starts from the
    // good text.
    struct Case { const char* what; std::string (*mutate)(std::string); const char* message; };
    const Case cases[] = {
        {"a row too few", [](std::string s) {
             size_t len, at = GlyphBlock(s, 'A', len);
             // "A" is seven wide, so its first row with the line end is eight characters.
             s.erase(s.find('\n', at) + 1, 8);   // the first picture row of "A"
             return s; }, "glyph 'A' has 11 rows; every glyph has 12"},
        {"a row too many", [](std::string s) {
             size_t len, at = GlyphBlock(s, 'A', len);
             // The added row has the letter's own width, which leaves the row count as the one
             // thing wrong.
             s.insert(at + len, ".......\n");
             return s; }, "glyph 'A' has more than 12 rows"},
        {"too wide", [](std::string s) {
             size_t len, at = GlyphBlock(s, 'W', len);
             std::string block = s.substr(at, len), wide;
             std::istringstream in(block);
             std::string line;
             std::getline(in, line);
             // The "glyph" line is kept as it is, and a dot is added to each picture row, taking
             // the 11-pixel "W" evenly to 12.
             wide = line + "\n";
             while (std::getline(in, line)) wide += line + ".\n";
             return s.replace(at, len, wide); }, "glyph 'W' is 12 pixels wide; System allows 1 to 11"},
        {"ragged row", [](std::string s) {
             size_t len, at = GlyphBlock(s, 'B', len);
             const size_t row0 = s.find('\n', at) + 1;
             // The inner find gives the end of row 0 and the outer one the end of row 1, so the
             // extra "#" makes row 1 seven wide against six.
             s.insert(s.find('\n', s.find('\n', row0) + 1), "#");
             return s; }, "row 1 of glyph 'B' is 7 wide, its first row 6"},
        {"stray character", [](std::string s) {
             size_t len, at = GlyphBlock(s, 'C', len);
             s[s.find('\n', at) + 1] = 'x';
             return s; }, "row 0 of glyph 'C' holds 'x'"},
        {"missing glyph", [](std::string s) {
             size_t len, at = GlyphBlock(s, '~', len);
             return s.erase(at, len); }, "glyph '~' (code 126) is missing"},
        {"glyph twice", [](std::string s) {
             size_t len, at = GlyphBlock(s, 'A', len);
             return s + "\n" + s.substr(at, len); }, "glyph 'A' is defined twice"},
        {"code outside the range", [](std::string s) { return s + "\nglyph '\x7f'\n"; }, "outside 32..126"},
        {"no widths", [](std::string s) {
             size_t at = s.find("widths ");
             return s.erase(at, s.find('\n', at) + 1 - at); }, "before the \"widths\" line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(dir + "/src.txt", c.mutate(source));
        const RunResult r = RunFontgen(dir + "/out.h Data " + dir + "/src.txt");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("src.txt:"), std::string::npos) << r.output;
        struct stat st;
        // The directory is new for this test and the cases share it, so a file found here would
        // mean that some refused run had written its output.
        EXPECT_NE(stat((dir + "/out.h").c_str(), &st), 0) << "no output after a refusal";
    }
}

}  // namespace
