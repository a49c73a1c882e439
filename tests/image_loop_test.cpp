// The main loop and the image store together: the active image and layer follow the
// active image window, Alt+F4 closes that image, and the pass sweeps blocks that no
// document holds.
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "cputime.h"
#include "effects/effectrun.h"
#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/strip.h"
#include "image/colrange.h"
#include "image/compose.h"
#include "image/slots.h"
#include "shell/mainloop.h"
#include "win32/win32.h"
#include "window_testkit.h"

namespace {

// A clock whose minute turns from 10:07 to 10:08 at a given moment.
uint32_t g_minuteTurns = UINT32_MAX;
void TurningClock(int& hour, int& minute) {
    hour = 10;
    minute = GetTickCount() >= g_minuteTurns ? 8 : 7;
}

class ImageLoop : public ::testing::Test, public wtest::ScreenTest {
protected:
    void SetUp() override {
        alarm(60);
        Open(32);
        ControlPainter = PaintControlList;
        IdlePhaseLimit = 450;
        InitImageUnit();
        ActiveImage = ActiveLayer = 0;
    }
    void TearDown() override {
        for (int n = 1; n <= kMaxImages; ++n) Img(n).Changed = 0;
        CloseAllImages();
        InitImageUnit();
        IdlePhaseLimit = 0;
        Close();
        alarm(0);
    }
    static void RunQueued() {
        for (int i = 0; i < 40 && (vgmem::Pending() > 0 || KeyPressed()); ++i) MainLoopPass();
    }
    static uint16_t OpenWindowFor(uint16_t n) {
        const uint16_t w = AddWindow(50, 50, 250, 200, "img", CloseBox | DocumentWindow);
        WindowTable[w].ImageNumber = n;
        WindowTable[w].CloseHandler = CloseImage;
        Img(n).Window = w;
        DrawWindow(w);
        ActivateWindow(w);
        return w;
    }
};

TEST_F(ImageLoop, ActiveImageFollowsItsWindowAndAltF4ClosesIt) {
    const uint16_t n = CreateImage(8, 8, 72, "img", 2);
    NewLayer(n, 4, 4, 0, 0, 0, 0);
    const uint16_t w = OpenWindowFor(n);
    MainLoopPass();
    EXPECT_EQ(ActiveImage, n);
    EXPECT_EQ(ActiveLayer, 2);
    ASSERT_TRUE(vgmem::KeyByName("alt+f4"));
    RunQueued();
    EXPECT_EQ(+Img(n).InUse, 0);
    EXPECT_EQ(+WindowTable[w].InUse, 0);
    MainLoopPass();
    EXPECT_EQ(ActiveImage, 0);
}

TEST_F(ImageLoop, CtrlROpensTheColorRangeOfTheActiveImage) {
    ASSERT_TRUE(vgmem::KeyByName("ctrl+r"));
    RunQueued();
    EXPECT_EQ(ColorRangeWindow, 0) << "no image, no dialog";
    const uint16_t n = CreateImage(30, 8, 72, "img", 2);
    OpenWindowFor(n);
    MainLoopPass();
    ASSERT_TRUE(vgmem::KeyByName("ctrl+r"));
    RunQueued();
    ASSERT_NE(ColorRangeWindow, 0);
    EXPECT_EQ(WindowTable[ColorRangeWindow].Title.View(), "Select color range");
    EXPECT_EQ(ColorRangeImage, n);
    const BlockHandle composite = ColorRangeBuffer;
    ASSERT_NE(composite, 0);
    MainLoopPass();
    EXPECT_EQ(+BlockTable[composite].inUse, 1) << "the pass's sweep leaves the dialog's composite";
    ASSERT_TRUE(vgmem::KeyByName("escape"));
    RunQueued();
    EXPECT_EQ(ColorRangeWindow, 0);
    EXPECT_EQ(ColorRangeBuffer, 0);
    EXPECT_EQ(+BlockTable[composite].inUse, 0);
}

TEST_F(ImageLoop, PassesSweepBlocksOnlyWithoutDocuments) {
    static BlockHandle leaked;
    AllocBlock(leaked, 64);
    const uint16_t n = CreateImage(8, 8, 72, "img", 2);
    MainLoopPass();
    EXPECT_EQ(+BlockTable[leaked].inUse, 1);
    CloseImageSlot(n);
    MainLoopPass();
    EXPECT_EQ(+BlockTable[leaked].inUse, 0);
}

// With no input at all an idle pass keeps the clock's time (a minute that
// turns while it rests is on the screen within a second) and gives the
// processor back: three seconds of rest with an image open, the effect
// stepper and the compositor in the idle hook, cost well under a twentieth of a
// second of processor time.
TEST_F(ImageLoop, AnIdlePassKeepsTheClockAndRests) {
    void (*const savedClock)(int&, int&) = ReadClockTime;
    void (*const savedIdle)() = IdleHook;
    void (*const savedRender)() = RenderHook;
    ReadClockTime = TurningClock;
    IdleHook = StepEffects;
    RenderHook = RenderPending;
    g_minuteTurns = UINT32_MAX;
    const uint16_t n = CreateImage(64, 48, 72, "img", 2);
    OpenWindowFor(n);
    MainLoopPass();   // composites the image and shows 10:07
    EXPECT_EQ(LastClockMinute, 7);

    g_minuteTurns = GetTickCount() + 500;
    IdlePhaseLimit = 3000;
    const double before = ProcessCpuSeconds();
    MainLoopPass();
    const double used = ProcessCpuSeconds() - before;
    EXPECT_LT(used, 0.05) << "three seconds of rest took " << used << " s";

    const int X = wtest::ScreenW - 1;
    auto box = [X](bool shown) {
        std::vector<uint32_t> px;
        for (int y = 5; y <= 13; ++y)
            for (int x = X - 46; x <= X - 7; ++x) px.push_back(shown ? vgmem::ShownPixel(x, y) : vgmem::FramePixel(x, y));
        return px;
    };
    const std::vector<uint32_t> rested = box(true);
    LastClockMinute = 60;
    DrawClock();
    EXPECT_EQ(rested, box(false)) << "the screen shows 10:08";
    g_minuteTurns = UINT32_MAX;
    LastClockMinute = 60;
    DrawClock();
    EXPECT_NE(rested, box(false)) << "10:07 looks otherwise";

    ReadClockTime = savedClock;
    IdleHook = savedIdle;
    RenderHook = savedRender;
}

}  // namespace
