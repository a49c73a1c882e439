// Control lists on the memory backend: every record type built and read back,
// edge-relative coordinates, tab pages, painting and the adders' refusals.
#include "window_testkit.h"

#include <string>

#include "gui/ctrl.h"
#include "gui/menu.h"

namespace {

using namespace wtest;

std::vector<std::array<int, 5>> g_paintCalls;   // paint-area calls: tag, x1, y1, x2, y2
uint16_t g_paintingWindow = 0;
// Besides its rectangle, this probe notes PaintingWindow, which is expected to name the window
// being drawn while the paint routine runs.
void ProbeA(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    g_paintCalls.push_back({1, x1, y1, x2, y2});
    g_paintingWindow = PaintingWindow;
}
// The probes differ in the tag they store, which lets a test tell which page's paint area was
// called.
void ProbeB(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { g_paintCalls.push_back({2, x1, y1, x2, y2}); }
void ProbeC(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { g_paintCalls.push_back({3, x1, y1, x2, y2}); }
void Command() {}
void Click(int16_t, int16_t) {}

// Opens a 32-bit screen for each test, with widget pictures and font 1 loaded, since the expected
// rectangles depend on measured text. The pixel helpers take coordinates from the window's outer
// corner, so a control at x, y in a framed window is found at x + 3, y + 19.
class CtrlList : public ::testing::Test, public ScreenTest {
protected:
    ClipRectangle desktop{};
    void SetUp() override {
        // Saved before Open so that tear-down can restore the value from before this screen
        // existed.
        desktop = DesktopArea;
        Open(32);
        LoadWidgetPictures();
        SelectFont(1);
        g_paintCalls.clear();
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT may leave a list half built. Ending it for window 0
        // discards it, so the next test can begin its own.
        if (ControlBuildBuffer) EndControlList(0);
        Close();
        // Later suites may open other screen sizes without setting the desktop.
        DesktopArea = desktop;
    }
    // Screen pixel of a window-relative point.
    static uint32_t WinPx(uint16_t n, int x, int y) { return Px(WindowTable[n].X1 + x, WindowTable[n].Y1 + y); }
    // Searches a window-relative rectangle, both ends included, and stops at the first match. It
    // suits text, where the exact pixels depend on the font.
    static bool AnyIn(uint16_t n, int x1, int y1, int x2, int y2, uint32_t color) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (WinPx(n, x, y) == color) return true;
        return false;
    }
};

TEST_F(CtrlList, EveryTypeIsWrittenAndReadBack) {
    // The window is 400 by 300 pixels. Both sizes matter further down, where negative coordinates
    // are resolved against them.
    const uint16_t n = AddWindow(20, 30, 419, 329, "All", CloseBox);
    int16_t spin = 3, slider = 5, choice = 2, radio = 1, pos = 0, max = 10, page = 1;
    uint8_t check = 1;
    PStr<32> name("abc");
    static uint8_t list[64];
    // The write position moves on with each AddMenuItem, so the second item lands behind the first
    // while list still points to the start.
    uint8_t* w = list;
    AddMenuItem(w, "One", 0);
    AddMenuItem(w, "Two", 0);
    // The leading 9 equals the array's whole length: four bytes in front plus five letters.
    static uint8_t text[] = {9, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    Sprite* pic = AllocSprite(7, 5);
    std::memset(pic->Pixels(), 0, size_t(7 * 5 * 4));

    // The adders append to one shared build buffer in call order. EndControlList hands the result
    // to the window and leaves ControlBuildBuffer null, which is checked right after it.
    BeginControlList();
    ASSERT_TRUE(AddLabel(5, 6, "Label", 0x1234, LabelRight));
    ASSERT_TRUE(AddPushButton(10, 20, 70, 37, "Push", 8));
    ASSERT_TRUE(AddCommandButton(80, 20, 140, 37, "Cmd", Command, 0));
    ASSERT_TRUE(AddEditField(5, 40, 100, 57, name, 0));
    ASSERT_TRUE(AddSpinEdit(5, 60, 60, 77, &spin, -5, 50, 0));
    // The arguments run left, right, top, unlike the adders that take two corners. The record
    // comes back as 5, 85 to 105, 90, and the separator line below uses the same order.
    ASSERT_TRUE(AddSlider(5, 105, 85, &slider, 0, 10));
    ASSERT_TRUE(AddPicture(120, 60, pic, 0x55, PictureKeyed));
    ASSERT_TRUE(AddGroupBox(150, 40, 250, 100, "Group"));
    ASSERT_TRUE(AddSeparatorLine(0, -1, 105));
    ASSERT_TRUE(AddDropDown(5, 110, 120, 127, list, &choice));
    ASSERT_TRUE(AddRadioButton(5, 135, "Radio", 4, &radio, 0));
    ASSERT_TRUE(AddCheckBox(5, 150, &check, "Check", 0));
    ASSERT_TRUE(AddScrollBar(200, 110, 300, 123, &pos, 0, &max));
    ASSERT_TRUE(AddTextView(200, 130, 380, 200, text, &pos, &max, 0));
    ASSERT_TRUE(AddHint(5, 210, 60, 230, "Two;lines"));
    ASSERT_TRUE(AddTabPage("Tab", &page));
    ASSERT_TRUE(AddClickArea(5, 240, 50, 260, Click));
    ASSERT_TRUE(AddPaintArea(60, 240, -10, -5, ProbeA));
    ASSERT_TRUE(EndControlList(n));
    EXPECT_EQ(ControlBuildBuffer, nullptr);

    // Radio buttons and check boxes are given only a top left corner; their right edge comes from
    // the caption's width plus 14, so it must be measured here with the same font.
    const int16_t tw = TextWidth("Radio"), cw = TextWidth("Check");
    struct Expect { uint8_t type; int16_t x1, y1, x2, y2; uint16_t flags; int length; };
    // Records hold raw pointers, so their length depends on the platform's pointer size. Texts
    // take one byte more than their letters: "Label" counts 6, plus 4 for the colour.
    const int P = PointerSize;
    // One row for each record in list order. There are 19 rows for 18 adder calls, because
    // AddTextView also writes a scroll bar record for the right 13 pixels of the view, 367 to 380.
    const Expect table[] = {
        {CtlLabel, 5, 6, 0, 20, LabelRight, 4 + 6},
        {CtlPushButton, 10, 20, 70, 37, 8, 5},
        {CtlCommandButton, 80, 20, 140, 37, 0, P + 4},
        {CtlEditField, 5, 40, 100, 57, EditString, P + 1},
        {CtlSpinEdit, 5, 60, 60, 77, 0, P + 4},
        {CtlSlider, 5, 85, 105, 90, 0, P + 4},
        {CtlPicture, 120, 60, 126, 64, PictureKeyed, P + 4},
        {CtlGroupBox, 150, 40, 250, 100, 0, 6},
        {CtlSeparator, 0, 105, -1, 106, 0, 0},
        {CtlDropDown, 5, 110, 120, 127, 0, 2 * P},
        {CtlRadioButton, 5, 135, int16_t(5 + tw + 14), 144, 0, 2 + P + 6},
        {CtlCheckBox, 5, 150, int16_t(5 + cw + 14), 159, 0, P + 6},
        {CtlScrollBar, 200, 110, 300, 123, 0, 2 * P + 2},
        {CtlTextView, 200, 130, 380, 200, 0, 3 * P},
        {CtlScrollBar, 367, 130, 380, 200, 0, 2 * P + 2},
        {CtlHint, 5, 210, 60, 230, 0, 10},
        {CtlTabPage, 0, 0, 0, 0, 0, P + 4},
        {CtlClickArea, 5, 240, 50, 260, 0, P},
        {CtlPaintArea, 60, 240, -10, -5, 0, P},
    };
    ControlCursor c;
    int i = 0, bytes = 0;
    // Walks the list as the window code can, record by record, until NextControl reports the end.
    for (bool more = FirstControl(n, c); more; more = NextControl(c), ++i) {
        // Must be an ASSERT: a list with too many records would otherwise index past the table.
        ASSERT_LT(i, int(std::size(table)));
        const Expect& e = table[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.number, i + 1);
        EXPECT_EQ(c.header.Type, e.type);
        EXPECT_EQ(c.header.DataLength, e.length);
        EXPECT_EQ(c.header.X1, e.x1);
        EXPECT_EQ(c.header.Y1, e.y1);
        EXPECT_EQ(c.header.X2, e.x2);
        EXPECT_EQ(c.header.Y2, e.y2);
        EXPECT_EQ(c.header.Flags, e.flags);
        // Each record is a 12-byte header followed by its data.
        bytes += 12 + e.length;
    }
    EXPECT_EQ(i, int(std::size(table)));
    EXPECT_EQ(WindowTable[n].ControlListSize, bytes + 1) << "the records and the end byte";

    // Fields come back as written.
    ASSERT_TRUE(FirstControl(n, c));
    EXPECT_EQ(ControlLong(c, LabelColorAt), 0x1234u);
    EXPECT_EQ(ControlText(c, LabelTextAt), "Label");
    // Two steps lead from the label, record 1, over the push button to the command button. The
    // later reads depend on these step counts, so adding a control above shifts them.
    NextControl(c);
    NextControl(c);
    EXPECT_EQ(reinterpret_cast<void (*)()>(ControlPointer(c, CommandProcAt)), &Command);
    EXPECT_EQ(ControlText(c, CommandTextAt), "Cmd");
    NextControl(c);
    EXPECT_EQ(ControlPointer(c, EditVariableAt), &name);
    EXPECT_EQ(EditFieldCapacity(c), 32) << "a short-string field knows its variable's room";
    NextControl(c);
    EXPECT_EQ(ControlPointer(c, SpinVariableAt), &spin);
    EXPECT_EQ(ControlWord(c, SpinMinAt), -5);
    EXPECT_EQ(ControlWord(c, SpinMaxAt), 50);
    // Five steps go from the spin field, record 5, to the drop-down, record 10.
    for (int k = 0; k < 5; ++k) NextControl(c);
    EXPECT_EQ(ControlPointer(c, DropListAt), list);
    EXPECT_EQ(ControlPointer(c, DropVariableAt), &choice);
    NextControl(c);
    EXPECT_EQ(ControlWord(c, RadioValueAt), 4);
    EXPECT_EQ(ControlPointer(c, RadioVariableAt), &radio);
    EXPECT_EQ(ControlText(c, RadioTextAt), "Radio");
    // Three steps go from the radio button, record 11, to the text view, record 14; its own scroll
    // bar follows directly.
    for (int k = 0; k < 3; ++k) NextControl(c);
    EXPECT_EQ(ControlPointer(c, TextViewTextAt), text);
    NextControl(c);
    EXPECT_EQ(ControlPointer(c, ScrollPositionAt), &pos) << "the view's bar shares its variables";
    EXPECT_EQ(ControlPointer(c, ScrollMaximumAt), &max);

    // The whole list paints; the paint area gets its resolved rectangle.
    DrawWindow(n);
    ASSERT_EQ(g_paintCalls.size(), 1u);
    // The near corner gets the frame offset: 60 + 3 = 63 and 240 + 19 = 259. The far corner counts
    // back from the window size: 400 - 10 - 3 = 387 and 300 - 5 - 3 = 292.
    EXPECT_EQ(g_paintCalls[0], (std::array<int, 5>{1, 63, 259, 387, 292}));
    EXPECT_EQ(g_paintingWindow, n);
    FreeSprite(pic);
}

TEST_F(CtrlList, NegativeCoordinatesCountFromTheFarEdge) {
    const uint16_t framed = AddWindow(0, 20, 299, 219, "Framed", 0);
    const uint16_t bare = AddWindow(300, 20, 499, 119, "", NoFrame);
    // Built by hand to mix both kinds of coordinate: x1, x2 and y2 count from the far edge, y1
    // from the near one.
    ControlHeader h{CtlPushButton, 0, -60, 5, -10, -1, 0};
    int32_t x1, y1, x2, y2;
    ResolveControlRect(framed, h, x1, y1, x2, y2);
    // The window is 300 by 200, with 3 pixels of frame on the far sides: 300 - 60 - 3 = 237, 300 -
    // 10 - 3 = 287 and 200 - 1 - 3 = 196, while y1 is 5 + 19 = 24.
    EXPECT_EQ((std::array<int32_t, 4>{x1, y1, x2, y2}), (std::array<int32_t, 4>{237, 24, 287, 196}));
    ResolveControlRect(bare, h, x1, y1, x2, y2);
    // Without a frame nothing is added or taken off: 200 - 60 = 140, 200 - 10 = 190 and 100 - 1 =
    // 99.
    EXPECT_EQ((std::array<int32_t, 4>{x1, y1, x2, y2}), (std::array<int32_t, 4>{140, 5, 190, 99}));

    // A measured control placed from the far edge stays measured from it.
    uint8_t on = 0;
    // Adding the caption's width to -40 can reach 0 or more, and such a right edge would count
    // from the near side and end up left of x1. The checks require it to stay negative and the
    // resolved corners to stay in order.
    BeginControlList();
    ASSERT_TRUE(AddCheckBox(-40, -20, &on, "A rather long caption", 0));
    ASSERT_TRUE(EndControlList(framed));
    ControlCursor c;
    ASSERT_TRUE(FirstControl(framed, c));
    EXPECT_LT(c.header.X2, 0);
    EXPECT_LE(c.x1, c.x2);
    EXPECT_LE(c.y1, c.y2);
}

TEST_F(CtrlList, PaintsControlsAsLaidDown) {
    const uint16_t n = AddWindow(40, 40, 439, 339, "Paint", 0);
    int16_t spin = 7, choice = 0;
    static uint8_t list[64];
    uint8_t* w = list;
    AddMenuItem(w, "Alpha", 0);
    AddMenuItem(w, "", MenuSeparator);
    AddMenuItem(w, "Gamma", 0);
    Sprite* pic = AllocSprite(4, 4);
    const uint32_t key = MakeColor(1, 2, 3), ink = MakeColor(200, 10, 10);
    // The rows are four pixels wide, so even columns get the key colour and odd columns the ink.
    for (int i = 0; i < 16; ++i) std::memcpy(pic->Pixels() + 4 * i, i % 2 ? &ink : &key, 4);
    ActiveObjectBorder = 2;
    // Focus counts buttons and not records: 2 means the second push button, which is the third
    // record.
    WindowTable[n].FocusedButton = 2;
    const uint32_t blue = MakeColor(0, 0, 255);

    BeginControlList();
    AddLabel(10, 10, "WWW", blue, 0);                     // 1
    AddPushButton(10, 30, 80, 47, "One", 0);              // 2, button 1
    AddPushButton(-90, -30, -20, -13, "Two", 0);          // 3, button 2 (focused)
    AddSpinEdit(100, 30, 160, 47, &spin, 0, 99, 0);       // 4
    AddDropDown(100, 60, 220, 77, list, &choice);         // 5
    AddPicture(250, 60, pic, key, PictureKeyed | PictureOutline | PictureShadow); // 6
    ASSERT_TRUE(EndControlList(n));
    DrawWindow(n);

    // Label: the skin's window text colour wins over the record's colour.
    EXPECT_TRUE(AnyIn(n, 13, 29, 40, 43, Window_TextColor));
    EXPECT_FALSE(AnyIn(n, 13, 29, 40, 43, blue));
    // Focused button: outline at the border width, focus corner, button count.
    const int fx = 400 - 4 - 90 + 1, fy = 300 - 4 - 30 + 1;
    // The focused button lies at -90, -30 in a 400 by 300 window, which gives 307, 267. Drawing
    // has to leave that corner in the window's record.
    EXPECT_EQ(WindowTable[n].FocusX, fx);
    EXPECT_EQ(WindowTable[n].FocusY, fy);
    EXPECT_EQ(WindowTable[n].ButtonCount, 2);
    EXPECT_EQ(WinPx(n, fx - 2, fy - 2), ActiveObject);
    EXPECT_EQ(WinPx(n, fx - 2, fy + 5), ActiveObject);
    // The first button starts at 10 + 3, 30 + 19, and its outline would begin 2 pixels, the border
    // width, outside that corner.
    EXPECT_NE(WinPx(n, 13 - 2, 49 - 2), ActiveObject) << "the other button is not outlined";
    // Spin field arrows: window-relative x2 = 163, y1 = 49.
    for (auto [x, y] : {std::pair{158, 53}, {157, 54}, {158, 54}, {159, 54}, {157, 61}, {159, 61}, {158, 62}})
        EXPECT_EQ(WinPx(n, x, y), 0u) << x << "," << y;
    // Drop-down arrow rows (x2 = 223, y1 = 79) and, with variable 0, no caption.
    for (int x = 212; x <= 217; ++x) EXPECT_EQ(WinPx(n, x, 87), 0u);
    EXPECT_FALSE(AnyIn(n, 105, 81, 206, 94, 0)) << "item 0 shows an empty caption";
    // Picture: outline, drop shadow, key colour transparent.
    EXPECT_EQ(WinPx(n, 252, 78), 0u);
    // The picture covers 253 to 256 across and 79 to 82 down, so 254 lies in its second column,
    // which is ink. Column 253 is key colour and must leave what was there before.
    EXPECT_EQ(WinPx(n, 254, 79), ink);
    EXPECT_NE(WinPx(n, 253, 79), key);
    EXPECT_EQ(Rgb(WindowTable[n].X1 + 258, WindowTable[n].Y1 + 82), (std::array<int, 3>{150, 140, 130}))
        << "the shadow darkens the window colour by ShadeAmount";

    // Choosing item 3 (separator counted) shows its caption.
    choice = 3;
    // The record holds the address of choice, so a new value needs only a redraw and no rebuilt
    // list.
    DrawWindow(n);
    EXPECT_TRUE(AnyIn(n, 105, 81, 206, 94, 0));
    FreeSprite(pic);
}

// A tab page record starts a page that lasts until the next one, and controls ahead of the first
// tab belong to every page. All three tabs share one variable, whose value picks the page to show.
TEST_F(CtrlList, TabPagesShowOnlyTheCurrentPage) {
    const uint16_t n = AddWindow(10, 30, 409, 329, "Tabs", 0);
    int16_t page = 2;
    BeginControlList();
    // OK and Cancel come before any tab, so they count on each page; page 2 adds its own button
    // and reaches 3.
    AddPushButton(10, -25, 70, -8, "OK", 0);
    AddPushButton(80, -25, 140, -8, "Cancel", 0);
    AddTabPage("First", &page);
    AddPaintArea(10, 30, 20, 40, ProbeA);
    AddTabPage("Second", &page);
    AddPaintArea(10, 30, 20, 40, ProbeB);
    AddPushButton(10, 60, 70, 77, "Page", 0);
    AddTabPage("Third", &page);
    AddPaintArea(10, 30, 20, 40, ProbeC);
    ASSERT_TRUE(EndControlList(n));

    struct Case { int16_t page; int tag; int buttons; };
    for (const Case& k : {Case{1, 1, 2}, Case{2, 2, 3}, Case{3, 3, 2}}) {
        page = k.page;
        // Cleared for each page, so that one call in total proves the other two pages stayed
        // unpainted.
        g_paintCalls.clear();
        DrawWindow(n);
        ASSERT_EQ(g_paintCalls.size(), 1u) << "page " << k.page;
        EXPECT_EQ(g_paintCalls[0][0], k.tag);
        EXPECT_EQ(WindowTable[n].ButtonCount, k.buttons) << "only shown buttons are counted";
    }

    // Page 2 current: its tab starts one row higher than the others.
    page = 2;
    DrawWindow(n);
    // Measures the tab strip: it starts at the client area's top, 19, and each tab takes its
    // caption's width plus 12, then one pixel of gap before the next.
    const int t = 19, x1 = 5, x2 = x1 + TextWidth("First") + 12 + 1, x3 = x2 + TextWidth("Second") + 12 + 1;
    const uint32_t bg = Window_Color;
    // Row t + 2 is still background over the first and third tabs, which begin at t + 3, but is
    // already drawn over the second.
    EXPECT_EQ(WinPx(n, x1 + 3, t + 2), bg);
    EXPECT_NE(WinPx(n, x1 + 3, t + 3), bg);
    EXPECT_NE(WinPx(n, x2 + 3, t + 2), bg);
    EXPECT_EQ(WinPx(n, x3 + 3, t + 2), bg);
    EXPECT_NE(WinPx(n, x3 + 3, t + 3), bg);
    EXPECT_NE(WinPx(n, 100 + x3, t + 16), bg) << "the line under the strip spans the client width";

    // Hidden tabs draw no header but still choose the page.
    WindowTable[n].Flags |= HideTabs;
    g_paintCalls.clear();
    DrawWindow(n);
    // Scans the row where the tabs' tops were, past the third tab's start, and expects background
    // all along.
    for (int x = x1; x < x3 + 40; ++x) EXPECT_EQ(WinPx(n, x, t + 3), bg);
    ASSERT_EQ(g_paintCalls.size(), 1u);
    EXPECT_EQ(g_paintCalls[0][0], 2);
}

TEST_F(CtrlList, AddersRefuseWhatDoesNotFit) {
    const uint16_t n = AddWindow(10, 30, 409, 329, "Full", 0);
    BeginControlList();
    // Text room is 255 bytes of data minus the record's other fields.
    EXPECT_TRUE(AddLabel(0, 0, std::string(250, 'a'), 0, 0));
    // The colour takes 4 bytes and the text one more than its letters: 4 + 1 + 250 = 255 just
    // fits, and one letter more is refused. A push button has only the text, so its limit is 254;
    // a command button also loses the size of a pointer.
    EXPECT_FALSE(AddLabel(0, 0, std::string(251, 'a'), 0, 0));
    EXPECT_TRUE(AddPushButton(0, 0, 9, 9, std::string(254, 'b'), 0));
    EXPECT_FALSE(AddPushButton(0, 0, 9, 9, std::string(255, 'b'), 0));
    EXPECT_TRUE(AddCommandButton(0, 0, 9, 9, std::string(254 - PointerSize, 'c'), Command, 0));
    EXPECT_FALSE(AddCommandButton(0, 0, 9, 9, std::string(255 - PointerSize, 'c'), Command, 0));
    EXPECT_FALSE(PutControlText(std::string(256, 'd')));
    // Three accepted records of 12 + 255 bytes must account for the whole length, which shows that
    // the refused calls left nothing behind.
    const int32_t afterTexts = ControlBuildLength;
    EXPECT_EQ(afterTexts, (12 + 255) * 3);

    // Fill the buffer: the last record that fits still leaves the end byte's place.
    int added = 0;
    while (AddPushButton(0, 0, 9, 9, std::string(200, 'e'), 0)) ++added;
    EXPECT_GT(added, 10);
    // One byte stays free for the end mark that EndControlList writes.
    EXPECT_LE(ControlBuildLength, ControlBuildSize - 1);
    ASSERT_TRUE(EndControlList(n));

    // The full list walks to its end without leaving it.
    ControlCursor c;
    int records = 0;
    for (bool more = FirstControl(n, c); more; more = NextControl(c)) ++records;
    // The walk also meets the three long texts added before the loop, so it must find more than
    // the loop counted.
    EXPECT_GT(records, added);
    EXPECT_EQ(WindowTable[n].Controls[WindowTable[n].ControlListSize - 1], CtlEnd);

    // A text view whose bar would not fit adds neither record.
    BeginControlList();
    // Sizes of the two records AddTextView writes, headers included. With 8-byte pointers they are
    // 36 and 30 bytes.
    const int32_t viewBytes = 12 + 3 * PointerSize, barBytes = 12 + 2 * PointerSize + 2;
    while (ControlBuildSize - ControlBuildLength - 1 >= viewBytes + barBytes) ASSERT_TRUE(AddSeparatorLine(0, 1, 2));
    // Separators take 12 bytes each, less than a bar record, so the loop stops with too little
    // room for both records but enough for the view.
    ASSERT_GE(ControlBuildSize - ControlBuildLength - 1, viewBytes) << "the view alone would fit";
    int16_t pos = 0, max = 0;
    static const uint8_t text[] = {4, 0, 0, 0};
    const int32_t before = ControlBuildLength;
    EXPECT_FALSE(AddTextView(0, 0, 50, 50, text, &pos, &max, 0));
    // An unchanged length shows that the view was not left in the list without its bar.
    EXPECT_EQ(ControlBuildLength, before);
    // Window 0 serves to throw the build away; the list of window n stays as it was.
    EndControlList(0);

    // Rebuilding replaces the old list (the sanitizer sees any leak).
    BeginControlList();
    AddLabel(0, 0, "again", 0, 0);
    ASSERT_TRUE(EndControlList(n));
    // Header 12, colour 4, text 6 and the end byte make 23, with nothing left of the much longer
    // old list.
    EXPECT_EQ(WindowTable[n].ControlListSize, 12 + 4 + 6 + 1);

    EXPECT_FALSE(EndControlList(n)) << "nothing built";
    BeginControlList();
    AddLabel(0, 0, "lost", 0, 0);
    EXPECT_FALSE(EndControlList(200)) << "no such window";
    // A failed end also gives up the build buffer, so the records are gone and the next list must
    // start with BeginControlList.
    EXPECT_EQ(ControlBuildBuffer, nullptr);
}

TEST_F(CtrlList, EditFieldShowsItsVariableByKind) {
    uint8_t b = 200;
    int16_t s = -123;
    int32_t l = 70000;
    double d = 3.14;
    PStr<4> str;
    str.len = 200;   // a damaged length never reads past the variable's room
    std::memcpy(str.ch, "abcd", 4);
    EXPECT_EQ(FormatEditValue(&b, EditByte, 255).Str(), "200");
    EXPECT_EQ(FormatEditValue(&s, EditInt16, 255).Str(), "-123");
    EXPECT_EQ(FormatEditValue(&l, EditInt32, 255).Str(), "70000");
    EXPECT_EQ(FormatEditValue(&d, EditFloat, 255).Str(), "3.1");
    // The last argument is the variable's room, and it wins over the stored length: 200 is
    // claimed, 4 characters are shown.
    EXPECT_EQ(FormatEditValue(&str, EditString, 4).Str(), "abcd");

    // A bound variable inside a packed record is read without an aligned load.
#pragma pack(push, 1)
    struct Packed { uint8_t pad; int16_t v; } packed{0, 321};
#pragma pack(pop)
    const uint16_t n = AddWindow(10, 30, 309, 229, "Edit", 0);
    BeginControlList();
    // Packing puts v at offset 1, an odd address, so the field is bound through a byte pointer.
    // The flags word carries both the kind of variable and the disabled state.
    AddEditField(10, 10, 100, 27, reinterpret_cast<uint8_t*>(&packed) + 1, EditInt16 | CtlDisabled);
    ASSERT_TRUE(EndControlList(n));
    DrawWindow(n);
    // The field's corners, 10, 10 and 100, 27, lie at 13, 29 and 103, 46 in the window. The search
    // keeps inside them so that the border can't be taken for text.
    EXPECT_TRUE(AnyIn(n, 13 + 4, 29 + 2, 103 - 4, 46 - 2, MakeColor(191, 191, 191)));
    EXPECT_FALSE(AnyIn(n, 13 + 2, 29 + 2, 103 - 2, 46 - 2, 0)) << "a disabled field's text is grey";
}

}  // namespace
