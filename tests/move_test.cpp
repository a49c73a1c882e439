// Moving and resizing windows by mouse and from the frame menu, and the
// task bar's clicks, driven through the memory backend's input queue.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gui/menu.h"
#include "gui/move.h"
#include "gui/strip.h"
#include "window_testkit.h"
#include "xvfb_kit.h"

namespace {

using wtest::EmptyWindowTable;
using wtest::ScreenH;
using wtest::ScreenW;

void Poll() { VgPoll(); }
void PointerAt(int x, int y) {
    vgmem::Move(x, y);
    Poll();
}
void Wait(int ms) { vgmem::RunScriptLine("wait " + std::to_string(ms)); }
void Shot(const std::string& file) { vgmem::RunScriptLine("shot " + file); }

struct Rect {
    int x1, y1, x2, y2;
    bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rect& r) {
    return o << "(" << r.x1 << "," << r.y1 << ")-(" << r.x2 << "," << r.y2 << ")";
}
Rect RectOf(uint16_t n) {
    const WindowRecord& w = WindowTable[n];
    return {w.X1, w.Y1, w.X2, w.Y2};
}

class MoveDrag : public ::testing::Test, public wtest::ScreenTest {
protected:
    bool savedSmooth = false;
    std::string dir;
    void SetUp() override {
        alarm(60);   // a gesture that never ends fails the run instead of hanging it
        Open(32);
        savedSmooth = SmoothMovement;
        LastClickTick = -1000;
        char templ[] = "/tmp/vxmove-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override {
        SmoothMovement = savedSmooth;
        StatusMode = 1;
        Close();
        std::filesystem::remove_all(dir);
        alarm(0);
    }
    // What the screen shows after a move must be what a full repaint of the
    // windows at their new places gives, on the frame buffer and presented.
    void ExpectScreenConsistent() {
        const auto after = Snapshot();
        for (int y = 19; y < ScreenH - 17; ++y)
            for (int x = 0; x < ScreenW; ++x)
                ASSERT_EQ(vgmem::ShownPixel(x, y), vgmem::FramePixel(x, y)) << "not presented at " << x << "," << y;
        RedrawScreen();
        const auto full = Snapshot();
        for (int y = 0; y < ScreenH; ++y)
            for (int x = 0; x < ScreenW; ++x)
                ASSERT_EQ(At(after, x, y), At(full, x, y)) << "differs from a full repaint at " << x << "," << y;
    }
    static bool BlackOrWhite(uint32_t rgb) { return rgb == 0 || rgb == 0xFFFFFF; }
};

// Dragging by the title bar: the window lands exactly where the pointer took
// it, the desktop it left is repainted, and the drag itself shows either a
// dashed outline (the window stays put) or the window moving live.
TEST_F(MoveDrag, DragByTitleBarInBothModes) {
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "outline");
        EmptyWindowTable();
        SmoothMovement = live;
        ClearScreen(0);
        const uint16_t a = AddWindow(50, 60, 249, 259, "Below", CloseBox | MinimizeBox);
        const uint16_t b = AddWindow(150, 120, 349, 299, "Moved", CloseBox);
        RedrawScreen();
        const auto before = Snapshot();
        PointerAt(200, 128);
        vgmem::Press(vgmem::ButtonLeft);
        Poll();
        const std::string mid = dir + (live ? "/live.png" : "/outline.png");
        Wait(10);
        vgmem::Move(260, 168);
        Wait(20);
        Shot(mid);
        Wait(10);
        vgmem::Move(300, 208);
        Wait(20);
        vgmem::Release(vgmem::ButtonLeft);
        MoveWindowByMouse(b);

        EXPECT_EQ(RectOf(b), (Rect{250, 200, 449, 379}));
        EXPECT_EQ(RectOf(a), (Rect{50, 60, 249, 259}));
        EXPECT_EQ(MouseRangeX1, 0);
        EXPECT_EQ(MouseRangeY2, ScreenH - 1);
        EXPECT_EQ(CachedWindow, 0);
        EXPECT_EQ(WindowPicture, nullptr);
        EXPECT_EQ(Px(160, 290), SkinBackgroundColor) << "the desktop it left";
        ExpectScreenConsistent();

