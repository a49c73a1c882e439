// The help viewer on the memory backend: pages of hand-made help files and of
// the shipped one rendered into the page bitmap, stray bytes skipped, the
// window's size, and damaged files refused with the page shown kept.
#include "window_testkit.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/ctrl.h"
#include "gui/memblock.h"
#include "gui/msgbox.h"
#include "image/slots.h"
#include "shell/help/help.h"
#include "shell/startup.h"
#include "win32/win32.h"

namespace {

using namespace wtest;

// ---- writing help files by hand ----
void Put16(std::string& s, int v) { s += char(v & 255), s += char((v >> 8) & 255); }
// Both writers put the low byte first: Put32(s, 28) appends 1C 00 00 00. Put16 keeps just the low
// 16 bits, so 60000 goes out as 60 EA and -1 would go out as FF FF.
void Put32(std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 255); }
// One length byte, then each character with its two halves exchanged: "T" (0x54) becomes 01 45.
// The length has a single byte, so the text may hold 255 characters at most. Reading through
// unsigned char keeps characters above 127 from being sign-extended before the shifts.
std::string Stored(const std::string& t) {
    std::string s(1, char(t.size()));
    for (unsigned char c : t) s += char(((c << 4) | (c >> 4)) & 255);
    return s;
}

// One directory entry together with its page content. HelpFileBytes pads the stored key to 9 bytes
// and the stored title to 33, length byte included, so a key over 8 or a title over 32 characters
// would be cut. The background is given in full 8-bit components, unlike picture palettes.
struct HandPage {
    std::string key, title;
    int width, height;
    uint8_t bg[3];
    std::string content;
};
// The palette holds 256 entries of three 6-bit components (0 to 63). The indices run row by row,
// one byte a pixel, and must number width * height, because the next picture starts right behind
// them.
struct HandPicture {
    int width, height;
    uint8_t palette[768];
    std::string indices;
};

// Seven bytes: the type, then x, y and the picture number, which counts from 1 in file order.
std::string PictureRecord(int x, int y, int n) {
    std::string r(1, '\x01');
    Put16(r, x), Put16(r, y), Put16(r, n);
    return r;
}
// Nine fixed bytes (type, x, y and two words left at zero), then the stored lines, then a zero
// length byte as the end mark. An empty string among the lines would write that same zero byte and
// so end the record early. For {"abc"} the record is 9 + 4 + 1 = 14 bytes.
std::string TextRecord(int x, int y, std::initializer_list<std::string> lines) {
    std::string r(1, '\x02');
    Put16(r, x), Put16(r, y), Put16(r, 0), Put16(r, 0);
    for (const std::string& l : lines) r += Stored(l);
    return r + '\0';
}

// Lays out 18 filler bytes, the page count at 18, the start of the contents at 20 and of the
// pictures at 24, then from 28 one 57-byte directory entry a page, all contents and all pictures.
// The damage tests patch bytes at these fixed positions, so a change of layout must be carried
// over there.
std::string HelpFileBytes(const std::vector<HandPage>& pages, const std::vector<HandPicture>& pictures) {
    std::string s(18, 'x');
    // 57 is 9 + 33 for key and title, 2 + 2 for the sides, 3 for the background, 4 + 4 for content
    // offset and size. With two pages the contents start at 28 + 114 = 142.
    const uint32_t base = uint32_t(28 + 57 * pages.size());
    uint32_t contents = 0;
    for (const HandPage& p : pages) contents += uint32_t(p.content.size());
    Put16(s, int(pages.size()));
    Put32(s, base);
    Put32(s, base + contents);
    uint32_t offset = 0;
    for (const HandPage& p : pages) {
        std::string key = Stored(p.key), title = Stored(p.title);
        key.resize(9, '\0'), title.resize(33, '\0');
        s += key + title;
        Put16(s, p.width), Put16(s, p.height);
        s.append(reinterpret_cast<const char*>(p.bg), 3);
        // The offset counts from the start of the contents, not of the file, so the first page has
        // 0. It stands 49 bytes into the entry and the size 53 bytes in.
        Put32(s, offset), Put32(s, uint32_t(p.content.size()));
        offset += uint32_t(p.content.size());
    }
    for (const HandPage& p : pages) s += p.content;
    // Pictures have no directory: each is 4 bytes of sides, 768 of palette and its indices, so
    // finding picture 3 takes the sides of pictures 1 and 2.
    for (const HandPicture& p : pictures) {
        Put16(s, p.width), Put16(s, p.height);
        s.append(reinterpret_cast<const char*>(p.palette), 768);
        s += p.indices;
    }
    return s;
}

