// Display set-up on the memory backend: the set chosen for each depth, the
// window on an 8-bit desktop with its palette, the row table, the clip stack,
// block sizes and flushing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/display.h"
#include "vidgate/vgmem.h"

namespace {

// Opens the display in several modes and compares the display globals with what the memory backend
// holds. A test calls SetVideoMode, which sets size, depth and clip state, then MapFrameBuffer
// where it needs pixels or row offsets, and ends with CloseDisplay. These globals outlive a single
// test, so a mode or an environment variable left behind would reach the next one. Drawing changes
// the backend's frame, and a flush carries it to the shown picture, which is why the two are read
// through different calls.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Display, EachDepthInstallsItsSet) {
    // The depth asked for and the depth installed are separate fields because they can differ:
    // asking for 24 installs 32 bits with 4 bytes per pixel. The colours are native pixel values,
    // so full red is 31 << 10 = 0x7C00 at 15 bits but 31 << 11 = 0xF800 at 16.
    struct Case { int asked, depth, bytes; uint32_t white, red; };
    const Case cases[] = {
        {24, 32, 4, 0xFFFFFF, 0xFF0000},
        {8, 8, 1, 0xFF, 0x07},
        {15, 15, 2, 0x7FFF, 0x7C00},
        {16, 16, 2, 0xFFFF, 0xF800},
        {32, 32, 4, 0xFFFFFF, 0xFF0000},
    };
    // The modes follow each other without a CloseDisplay between them, so this also covers
    // switching depth while a display is open.
    for (const Case& c : cases) {
        SCOPED_TRACE("asked " + std::to_string(c.asked));
        ASSERT_TRUE(SetVideoMode(40, 30, c.asked, true));
        MapFrameBuffer();
        EXPECT_EQ(vgmem::Depth(), c.depth);
        EXPECT_EQ(ScreenBitsPerPixel, c.depth);
        EXPECT_EQ(BytesPerPixel, c.bytes);
        EXPECT_EQ(WhiteColor, c.white);
        EXPECT_EQ(MakeColor(255, 0, 0), c.red);
        EXPECT_EQ(ActiveMakeColor, MakeColor);
        EXPECT_EQ(ActiveRgbRunToScreen, RgbRunToScreen);
        EXPECT_EQ(ScreenWidth, 40);
        EXPECT_EQ(ScreenHeight, 30);
        EXPECT_EQ(ScreenMaxX, 39);
        EXPECT_EQ(ScreenMaxY, 29);
        // The stack holds the whole screen once.
        EXPECT_EQ(ClipStackIndex, 1);
        EXPECT_EQ(ClipStack[1].x2, 39);
        EXPECT_EQ(ClipRect.x1, 0);
        EXPECT_EQ(ClipRect.y1, 0);
        EXPECT_EQ(ClipRect.x2, 39);
        EXPECT_EQ(ClipRect.y2, 29);
        // The pitch is in bytes, not pixels: 40 columns at 16 bits give 80, and 30 such rows give
        // a buffer of 2400 bytes.
        EXPECT_EQ(FramePitch, 40 * c.bytes);
        EXPECT_EQ(FrameBufferSize, 30 * 40 * c.bytes);
        EXPECT_EQ(FrameBuffer, ScreenFrameBuffer);
        ASSERT_NE(FrameBuffer, nullptr);
        // Entries are byte offsets from the start of the frame, so row 29 at 16 bits begins at 29
        // * 80 = 2320.
        for (int y = 0; y < 30; ++y) ASSERT_EQ(RowOffsetTable[y], y * FramePitch);
    }
    CloseDisplay();
}