        xkit::Png png;
        ASSERT_TRUE(xkit::ReadPng(mid, png));
        if (live) {
            // Half way: the window itself at (210, 160), the place it left repainted.
            uint8_t r, g, bl;
            ColorToRgb(At(before, 160, 130), r, g, bl);
            EXPECT_EQ(png.At(220, 170), (uint32_t(r) << 16) | (uint32_t(g) << 8) | bl);
            ColorToRgb(SkinBackgroundColor, r, g, bl);
            EXPECT_EQ(png.At(160, 290), (uint32_t(r) << 16) | (uint32_t(g) << 8) | bl);
        } else {
            // Half way: the window unchanged, a dashed outline where it would go.
            uint8_t r, g, bl;
            ColorToRgb(At(before, 200, 200), r, g, bl);
            EXPECT_EQ(png.At(200, 200), (uint32_t(r) << 16) | (uint32_t(g) << 8) | bl);
            for (int x = 210; x <= 409; ++x) ASSERT_TRUE(BlackOrWhite(png.At(x, 160))) << x;
            for (int y = 160; y <= 339; ++y) ASSERT_TRUE(BlackOrWhite(png.At(409, y))) << y;
        }
    }
}

// Beyond the desktop edge the window stops at the edge, and the pointer keeps
// its place on the title bar.
TEST_F(MoveDrag, DragStopsAtTheDesktopEdges) {
    SmoothMovement = false;
    const uint16_t b = AddWindow(150, 120, 349, 299, "Moved", CloseBox);
    RedrawScreen();
    struct Case { int toX, toY; Rect want; };
    for (const Case& c : {Case{-100, -50, {0, 19, 199, 198}}, Case{2000, 2000, {440, 283, 639, 462}}}) {
        const Rect start = RectOf(b);
        const int px = start.x1 + 50, py = start.y1 + 8;
        PointerAt(px, py);
        vgmem::Press(vgmem::ButtonLeft);
        Poll();
        Wait(10);
        vgmem::Move(c.toX, c.toY);
        Wait(20);
        vgmem::Release(vgmem::ButtonLeft);
        MoveWindowByMouse(b);
        EXPECT_EQ(RectOf(b), c.want);
        EXPECT_EQ(MouseX - WindowTable[b].X1, 50);
        EXPECT_EQ(MouseY - WindowTable[b].Y1, 8);
        ExpectScreenConsistent();
    }
    // A fixed window does not move at all.
    WindowTable[b].Flags |= Fixed;
    const Rect fixedAt = RectOf(b);
    PointerAt(fixedAt.x1 + 50, fixedAt.y1 + 8);
    vgmem::Press(vgmem::ButtonLeft);
    Poll();
    vgmem::Move(300, 300);
    vgmem::Release(vgmem::ButtonLeft);
    MoveWindowByMouse(b);
    EXPECT_EQ(RectOf(b), fixedAt);
}