// A picture of one colour (palette entry 1) with a corner of entry 2.
HandPicture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    HandPicture p{w, h, {}, std::string(size_t(w * h), '\x01')};
    // Entry 1 takes palette bytes 3 to 5 and entry 2 bytes 6 to 8; the rest stay zero. The white
    // corner shows whether a picture starts at the right pixel. Both sides must be at least 1 for
    // it to exist.
    p.palette[3] = r, p.palette[4] = g, p.palette[5] = b;
    p.palette[6] = 63, p.palette[7] = 63, p.palette[8] = 63;
    p.indices[0] = '\x02';
    return p;
}

class Help : public ::testing::Test, public ScreenTest {
protected:
    // HelpFileName is a bare pointer into windowsFile, so that string must stay unchanged for as
    // long as the pointer is in use.
    std::string dir, file, windowsFile;
    const char* savedName = nullptr;
    void SetUp() override {
        // PagePixel reads four bytes a pixel, which holds just for this depth.
        Open(32);
        ASSERT_TRUE(InitMemoryEngine(64 << 20));
        LoadWidgetPictures();
        SelectFont(1);
        InitMessageBoxes();
        ControlPainter = PaintControlList;
        // mkdtemp writes the chosen name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char templ[] = "/tmp/vxhelp-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        file = dir + "/VEXAL.HLP";
        windowsFile = W32WindowsPath(file);
        savedName = HelpFileName;
        HelpFileName = windowsFile.c_str();
    }
    // The help window is closed while its page block still exists, before all blocks are freed.
    // The old file name comes back here because windowsFile goes away with the fixture.
    void TearDown() override {
        if (HelpWindow) CloseHelpWindow();
        InitMessageBoxes();
        HelpFileName = savedName;
        FreeAllBlocks();
        Close();
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a ShowHelpPage call reads it. An earlier file is replaced whole.
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The text of the message shown, then the message closed; empty when none.
    static std::string TakeMessage() {
        if (MessageWindow == 0) return "";
        std::string text;
        ControlCursor c;
        for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
            if (c.header.Type == CtlLabel) text += std::string(ControlText(c, LabelTextAt));
        // The label texts were copied into a string above, so they outlast the window that held
        // them. Closing it here lets the next call report just a new message.
        WindowTable[MessageWindow].CloseHandler();
        return text;
    }
    // Pixels lie row by row from the top without padding. On a 30 x 20 page (29, 19) is read at
    // (19 * 30 + 29) * 4 = 2396, the last four of 2400 bytes.
    static uint32_t PagePixel(int x, int y) {
        uint32_t c = 0;
        EXPECT_TRUE(ReadBlock(HelpPageBlock, (y * HelpPageWidth + x) * 4, &c, 4));
        return c;
    }
    // Needs the help window open. The result is a copy, so a title taken before another
    // ShowHelpPage can be compared with the one after it.
    static std::string Title() { return std::string(WindowTable[HelpWindow].Title.View()); }
};

TEST_F(Help, StoredCharactersHaveTheirNibblesSwapped) {
    // Length 4, then 0x45 for "T" (0x54), two bytes that swapping leaves alike, and 0x16 for "a"
    // (0x61).
    const uint8_t stored[] = {4, 0x45, 0x00, 0xFF, 0x16};
    // The explicit length keeps the zero byte in the expected string. The literal is split because
    // "a" is a hex digit and would otherwise be read as part of the \xFF escape.
    EXPECT_EQ(DecodeHelpString(stored, 8), std::string("T\0\xFF" "a", 4));
    EXPECT_EQ(DecodeHelpString(stored, 2), std::string("T\0", 2)) << "cut to the capacity";
}

TEST_F(Help, PageBackgroundPicturesAndTextLines) {
    // The two skipped pictures differ in size, 772 + 9 and 772 + 10 bytes, so a wrong step over
    // either would give wrong sides or colours for the third.
    HandPicture skipped1 = Solid(3, 3, 1, 2, 3), skipped2 = Solid(2, 5, 4, 5, 6), wanted = Solid(4, 2, 63, 0, 32);
    const std::string content = PictureRecord(2, 3, 3) + TextRecord(10, 20, {"Ab", "cd", "Ef"}) + "\x7f";
    Write(HelpFileBytes({{"main", "First", 60, 70, {10, 20, 30}, content}}, {skipped1, skipped2, wanted}));
    ShowHelpPage("main");
    EXPECT_EQ(TakeMessage(), "");
    ASSERT_NE(HelpPageBlock, 0);
    EXPECT_EQ(HelpPageWidth, 60);
    EXPECT_EQ(HelpPageHeight, 70);
    EXPECT_EQ(int32_t(BlockTable[HelpPageBlock].size), 60 * 70 * 4);
    EXPECT_EQ(Title(), "\x07Vexalon Help\x06 - First");
    // The third picture: its 6-bit palette entries times 4, entry 2 in the first pixel.
    EXPECT_EQ(PagePixel(2, 3), MakeColor(252, 252, 252));
    EXPECT_EQ(PagePixel(3, 3), MakeColor(252, 0, 128));
    EXPECT_EQ(PagePixel(5, 4), MakeColor(252, 0, 128));
    // The picture covers columns 2 to 5 and rows 3 to 4, so the pixels just right of it and just
    // below it must still be background.
    EXPECT_EQ(PagePixel(6, 3), MakeColor(10, 20, 30)) << "the picture is 4 wide";
    EXPECT_EQ(PagePixel(2, 5), MakeColor(10, 20, 30)) << "and 2 high";
    EXPECT_EQ(PagePixel(59, 69), MakeColor(10, 20, 30));

    // Each line as DrawString draws it in black, 12 rows apart from y.
    const std::pair<const char*, int> lines[] = {{"Ab", 20}, {"cd", 32}, {"Ef", 44}};
    // Each line is drawn afresh at the corner of the screen, in font 1, and its 20 x 12 cell
    // compared with the same cell of the page.
    for (auto [text, y] : lines) {
        ClearScreen(WhiteColor);
        SelectFont(1);
        DrawString(0, 0, text, 0);
        int ink = 0;
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 20; ++c) {
                // Just black or not black is compared, because the grounds differ: white on the
                // screen, (10, 20, 30) on the page.
                const bool screen = Px(c, r) == 0;
                ink += screen;
                EXPECT_EQ(PagePixel(10 + c, y + r) == 0, screen) << text << " at " << c << "," << r;
            }
        // Two blank cells would also match, so some ink is required.
        EXPECT_GT(ink, 0) << text;
    }
}

