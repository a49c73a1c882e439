// Click dispatch on the memory backend: every control type clicked through
// the event queue and its bound variable or procedure checked, Tab and
// Shift+Tab between fields, scroll-bar auto-repeat, tab pages, the title-bar
// boxes, z order and the refusal beside a modal window.
#include "window_testkit.h"

#include <initializer_list>
#include <string>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/edit.h"
#include "gui/menu.h"
#include "win32/win32.h"

namespace {

using namespace wtest;

// Drives HandleWindowClick with scripted mouse and key input, then compares bound variables,
// window records and probe counters with worked-out values. A test adds a window, fills a control
// list between BeginControlList and Done, and queues a gesture; the fixture's helpers poll until
// the press arrives, dispatch it to the named window and drain the rest of the queue. Callbacks
// are plain functions without a context argument, so they report through the globals here, which
// SetUp clears before each test.
int g_commands = 0;
void CountCommand() { ++g_commands; }
std::vector<std::pair<int, int>> g_areaClicks;
void AreaProbe(int16_t x, int16_t y) { g_areaClicks.emplace_back(x, y); }
bool g_closed = false;
void CloseProbe() { g_closed = true; }

// What the paint area saw on each redraw of the scroll-bar window.
struct PaintSeen {
    // While this is null PaintProbe records nothing, so a test chooses which redraws count by
    // setting and clearing it.
    const int16_t* watched = nullptr;
    std::vector<int> values;
    std::vector<uint32_t> times;
    std::vector<int> held;
} g_paint;
// Records a redraw only when the watched value differs from the last one kept, so repeated drawing
// of the same value adds no entry. The three vectors grow together and share their index.
void PaintProbe(int16_t, int16_t, int16_t, int16_t) {
    if (!g_paint.watched) return;
    const int v = *g_paint.watched;
    if (!g_paint.values.empty() && g_paint.values.back() == v) return;
    g_paint.values.push_back(v);
    g_paint.times.push_back(GetTickCount());
    g_paint.held.push_back(NoArrowHeld);
}

class ClickTest : public ::testing::Test, public ScreenTest {
protected:
    ClipRectangle desktop{};
    void SetUp() override {
        // DesktopArea is a global, so it is saved ahead of Open and put back after Close to keep a
        // test's desktop from reaching the next one.
        desktop = DesktopArea;
        Open(32);
        LoadWidgetPictures();
        SelectFont(1);
        InitEditFields();
        InitClickDispatch();
        LastClickTick = 0;
        g_commands = 0;
        g_areaClicks.clear();
        g_closed = false;
        g_paint = PaintSeen{};
    }
    void TearDown() override {
        // A fatal assertion between BeginControlList and Done leaves a list under construction; it
        // is ended here for window 0, which is no real window, before the screen closes.
        if (ControlBuildBuffer) EndControlList(0);
        Close();
        DesktopArea = desktop;
    }
    // Screen position of a client-relative point of window n.
    static int SX(uint16_t n, int x) {
        // GetClientArea gives the client edges relative to the window's corner, so a screen
        // position is the window's X1 plus that offset plus x.
        int32_t ox, oy, r, b;
        GetClientArea(n, ox, oy, r, b);
        return WindowTable[n].X1 + ox + x;
    }
    static int SY(uint16_t n, int y) {
        int32_t ox, oy, r, b;
        GetClientArea(n, ox, oy, r, b);
        return WindowTable[n].Y1 + oy + y;
    }
    static std::string At(const char* cmd, int x, int y) {
        return std::string(cmd) + " " + std::to_string(x) + " " + std::to_string(y);
    }
    // Queues a gesture, waits until its press arrives, dispatches it to
    // window n and lets the rest of the queue drain.
    static void Gesture(uint16_t n, std::initializer_list<std::string> lines) {
        // The assertions in this helper return from the helper alone; a failure is recorded, but
        // the calling test goes on.
        for (const std::string& l : lines) ASSERT_TRUE(vgmem::RunScriptLine(l)) << l;
        // MouseButtonDown advances the script as it polls. The second condition ends the loop once
        // the queue is empty, so a gesture without a press fails the next assertion instead of
        // spinning for ever.
        while (!MouseButtonDown(LeftButton) && vgmem::Pending()) {
        }
        ASSERT_TRUE(MouseButtons & LeftButton) << "the gesture has no press";
        // Only the part up to the press has been played by now. Waits, moves and the release are
        // still queued and are consumed while the control tracks the button.
        HandleWindowClick(n);
        while (vgmem::Pending()) VgPoll();
        // A button bit left over from this gesture would satisfy the press check of the next one.
        MouseButtons = 0;
    }
    // A click at a screen point, then keys or other lines.
    static void ClickThen(uint16_t n, int x, int y, std::initializer_list<std::string> after = {}) {
        // The extra lines are queued behind the click before anything is dispatched, because
        // HandleWindowClick does not return until an edit field is left; its keys must already be
        // waiting.
        std::vector<std::string> lines{At("move", x, y), "down left", "up left"};
        lines.insert(lines.end(), after.begin(), after.end());
        for (const std::string& l : lines) ASSERT_TRUE(vgmem::RunScriptLine(l)) << l;
        while (!MouseButtonDown(LeftButton) && vgmem::Pending()) {
        }
        ASSERT_TRUE(MouseButtons & LeftButton);
        HandleWindowClick(n);
        while (vgmem::Pending()) VgPoll();
        MouseButtons = 0;
    }
    static uint16_t Dialog(int x1, int y1, int x2, int y2, uint16_t flags = CloseBox) {
        // The result is checked with EXPECT, not ASSERT, since a fatal assertion can only stand in
        // a function returning void.
        const uint16_t n = AddWindow(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), "Dialog", flags);
        EXPECT_NE(n, 0);
        return n;
    }
    static void Done(uint16_t n) {
        ASSERT_TRUE(EndControlList(n));
        DrawWindow(n);
    }
};