// Resizing follows the pointer within the minimum, the maximum and the
// desktop; a range that would be inverted keeps the window inside both.
TEST_F(MoveDrag, ResizeWithinItsLimits) {
    struct Case {
        const char* name;
        Rect start;
        int minW, minH, maxW, maxH;
        bool keepW, keepH;
        int toX, toY;
        Rect want;
    };
    const Case cases[] = {
        {"right edge keeps the height", {150, 120, 349, 299}, 100, 100, 640, 444, false, true, 400, 400, {150, 120, 400, 299}},
        {"bottom edge keeps the width", {150, 120, 349, 299}, 100, 100, 640, 444, true, false, 400, 400, {150, 120, 349, 400}},
        {"corner", {150, 120, 349, 299}, 100, 100, 640, 444, false, false, 400, 350, {150, 120, 400, 350}},
        {"not below the minimum", {150, 120, 349, 299}, 100, 100, 640, 444, false, false, 160, 130, {150, 120, 250, 220}},
        {"not past the desktop", {150, 120, 349, 299}, 100, 100, 640, 444, false, false, 2000, 2000, {150, 120, 639, 462}},
        {"not past the maximum", {150, 120, 349, 299}, 100, 100, 120, 150, false, false, 2000, 2000, {150, 120, 269, 269}},
        {"minimum beyond the desktop", {560, 400, 630, 450}, 100, 100, 640, 444, false, false, 100, 100, {560, 400, 639, 462}},
        {"minimum above the maximum", {150, 120, 349, 299}, 100, 100, 50, 60, false, false, 2000, 2000, {150, 120, 199, 179}},
    };
    for (const bool live : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (live ? ", live" : ", outline"));
            EmptyWindowTable();
            SmoothMovement = live;
            AddWindow(40, 40, 300, 300, "Below", 0);
            const uint16_t n = AddWindow(int16_t(c.start.x1), int16_t(c.start.y1), int16_t(c.start.x2),
                                         int16_t(c.start.y2), "Sized", CloseBox | Resizable);
            WindowRecord& w = WindowTable[n];
            w.MinWidth = uint16_t(c.minW), w.MinHeight = uint16_t(c.minH);
            w.MaxWidth = uint16_t(c.maxW), w.MaxHeight = uint16_t(c.maxH);
            RedrawScreen();
            PointerAt(c.start.x2, c.start.y2);
            vgmem::Press(vgmem::ButtonLeft);
            Poll();
            const std::string mid = dir + "/resize.png";
            std::filesystem::remove(mid);
            Wait(10);
            vgmem::Move(c.toX, c.toY);
            Wait(20);
            Shot(mid);
            Wait(10);
            vgmem::Release(vgmem::ButtonLeft);
            ResizeWindowByMouse(n, c.keepW, c.keepH);
            const Rect got = RectOf(n);
            EXPECT_EQ(got, c.want);
            EXPECT_GE(got.x2, got.x1);
            EXPECT_LE(got.x2, DesktopArea.x2);
            EXPECT_LE(got.y2, DesktopArea.y2);
            ExpectScreenConsistent();
            if (!live) {
                // The outline during the drag is the rectangle the window then takes.
                xkit::Png png;
                ASSERT_TRUE(xkit::ReadPng(mid, png));
                for (int y = got.y1; y <= got.y2; ++y) ASSERT_TRUE(BlackOrWhite(png.At(got.x2, y))) << y;
                for (int x = got.x1; x <= got.x2; ++x) ASSERT_TRUE(BlackOrWhite(png.At(x, got.y2))) << x;
            }
        }
    }
}

// The frame menu (run at 100, 100): item k's row is centred at y 112 + 15 (k - 1).
class MoveFrameMenu : public MoveDrag {
protected:
    static int ItemY(int k) { return 112 + 15 * (k - 1); }
    // Queues the choice of item k; the events queued after it reach what the
    // choice starts. Run() then runs the frame menu of window n.
    void QueueChoice(int k) {
        PointerAt(100, 100);
        Wait(300);
        vgmem::Move(130, ItemY(k));
        Wait(30);
        vgmem::Press(vgmem::ButtonLeft);
        Wait(30);
        vgmem::Release(vgmem::ButtonLeft);
        Wait(30);
    }
    void Choose(uint16_t n, int k) {
        QueueChoice(k);
        RunFrameMenu(n, 100, 100);
    }
    // The pointer to (x, y), then a click there.
    void QueueMoveAndClick(int x, int y) {
        vgmem::Move(x, y);
        Wait(30);
        vgmem::Press(vgmem::ButtonLeft);
        Wait(30);
        vgmem::Release(vgmem::ButtonLeft);
    }
};

TEST_F(MoveFrameMenu, MoveAndResizeFollowThePointerUntilAClick) {
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "outline");
        EmptyWindowTable();
        SmoothMovement = live;
        AddWindow(20, 30, 200, 200, "Below", 0);
        const uint16_t n = AddWindow(150, 120, 349, 299, "Framed", CloseBox | MinimizeBox | Resizable);
        RedrawScreen();
        // Move: the pointer is put on the middle of the title bar (250, 128).
        QueueChoice(2);
        vgmem::Move(290, 158);
        Wait(30);
        QueueMoveAndClick(320, 168);
        RunFrameMenu(n, 100, 100);
        EXPECT_EQ(RectOf(n), (Rect{220, 160, 419, 339}));
        EXPECT_FALSE(MouseButtonDown(LeftButton));
        ExpectScreenConsistent();
        // Resize: the pointer is put on the corner (419, 339).
        QueueChoice(3);
        QueueMoveAndClick(500, 420);
        RunFrameMenu(n, 100, 100);
        EXPECT_EQ(RectOf(n), (Rect{220, 160, 500, 420}));
        ExpectScreenConsistent();
        EXPECT_EQ(MouseRangeX2, ScreenW - 1);
    }
}

