// Pointer, keys and ticks, driven through the memory backend's input queue.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "gui/input.h"
#include "gui/vg.h"
#include "vidgate/vgmem.h"

namespace {

// What MouseClicked answers for the held left button 3 and then 4 ticks after
// the last click, and the tick it was asked at. The tick is read again, so that
// a tick change between the two questions cannot mislead.
struct HeldAnswers {
    bool early, late;
    int32_t tick;
};
HeldAnswers AskHeldLeftAfterThreeAndFourTicks() {
    HeldAnswers a{};
    do {
        a.tick = GetTicks();
        LastClickTick = a.tick - 3;
        a.early = MouseClicked(LeftButton);
        LastClickTick = a.tick - 4;
        a.late = MouseClicked(LeftButton);
    } while (GetTicks() != a.tick);
    return a;
}

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(VgInitialize(), 0);
        vgmem::Reset();
        VgSetPointerHandler(MouseEventHandler);
        MouseButtons = 0;
        MouseX = MouseY = 0;
        SetMouseRange(0, 0, 639, 479);
        while (KeyPressed()) ReadKey();
    }
    void TearDown() override {
        vgmem::Reset();  // also lifts the gateway's pointer range
        VgSetPointerHandler(nullptr);
        MouseButtons = 0;
        MouseRangeX1 = MouseRangeY1 = 0;
        MouseRangeX2 = MouseRangeY2 = INT32_MAX;
    }
};