// ModalResult is the button's place in the whole control list, counted from 1, so the tab header
// before the buttons makes "Yes" 2 and "No" 3.
TEST_F(ClickTest, PushButtonsReportTheirListPositionOnlyWhenReleasedInside) {
    int16_t page = 1;
    const uint16_t n = Dialog(100, 100, 399, 299);
    BeginControlList();
    AddTabPage("", &page);                            // record 1: headers count too
    AddPushButton(10, 40, 70, 57, "Yes", 0);          // 2
    AddPushButton(80, 40, 140, 57, "No", 0);          // 3
    AddLabel(10, 70, "text", 0, 0);                   // 4
    AddPushButton(150, 40, 210, 57, "Off", CtlDisabled);
    Done(n);
    ClickThen(n, SX(n, 100), SY(n, 48));
    EXPECT_EQ(ModalResult, 3);
    ClickThen(n, SX(n, 20), SY(n, 48));
    EXPECT_EQ(ModalResult, 2);
    // The pointer leaves downwards, from y 48 to y 120, while the button ends at 57. ModalResult
    // still held 2 from the click before, so the 0 shows that a dispatch clears the old result.
    Gesture(n, {At("move", SX(n, 100), SY(n, 48)), "down left", "wait 150", At("move", SX(n, 100), SY(n, 120)),
                "up left"});
    EXPECT_EQ(ModalResult, 0) << "released outside";
    ClickThen(n, SX(n, 160), SY(n, 48));
    EXPECT_EQ(ModalResult, 0) << "disabled";
    ClickThen(n, SX(n, 20), SY(n, 72));
    EXPECT_EQ(ModalResult, 0) << "a label is never acted on";
}

TEST_F(ClickTest, CommandButtonRunsOnReleaseInsideElseTheWalkGoesOn) {
    const uint16_t n = Dialog(100, 100, 399, 299);
    BeginControlList();
    // Added before the area that it overlaps, so the walk through the list meets the button first.
    AddCommandButton(10, 40, 70, 57, "Go", CountCommand, 0);
    AddClickArea(0, 30, 200, 130, AreaProbe);   // lies under the button
    Done(n);
    ClickThen(n, SX(n, 30), SY(n, 45));
    EXPECT_EQ(g_commands, 1);
    EXPECT_TRUE(g_areaClicks.empty()) << "the walk ends after the command";
    Gesture(n, {At("move", SX(n, 30), SY(n, 45)), "down left", "wait 150", At("move", SX(n, 30), SY(n, 100)),
                "up left"});
    EXPECT_EQ(g_commands, 1);
    ASSERT_EQ(g_areaClicks.size(), 1u) << "released outside: the next record gets the press";
    // The area starts at (0, 30), so the press at (30, 45) becomes (30, 15). The press position
    // counts: the release at y 100 would have given 70.
    EXPECT_EQ(g_areaClicks[0], std::make_pair(30, 15)) << "relative to the area's corner";
}

