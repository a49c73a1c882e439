// The main poll loop pass by pass on the memory backend: the bottom strip
// following the pointer, clicks on windows, the desktop and under a modal
// window, dialog keys, the window shortcuts and the memory text.
#include <unistd.h>

#include <string>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/strip.h"
#include "shell/mainloop.h"
#include "win32/win32.h"
#include "window_testkit.h"

namespace {

using wtest::ScreenH;
using wtest::ScreenW;

void Wait(int ms) { vgmem::RunScriptLine("wait " + std::to_string(ms)); }
void Key(const char* name) { ASSERT_TRUE(vgmem::KeyByName(name)) << name; }
// A click the loop can tell from the one before (clicks repeat after 4 ticks).
void QueueClick(int x, int y) {
    Wait(300);
    vgmem::Click(vgmem::ButtonLeft, x, y);
}

int g_calls[4];
void Button1() { ++g_calls[1]; }
void Button2() { ++g_calls[2]; }
void Button3() { ++g_calls[3]; }
int g_closed = 0;
void CloseProc() { ++g_closed; }

class MainLoopPasses : public ::testing::Test, public wtest::ScreenTest {
protected:
    void SetUp() override {
        alarm(60);
        Open(32);
        ControlPainter = PaintControlList;
        IdlePhaseLimit = 450;    // a pass that gets nothing ends (before any hover hint) instead of waiting for ever
        LastClickTick = -1000;
        StatusMode = 1;
        TaskBarPinned = 0;
        ActiveImage = ActiveLayer = 0;
        ImageStateChanged = 0;
        LastDesktopClickX = LastDesktopClickY = 0;
        for (int& c : g_calls) c = 0;
        g_closed = 0;
    }
    void TearDown() override {
        IdlePhaseLimit = 0;
        StatusMode = 1;
        Close();
        alarm(0);
    }
    // Runs passes until every queued event has been handled.
    static void RunQueued() {
        for (int i = 0; i < 40 && (vgmem::Pending() > 0 || KeyPressed()); ++i) MainLoopPass();
    }
    static int TextPixelsInStatusLine() {
        int n = 0;
        for (int y = ScreenH - 13; y < ScreenH - 1; ++y)
            for (int x = 106; x < 200; ++x) n += vgmem::ShownPixel(x, y) == vgmem::FramePixel(x, y) &&
                                                      Px(x, y) == TextColor;
        return n;
    }
};

// The bottom strip shows the task bar only while the pointer is in its rows.
TEST_F(MainLoopPasses, StripFollowsThePointer) {
    vgmem::Move(300, 200);
    MainLoopPass();
    EXPECT_EQ(StatusMode, 1);
    EXPECT_GT(TextPixelsInStatusLine(), 0) << "\"Ready.\"";
    vgmem::Move(300, ScreenH - 16);
    MainLoopPass();
    EXPECT_EQ(StatusMode, 2);
    EXPECT_EQ(TextPixelsInStatusLine(), 0) << "an empty task bar";
    vgmem::Move(300, ScreenH - 17);
    MainLoopPass();
    EXPECT_EQ(StatusMode, 1);
    EXPECT_GT(TextPixelsInStatusLine(), 0);
    // While an effect shows its progress there, the strip stays as it is.
    TaskBarPinned = 1;
    vgmem::Move(300, ScreenH - 5);
    MainLoopPass();
    EXPECT_EQ(StatusMode, 1);
    TaskBarPinned = 0;
}

// A click on an inactive window only activates it; the next one reaches its
// controls. The task bar's buttons and the desktop get their clicks too.
TEST_F(MainLoopPasses, ClicksOnWindowsTaskBarAndDesktop) {
    const uint16_t a = AddWindow(50, 60, 300, 260, "A", CloseBox | MinimizeBox);
    BeginControlList();
    AddCommandButton(10, 10, 90, 30, "One", Button1, 0);
    EndControlList(a);
    const uint16_t b = AddWindow(200, 150, 500, 400, "B", CloseBox | MinimizeBox);
    RedrawScreen();
    ASSERT_EQ(ActiveWindow, b);
    const int bx = 50 + 3 + 20, by = 60 + 19 + 20;   // inside "One"
    QueueClick(bx, by);
    RunQueued();
    EXPECT_EQ(ActiveWindow, a);
    EXPECT_EQ(g_calls[1], 0) << "the activating click is not passed on";
    QueueClick(bx, by);
    RunQueued();
    EXPECT_EQ(g_calls[1], 1);

    // Task bar: B's button is the second one.
    MinimizeWindow(b);
    vgmem::Move(250, ScreenH - 8);
    QueueClick(250, ScreenH - 8);
    RunQueued();
    EXPECT_EQ(WindowTable[b].Minimized, 0);
    EXPECT_EQ(ActiveWindow, b);

    // Desktop: strictly inside it the point is remembered; its edge and the strips are not the desktop.
    QueueClick(560, 300);
    RunQueued();
    EXPECT_EQ(LastDesktopClickX, 560);
    EXPECT_EQ(LastDesktopClickY, 300);
    for (auto [x, y] : {std::pair{0, 300}, std::pair{560, 19}, std::pair{560, 10}}) {
        QueueClick(x, y);
        RunQueued();
        EXPECT_EQ(LastDesktopClickX, 560) << x << "," << y;
        EXPECT_EQ(LastDesktopClickY, 300);
    }
}

// With a modal window active, clicks elsewhere beep and change nothing, and
// of the shortcuts only Alt+X and F7 act.
TEST_F(MainLoopPasses, ModalWindowRefusesClicksAndShortcuts) {
    const uint16_t a = AddWindow(50, 60, 300, 260, "A", CloseBox | MinimizeBox);
    const uint16_t m = AddWindow(250, 150, 500, 350, "Modal", CloseBox | Modal);
    RedrawScreen();
    ASSERT_EQ(ActiveWindow, m);
    const unsigned beeps = W32BeepCount();
    QueueClick(100, 100);   // on A
    RunQueued();
    EXPECT_EQ(ActiveWindow, m);
    EXPECT_EQ(W32BeepCount(), beeps + 1);
    QueueClick(560, 420);   // the desktop
    RunQueued();
    EXPECT_EQ(W32BeepCount(), beeps + 2);
    EXPECT_EQ(LastDesktopClickX, 0);

    Key("f10");
    Key("f11");
    RunQueued();
    EXPECT_EQ(WindowTable[a].Minimized, 0);
    EXPECT_EQ(WindowTable[m].Minimized, 0);

    // F7 repaints the screen, the menu bar included.
    const auto before = Snapshot();
    ScreenFillRect(60, 100, 400, 200, MakeColor(1, 2, 3));
    ScreenFillRect(0, 0, 100, 10, MakeColor(1, 2, 3));
    Key("f7");
    RunQueued();
    for (int y = 19; y < ScreenH - 17; ++y)
        for (int x = 0; x < ScreenW; ++x) ASSERT_EQ(Px(x, y), At(before, x, y)) << x << "," << y;
    EXPECT_NE(Px(5, 5), MakeColor(1, 2, 3));
}

// In a dialog the arrow keys step the focused button, Enter clicks it and
// Escape closes the dialog; without buttons or a close box they do nothing.
TEST_F(MainLoopPasses, DialogKeys) {
    const uint16_t d = AddWindow(100, 100, 400, 250, "Dialog", CloseBox);
    BeginControlList();
    AddCommandButton(10, 10, 80, 30, "One", Button1, 0);
    AddCommandButton(90, 10, 160, 30, "Two", Button2, 0);
    AddCommandButton(170, 10, 240, 30, "Three", Button3, 0);
    EndControlList(d);
    WindowTable[d].CloseHandler = CloseProc;
    DrawWindow(d);
    ASSERT_EQ(WindowTable[d].ButtonCount, 3);
    vgmem::Move(450, 300);
    for (const char* k : {"right", "down", "end", "right"}) Key(k);
    RunQueued();
    EXPECT_EQ(WindowTable[d].FocusedButton, 3) << "not above the button count";
    for (const char* k : {"up", "left", "pageup", "up", "left"}) Key(k);
    RunQueued();
    EXPECT_EQ(WindowTable[d].FocusedButton, 1) << "not below 1";
    Key("right");
    Key("enter");
    RunQueued();
    EXPECT_EQ(g_calls[2], 1);
    EXPECT_EQ(g_calls[1] + g_calls[3], 0);
    EXPECT_EQ(MouseX, 450);
    EXPECT_EQ(MouseY, 300);
    Key("escape");
    RunQueued();
    EXPECT_EQ(g_closed, 1);

    // No buttons, no close box: Enter and Escape do nothing.
    const uint16_t e = AddWindow(150, 150, 350, 300, "Bare", 0);
    DrawWindow(e);
    ASSERT_EQ(ActiveWindow, e);
    Key("enter");
    Key("escape");
    RunQueued();
    EXPECT_EQ(WindowTable[e].InUse, 1);
    EXPECT_EQ(g_calls[1] + g_calls[2] + g_calls[3], 1);
    // Escape without a close handler removes the window.
    WindowTable[e].Flags |= CloseBox;
    Key("escape");
    RunQueued();
    EXPECT_EQ(WindowTable[e].InUse, 0);
}

// F10 minimises every normal window with a minimise box; F11 hides the tool
// windows and shows them again.
TEST_F(MainLoopPasses, MinimizeAllAndHideTools) {
    const uint16_t a = AddWindow(50, 60, 300, 260, "A", MinimizeBox);
    const uint16_t c = AddWindow(60, 70, 310, 270, "Stays", CloseBox);
    const uint16_t t = AddWindow(400, 60, 500, 200, "Tool", FloatingTool | MinimizeBox);
    const uint16_t b = AddWindow(100, 100, 350, 300, "B", MinimizeBox);
    RedrawScreen();
    Key("f10");
    RunQueued();
    EXPECT_EQ(WindowTable[a].Minimized, 1);
    EXPECT_EQ(WindowTable[b].Minimized, 1);
    EXPECT_EQ(WindowTable[c].Minimized, 0);
    EXPECT_EQ(WindowTable[t].Minimized, 0);
    EXPECT_EQ(WindowTable[t].RolledUp, 0);
    EXPECT_EQ(ActiveWindow, c);
    EXPECT_EQ(ImageStateChanged, 1);
    MainLoopPass();
    EXPECT_EQ(ImageStateChanged, 0) << "handled by the next pass";

    Key("f11");
    RunQueued();
    EXPECT_EQ(WindowTable[t].Hidden, 1);
    EXPECT_EQ(WindowTable[c].Hidden, 0);
    EXPECT_EQ(WindowAtPoint(450, 100), 0);
    Key("f11");
    RunQueued();
    EXPECT_EQ(WindowTable[t].Hidden, 0);
    EXPECT_EQ(WindowAtPoint(450, 100), t);

    // With every normal window minimised, none stays active.
    WindowTable[c].Flags |= MinimizeBox;
    Key("f10");
    RunQueued();
    EXPECT_EQ(WindowTable[c].Minimized, 1);
    EXPECT_EQ(ActiveWindow, 0);
    const auto after = Snapshot();
    RedrawScreen();
    EXPECT_EQ(Snapshot(), after);
}

// A hint shows after the pointer has rested; a quick click there ends the hint
// and still reaches the control below it.
TEST_F(MainLoopPasses, QuickClickEndsTheHintAndIsTaken) {
    const uint16_t a = AddWindow(50, 60, 300, 260, "A", CloseBox);
    BeginControlList();
    AddCommandButton(10, 10, 90, 30, "One", Button1, 0);
    AddHint(10, 10, 90, 30, "Does one thing");
    EndControlList(a);
    RedrawScreen();
    IdlePhaseLimit = 3000;
    vgmem::Move(73, 99);
    Wait(1200);
    vgmem::Click(vgmem::ButtonLeft, 73, 99);
    const auto before = Snapshot();
    RunQueued();
    EXPECT_EQ(g_calls[1], 1);
    EXPECT_EQ(Px(75, 130), At(before, 75, 130)) << "the hint box is gone";
}

TEST(MainLoopText, MemoryText) {
    struct Case { uint32_t available, inUse; bool image; const char* text; };
    const Case cases[] = {
        {3 * 1048576 + 5, 10 * 1048576 - 1, false, "3Mb/9Mb"},
        {1048575, 0, false, "0Mb/0Mb"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, false, "4,095Mb/4,095Mb"},
        {1500u * 1048576, 2047u * 1048576, true, "1,500Mb/2,047Mb (100%)"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeMemoryText(c.available, c.inUse, c.image).Str(), c.text);
}

}  // namespace