TEST(Display, WindowTakesTheDesktopDepth) {
    ::setenv("VIDGATE_DEPTH", "8", 1);
    // The capture spans just the opening call, because the warning is counted and must appear
    // exactly once.
    testing::internal::CaptureStderr();
    const bool opened = SetVideoMode(640, 480, 32, false);
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("VIDGATE_DEPTH");
    // Checked after the capture has ended and the variable is unset, since a failing ASSERT leaves
    // the test at once and would otherwise leave both in force for later tests.
    ASSERT_TRUE(opened);
    MapFrameBuffer();
    EXPECT_EQ(Count(said, "This program will probably not work correctly in 256 color resolution,\r\n"
                          "please use atleast 15 or 16bit HiColor, we recommended to use 32bit TrueColor."), 1u);
    EXPECT_EQ(ScreenBitsPerPixel, 8);
    EXPECT_EQ(vgmem::Depth(), 8);
    // The gateway chose the window's size.
    EXPECT_EQ(ScreenWidth, vgmem::Width());
    EXPECT_EQ(ScreenHeight, vgmem::Height());
    EXPECT_NE(ScreenWidth, 640);
    // The fixed palette reached the gateway, each 6-bit value times 4.
    for (int i = 0; i < 256; ++i) ScreenPutPixel(i % 32, i / 32, uint32_t(i));
    // The 256 indices were laid out 32 to a row, so they fill 8 rows; index 33, for instance, is
    // read back at (1, 1).
    for (int i = 0; i < 256; ++i) {
        // The backend reports 24-bit colour. A full component of 63 becomes 252, so palette entry
        // 255 reads as 0xFCFCFC and not as pure white.
        const uint32_t want = uint32_t(FixedPalette[i][0] * 4) << 16 | uint32_t(FixedPalette[i][1] * 4) << 8 |
                              uint32_t(FixedPalette[i][2] * 4);
        ASSERT_EQ(vgmem::FramePixel(i % 32, i / 32), want) << i;
    }

    // On a true-colour desktop no warning, and the asked depth does not count.
    testing::internal::CaptureStderr();
    // With the variable gone the desktop is 32 bits deep again, and that wins over the 16 asked
    // for here.
    ASSERT_TRUE(SetVideoMode(-1, -1, 16, false));
    EXPECT_EQ(Count(testing::internal::GetCapturedStderr(), "256 color"), 0u);
    EXPECT_EQ(ScreenBitsPerPixel, 32);
    CloseDisplay();
}

TEST(Display, FixedPaletteAndBlockSize) {
    // Each row is a palette index followed by the three components expected there.
    const uint8_t entries[][4] = {{0, 0, 0, 0}, {1, 15, 7, 15}, {9, 15, 15, 15}, {64, 7, 7, 31}, {255, 63, 63, 63}};
    for (const auto& e : entries) {
        // The cast makes a failure print the index as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(FixedPalette[e[0]][0], e[1]) << int(e[0]);
        EXPECT_EQ(FixedPalette[e[0]][1], e[2]) << int(e[0]);
        EXPECT_EQ(FixedPalette[e[0]][2], e[3]) << int(e[0]);
    }
    // A block takes 4 bytes besides its pixels, and both corners belong to it. From (0,0) to (9,9)
    // at 16 bits that is 10 * 10 * 2 + 4 = 204, and a single 32-bit pixel takes 4 + 4 = 8.
    struct Case { int depth, x1, y1, x2, y2, size; };
    const Case cases[] = {
        {16, 0, 0, 9, 9, 204}, {8, 0, 0, 9, 9, 104}, {32, 0, 0, 9, 9, 404},
        {32, 5, 5, 5, 5, 8}, {15, 3, 4, 12, 4, 24},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetVideoMode(16, 16, c.depth, true));
        EXPECT_EQ(BlockSize(c.x1, c.y1, c.x2, c.y2), c.size) << c.depth;
    }
    CloseDisplay();
}

TEST(Display, ClipStackNeverOverruns) {
    ASSERT_TRUE(SetVideoMode(100, 100, 32, true));
    // Each level gets a different rectangle, so a comparison tells exactly which level came back.
    auto rect = [](int i) { return ClipRectangle{i, i, 100 - i, 100 - i}; };
    auto same = [](const ClipRectangle& a, const ClipRectangle& b) {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    };
    // Starts from an empty stack instead of the one entry SetVideoMode leaves, so that the number
    // of pushes equals the index.
    ClipStackIndex = 0;
    ClipRect = rect(0);
    for (int i = 1; i <= ClipStackDepth + 1; ++i) PushClip(rect(i).x1, rect(i).y1, rect(i).x2, rect(i).y2);
    // The 17th push kept the index and replaced the top entry.
    EXPECT_EQ(ClipStackIndex, ClipStackDepth);
    EXPECT_TRUE(same(ClipRect, rect(ClipStackDepth + 1)));
    PopClip();
    EXPECT_TRUE(same(ClipRect, rect(ClipStackDepth)));   // the innermost level comes back right
    PopClip();
    // With 16 levels the pops return rectangle 16 and then 14: number 15 was the entry overwritten
    // by the push that found the stack full.
    EXPECT_TRUE(same(ClipRect, rect(ClipStackDepth - 2)));  // one outer level was given up
    while (ClipStackIndex > 0) PopClip();
    EXPECT_TRUE(same(ClipRect, rect(0)));
    // Popping an empty stack changes nothing.
    ClipRect = rect(7);
    PopClip();
    PopClip();
    EXPECT_EQ(ClipStackIndex, 0);
    EXPECT_TRUE(same(ClipRect, rect(7)));
    // A push after the surplus pops must land on index 1, which shows that they did not drive the
    // index below zero.
    PushClip(1, 2, 3, 4);
    EXPECT_EQ(ClipStackIndex, 1);
    PopClip();
    EXPECT_TRUE(same(ClipRect, rect(7)));
    CloseDisplay();
}