// Bound variables may sit unaligned in packed records.
#pragma pack(push, 1)
struct Packed {
    // Lies directly before byteValue and must still be 0 at the end, which shows a store that
    // strays below its field.
    uint8_t pad;
    uint8_t byteValue;
    int16_t shortValue;
    int32_t longValue;
    double realValue;
    PStr<4> name;
};
#pragma pack(pop)
// Gets the address by byte arithmetic, so no typed pointer or reference to a packed member is
// formed.
void* FieldOf(Packed& v, size_t offset) { return reinterpret_cast<uint8_t*>(&v) + offset; }

TEST_F(ClickTest, EditFieldsStoreTypedValuesByKind) {
    Packed v{};
    v.shortValue = 1;
    v.longValue = 2;
    v.realValue = 3;
    v.name = "ab";
    const uint16_t n = Dialog(100, 100, 499, 399);
    BeginControlList();
    AddEditField(10, 10, 110, 27, FieldOf(v, offsetof(Packed, byteValue)), EditByte);
    AddEditField(10, 40, 110, 57, FieldOf(v, offsetof(Packed, shortValue)), EditInt16);
    AddEditField(10, 70, 110, 87, FieldOf(v, offsetof(Packed, longValue)), EditInt32);
    AddEditField(10, 100, 110, 117, FieldOf(v, offsetof(Packed, realValue)), EditFloat);
    AddEditField(10, 130, 110, 147, v.name, 0);
    Done(n);
    struct Case {
        int y;
        const char* typed;
    } cases[] = {{15, "300"}, {45, "70000"}, {75, "-123456"}, {105, "2.5"}, {135, "abcdefg"}};
    // Typing replaces the old text: the name starts as "ab" and ends as "abcd", not "abab". Enter
    // ends the field and stores its value.
    for (const Case& c : cases) ClickThen(n, SX(n, 50), SY(n, c.y), {std::string("type ") + c.typed, "key enter"});
    EXPECT_EQ(v.byteValue, 255) << "byte fields are clamped";
    // 70000 - 65536 leaves 4464. The casts here and below make copies, as the macros take their
    // arguments by reference and a packed member cannot be bound to one.
    EXPECT_EQ(int16_t(v.shortValue), int16_t(70000 & 0xFFFF)) << "16-bit fields keep the low bits";
    EXPECT_EQ(int32_t(v.longValue), -123456);
    EXPECT_DOUBLE_EQ(double(v.realValue), 2.5);
    EXPECT_EQ(v.name.Str(), "abcd") << "the text never outgrows its variable";
    EXPECT_EQ(v.pad, 0);
    ClickThen(n, SX(n, 50), SY(n, 15), {"type -4", "key enter"});
    EXPECT_EQ(v.byteValue, 0);
}

TEST_F(ClickTest, TabAndShiftTabMoveBetweenFields) {
    PStr<32> a("a");
    int16_t s = 0;
    int32_t c = 0;
    int16_t other = 0;
    const uint16_t n = Dialog(100, 100, 499, 399);
    BeginControlList();
    AddEditField(10, 10, 110, 27, a, 0);
    AddLabel(10, 30, "between", 0, 0);
    AddSpinEdit(10, 40, 110, 57, &s, -100, 100, 0);
    AddEditField(10, 70, 110, 87, &c, EditInt32);
    AddCheckBox(150, 10, &other, "x", 0);   // never reached by the restart
    Done(n);
    // The first Tab passes over the label to the spin field, the second goes on to the last edit
    // field, and the third finds no field after it.
    ClickThen(n, SX(n, 50), SY(n, 15), {"type p", "key tab", "type 7", "key tab", "type 42", "key tab"});
    EXPECT_EQ(a.Str(), "p");
    EXPECT_EQ(s, 7);
    EXPECT_EQ(c, 42) << "Tab in the last field leaves editing";
    EXPECT_EQ(other, 0);
    EXPECT_EQ(FieldExitKey, 0);
    // The same chain backwards, started in the last field: 5 goes to c, 3 to s and q to a.
    ClickThen(n, SX(n, 50), SY(n, 75), {"type 5", "key shift+tab", "type 3", "key shift+tab", "type q", "key enter"});
    EXPECT_EQ(c, 5);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(a.Str(), "q");
    // Shift+Tab in the first field does nothing more.
    ClickThen(n, SX(n, 50), SY(n, 15), {"type r", "key shift+tab", "type 99"});
    // The 99 typed after Shift+Tab reaches no field: a is not "r99" and s keeps its 3. Those keys
    // stay queued until the loop below reads them, so they cannot leak into later input.
    EXPECT_EQ(a.Str(), "r");
    EXPECT_EQ(s, 3);
    while (KeyPressed()) ReadKey();
}

