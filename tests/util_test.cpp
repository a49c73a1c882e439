/*
 * Checks the helpers for text, files and screen drawing against exact results. The file tests work
 * in a temporary directory of their own: plain streams write and read the files there, while the
 * tested functions get the same places as Windows paths. The screen tests open a small display,
 * draw, and read the pixels back, the shading ones at two colour depths. File loading and text
 * drawing share one buffer layout, a 4-byte size that counts itself and then the text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include "gui/display.h"
#include "gui/font.h"
#include "gui/util.h"
#include "gui/sprite.h"
#include "vidgate/vgmem.h"
#include "win32/win32.h"

namespace {

// Keeps zero bytes inside the text, which the accent tests need: some of their results end in one.
std::string Bytes(const ShortString& s) { return s.Str(); }

class UtilFiles : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char templ[] = "/tmp/vxutil-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // An empty name gives the directory itself, which one test uses as a path that cannot be
    // loaded.
    std::string Win(const std::string& name) const { return W32WindowsPath(dir + "/" + name); }
    // Binary mode keeps carriage returns as they are. A file that cannot be opened reads as empty
    // text.
    std::string Read(const std::string& name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

}  // namespace

TEST(Util, FormattingAndStrings) {
    // The width is a minimum: shorter text is filled from the left, longer text stays whole.
    EXPECT_EQ(Bytes(PadLeft("7", 2, '0')), "07");
    EXPECT_EQ(Bytes(PadLeft("123", 2, '0')), "123");
    EXPECT_EQ(Bytes(PadLeft("", 3, ' ')), "   ");

    // The sign does not count as a digit for grouping. INT32_MIN is here because its positive
    // value does not fit in 32 bits, so simply negating it would overflow.
    struct { int32_t n; const char* plain; const char* grouped; } numbers[] = {
        {0, "0", "0"}, {999, "999", "999"}, {1000, "1000", "1,000"}, {1234567, "1234567", "1,234,567"},
        {-42, "-42", "-42"}, {INT32_MAX, "2147483647", "2,147,483,647"}, {INT32_MIN, "-2147483648", "-2,147,483,648"},
    };
    for (auto& c : numbers) {
        EXPECT_EQ(Bytes(NumberToText(c.n)), c.plain);
        EXPECT_EQ(Bytes(NumberToGroupedText(c.n)), c.grouped);
    }
    EXPECT_EQ(Bytes(BooleanToText(true)), "TRUE");
    EXPECT_EQ(Bytes(BooleanToText(false)), "FALSE");
    EXPECT_EQ(Bytes(RealToText(3.14159)), "3.1");
    // 0.25 is exact in binary and lies halfway between two results; rounding away from zero would
    // give -0.3.
    EXPECT_EQ(Bytes(RealToText(-0.25)), "-0.2");
    EXPECT_EQ(Bytes(RealToText(12.0)), "12.0");
    // Written out, this number has 301 digits before the point, more than a short string can hold.
    EXPECT_LE(RealToText(1e300).Length(), 255);

    // The last byte in memory is printed first, so a little-endian word reads like its value:
    // 0x00ABCDEF is stored as EF CD AB 00.
    const uint8_t two[] = {0x1A, 0x2B};
    EXPECT_EQ(Bytes(BytesToHex(two, 2)), "2B1A");
    uint32_t word = 0x00ABCDEF;
    EXPECT_EQ(Bytes(BytesToHex(&word, 4)), "00ABCDEF");

    // The brackets, braces and backslash sit right beside the letter ranges in ASCII and catch a
    // bound that is off by one. Bytes above 127 keep their value.
    EXPECT_EQ(Bytes(UpperCaseText("abcXYZ 09{}\xe8")), "ABCXYZ 09{}\xe8");
    EXPECT_EQ(Bytes(LowerCaseText("ABCxyz [\\]\xc8")), "abcxyz [\\]\xc8");
    std::string longText(300, 'q');
    EXPECT_EQ(CStringToText(longText.c_str()).Length(), 255);
    EXPECT_EQ(Bytes(CStringToText("hi")), "hi");
    EXPECT_EQ(CStringToText(nullptr).Length(), 0);

    int16_t a = 1, b = 2;
    SwapWords(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    int32_t x = 5, y = -5;
    SwapIntegers(x, y);
    EXPECT_EQ(x, -5);
    // The smaller value goes to the first argument. After the swap y is 5 and x is -5, so passing
    // y first makes them trade places.
    OrderIntegers(y, x);
    EXPECT_EQ(y, -5);
    EXPECT_EQ(x, 5);
}

TEST(Util, AccentTables) {
    // Code page 1250: c caron, then a and j.
    EXPECT_EQ(Bytes(ConvertAccents("\xe8" "aj")), std::string("c\x02" "aj"));
    struct { const char* in; std::string out; } cp1250[] = {
        {"\xe1", std::string("a\x01")}, {"\xdd", std::string("Y\x01")}, {"\xbe", std::string("l\x02")},
        {"\x8a", std::string("S\x02")}, {"\xe4", std::string("a\x03")}, {"\xf4", std::string("o\x04")},
        {"\xf6", "\xf6"},   // o diaeresis is not in the table
    };
    for (auto& c : cp1250) EXPECT_EQ(Bytes(ConvertAccents(c.in)), c.out) << c.in;
    // The mark can be 0 here. Such strings need an explicit length, since building one from a
    // plain literal would stop at the zero byte.
    struct { const char* in; std::string out; } cp852[] = {
        {"\x82", std::string("e\x01")}, {"\xbd", std::string("Z\x01")}, {"\x9f", std::string("c\x02")},
        {"\xc6", std::string("A\x02")}, {"\x8a", std::string("O\x03")}, {"\xeb", std::string("U\x03")},
        {"\xd7", std::string("I\x04")}, {"\x85", std::string("u\x00", 2)}, {"\xde", std::string("U\x00", 2)},
        {"\x88", "\x88"},   // l stroke is not in the table
    };
    for (auto& c : cp852) EXPECT_EQ(Bytes(ConvertDosAccents(c.in)), c.out) << c.in;
    // A converted text longer than a short string is cut.
    EXPECT_EQ(ConvertAccents(std::string(200, '\xe8')).Length(), 255);
}

TEST(Util, FitTextToWidth) {
    SelectFont(1);
    const std::string text = "The quick brown fox";
    int16_t full = TextWidth(text);
    // The limit is inclusive: a text exactly as wide as allowed comes back unchanged. The three
    // dots are the shortest result for a text that does not fit, even when they are wider than the
    // limit or longer than the text.
    EXPECT_EQ(Bytes(FitTextToWidth(text, full)), text);
    EXPECT_EQ(Bytes(FitTextToWidth(text, 0)), "...");
    EXPECT_EQ(Bytes(FitTextToWidth("ab", 0)), "...");
    // One pixel too few forces a cut. The width including the dots must fit, and what precedes
    // them must be the unchanged start of the text.
    ShortString cut = FitTextToWidth(text, full - 1);
    EXPECT_LE(TextWidth(cut.View()), full - 1);
    ASSERT_GE(cut.Length(), 3);
    std::string s = cut.Str();
    EXPECT_EQ(s.substr(s.size() - 3), "...");
    EXPECT_EQ(text.compare(0, s.size() - 3, s.substr(0, s.size() - 3)), 0);
    // A narrow width keeps cutting characters before the "...".
    ShortString narrow = FitTextToWidth(text, TextWidth("The q..."));
    EXPECT_EQ(Bytes(narrow), "The q...");
}

TEST_F(UtilFiles, WholeFileBuffer) {
    std::ofstream(dir + "/t.txt", std::ios::binary) << "abc\r\ndef";
    uint8_t* buffer = nullptr;
    ASSERT_TRUE(LoadWholeFile(Win("t.txt"), buffer));
    uint32_t size;
    std::memcpy(&size, buffer, 4);
    // The stored size includes its own four bytes, 8 + 4 = 12, while WholeFileSize gives the 8
    // bytes of content.
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(WholeFileSize(buffer), 8u);
    EXPECT_EQ(std::memcmp(buffer + 4, "abc\r\ndef", 8), 0);
    FreeWholeFile(buffer);
    EXPECT_EQ(buffer, nullptr);

    std::ofstream(dir + "/empty.txt", std::ios::binary);
    // An empty file is a success with a buffer to free, unlike a missing one, which returns false
    // and leaves the pointer null.
    ASSERT_TRUE(LoadWholeFile(Win("empty.txt"), buffer));
    EXPECT_EQ(WholeFileSize(buffer), 0u);
    FreeWholeFile(buffer);

    EXPECT_FALSE(LoadWholeFile(Win("missing.txt"), buffer));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_FALSE(LoadWholeFile(Win(""), buffer));   // a directory
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(UtilFiles, DirectoriesEraseAndDebugLog) {
    CreateDirectoryPath(Win("one\\two\\three"));
    struct stat st;
    ASSERT_EQ(stat((dir + "/one/two/three").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The first two levels exist from the call above, and the closing backslash must not stop the
    // last one from being made.
    CreateDirectoryPath(Win("one\\two\\four\\"));   // existing levels are fine
    EXPECT_EQ(stat((dir + "/one/two/four").c_str(), &st), 0);

    std::ofstream(dir + "/gone.txt") << "x";
    EXPECT_TRUE(EraseFile(Win("gone.txt")));
    EXPECT_FALSE(EraseFile(Win("gone.txt")));

    // The log goes to the current directory and keeps the last error code.
    char old[4096];
    // The current directory belongs to the whole process. It has to be put back at the end, or
    // later tests would run inside a directory that TearDown deletes.
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(W32WindowsPath(dir).c_str()));
    SetLastError(0);
    WriteDebugLog("first");
    WriteDebugLog("second line");
    EXPECT_EQ(GetLastError(), 0u);
    // A nonzero code shows that the log restores the value; after the earlier check with 0, merely
    // clearing it would also have passed.
    SetLastError(ERROR_ACCESS_DENIED);
    WriteDebugLog("third");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    SetLastError(0);
    EXPECT_EQ(Read("$debug.log"), "first\r\nsecond line\r\nthird\r\n");

    // A log that can be neither appended to nor created: the line goes to the
    // standard output instead.
    ASSERT_EQ(mkdir((dir + "/nolog").c_str(), 0755), 0);
    // A directory with the log's name blocks both opening and creating the file.
    ASSERT_EQ(mkdir((dir + "/nolog/$debug.log").c_str(), 0755), 0);
    ASSERT_TRUE(SetCurrentDirectoryA(W32WindowsPath(dir + "/nolog").c_str()));
    testing::internal::CaptureStdout();
    WriteDebugLog("nowhere else");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "nowhere else\r\n");
    SetLastError(0);
    ASSERT_TRUE(SetCurrentDirectoryA(W32WindowsPath(old).c_str()));
    ASSERT_EQ(chdir(old), 0);
}

namespace {

// The parameter is the colour depth in bits per pixel.
class UtilScreen : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        vgmem::Reset();
        ASSERT_TRUE(SetVideoMode(64, 48, GetParam(), true));
        MapFrameBuffer();
        ActiveMakeColor = MakeColor;
        ActiveRgbRunToScreen = RgbRunToScreen;
        ClearScreen(0);
    }
    void TearDown() override { CloseDisplay(); }
    // Reads the frame memory itself and so checks the drawing without going through
    // ScreenGetPixel.
    static uint32_t Rgb(int x, int y) { return vgmem::FramePixel(x, y); }
};

}  // namespace

TEST_P(UtilScreen, LightenAndDarken) {
    ScreenFillRect(0, 0, 63, 47, MakeColor(255, 255, 255));
    // Both corners are included, so column 5 is the last one darkened and column 6 serves as the
    // untouched neighbour.
    DarkenRect(2, 2, 5, 5, 30);
    uint8_t r, g, b, wr, wg, wb;
    ColorToRgb(ScreenGetPixel(3, 3), r, g, b);
    ColorToRgb(ScreenGetPixel(6, 3), wr, wg, wb);
    EXPECT_EQ(ScreenGetPixel(6, 3), MakeColor(255, 255, 255));   // outside untouched
    EXPECT_LT(r, wr);
    EXPECT_LT(b, wb);
    ScreenFillRect(10, 10, 20, 20, MakeColor(240, 10, 10));
    LightenRect(10, 10, 20, 20, 30);
    ColorToRgb(ScreenGetPixel(15, 15), r, g, b);
    // These bounds leave room for the coarser channels at depth 16. With five bits, a green of 10
    // is held as 8, and 8 + 30 = 38 is stored as 32.
    EXPECT_GE(r, 240 & ~7);
    EXPECT_GE(g, 32);
    if (GetParam() == 32) {
        EXPECT_EQ(Rgb(3, 3), 0xE1E1E1u);     // white darkened by 30: 225, 225, 225
        // Red would reach 270 and stops at 255; green and blue go from 10 to 40, which is 0x28.
        EXPECT_EQ(Rgb(15, 15), 0xFF2828u);   // (240, 10, 10) lightened by 30: 255, 40, 40
    }

    // Outlines change the edges only; an amount of 0 changes nothing.
    ScreenFillRect(30, 30, 40, 40, MakeColor(100, 100, 100));
    uint32_t grey = ScreenGetPixel(35, 35);
    DarkenOutline(30, 30, 40, 40, 50);
    EXPECT_NE(ScreenGetPixel(30, 35), grey);
    EXPECT_NE(ScreenGetPixel(40, 35), grey);
    EXPECT_NE(ScreenGetPixel(35, 30), grey);
    EXPECT_NE(ScreenGetPixel(35, 40), grey);
    EXPECT_EQ(ScreenGetPixel(35, 35), grey);
    LightenRect(30, 30, 40, 40, 0);
    EXPECT_EQ(ScreenGetPixel(35, 35), grey);

    // A rectangle reaching past the screen changes only what lies on it.
    ScreenFillRect(0, 0, 63, 47, MakeColor(128, 128, 128));
    uint32_t mid = ScreenGetPixel(0, 0);
    LightenRect(-100, -100, 1000, 1000, 20);
    EXPECT_NE(ScreenGetPixel(0, 0), mid);
    // Opposite corners must match: clipping may not skip an edge or lighten a part twice.
    EXPECT_EQ(ScreenGetPixel(0, 0), ScreenGetPixel(63, 47));
    DarkenRect(70, 70, 90, 90, 20);   // wholly off the screen: nothing
}

INSTANTIATE_TEST_SUITE_P(Depths, UtilScreen, ::testing::Values(32, 16));

TEST(Util, DrawTextLinesScrollAndLines) {
    vgmem::Reset();
    ASSERT_TRUE(SetVideoMode(200, 150, 32, true));
    MapFrameBuffer();
    ClearScreen(0);
    // Two lines ending with carriage return and line feed: "A", then LF "B", then
    // the final LF, which ends a line of its own and is not drawn.
    const char text[] = "A\r\nB\r\n";
    // The same layout as a loaded file, with 10 = 4 + 6 in front. No terminating zero is copied,
    // so drawing has to stop by the size.
    uint8_t buffer[4 + 6];
    uint32_t size = 10;
    std::memcpy(buffer, &size, 4);
    std::memcpy(buffer + 4, text, 6);
    int16_t scroll = 500, maximum = 0;
    DrawTextLines(10, 10, 150, 100, buffer, scroll, maximum);
    EXPECT_EQ(scroll, 0);                       // the text is shorter than the view
    // This comes to 45 + 10 - 100 + 6 = -39. A negative maximum is left as it is, while the scroll
    // itself stops at 0.
    EXPECT_EQ(maximum, 3 * 15 + 10 - 100 + 6);  // lines x 15 + y1 - y2 + 6

    // A long text keeps a scroll that still fills the view.
    std::string many;
    for (int i = 0; i < 40; ++i) many += "line\r";
    std::string block(4, '\0');
    uint32_t n = uint32_t(many.size() + 4);
    std::memcpy(block.data(), &n, 4);
    block += many;
    scroll = 10000;
    DrawTextLines(10, 10, 150, 100, reinterpret_cast<const uint8_t*>(block.data()), scroll, maximum);
    // The scroll is passed by reference and corrected: 600 - 84 = 516, the same value as the
    // maximum below. Text lines are 15 pixels high, and carriage returns alone are enough to end
    // them.
    EXPECT_EQ(scroll, 40 * 15 - (100 - 10 - 6));
    EXPECT_EQ(maximum, 40 * 15 + 10 - 100 + 6);
    scroll = -7;
    DrawTextLines(10, 10, 150, 100, reinterpret_cast<const uint8_t*>(block.data()), scroll, maximum);
    EXPECT_EQ(scroll, 0);

    // A file without a final line end keeps its last character: "AB" shows as
    // "AB\r" does.
    const uint32_t oldText = Window_TextColor;
    Window_TextColor = WhiteColor;
    // Draws a text unscrolled on a cleared screen and returns the pixels of columns 10 to 60 and
    // rows 10 to 40, so two texts can be compared by their look.
    auto draw = [&](const std::string& t) {
        std::string b(4, '\0');
        uint32_t sz = uint32_t(t.size() + 4);
        std::memcpy(b.data(), &sz, 4);
        b += t;
        ClearScreen(0);
        int16_t sc = 0, mx = 0;
        DrawTextLines(10, 10, 150, 100, reinterpret_cast<const uint8_t*>(b.data()), sc, mx);
        std::vector<uint32_t> px;
        for (int y = 10; y <= 40; ++y)
            for (int x = 10; x <= 60; ++x) px.push_back(ScreenGetPixel(x, y));
        return px;
    };
    EXPECT_EQ(draw("AB"), draw("AB\r"));
    // Guards the comparison above, which would also hold if B were missing from both pictures.
    EXPECT_NE(draw("AB"), draw("A\r"));
    Window_TextColor = oldText;
    CloseDisplay();
}
