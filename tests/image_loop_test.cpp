// The main loop and the image store together: the active image and layer follow the
// active image window, Alt+F4 closes that image, and the pass sweeps blocks that no
// document holds.
#include <unistd.h>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "image/colrange.h"
#include "image/slots.h"
#include "shell/mainloop.h"
#include "window_testkit.h"

namespace {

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

}  // namespace