TEST_F(ClickTest, SpinFieldArrowsAndTypingStayInRange) {
    int16_t s = 4;
    const uint16_t n = Dialog(100, 100, 399, 299);
    BeginControlList();
    AddSpinEdit(10, 10, 80, 27, &s, -5, 5, 0);
    Done(n);
    // The arrows sit at the right end of the field: 4 pixels below its top is the raising one, 12
    // pixels below the lowering one.
    const int x2 = SX(n, 80), y1 = SY(n, 10);
    ClickThen(n, x2 - 5, y1 + 4);
    EXPECT_EQ(s, 5);
    ClickThen(n, x2 - 5, y1 + 4);
    EXPECT_EQ(s, 5) << "clamped to the maximum";
    ClickThen(n, x2 - 5, y1 + 12);
    EXPECT_EQ(s, 4);
    // Typed values obey the same limits as the arrows, so -77 is stored as -5.
    ClickThen(n, SX(n, 30), y1 + 8, {"type -77", "key enter"});
    EXPECT_EQ(s, -5);
}

// A slider 100 pixels long turns the pointer's offset into a value by offset x range / 100, so on
// the 0 to 10 slider offset 33 is 3.3 and offset 35 is 3.5.
TEST_F(ClickTest, SliderJumpsBeyondThreePixelsAndFollowsTheDrag) {
    int16_t fine = 50, coarse = 0, inverted = 3, empty = 7;
    const uint16_t n = Dialog(100, 100, 399, 299);
    BeginControlList();
    AddSlider(20, 119, 20, &fine, 0, 100);     // 100 pixels
    AddSlider(20, 119, 50, &coarse, 0, 10);
    AddSlider(20, 119, 80, &inverted, 10, 0);  // as a plug-in may give them
    // Minimum and maximum are equal, so the range is 0; a click must neither divide by it nor move
    // the value.
    AddSlider(20, 119, 110, &empty, 7, 7);
    Done(n);
    ClickThen(n, SX(n, 20 + 53), SY(n, 22));
    EXPECT_EQ(fine, 50) << "3 pixels from the thumb: no jump";
    ClickThen(n, SX(n, 20 + 54), SY(n, 22));
    EXPECT_EQ(fine, 54);
    ClickThen(n, SX(n, 20 + 33), SY(n, 52));
    EXPECT_EQ(coarse, 3) << "to the nearer step";
    // The thumb stands at offset 30 for the value 3, so offset 35 is 5 pixels away and far enough
    // to jump.
    ClickThen(n, SX(n, 20 + 35), SY(n, 52));
    EXPECT_EQ(coarse, 4) << "a half goes to the even step";
    // The press at offset 10 lies 30 pixels from the thumb at 40 and jumps at once; offset 72 then
    // means 7, and offset 500 lies far past the end.
    Gesture(n, {At("move", SX(n, 20 + 10), SY(n, 52)), "down left", "wait 100", At("move", SX(n, 20 + 72), SY(n, 60)),
                "wait 100", At("move", SX(n, 20 + 500), SY(n, 60)), "wait 100", "up left"});
    EXPECT_EQ(coarse, 10) << "follows the pointer, clamped to the maximum";
    ClickThen(n, SX(n, 20 + 60), SY(n, 82));
    // With the limits reversed the click settles on the first limit given, 10.
    EXPECT_EQ(inverted, 10);
    ClickThen(n, SX(n, 20 + 60), SY(n, 112));
    EXPECT_EQ(empty, 7);
}