TEST(Display, TallModeGetsRowsForEveryLine) {
    const int tall = RowOffsetRows + 300;
    ASSERT_TRUE(SetVideoMode(8, tall, 32, true));
    MapFrameBuffer();
    ASSERT_NE(FrameBuffer, nullptr);
    // The last row lies 299 rows past RowOffsetRows, so its offset is right only if the table
    // covers the taller mode too.
    EXPECT_EQ(RowOffsetTable[tall - 1], (tall - 1) * FramePitch);
    ScreenFillRect(0, tall - 2, 7, tall - 1, 0x123456);
    EXPECT_EQ(vgmem::FramePixel(7, tall - 1), 0x123456u);
    // The row just above the two filled ones must stay untouched; a wrong row offset would show
    // here.
    EXPECT_EQ(vgmem::FramePixel(0, tall - 3), 0u);
    // Back to a small mode: the row table still describes it.
    ASSERT_TRUE(SetVideoMode(8, 4, 16, true));
    MapFrameBuffer();
    // The 16 is the pitch and not the depth: 8 columns of 2 bytes each, so row 3 starts at byte
    // 48.
    EXPECT_EQ(RowOffsetTable[3], 3 * 16);
    CloseDisplay();
}

TEST(Display, FlushesShowOnlyWhatTheyName) {
    ASSERT_TRUE(SetVideoMode(20, 10, 16, true));
    MapFrameBuffer();
    // Gives frame and shown picture the same black start, so that white seen later must come from
    // a flush made after the fill.
    ClearScreen(0);
    FlushScreen();
    ScreenFillRect(0, 0, 19, 9, WhiteColor);
    EXPECT_EQ(vgmem::ShownPixel(5, 5), 0u);
    FlushRect(2, 3, 4, 5);
    EXPECT_EQ(vgmem::ShownPixel(2, 3), 0xFFFFFFu);
    EXPECT_EQ(vgmem::ShownPixel(4, 5), 0xFFFFFFu);
    // One column right of x2 = 4 and, in the next check, one row below y2 = 5: the corners are
    // inclusive and nothing beyond them is presented.
    EXPECT_EQ(vgmem::ShownPixel(5, 5), 0u);
    EXPECT_EQ(vgmem::ShownPixel(2, 6), 0u);
    FlushPixel(9, 9);
    EXPECT_EQ(vgmem::ShownPixel(9, 9), 0xFFFFFFu);
    EXPECT_EQ(vgmem::ShownPixel(8, 9), 0u);
    FlushScreen();
    EXPECT_EQ(vgmem::ShownPixel(19, 0), 0xFFFFFFu);
    WaitVerticalRetrace();
    CloseDisplay();
    EXPECT_EQ(vgmem::Width(), 0);
    // After the display is gone a flush reaches nothing and harms nothing.
    FlushScreen();
    FlushRect(0, 0, 5, 5);
}

TEST(Display, RefusedModeChangesNothing) {
    ASSERT_TRUE(SetVideoMode(20, 10, 16, true));
    // Two separate reasons for refusal, an unsupported depth and a zero width. The checks after
    // them expect the 16-bit mode opened first to be still in place.
    EXPECT_FALSE(SetVideoMode(20, 10, 12, true));
    EXPECT_FALSE(SetVideoMode(0, 10, 32, true));
    EXPECT_EQ(ScreenBitsPerPixel, 16);
    EXPECT_EQ(ScreenWidth, 20);
    EXPECT_EQ(BytesPerPixel, 2);
    CloseDisplay();
}

}  // namespace
