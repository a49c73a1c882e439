// Message windows on the memory backend: the message box and its queue, the
// question boxes answered by button, key letter and refused input, a modal
// loop's close box, the text viewer and the wait box.
#include "window_testkit.h"

#include <cstdlib>
#include <string>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/msgbox.h"
#include "win32/win32.h"

namespace {

using namespace wtest;

// Lines queued by the idle hook once the box it waits for is up.
struct Scheduled {
    std::vector<std::string> lines;
    uint16_t box = 0;   // the window the plan ran against
    // Idle calls since the plan was set. The hooks act when this is 0, so a plan runs once however
    // often the modal loop idles.
    int passes = 0;
} g_plan;

// The newest tool window titled "Message" (the question boxes).
uint16_t QuestionBox() {
    // Message boxes carry the same title but are ordinary windows, hence the tool window test.
    // Among several matches the highest ZOrder wins; 0 means that none is up.
    uint16_t best = 0;
    for (uint16_t n = 1; n <= MaxWindows; ++n)
        if (IsToolWindow(n) && WindowTable[n].Title.View() == "Message" &&
            (best == 0 || WindowTable[n].ZOrder > WindowTable[best].ZOrder))
            best = n;
    return best;
}

// Screen centre of record k of window n.
std::pair<int, int> RecordCentre(uint16_t n, int k) {
    // Record numbers count labels and other controls as well as buttons. The cursor's coordinates
    // are relative to the window, so its screen position is added. A missing record fails the test
    // and yields (0, 0).
    ControlCursor c;
    for (bool more = FirstControl(n, c); more; more = NextControl(c))
        if (c.number == k)
            return {WindowTable[n].X1 + (c.x1 + c.x2) / 2, WindowTable[n].Y1 + (c.y1 + c.y2) / 2};
    ADD_FAILURE() << "no record " << k;
    return {0, 0};
}

std::string Line(const char* cmd, int x, int y) { return std::string(cmd) + " " + std::to_string(x) + " " + std::to_string(y); }

// Lines of the form "button K" click record K of the box; others go as they are.
void RunPlan() {
    // Acts on the first idle call after Plan. The count goes up before anything is queued, so
    // later calls return at once.
    if (g_plan.passes++ > 0) return;
    g_plan.box = QuestionBox();
    for (const std::string& l : g_plan.lines) {
        if (l.rfind("button ", 0) == 0) {
            // The number follows the 7 characters of "button ". The position is worked out here
            // because it is not known until the box has been placed.
            const auto [x, y] = RecordCentre(g_plan.box, std::atoi(l.c_str() + 7));
            vgmem::RunScriptLine(Line("click left", x, y));
        } else {
            vgmem::RunScriptLine(l);
        }
    }
}

std::vector<std::string> Labels(uint16_t n) {
    std::vector<std::string> out;
    ControlCursor c;
    for (bool more = FirstControl(n, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel) out.emplace_back(ControlText(c, LabelTextAt));
    return out;
}

// Builds a block as the viewer takes it: a 4-byte size that counts itself, then the text without a
// terminator. "Hello\rworld\r" has 12 characters, so the size is 16. The tests hand the block to
// ShowTextWindow and do not free it themselves.
uint8_t* WholeFile(const std::string& text) {
    uint8_t* b = static_cast<uint8_t*>(std::malloc(text.size() + 4));
    const uint32_t size = uint32_t(text.size() + 4);
    std::memcpy(b, &size, 4);
    std::memcpy(b + 4, text.data(), text.size());
    return b;
}

// The question calls return only when they are answered, so a test stores its input with Plan
// first, and the idle hook queues it from inside the box's own loop.
class MsgBox : public ::testing::Test, public ScreenTest {
protected:
    ClipRectangle desktop{};
    void SetUp() override {
        desktop = DesktopArea;
        Open(32);
        LoadWidgetPictures();
        LoadBuiltInSprites();
        SelectFont(1);
        InitClickDispatch();
        InitMessageBoxes();
        IdleHook = RunPlan;
        g_plan = Scheduled{};
        LastClickTick = 0;
        RedrawScreen();
    }
    void TearDown() override {
        InitClickDispatch();
        InitMessageBoxes();
        FreeBuiltInSprites();
        Close();
        DesktopArea = desktop;
    }
    // Replacing the whole record also sets passes back to 0; without that the hook would ignore
    // the new lines and the question would wait for an answer.
    static void Plan(std::initializer_list<std::string> lines) {
        g_plan = Scheduled{};
        g_plan.lines = lines;
        LastClickTick = 0;
    }
    // Removes input left over from one question so that it cannot answer the next. Queued events
    // are polled first, since they may still turn into keys.
    static void Drain() {
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        MouseButtons = 0;
    }
};

TEST_F(MsgBox, YesNoAnswersByButtonAndKeyAndRefusesEverythingElse) {
    Plan({"button 1"});
    EXPECT_TRUE(AskYesNo("Save changes?"));
    EXPECT_EQ(WindowTable[g_plan.box].InUse, 0) << "the box is gone afterwards";
    // Record 2 is still "No" with a text of two lines, so the buttons come before the labels in
    // the list.
    Plan({"button 2"});
    EXPECT_FALSE(AskYesNo("Two;lines"));
    // The counter runs on across calls, so the checks compare differences.
    const unsigned beeps = W32BeepCount();
    // A click outside the box goes to the box and does nothing; Escape and F9
    // only beep; then the key y answers.
    Plan({"click left 5 30", "wait 300", "key escape", "key f9", "type y"});
    EXPECT_TRUE(AskYesNo("Quit?"));
    // One beep each for Escape and F9; the click outside adds none.
    EXPECT_EQ(W32BeepCount(), beeps + 2);
    Plan({"type n"});
    EXPECT_FALSE(AskYesNo("Quit?"));
    // A typed key ends an input batch, so the press on "Yes" after it comes with
    // the key check's poll; it is still taken (n would answer otherwise).
    Plan({"key shift+a", "button 1", "wait 300", "type n"});
    EXPECT_TRUE(AskYesNo("Quit?"));
    Drain();
}

TEST_F(MsgBox, YesNoCancelAnswersOneTwoThree) {
    for (int k = 1; k <= 3; ++k) {
        Plan({"button " + std::to_string(k)});
        EXPECT_EQ(AskYesNoCancel("Save changes to image?"), k);
        Drain();
    }
    // Capital and small letters both answer.
    const char* keys[] = {"type Y", "type n", "type c"};
    for (int k = 1; k <= 3; ++k) {
        Plan({keys[k - 1]});
        EXPECT_EQ(AskYesNoCancel("A"), k);
    }
    // F9's scan code has the value of "C": an extended key answers nothing.
    const unsigned beeps = W32BeepCount();
    Plan({"key f9", "type y"});
    // If F9 were taken by its value, the box would answer 3 before reaching the y.
    EXPECT_EQ(AskYesNoCancel("A"), 1);
    EXPECT_EQ(W32BeepCount(), beeps + 1);
    Drain();
}

// Checks, while the box is up, that its buttons lie inside its client area.
void LookAtButtons() {
    if (g_plan.passes++ > 0) return;
    const uint16_t n = QuestionBox();
    int32_t ox, oy, r, b;
    // The client area and the cursor's positions are both relative to the window, so they compare
    // directly.
    GetClientArea(n, ox, oy, r, b);
    int buttons = 0;
    ControlCursor c;
    for (bool more = FirstControl(n, c); more; more = NextControl(c))
        if (c.header.Type == CtlPushButton) {
            ++buttons;
            EXPECT_GE(c.x1, ox) << "button " << c.number;
            EXPECT_LE(c.x2, r) << "button " << c.number;
            EXPECT_LT(c.x1, c.x2);
        }
    // Without a count, a box that was not found or had no buttons would pass the checks in the
    // loop.
    EXPECT_GE(buttons, 2);
    // Answers the box; otherwise the question would not return to the test.
    vgmem::RunScriptLine("type n");
}

TEST_F(MsgBox, QuestionBoxesKeepTheirButtonsInsideForShortTexts) {
    IdleHook = LookAtButtons;
    EXPECT_EQ(AskYesNoCancel("?"), 2);
    // The hook looks once per plan, so the second box needs a fresh one.
    g_plan = Scheduled{};
    EXPECT_FALSE(AskYesNo("?"));
    Drain();
}

// Notes the width of the question box that is up, then answers it.
int32_t g_boxWidth = 0;
// The width has to be taken while the box is up, as the question returns after its window is gone.
// X2 is the last column inside the window, hence the + 1.
void NoteWidthAndAnswer() {
    if (g_plan.passes++ > 0) return;
    const uint16_t n = QuestionBox();
    g_boxWidth = WindowTable[n].X2 - WindowTable[n].X1 + 1;
    vgmem::RunScriptLine("type n");
}

// Each box is as wide as its text makes it (widest line + 60, + 50, text +
// 48); only a text too short for the buttons gets the narrowest width that
// holds them inside the client area.
TEST_F(MsgBox, BoxWidthsFollowTheirTexts) {
    const std::string longText = "The picture could not be written to the disk";
    // TextWidth measures in the selected font, so the expected widths need font 1 chosen first.
    SelectFont(1);
    const int32_t longWidth = TextWidth(longText);
    // Makes sure the long text exceeds the smallest width of the three-button box, so that its
    // case tests the text rule and not the minimum.
    ASSERT_GT(longWidth + 48, 201);

    struct Case { const char* text; int32_t expected; };
    for (const Case& c : {Case{"Done.", TextWidth("Done.") + 60}, Case{"", 77},
                          Case{longText.c_str(), longWidth + 60}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ShowMessage(c.text));
        EXPECT_EQ(WindowTable[MessageWindow].X2 - WindowTable[MessageWindow].X1 + 1, c.expected);
        // Closes the box before the next round; with one still open, ShowMessage would queue the
        // text instead of showing it.
        WindowTable[MessageWindow].CloseHandler();
    }
    IdleHook = NoteWidthAndAnswer;
    // An expected width of 0 stands for the text's width + 50, worked out after the call. "?"
    // would come out narrower than its two buttons need and gets 133.
    for (const Case& c : {Case{"Save the picture before closing it?", 0}, Case{"?", 133}}) {
        SCOPED_TRACE(c.text);
        g_plan = Scheduled{};
        EXPECT_FALSE(AskYesNo(c.text));
        // The box may have left another font selected.
        SelectFont(1);
        EXPECT_EQ(g_boxWidth, c.expected ? c.expected : TextWidth(c.text) + 50);
    }
    for (const Case& c : {Case{longText.c_str(), longWidth + 48}, Case{"Save?", 201}}) {
        SCOPED_TRACE(c.text);
        g_plan = Scheduled{};
        EXPECT_EQ(AskYesNoCancel(c.text), 2);
        EXPECT_EQ(g_boxWidth, c.expected);
    }
    Drain();
}

// A label sits between the two buttons, so the list is not made of buttons alone. The click at
// (389, 160) is 10 pixels in from the right edge and 10 below the top, on the close box, and the
// loop has to remove the window itself.
TEST_F(MsgBox, ModalLoopReportsTheCloseBoxAs255) {
    const uint16_t n = AddWindow(200, 150, 399, 299, "Ask", CloseBox);
    BeginControlList();
    AddPushButton(10, 10, 70, 27, "A", 0);
    AddLabel(10, 40, "x", 0, 0);
    AddPushButton(80, 10, 140, 27, "B", 0);
    ASSERT_TRUE(EndControlList(n));
    DrawWindow(n);
    IdleHook = [] {
        if (g_plan.passes++ == 0) vgmem::RunScriptLine(Line("click left", 399 - 10, 160));
    };
    EXPECT_EQ(RunModalLoop(n, 3, "AB"), 255);
    EXPECT_EQ(WindowTable[n].InUse, 0);
    Drain();
}

// The height grows by 15 for each line: two lines give 100 and one gives 85. The test also closes
// the box through a real click, which must bring up the text that was waiting.
TEST_F(MsgBox, MessageBoxGeometryAndOkButton) {
    ASSERT_TRUE(ShowMessage("First line;second line"));
    const uint16_t n = MessageWindow;
    ASSERT_NE(n, 0);
    EXPECT_EQ(WindowTable[n].Title.View(), "Message");
    EXPECT_EQ(WindowTable[n].Y2 - WindowTable[n].Y1 + 1, 100);
    EXPECT_EQ(ActiveWindow, n) << "an ordinary window";
    EXPECT_EQ(Labels(n), (std::vector<std::string>{"First line", "second line"}));
    ControlCursor c;
    int okTop = -1, okBottom = -1;
    // Subtracting the origin turns the window-relative position into one within the client area,
    // where the button spans 55 to 72 below two lines of text.
    for (bool more = FirstControl(n, c); more; more = NextControl(c))
        if (c.header.Type == CtlCommandButton) okTop = c.y1 - c.originY, okBottom = c.y2 - c.originY;
    EXPECT_EQ(okTop, 55);
    EXPECT_EQ(okBottom, 72);
    EXPECT_TRUE(ShowMessage("one;"));   // queued
    EXPECT_EQ(MessageQueueCount, 1);
    const auto [x, y] = RecordCentre(n, 4);
    vgmem::RunScriptLine(Line("click left", x, y));
    // MouseButtonDown takes in the queued input, so the empty loop stops at the press with the
    // button still held, as HandleWindowClick needs it. The Pending test ends the loop if no press
    // arrives.
    while (!MouseButtonDown(LeftButton) && vgmem::Pending()) {
    }
    HandleWindowClick(n);
    Drain();
    EXPECT_EQ(WindowTable[n].InUse, 0) << "OK closes the box";
    ASSERT_NE(MessageWindow, 0) << "and the waiting text follows";
    EXPECT_EQ(Labels(MessageWindow), (std::vector<std::string>{"one"})) << "a trailing ; adds no line";
    EXPECT_EQ(WindowTable[MessageWindow].Y2 - WindowTable[MessageWindow].Y1 + 1, 85);
}

// Closing a box shows the text queued last, so the waiting ones come out in reverse order. After
// three closings "second" is on screen and the queue is empty, leaving room for exactly
// MessageQueueSize texts.
TEST_F(MsgBox, QueuedMessagesShowNewestFirstAndAFullQueueRefuses) {
    ASSERT_TRUE(ShowMessage("first"));
    for (const char* t : {"second", "third", "fourth"}) EXPECT_TRUE(ShowMessage(t));
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        WindowTable[MessageWindow].CloseHandler();
        ASSERT_NE(MessageWindow, 0);
        shown.push_back(Labels(MessageWindow).at(0));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"fourth", "third", "second"}));
    for (int i = 1; i <= MessageQueueSize; ++i) EXPECT_TRUE(ShowMessage("queued " + std::to_string(i)));
    EXPECT_FALSE(ShowMessage("one too many"));
    EXPECT_EQ(MessageQueueCount, MessageQueueSize);
    // Slots are numbered from 1, so the newest text of a full queue is at MessageQueueSize. The
    // refused text must not have replaced it.
    EXPECT_EQ(MessageQueue[MessageQueueSize].View(), "queued 10");
    WindowTable[MessageWindow].CloseHandler();
    EXPECT_EQ(Labels(MessageWindow).at(0), "queued 10");
}