TEST_F(ClickTest, DropDownRadioAndCheckBox) {
    static uint8_t list[64];
    // AddMenuItem moves w on as it appends, while list keeps the start that AddDropDown needs.
    uint8_t* w = list;
    AddMenuItem(w, "One", 0);
    AddMenuItem(w, "Two", 0);
    AddMenuItem(w, "Three", 0);
    int16_t choice = 1, radio = 1;
    uint8_t check = 0, odd = 7;
    const uint16_t n = Dialog(100, 100, 399, 299);
    BeginControlList();
    AddDropDown(10, 10, 150, 27, list, &choice);
    AddRadioButton(10, 100, "A", 1, &radio, 0);
    AddRadioButton(10, 115, "B", 2, &radio, 0);
    AddCheckBox(10, 140, &check, "C", 0);
    AddCheckBox(10, 160, &odd, "D", 0);
    Done(n);
    const int x1 = SX(n, 10), y2 = SY(n, 27);
    // One held press does it all: it opens the list below the field, moves 39 pixels into it and
    // picks the third item on release. Items count from 1.
    Gesture(n, {At("move", x1 + 40, y2 - 8), "down left", "wait 300", At("move", x1 + 10, y2 + 1 + 39), "wait 200",
                "up left"});
    EXPECT_EQ(choice, 3);
    // PopupMinWidth is a global and must be back at 0 once the list has closed, or it would reach
    // the next popup.
    EXPECT_EQ(PopupMinWidth, 0);
    ClickThen(n, SX(n, 14), SY(n, 118));
    EXPECT_EQ(radio, 2);
    ClickThen(n, SX(n, 14), SY(n, 143));
    EXPECT_EQ(check, 1);
    ClickThen(n, SX(n, 14), SY(n, 143));
    EXPECT_EQ(check, 0);
    ClickThen(n, SX(n, 14), SY(n, 163));
    EXPECT_EQ(odd, 1) << "anything but 1 turns on";
}

TEST_F(ClickTest, ScrollBarStepsPagesAndDrags) {
    int16_t p = 0, max = 60;
    const uint16_t n = Dialog(100, 100, 399, 299);
    BeginControlList();
    AddScrollBar(200, 10, 213, 150, &p, 0, &max);   // vertical: arrows 10..23 and 137..150
    Done(n);
    const int x = SX(n, 206);
    ClickThen(n, x, SY(n, 144));
    EXPECT_EQ(p, 1);
    ClickThen(n, x, SY(n, 15));
    EXPECT_EQ(p, 0);
    ClickThen(n, x, SY(n, 15));
    EXPECT_EQ(p, 0) << "stays at the minimum";
    ClickThen(n, x, SY(n, 130));
    EXPECT_EQ(p, 15) << "a press after the thumb pages down";
    // At 15 the thumb has moved 15 x 37 / 60, about 9 pixels, which leaves a strip of track
    // between the arrow's end at 23 and the thumb; y 28 lies in it.
    ClickThen(n, x, SY(n, 28));
    EXPECT_EQ(p, 0) << "before the thumb pages up";
    // Thumb 74 long over a 111-pixel track: 60 positions over 37 pixels.
    Gesture(n, {At("move", x, SY(n, 50)), "down left", "wait 100", At("move", x, SY(n, 60)), "wait 100", "up left"});
    EXPECT_EQ(p, 16) << "10 pixels of 60/37 positions each";
    // The thumb has followed the last drag, so y 60 still lies on it. The pointer ends far below
    // the bar and the value stops at the maximum.
    Gesture(n, {At("move", x, SY(n, 60)), "down left", "wait 100", At("move", x, SY(n, 400)), "wait 100", "up left"});
    EXPECT_EQ(p, 60);
}

