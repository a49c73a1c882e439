// Hover hints: which hint the resting pointer shows, the box as drawn
// (border, gradient, shadow, place near the screen edges), and the screen put
// back exactly when the pointer moves on.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "gui/ctrl.h"
#include "gui/font.h"
#include "gui/hint.h"
#include "gui/menu.h"
#include "window_testkit.h"
#include "xvfb_kit.h"

namespace {

using wtest::ScreenH;
using wtest::ScreenW;

void PointerAt(int x, int y) {
    vgmem::Move(x, y);
    VgPoll();
}
void Wait(int ms) { vgmem::RunScriptLine("wait " + std::to_string(ms)); }

uint32_t RgbOf(uint32_t color) {
    uint8_t r, g, b;
    ColorToRgb(color, r, g, b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

class HintBox : public ::testing::Test, public wtest::ScreenTest {
protected:
    std::string dir;
    uint8_t savedBg1[3], savedBg2[3];
    void SetUp() override {
        alarm(60);
        Open(32);
        std::memcpy(savedBg1, Help_BackgroundColor1, 3);
        std::memcpy(savedBg2, Help_BackgroundColor2, 3);
        const uint8_t c1[3] = {255, 255, 200}, c2[3] = {200, 230, 255};
        std::memcpy(Help_BackgroundColor1, c1, 3);
        std::memcpy(Help_BackgroundColor2, c2, 3);
        Help_BorderColor = MakeColor(0, 0, 0);
        ControlPainter = PaintControlList;
        char templ[] = "/tmp/vxhint-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override {
        std::memcpy(Help_BackgroundColor1, savedBg1, 3);
        std::memcpy(Help_BackgroundColor2, savedBg2, 3);
        Close();
        std::filesystem::remove_all(dir);
        alarm(0);
    }
    // Rests the pointer at (x, y), shows the hint (a picture of the screen
    // taken while it is up), then moves the pointer away; the picture is read
    // into png and false returned when no picture was taken.
    bool HintAt(int x, int y, xkit::Png& png) {
        PointerAt(x, y);
        const std::string file = dir + "/hint.png";
        std::filesystem::remove(file);
        vgmem::RunScriptLine("shot " + file);
        Wait(30);
        vgmem::Move(x + 1, y);
        ShowHoverHint();
        return xkit::ReadPng(file, png);
    }
    static int Width(std::string_view text) {
        SelectFont(1);
        return TextWidth(text);
    }
};

// Which text the pointer shows: the boxes, the title bar, a hint area. The
// box starts at (pointer x, pointer y + 16) and is TextWidth + 9 wide, so its
// right border column tells the text.
TEST_F(HintBox, TheTextUnderThePointer) {
    const uint16_t n = AddWindow(100, 60, 399, 299, "Layers", CloseBox | MinimizeBox);
    // A window without a frame gives the same hints at the same places.
    AddWindow(100, 320, 399, 439, "Bare", CloseBox | MinimizeBox | NoFrame);
    static int16_t page = 1;
    page = 1;
    BeginControlList();
    AddTabPage("One", &page);
    AddHint(20, 40, 80, 60, "Visible");
    AddTabPage("Two", &page);
    AddHint(20, 80, 80, 100, "Hidden page");
    EndControlList(n);
    RedrawScreen();
    struct Case { const char* name; int x, y; const char* text; };
    const Case cases[] = {
        {"close box", 390, 70, "Close window."},
        {"minimise box", 377, 70, "Minimize window."},
        {"title bar", 200, 70, "Layers"},
        {"hint area", 130, 120, "Visible"},
        {"frameless close box", 390, 330, "Close window."},
        {"frameless minimise box", 377, 330, "Minimize window."},
        {"frameless title bar", 200, 330, "Bare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Snapshot();
        xkit::Png png;
        ASSERT_TRUE(HintAt(c.x, c.y, png));
        const int w = Width(c.text) + 9;
        const int bx = c.x, by = c.y + 16;
        EXPECT_EQ(png.At(bx, by + 8), 0u) << "left border";
        EXPECT_EQ(png.At(bx + w, by + 8), 0u) << "right border";
        EXPECT_NE(png.At(bx + w - 1, by + 2), 0u) << "inside the box";
        EXPECT_EQ(Snapshot(), before) << "the screen is put back";
        EXPECT_EQ(PopupOpen, 0);
    }
    // Outside every hint, or on a hint of a page not shown: nothing is drawn and nothing waits.
    for (const int y : {200, 160}) {
        PointerAt(200, y);
        const int presents = vgmem::PresentCount();
        ShowHoverHint();
        EXPECT_EQ(vgmem::PresentCount(), presents) << y;
    }
}

// The box as drawn: border, horizontal gradient between the two skin colours,
// a shadow darkened by ShadeAmount, two lines 31 pixels high, and 8 pixels
// inside the screen near its bottom-right corner.
TEST_F(HintBox, BoxNearTheCornerAndItsShadow) {
    const uint16_t n = AddWindow(300, 200, 639, 462, "Corner", 0);
    BeginControlList();
    AddHint(0, 0, -1, -1, "First line;Second");
    EndControlList(n);
    RedrawScreen();
    const auto before = Snapshot();
    const int px = 630, py = 455;
    xkit::Png png;
    ASSERT_TRUE(HintAt(px, py, png));
    const int w = Width("First line") + 9, h = 31;
    const int x = ScreenW - 1 - 8 - w, y = ScreenH - 1 - 8 - h;
    for (int i = x; i <= x + w; ++i) {
        ASSERT_EQ(png.At(i, y), 0u) << i;
        ASSERT_EQ(png.At(i, y + h), 0u) << i;
    }
    for (int j = y; j <= y + h; ++j) {
        ASSERT_EQ(png.At(x, j), 0u) << j;
        ASSERT_EQ(png.At(x + w, j), 0u) << j;
    }
    // Shadow: the pixels below and right of the box, darkened.
    auto darker = [&](int i, int j) {
        uint8_t r, g, b;
        ColorToRgb(At(before, i, j), r, g, b);
        auto d = [](int v) { return uint32_t(std::max(0, v - ShadeAmount)); };
        return (d(r) << 16) | (d(g) << 8) | d(b);
    };
    EXPECT_EQ(png.At(x + 3, y + h + 1), darker(x + 3, y + h + 1));
    EXPECT_EQ(png.At(x + w, y + h + 3), darker(x + w, y + h + 3));
    EXPECT_EQ(png.At(x + w + 3, y + 3), darker(x + w + 3, y + 3));
    EXPECT_EQ(png.At(x + 2, y + h + 2), RgbOf(At(before, x + 2, y + h + 2))) << "the shadow is offset by 3";
    // Gradient: from the first colour at the left to the second at the right.
    const uint32_t left = png.At(x + 1, y + 1), right = png.At(x + w - 1, y + 1);
    EXPECT_NEAR(int(left >> 16), 255, 8);
    EXPECT_NEAR(int(right >> 16), 200, 8);
    EXPECT_NEAR(int(right & 255), 255, 8);
    EXPECT_EQ(Snapshot(), before);
    for (int j = y; j <= y + h + 3; ++j)
        for (int i = x; i <= x + w + 3; ++i)
            ASSERT_EQ(vgmem::ShownPixel(i, j), RgbOf(At(before, i, j))) << "restored on the screen too";
}

// A rolled-up tool window does not give hints: the normal window below it does.
// A tool window that is not rolled up gives its own.
TEST_F(HintBox, RolledUpToolWindowGivesNoHint) {
    const uint16_t below = AddWindow(100, 60, 399, 299, "Below", 0);
    BeginControlList();
    AddHint(0, 0, -1, -1, "Below it");
    EndControlList(below);
    const uint16_t tool = AddWindow(150, 100, 300, 250, "Tool", FloatingTool | MinimizeBox);
    BeginControlList();
    AddHint(0, 0, -1, -1, "The tool");
    EndControlList(tool);
    RedrawScreen();
    EXPECT_EQ(HintWindowAt(200, 200), tool);
    MinimizeWindow(tool);
    ASSERT_EQ(WindowTable[tool].RolledUp, 1);
    EXPECT_EQ(HintWindowAt(200, 200), below);
    EXPECT_EQ(HintWindowAt(200, 105), below) << "even on its title bar";
    xkit::Png png;
    ASSERT_TRUE(HintAt(200, 200, png));
    EXPECT_EQ(png.At(200 + Width("Below it") + 9, 216 + 8), 0u);
}

// A pending image redraw ends the wait and is done once the screen is back.
TEST_F(HintBox, PendingRedrawEndsTheWait) {
    const uint16_t n = AddWindow(100, 60, 399, 299, "Image", 0);
    BeginControlList();
    AddHint(0, 0, -1, -1, "Rest here");
    EndControlList(n);
    RedrawScreen();
    static int redraws = 0;
    redraws = 0;
    void (*savedProc)() = PendingRedrawProc;
    PendingRedrawProc = [] {
        ++redraws;
        PendingImageRedraw = 0;
    };
    PointerAt(200, 200);
    const auto before = Snapshot();
    PendingImageRedraw = 3;
    ShowHoverHint();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(PendingImageRedraw, 0);
    EXPECT_EQ(Snapshot(), before);
    PendingRedrawProc = savedProc;
}

}  // namespace