bool g_paintResult = false;
// A paint procedure returns nothing, so the answer of ShowMessage is kept in a global for the test
// to read.
void PaintThatReports(int16_t, int16_t, int16_t, int16_t) { g_paintResult = ShowMessage("from paint"); }

// While a window is being painted, ShowMessage accepts the text and returns true but opens no
// window. PopMessageQueue opens it later, and returns false once nothing is waiting.
TEST_F(MsgBox, MessageFromAPaintProcedureWaitsForTheNextPass) {
    const uint16_t n = AddWindow(100, 100, 299, 249, "Painter", CloseBox);
    BeginControlList();
    AddPaintArea(0, 0, 50, 50, PaintThatReports);
    ASSERT_TRUE(EndControlList(n));
    DrawWindow(n);
    EXPECT_TRUE(g_paintResult);
    EXPECT_EQ(MessageWindow, 0);
    EXPECT_EQ(MessageQueueCount, 1);
    // Drop the list first: the message window's placement would repaint it.
    FreeControlList(n);
    EXPECT_TRUE(PopMessageQueue());
    ASSERT_NE(MessageWindow, 0);
    EXPECT_EQ(Labels(MessageWindow).at(0), "from paint");
    EXPECT_FALSE(PopMessageQueue());
}

TEST_F(MsgBox, TextViewerShowsItsTextAndASecondOneReplacesIt) {
    const auto before = Snapshot();
    ShowTextWindow(300, 200, "Readme", WholeFile("Hello\rworld\r"));
    const uint16_t first = TextViewerWindow;
    ASSERT_NE(first, 0);
    EXPECT_EQ(WindowTable[first].Title.View(), "Readme");
    EXPECT_EQ(uint16_t(WindowTable[first].Flags), CloseBox | Resizable | MinimizeBox);
    const WindowRecord& w = WindowTable[first];
    // Counts pixels in the text colour below the title bar instead of comparing glyphs, so the
    // check does not depend on exact letter shapes.
    int ink = 0;
    for (int y = w.Y1 + 25; y < w.Y1 + 60; ++y)
        for (int x = w.X1 + 5; x < w.X1 + 80; ++x) ink += Px(x, y) == Window_TextColor;
    EXPECT_GT(ink, 20) << "the text is drawn in the view";
    ShowTextWindow(320, 220, "Other", WholeFile("Second"));
    ASSERT_NE(TextViewerWindow, 0);
    EXPECT_EQ(WindowTable[TextViewerWindow].Title.View(), "Other");
    int open = 0;
    // InUse is 0 or 1, so the sum is the number of open windows; the test opens none besides the
    // viewers.
    for (uint16_t n = 1; n <= MaxWindows; ++n) open += WindowTable[n].InUse;
    EXPECT_EQ(open, 1) << "one viewer at a time";
    WindowTable[TextViewerWindow].CloseHandler();
    EXPECT_EQ(TextViewerWindow, 0);
    const auto after = Snapshot();
    EXPECT_EQ(after, before) << "the desktop is repainted where the viewer was";
}