TEST_F(ClickTest, ScrollBarWithoutRangeIgnoresClicks) {
    struct Case {
        // The first three cases have no room above the minimum 0. The last one has the range 0 to
        // 4 but a value beyond it, which clicks must leave at 9 and not pull back to 4.
        int16_t p, max;
    } cases[] = {{0, 0}, {5, 0}, {-3, -10}, {9, 4}};
    for (const Case& c : cases) {
        int16_t p = c.p, max = c.max;
        const uint16_t n = Dialog(100, 100, 399, 299);
        BeginControlList();
        AddScrollBar(10, 10, 200, 23, &p, 0, &max);   // horizontal
        Done(n);
        // The three points hit the left arrow, the track and the right arrow.
        for (int cx : {15, 100, 195}) ClickThen(n, SX(n, cx), SY(n, 16));
        EXPECT_EQ(p, c.p) << c.p << " of " << c.max;
        // The window is bound to p and max of this round, so it has to go before they leave scope.
        uint16_t m = n;
        RemoveWindow(m);
    }
}

// A press on an arrow steps once; held on, the arrow repeats at the pace of a
// held button (4 ticks, more than 165 ms apart), each repeat after the first
// one step larger, until the maximum.
TEST_F(ClickTest, HeldArrowRepeatsWithGrowingSteps) {
    struct Case { int holdMs; std::vector<int> values; };
    const Case cases[] = {
        {120, {1}},                          // an ordinary click
        {1700, {1, 2, 4, 7, 11, 16, 20}},    // six repeats take at most 25 ticks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdMs);
        int16_t p = 0, max = 20;
        g_paint = PaintSeen{};
        const uint16_t n = Dialog(100, 100, 399, 299);
        BeginControlList();
        AddScrollBar(10, 10, 200, 23, &p, 0, &max);
        // HandleWindowClick does not return while the arrow is held, so the steps in between are
        // observed through this area, which is redrawn after each one.
        AddPaintArea(0, 100, 10, 110, PaintProbe);
        Done(n);
        // Set after Done, so the first drawing with the value 0 is not recorded.
        g_paint.watched = &p;
        Gesture(n, {At("move", SX(n, 195), SY(n, 16)), "down left", "wait " + std::to_string(c.holdMs), "up left"});
        g_paint.watched = nullptr;
        // The step after 16 would be 6 and give 22, so the last value is cut to 20. The 120 ms
        // hold ends before the first repeat is due.
        EXPECT_EQ(g_paint.values, c.values) << "steps 1, 1, 2, 3, ... up to the maximum";
        for (size_t i = 1; i < g_paint.times.size(); ++i)
            EXPECT_GT(g_paint.times[i] - g_paint.times[i - 1], 160u) << "repeat " << i;
        for (int h : g_paint.held) EXPECT_EQ(h, 0) << "the arrow is drawn held meanwhile";
        // NoArrowHeld is 0 during the hold and must be 1 again after the release.
        EXPECT_EQ(NoArrowHeld, 1);
        uint16_t m = n;
        RemoveWindow(m);
    }
}

TEST_F(ClickTest, TabHeadersSwitchPagesAndHiddenRecordsIgnoreClicks) {
    int16_t page = 1;
    uint8_t a = 0, b = 0;
    const uint16_t n = Dialog(100, 100, 399, 299);
    BeginControlList();
    AddTabPage("One", &page);
    // Both check boxes lie on the same spot, so only the current page decides which one a click
    // reaches.
    AddCheckBox(10, 40, &a, "A", 0);
    AddTabPage("Two", &page);
    AddCheckBox(10, 40, &b, "B", 0);
    Done(n);
    ClickThen(n, SX(n, 14), SY(n, 43));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // The second header begins after the first one's text width plus its 12 pixels of padding, the
    // start at 2 and a gap of 1; 5 more lands inside it.
    const int second = SX(n, 2 + TextWidth("One") + 12 + 1 + 5);
    ClickThen(n, second, SY(n, 8));
    EXPECT_EQ(page, 2);
    ClickThen(n, SX(n, 14), SY(n, 43));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    WindowTable[n].Flags |= HideTabs;
    // This spot is on the first header, so a click that still worked would set page back to 1.
    ClickThen(n, SX(n, 8), SY(n, 8));
    EXPECT_EQ(page, 2) << "hidden headers are not clickable";
}