TEST_F(Input, PointerIsClampedToTheRange) {
    SetMouseRange(10, 20, 100, 200);
    struct Case { int x, y, wantX, wantY; };
    const Case cases[] = {
        {50, 60, 50, 60}, {5, 60, 10, 60}, {500, 60, 100, 60}, {50, -7, 50, 20},
        {50, 900, 50, 200}, {-1000, -1000, 10, 20}, {100, 200, 100, 200},
    };
    for (const Case& c : cases) {
        vgmem::Move(c.x, c.y);
        MouseButtonDown(LeftButton);  // any polling query hands the event on
        int32_t x = -1, y = -1;
        GetMousePos(x, y);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
    // The handler clamps by itself as well, whatever the gateway passes on.
    MouseEventHandler(0, 500, -5, RightButton);
    EXPECT_EQ(MouseX, 100);
    EXPECT_EQ(MouseY, 20);
    EXPECT_EQ(MouseButtons, RightButton);
    MouseButtons = 0;
    // GetMousePos alone does not poll.
    vgmem::Move(60, 70);
    int32_t x, y;
    GetMousePos(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_TRUE(MouseInRect(10, 20, 100, 200));  // on the right and bottom edges
    EXPECT_FALSE(MouseInRect(10, 20, 99, 200));
    KeyPressed();
    EXPECT_TRUE(MouseInRect(60, 70, 60, 70));

    SetMousePos(33, 44);
    GetMousePos(x, y);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
}

TEST_F(Input, ButtonsAndClickRepeat) {
    vgmem::Move(5, 5);
    vgmem::Press(vgmem::ButtonRight);
    EXPECT_TRUE(MouseButtonDown(LeftButton + RightButton));
    EXPECT_TRUE(MouseButtonDown(RightButton));
    EXPECT_FALSE(MouseButtonDown(LeftButton));
    EXPECT_FALSE(MouseClicked(LeftButton));
    vgmem::Release(vgmem::ButtonRight);
    EXPECT_FALSE(MouseButtonDown(LeftButton + RightButton));

    vgmem::Press(vgmem::ButtonLeft);
    LastClickTick = GetTicks() - 100;
    EXPECT_TRUE(MouseClicked(LeftButton));
    EXPECT_FALSE(MouseClicked(LeftButton));  // still held: no second click yet
    EXPECT_FALSE(MouseClicked(LeftButton));
    // Three ticks after the last click is too soon, four is enough.
    const HeldAnswers held = AskHeldLeftAfterThreeAndFourTicks();
    EXPECT_FALSE(held.early);
    EXPECT_TRUE(held.late);
    EXPECT_EQ(LastClickTick, held.tick);
    // Clearing the buttons forgets a handled press while the button stays down.
    MouseButtons = 0;
    LastClickTick = GetTicks() - 100;
    EXPECT_FALSE(MouseClicked(LeftButton));
    EXPECT_FALSE(MouseButtonDown(LeftButton));
    vgmem::Release(vgmem::ButtonLeft);
    vgmem::Press(vgmem::ButtonLeft);
    EXPECT_FALSE(MouseButtonDown(LeftButton));  // the release is handed on first
    EXPECT_TRUE(MouseClicked(LeftButton));
}

// One press is one click: a new press is reported at once, even right after
// the last click, and a held one again only 4 ticks after the last true
// answer; another button's press is new on its own; a press forgotten by
// clearing the buttons is no new press when the next event shows it held.
TEST_F(Input, ANewPressClicksAtOnceAHeldOneRepeatsAfterFourTicks) {
    vgmem::Move(5, 5);
    vgmem::Press(vgmem::ButtonLeft);
    LastClickTick = GetTicks();
    EXPECT_TRUE(MouseClicked(LeftButton)) << "a new press, however soon after the last click";
    EXPECT_FALSE(MouseClicked(LeftButton)) << "held";
    vgmem::Release(vgmem::ButtonLeft);
    EXPECT_FALSE(MouseClicked(LeftButton));
    vgmem::Press(vgmem::ButtonLeft);
    EXPECT_TRUE(MouseClicked(LeftButton)) << "a quick second press";
    const HeldAnswers held = AskHeldLeftAfterThreeAndFourTicks();
    EXPECT_FALSE(held.early);
    EXPECT_TRUE(held.late) << "held for 4 ticks: the press repeats";
    vgmem::Press(vgmem::ButtonRight);
    EXPECT_FALSE(MouseClicked(LeftButton)) << "the left one is still only held";
    EXPECT_TRUE(MouseClickedNow(RightButton)) << "the right press is new";
    EXPECT_FALSE(MouseClickedNow(RightButton));
    MouseButtons = 0;
    LastClickTick = GetTicks();
    vgmem::Move(6, 6);
    EXPECT_TRUE(MouseButtonDown(LeftButton | RightButton));
    EXPECT_FALSE(MouseClickedNow(LeftButton | RightButton)) << "the forgotten presses stay forgotten";
    vgmem::Release(vgmem::ButtonLeft);
    vgmem::Release(vgmem::ButtonRight);
    EXPECT_TRUE(MouseButtonDown(RightButton)) << "one change of the buttons a poll";
    EXPECT_FALSE(MouseButtonDown(LeftButton | RightButton));
}

TEST_F(Input, KeysAndModifiers) {
    EXPECT_EQ(KeyPressed(), 0);
    vgmem::Key('a');
    vgmem::Key(0, 72);  // up
    EXPECT_NE(KeyPressed(), 0);
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_EQ(ReadKey(), 72);
    EXPECT_EQ(KeyPressed(), 0);
    ASSERT_TRUE(vgmem::KeyByName("alt+x"));
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_EQ(ReadKey(), 45);

    struct Case { int mods; bool ctrl, alt, left, right; };
    const Case cases[] = {
        {0, false, false, false, false},
        {vgmem::ModCtrl, true, false, false, false},
        {vgmem::ModAlt, false, true, false, false},
        {vgmem::ModLeftShift, false, false, true, false},
        {vgmem::ModRightShift, false, false, false, true},
        {vgmem::ModCtrl | vgmem::ModRightShift, true, false, false, true},
    };
    for (const Case& c : cases) {
        vgmem::Modifiers(c.mods);
        EXPECT_EQ(CtrlKeyDown(), c.ctrl) << c.mods;
        EXPECT_EQ(AltKeyDown(), c.alt) << c.mods;
        EXPECT_EQ(LeftShiftDown(), c.left) << c.mods;
        EXPECT_EQ(RightShiftDown(), c.right) << c.mods;
        EXPECT_EQ(ShiftKeyDown(), c.left || c.right) << c.mods;
    }
}

TEST_F(Input, WaitMsWaitsForTheNextTickWithoutPolling) {
    vgmem::Key('q');
    const int32_t start = GetTicks();
    const auto t0 = std::chrono::steady_clock::now();
    WaitMs(50);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(GetTicks() - start, 1);
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(vgmem::Pending(), 1u);  // the key is still in the gateway's queue
    EXPECT_EQ(ReadKey(), 'q');
}

}  // namespace