TEST_F(MsgBox, WaitBoxIsDrawnAndTakenDown) {
    const auto before = Snapshot();
    ShowWaitBox("Rendering...");
    ASSERT_NE(WaitBox, 0);
    const WindowRecord& w = WindowTable[WaitBox];
    EXPECT_TRUE(IsToolWindow(WaitBox));
    EXPECT_EQ(w.X2 - w.X1 + 1, TextWidth("Rendering...") + 40);
    EXPECT_EQ(w.Y2 - w.Y1 + 1, 60);
    int32_t ox, oy, r, b;
    GetClientArea(WaitBox, ox, oy, r, b);
    int text = 0, picture = 0;
    // Text is looked for from 25 pixels into the client area, to the right of the 16 x 16 picture
    // at (5, 5), so neither count includes the other.
    for (int y = w.Y1 + oy + 8; y < w.Y1 + oy + 22; ++y)
        for (int x = w.X1 + ox + 25; x <= w.X1 + r; ++x) text += Px(x, y) == Window_TextColor;
    for (int y = w.Y1 + oy + 5; y < w.Y1 + oy + 21; ++y)
        for (int x = w.X1 + ox + 5; x < w.X1 + ox + 21; ++x) picture += Px(x, y) != Window_Color;
    EXPECT_GT(text, 20);
    EXPECT_GT(picture, 20);
    CloseWaitBox();
    EXPECT_EQ(WaitBox, 0);
    // Taking the box down must restore the desktop exactly, pixel for pixel.
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