TEST_F(ClickTest, CloseAndMinimiseBoxes) {
    const uint16_t n = Dialog(100, 100, 399, 299, CloseBox | MinimizeBox);
    BeginControlList();
    AddLabel(10, 10, "x", 0, 0);
    Done(n);
    WindowTable[n].CloseHandler = CloseProbe;
    // The boxes are found from the window's right edge in screen coordinates, as they lie in the
    // title bar outside the client area.
    ClickThen(n, 399 - 10, 110);
    EXPECT_TRUE(g_closed);
    EXPECT_EQ(ModalResult, 255);
    EXPECT_EQ(ClosingWindow, n);
    ClickThen(n, 399 - 24, 110);
    EXPECT_EQ(WindowTable[n].Minimized, 1);
    // Gets neither a control list nor a CloseHandler.
    const uint16_t plain = Dialog(100, 100, 399, 299);
    ClickThen(plain, 399 - 10, 110);
    EXPECT_EQ(WindowTable[plain].InUse, 0) << "without a handler the window is removed";
}

TEST_F(ClickTest, ModalWindowRefusesOtherWindowsButNotToolWindows) {
    const uint16_t other = Dialog(50, 50, 249, 199);
    BeginControlList();
    AddCommandButton(10, 10, 80, 27, "Go", CountCommand, 0);
    Done(other);
    const uint16_t tool = Dialog(400, 50, 599, 199, FloatingTool);
    BeginControlList();
    AddCommandButton(10, 10, 80, 27, "Go", CountCommand, 0);
    Done(tool);
    // Added last, so it becomes the active window. It overlaps neither of the others, so the
    // refusal comes from the modal flag and not from being covered.
    const uint16_t modal = Dialog(300, 250, 499, 399, Modal);
    ASSERT_EQ(ActiveWindow, modal);
    const unsigned beeps = W32BeepCount();
    ClickThen(other, SX(other, 30), SY(other, 15));
    EXPECT_EQ(W32BeepCount(), beeps + 1);
    EXPECT_EQ(g_commands, 0);
    ClickThen(tool, SX(tool, 30), SY(tool, 15));
    EXPECT_EQ(g_commands, 1);
    EXPECT_EQ(W32BeepCount(), beeps + 1);
}

TEST_F(ClickTest, ClickOnEmptyClientAreaRaisesTheToolWindow) {
    const uint16_t low = Dialog(100, 100, 299, 299, FloatingTool);
    const uint16_t high = Dialog(200, 200, 399, 399, FloatingTool);
    BeginControlList();
    AddLabel(10, 10, "x", 0, 0);
    Done(low);
    ASSERT_LT(WindowTable[low].ZOrder, WindowTable[high].ZOrder);
    // This point lies in the lower window alone and away from its label; (250, 250), tested below,
    // lies in both windows.
    ClickThen(low, 150, 150);
    EXPECT_GT(WindowTable[low].ZOrder, WindowTable[high].ZOrder);
    EXPECT_EQ(WindowAtPoint(250, 250), low);
    EXPECT_EQ(TopZOrder(), WindowTable[low].ZOrder);
}

TEST_F(ClickTest, TitleBarAndEdgesStartMovingAndResizing) {
    const uint16_t n = Dialog(100, 100, 299, 249, Resizable);
    BeginControlList();
    AddLabel(10, 10, "x", 0, 0);
    Done(n);
    // Moves by (30, 20), and X2 goes from 299 to 329 with X1, so the width is kept.
    Gesture(n, {At("move", 150, 108), "down left", "wait 100", At("move", 180, 128), "wait 100", "up left"});
    EXPECT_EQ(int32_t(WindowTable[n].X1), 130);
    EXPECT_EQ(int32_t(WindowTable[n].Y1), 120);
    EXPECT_EQ(int32_t(WindowTable[n].X2), 329);
    // The press is one pixel inside the edge at 329. The edge goes to the pointer's own x, 368,
    // and the 30 pixels of downward movement are ignored.
    Gesture(n, {At("move", 328, 200), "down left", "wait 100", At("move", 368, 230), "wait 100", "up left"});
    EXPECT_EQ(int32_t(WindowTable[n].X2), 368) << "the right edge drags the width";
    EXPECT_EQ(int32_t(WindowTable[n].Y2), 269) << "and keeps the height";
}

}  // namespace