TEST_F(MoveFrameMenu, MinimizeRestoreAndClose) {
    static uint16_t closedBy = 0;
    closedBy = 0;
    const uint16_t a = AddWindow(20, 30, 200, 200, "A", CloseBox | MinimizeBox);
    const uint16_t b = AddWindow(150, 120, 349, 299, "B", CloseBox | MinimizeBox);
    RedrawScreen();
    Choose(b, 4);
    EXPECT_EQ(WindowTable[b].Minimized, 1);
    EXPECT_EQ(ActiveWindow, a);
    // Minimised: "Minimize" is greyed out and does nothing, "Restore" restores.
    Choose(b, 4);
    EXPECT_EQ(WindowTable[b].Minimized, 1);
    Choose(b, 1);
    EXPECT_EQ(WindowTable[b].Minimized, 0);
    EXPECT_EQ(ActiveWindow, b);
    ExpectScreenConsistent();
    // Close: the close handler with ClosingWindow set, or removal without one.
    WindowTable[b].CloseHandler = [] { closedBy = ClosingWindow; };
    Choose(b, 6);
    EXPECT_EQ(closedBy, b);
    EXPECT_EQ(WindowTable[b].InUse, 1);
    Choose(a, 6);
    EXPECT_EQ(WindowTable[a].InUse, 0);
    ExpectScreenConsistent();
    // Without a close box "Close" cannot be chosen; without Resizable neither can "Resize".
    WindowTable[b].Flags = MinimizeBox;
    Choose(b, 6);
    EXPECT_EQ(WindowTable[b].InUse, 1);
    SmoothMovement = false;
    const Rect before = RectOf(b);
    Choose(b, 3);
    EXPECT_EQ(RectOf(b), before);
}

// Left clicks on the task bar: a shown window is activated, a minimised one
// restored; a click between buttons or on the status line does nothing.
TEST_F(MoveDrag, TaskBarClicks) {
    const uint16_t a = AddWindow(20, 30, 200, 200, "A", CloseBox | MinimizeBox);
    const uint16_t t = AddWindow(400, 30, 500, 200, "Tools", FloatingTool);
    const uint16_t b = AddWindow(150, 120, 349, 299, "B", CloseBox | MinimizeBox);
    (void)t;
    RedrawScreen();
    StatusMode = 2;
    DrawStatusStrip();
    // Buttons 100 pixels wide from x 106 for A and B (tool windows have none).
    EXPECT_EQ(TaskBarWindowAt(106, ScreenH - 16), a);
    EXPECT_EQ(TaskBarWindowAt(203, ScreenH - 1), a);
    EXPECT_EQ(TaskBarWindowAt(204, ScreenH - 8), 0);
    EXPECT_EQ(TaskBarWindowAt(206, ScreenH - 8), b);
    EXPECT_EQ(TaskBarWindowAt(206, ScreenH - 17), 0);

    PointerAt(150, ScreenH - 8);
    HandleTaskBarClick(false);
    EXPECT_EQ(ActiveWindow, a);
    MinimizeWindow(b);
    PointerAt(250, ScreenH - 8);
    HandleTaskBarClick(false);
    EXPECT_EQ(WindowTable[b].Minimized, 0);
    EXPECT_EQ(ActiveWindow, b);
    ExpectScreenConsistent();

    PointerAt(205, ScreenH - 8);
    HandleTaskBarClick(false);
    EXPECT_EQ(ActiveWindow, b);
    StatusMode = 1;
    PointerAt(150, ScreenH - 8);
    HandleTaskBarClick(false);
    EXPECT_EQ(ActiveWindow, b) << "the status line has no buttons";
}

}  // namespace