TEST_F(Help, TheLaterOfTwoEqualKeysIsShownAndTheWindowFitsThePage) {
    Write(HelpFileBytes({{"main", "Early", 10, 10, {0, 0, 0}, ""},
                         {"main", "Late", 200, 100, {1, 2, 3}, ""},
                         {"idx", "Index", 0, 0, {0, 0, 0}, ""}},
                        {}));
    ShowHelpPage("main");
    EXPECT_EQ(TakeMessage(), "");
    // Pages are numbered from 1 in directory order; 2 is the second "main".
    EXPECT_EQ(HelpPageIndex, 2);
    EXPECT_EQ(Title(), "\x07Vexalon Help\x06 - Late");
    const WindowRecord& w = WindowTable[HelpWindow];
    // The frame adds 6 to the page's width of 200 and, below, 30 to its height of 100.
    EXPECT_EQ(w.X2 - w.X1, 206);
    EXPECT_EQ(w.Y2 - w.Y1, 130);
    // A copy is needed: w refers to the live record, which the next page may change.
    const int32_t width = w.X2 - w.X1;
    ShowHelpPage("idx");
    EXPECT_EQ(TakeMessage(), "");
    EXPECT_EQ(HelpPageBlock, 0) << "an empty page holds no bitmap";
    EXPECT_EQ(WindowTable[HelpWindow].X2 - WindowTable[HelpWindow].X1, width) << "width 0 keeps the window";
    ShowHelpPage("none");
    EXPECT_EQ(TakeMessage(), "Help(): Requested page not found");
    // A key that is not found leaves the page number at 3, that of "idx".
    EXPECT_EQ(HelpPageIndex, 3);
}

TEST_F(Help, StrayBytesAreSkippedAndThePaintedWindowShowsTheBitmap) {
    // Bytes of no record type before a picture and between records: each is skipped
    // alone, so the 10 x 10 picture and the text after them show whole.
    HandPicture blue = Solid(10, 10, 0, 0, 48);
    // Painting over the white corner makes all 100 pixels one colour, so they can simply be
    // counted.
    blue.indices[0] = '\x01';
    // The stray bytes include a zero, so the string is built with its length; a plain literal
    // would end there.
    const std::string content = std::string("\x03", 1) + PictureRecord(10, 10, 1) + std::string("\x00\x03\xff", 3) +
                                TextRecord(30, 30, {"Ab"}) + "\x03";
    Write(HelpFileBytes({{"main", "Main", 120, 60, {255, 255, 255}, content}}, {blue}));
    ShowHelpPage("main");
    ASSERT_EQ(TakeMessage(), "");
    int shown = 0, ink = 0;
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) shown += PagePixel(x, y) == MakeColor(0, 0, 192);
    for (int y = 30; y < 42; ++y)
        for (int x = 30; x < 50; ++x) ink += PagePixel(x, y) == 0;
    EXPECT_EQ(shown, 100);
    EXPECT_GT(ink, 5) << "the text after the stray bytes";
    // The page is painted two pixels inside the paint area.
    const WindowRecord& w = WindowTable[HelpWindow];
    int32_t ax = 0, ay = 0;
    ControlCursor c;
    for (bool more = FirstControl(HelpWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlPaintArea) ax = c.x1, ay = c.y1;
    // Stays 0 if no paint area was found, which would make the screen positions below meaningless.
    ASSERT_GT(ay, 0);
    // Control positions count from the window's corner, so the window's own position is added to
    // reach the screen.
    const int32_t px = w.X1 + ax + 2, py = w.Y1 + ay + 2;
    EXPECT_EQ(Px(px + 100, py + 30), WhiteColor);
    EXPECT_EQ(Px(px + 10, py + 10), MakeColor(0, 0, 192));
    EXPECT_EQ(Px(px + 19, py + 19), MakeColor(0, 0, 192));
    CloseHelpWindow();
    EXPECT_EQ(HelpWindow, 0);
    EXPECT_EQ(HelpPageBlock, 0);
}

TEST_F(Help, DamagedFilesAreRefusedAndThePageShownStays) {
    const std::string good = HelpFileBytes({{"main", "Good", 30, 20, {9, 8, 7}, ""}}, {});
    Write(good);
    ShowHelpPage("main");
    ASSERT_EQ(TakeMessage(), "");
    const BlockHandle shown = HelpPageBlock;
    const std::string title = Title();

    // The damaged files are asked for "bad", while the page on show is "main" from the good file,
    // so a page wrongly let through would change the title.
    auto page = [](std::string content, int w = 20, int h = 20) {
        return HandPage{"bad", "Bad", w, h, {1, 1, 1}, std::move(content)};
    };
    std::string negative = HelpFileBytes({page("")}, {});
    // The page count at 18 becomes FF FF, which is -1 as a signed 16-bit number.
    negative[18] = '\xff', negative[19] = '\xff';
    std::string many = HelpFileBytes({page("")}, {});
    // 300 is 0x012C, stored as 2C 01, in a file with a directory for one page.
    many[18] = char(300 & 255), many[19] = char(300 >> 8);
    std::string pastEnd = HelpFileBytes({page("")}, {});
    // Byte 77 is the low byte of the content offset, which becomes 64 in a file with no contents.
    pastEnd[28 + 49] = '\x40';                        // content offset far past the end
    std::string sizePastEnd = HelpFileBytes({page("abc")}, {});
    sizePastEnd[28 + 53] = '\x10';                    // 16 bytes of content in a file of 3
    // The recorded size is right and all 5000 bytes are in the file, so just the limit on content
    // size can refuse it.
    std::string huge = HelpFileBytes({page(std::string(5000, '\x7f'))}, {});
    // The header is 28 bytes: 20 keep the page count but neither start offset.
    std::string noHeader = good.substr(0, 20);
    // Leaves 32 of the entry's 57 bytes.
    std::string directoryCut = HelpFileBytes({page("")}, {}).substr(0, 60);
    HandPicture big = Solid(2, 2, 1, 1, 1);
    std::string picturePastEnd = HelpFileBytes({page(PictureRecord(0, 0, 1))}, {big});
    // The one picture takes the last 772 + 4 = 776 bytes. The byte after its first is the high
    // half of the width, which turns 2 into 0x7f02.
    picturePastEnd[picturePastEnd.size() - 772 - 4 + 1] = '\x7f';    // width 0x7f02
    // The text record is 14 bytes: 12 of them stop inside "abc", 13 drop just the end mark. The
    // picture record is cut to 5 of 7. A page of 60000 x 60000 at four bytes a pixel would take
    // 14,400,000,000 bytes, more than 32 bits can count.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"negative page count", negative},
        {"page count above the directory's room", many},
        {"content offset past the end", pastEnd},
        {"content size past the end", sizePastEnd},
        {"content larger than the buffer", huge},
        {"header cut", noHeader},
        {"directory cut", directoryCut},
        {"text record cut in a line", HelpFileBytes({page(TextRecord(1, 1, {"abc"}).substr(0, 12))}, {})},
        {"text record without its end", HelpFileBytes({page(TextRecord(1, 1, {"abc"}).substr(0, 13))}, {})},
        {"picture record cut", HelpFileBytes({page(PictureRecord(1, 1, 1).substr(0, 5))}, {Solid(1, 1, 1, 1, 1)})},
        {"picture number past the area", HelpFileBytes({page(PictureRecord(1, 1, 3))}, {Solid(1, 1, 1, 1, 1)})},
        {"picture number 0", HelpFileBytes({page(PictureRecord(1, 1, 0))}, {Solid(1, 1, 1, 1, 1)})},
        {"picture sides past the end", picturePastEnd},
        {"page sides too large", HelpFileBytes({page("", 60000, 60000)}, {})},
        {"empty file", ""},
    };
    for (const auto& [what, bytes] : cases) {
        Write(bytes);
        ShowHelpPage("bad");
        EXPECT_EQ(TakeMessage(), "Help(): IO-Error") << what;
        EXPECT_EQ(HelpPageBlock, shown) << what;
        // The refused page would be number 1 too, so the block, the title and the pixel are what
        // tell the two pages apart.
        EXPECT_EQ(HelpPageIndex, 1) << what;
        EXPECT_EQ(Title(), title) << what;
        EXPECT_EQ(PagePixel(29, 19), MakeColor(9, 8, 7)) << what;
    }
    std::filesystem::remove(file);
    ShowHelpPage("main");
    EXPECT_EQ(TakeMessage(), "Help(): IO-Error") << "missing file";
    EXPECT_EQ(HelpPageBlock, shown);
}

TEST_F(Help, TheShippedHelpFileHoldsJustThePagesTheHelpMenuOpens) {
    const std::string path = std::string(VX_BIN_DIR) + "/VEXAL.HLP";
    const std::string shipped = W32WindowsPath(path);
    HelpFileName = shipped.c_str();
    // Nothing links pages: every page is one the Help menu opens.
    std::ifstream in(path, std::ios::binary);
    char count[2] = {};
    // The page count follows the 18 leading bytes, low byte first. Joining the two as uint8_t
    // keeps a byte above 127 from turning negative.
    in.seekg(18);
    in.read(count, 2);
    EXPECT_EQ(uint8_t(count[0]) | (uint8_t(count[1]) << 8), 2);
    for (const char* key : {"main", "idx"}) {
        SCOPED_TRACE(key);
        ShowHelpPage(key);
        ASSERT_EQ(TakeMessage(), "");
        ASSERT_NE(HelpPageBlock, 0);
        // The window as it opens on a 640 x 480 screen shows every line: no ink lies in
        // the rows and columns of the page that its paint area leaves out.
        ASSERT_EQ(ScreenMaxX, 639);
        ASSERT_EQ(ScreenMaxY, 479);
        ControlCursor c;
        int32_t shownW = 0, shownH = 0;
        // The page shows two pixels inside the paint area on each side, and both end positions
        // count, hence the + 1.
        for (bool more = FirstControl(HelpWindow, c); more; more = NextControl(c))
            if (c.header.Type == CtlPaintArea) shownW = c.x2 - 2 - (c.x1 + 2) + 1, shownH = c.y2 - 2 - (c.y1 + 2) + 1;
        ASSERT_GT(shownH, 300);
        // Text in both columns, none in the margin between them or out of sight.
        int left = 0, right = 0, gap = 0, hidden = 0;
        for (int y = 0; y < HelpPageHeight; ++y)
            for (int x = 0; x < HelpPageWidth; ++x) {
                if (PagePixel(x, y) != 0) continue;
                // Tested first, so ink out of sight is not counted as column text. The limit is
                // two pixels stricter than the visible size.
                if (x >= shownW - 2 || y >= shownH - 2) ++hidden;
                else if (x < 244) ++left;
                else if (x < 250) ++gap;
                else ++right;
            }
        EXPECT_GT(left, 2000);
        EXPECT_GT(right, 2000);
        EXPECT_EQ(gap, 0);
        EXPECT_EQ(hidden, 0);
    }
    ShowHelpPage("main");
    EXPECT_NE(Title().find("Getting started"), std::string::npos);
    // The emblem of the main page: its black frame at (8, 8).
    EXPECT_EQ(PagePixel(8, 8), MakeColor(0, 0, 0));
    EXPECT_EQ(PagePixel(9, 9), MakeColor(252, 252, 252));
}

}  // namespace

namespace {

TEST_F(Help, TheMemorySweepLeavesThePageBitmapAlone) {
    Write(HelpFileBytes({{"main", "Kept", 16, 16, {1, 2, 3}, ""}}, {}));
    ShowHelpPage("main");
    ASSERT_NE(HelpPageBlock, 0);
    const BlockHandle page = HelpPageBlock;
    BlockHandle stray = 0;
    // An allocated block that belongs to no window or image, to show that the sweep does free
    // something while it spares the page.
    AllocBlock(stray, 100);
    SweepMemoryBlocks();   // no image is open
    EXPECT_EQ(BlockTable[page].inUse, 1);
    EXPECT_EQ(BlockTable[stray].inUse, 0);
    // The last pixel shows that the contents survived too, not just the table entry.
    EXPECT_EQ(PagePixel(15, 15), MakeColor(1, 2, 3));
    CloseHelpWindow();
    EXPECT_EQ(BlockTable[page].inUse, 0);
}

}  // namespace

namespace {

// The page bitmap holds screen pixels of the open depth.
TEST(HelpDepths, PagePixelsAtEveryDepth) {
    // Sets up and clears everything itself in each round, because the Help fixture opens the
    // screen at 32 bits.
    for (int depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        wtest::ScreenTest screen;
        screen.Open(depth);
        ASSERT_TRUE(InitMemoryEngine(16 << 20));
        InitMessageBoxes();
        ControlPainter = PaintControlList;
        char templ[] = "/tmp/vxhelpd-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        const std::string dir = templ, file = dir + "/VEXAL.HLP", windowsFile = W32WindowsPath(file);
        const char* saved = HelpFileName;
        HelpFileName = windowsFile.c_str();
        const std::string bytes =
            HelpFileBytes({{"main", "Depth", 12, 6, {0, 255, 0}, PictureRecord(1, 1, 1)}}, {Solid(2, 2, 63, 0, 0)});
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        ShowHelpPage("main");
        ASSERT_NE(HelpPageBlock, 0);
        // 72 pixels: 72, 144 and 288 bytes at one, two and four bytes each.
        EXPECT_EQ(int32_t(BlockTable[HelpPageBlock].size), 12 * 6 * BytesPerPixel);
        // c starts at zero and just its low bytes are filled, so the value can be compared with
        // MakeColor at each depth.
        auto pixel = [](int x, int y) {
            uint32_t c = 0;
            ReadBlock(HelpPageBlock, (y * HelpPageWidth + x) * BytesPerPixel, &c, BytesPerPixel);
            return c;
        };
        EXPECT_EQ(pixel(0, 0), MakeColor(0, 255, 0));
        // The 2 x 2 picture at (1, 1) has its white corner at (1, 1) itself, so its right column
        // is checked for red.
        EXPECT_EQ(pixel(2, 1), MakeColor(252, 0, 0));
        EXPECT_EQ(pixel(2, 2), MakeColor(252, 0, 0));
        EXPECT_EQ(pixel(11, 5), MakeColor(0, 255, 0));
        CloseHelpWindow();
        InitMessageBoxes();
        // windowsFile ends with this round of the loop, so the pointer must be put back before
        // then.
        HelpFileName = saved;
        FreeAllBlocks();
        screen.Close();
        std::filesystem::remove_all(dir);
    }
}

}  // namespace

namespace {

TEST_F(Help, TheFileBesideTheProgramIsFoundFromAnotherFolder) {
    Write(HelpFileBytes({{"main", "Beside", 10, 10, {1, 1, 1}, ""}}, {}));
    const LongString savedProgram = ProgramDirectory;
    // The folder ends in a backslash, ready for the bare file name to follow. Just EXPECT checks
    // come after, so a failed one still reaches the line that restores it.
    ProgramDirectory = W32WindowsPath(dir) + "\\";
    HelpFileName = "VEXAL.HLP";   // not in the test's current folder
    ShowHelpPage("main");
    EXPECT_EQ(TakeMessage(), "");
    EXPECT_EQ(Title(), "\x07Vexalon Help\x06 - Beside");
    ProgramDirectory = savedProgram;
}

}  // namespace

namespace {

// Compiles sources with the build's help compiler; its exit status.
int CompileHelp(const std::string& dir, const std::string& out, const std::vector<std::pair<std::string, std::string>>& sources) {
    // Leak reports are switched off because they would change the exit status, the one thing the
    // callers look at.
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" VX_BIN_DIR "/../tools/helpc' '" + out + "'";
    for (const auto& [name, text] : sources) {
        // The temporary stream closes the source file here, before the command runs.
        std::ofstream(dir + "/" + name) << text;
        cmd += " '" + dir + "/" + name + "'";
    }
    const int status = std::system((cmd + " 2>/dev/null").c_str());
    // A run that did not exit normally gives -1, which cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Help, TheHelpCompilerBuildsPagesAndPictures) {
    // Palette components are 6-bit hex, so 3f is 63 and shows as 252. Each legend character stands
    // for one pixel in the rows below.
    const std::string pic =
        "picture dot\nsize 3 2\nlegend\n. 3f3f3f\nR 3f0000\npixels\n.RR\nRR.\n";
    // The background is written in hex, while sides and positions are decimal: "10 20 30" is
    // checked as 0x10, 0x20, 0x30, yet "size 80 60" means 80 by 60.
    const std::string one =
        "page main\ntitle One\nsize 80 60\nbackground 10 20 30\npicture 4 5 dot\n"
        "text 20 30\n{b}Hi\nthere\nend\n";
    const std::string two = "page two\ntitle Two\nsize 50 40\nbackground ff ff ff\n";
    ASSERT_EQ(CompileHelp(dir, file, {{"dot.pic", pic}, {"one.page", one}, {"two.page", two}}), 0);
    ShowHelpPage("main");
    ASSERT_EQ(TakeMessage(), "");
    EXPECT_EQ(Title(), "\x07Vexalon Help\x06 - One");
    EXPECT_EQ(PagePixel(0, 0), MakeColor(0x10, 0x20, 0x30));
    // The picture sits at (4, 5), so its row ".RR" starts there with white and its row "RR."
    // starts at (4, 6) with red.
    EXPECT_EQ(PagePixel(4, 5), MakeColor(252, 252, 252));
    EXPECT_EQ(PagePixel(5, 5), MakeColor(252, 0, 0));
    EXPECT_EQ(PagePixel(4, 6), MakeColor(252, 0, 0));
    EXPECT_EQ(PagePixel(6, 6), MakeColor(252, 252, 252));
    // The two lines, 12 rows apart, the first in the bold font.
    int first = 0, second = 0;
    for (int y = 30; y < 42; ++y)
        for (int x = 20; x < 60; ++x) first += PagePixel(x, y) == 0;
    for (int y = 42; y < 54; ++y)
        for (int x = 20; x < 60; ++x) second += PagePixel(x, y) == 0;
    EXPECT_GT(first, 5);
    EXPECT_GT(second, 5);
    // Both pages went into one file, each found by its own key.
    ShowHelpPage("two");
    ASSERT_EQ(TakeMessage(), "");
    EXPECT_EQ(Title(), "\x07Vexalon Help\x06 - Two");

    // Sources the compiler refuses rather than write a file the viewer would misread.
    const std::pair<const char*, std::string> bad[] = {
        {"coordinate above 255", "page p\nsize 10 10\ntext 300 1\nx\nend\n"},
        {"key longer than 8", "page toolongkey\nsize 10 10\n"},
        {"text without end", "page p\nsize 10 10\ntext 1 1\nx\n"},
        {"unknown picture", "page p\nsize 10 10\npicture 1 1 none\n"},
        {"a link, which the viewer would skip byte by byte", "page p\nsize 10 10\nlink 1 1 q Go\n"},
        {"content above 4096 bytes", "page p\nsize 10 10\ntext 1 1\n" + [] {
             std::string s;
             // 40 lines of 120 characters, 4840 bytes with one more byte a line. Each line alone
             // stays under 255, so the total is what goes over the limit.
             for (int i = 0; i < 40; ++i) s += std::string(120, 'x') + "\n";
             return s;
         }() + "end\n"},
    };
    for (const auto& [what, text] : bad)
        EXPECT_NE(CompileHelp(dir, dir + "/bad.hlp", {{"bad.page", text}}), 0) << what;
}

}  // namespace
