// The script interpreter window on the memory backend: building it, opening a
// script, its description window, running through the Execute button, the
// console folding out and in, and the console's colours.
#include "window_testkit.h"

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/edit.h"
#include "gui/filedlg.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "shell/script/script.h"
#include "shell/script/scriptwin.h"
#include "win32/win32.h"

namespace {

using namespace wtest;

class ScriptWindowTest : public ::testing::Test, public ScreenTest {
protected:
    std::string root;
    ClipRectangle desktop{};

    void SetUp() override {
        char tmpl[] = "/tmp/vxscriptwinXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        desktop = DesktopArea;
        Open(32);
        LoadWidgetPictures();
        LoadBuiltInSprites();
        SelectFont(1);
        InitMessageBoxes();
        InitEditFields();
        InitClickDispatch();
        InitStatusStrip();
        InitScriptWindow();
        ScriptFileName = "";
        ScriptTitle = ScriptAuthor = ScriptCopyright = "";
        LastClickTick = 0;
    }
    void TearDown() override {
        ScriptConsoleHook = nullptr;
        IdleHook = EmptyIdleHook;
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        InitMessageBoxes();
        FreeBuiltInSprites();
        Close();
        DesktopArea = desktop;
        InitScriptWindow();
        const std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string Write(const std::string& bytes, const std::string& name = "s.vxs") {
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
        return W32WindowsPath(root + "/" + name);
    }
    // Screen position of a client point of window n.
    static int SX(uint16_t n, int x) {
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
    // Clicks a client point of window n through the event queue and the dispatcher.
    static void Click(uint16_t n, int x, int y) {
        for (const std::string& l : {At("move", SX(n, x), SY(n, y)), std::string("down left"), std::string("up left")})
            ASSERT_TRUE(vgmem::RunScriptLine(l)) << l;
        while (!MouseButtonDown(LeftButton) && vgmem::Pending()) {
        }
        ASSERT_TRUE(MouseButtons & LeftButton);
        HandleWindowClick(n);
        while (vgmem::Pending()) VgPoll();
        MouseButtons = 0;
        LastClickTick = 0;
    }
    static int Height() { return WindowTable[ScriptWindow].Y2 - WindowTable[ScriptWindow].Y1; }
    // The ink of one console line as drawn, compared with the text drawn
    // alone in a colour onto white at the same place.
    static void ExpectConsoleLine(int line, const std::string& text, uint32_t color) {
        const int x = SX(ScriptWindow, 3) + 6, y = SY(ScriptWindow, 130) + 6 + 12 * (line - 1);
        std::vector<uint32_t> shown;
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 200; ++c) shown.push_back(Px(x + c, y + r));
        ScreenFillRect(x, y, x + 199, y + 11, WhiteColor);
        DrawString(int16_t(x), int16_t(y), text, color);
        int ink = 0;
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 200; ++c) {
                const uint32_t want = Px(x + c, y + r);
                ink += want == color;
                ASSERT_EQ(shown[size_t(r) * 200 + c], want) << "line " << line << " at " << c << "," << r;
            }
        EXPECT_GT(ink, 10) << "the text leaves ink";
    }
};

const char* Demo =
    "<INIT>\n"
    "Script=\"Counting demo\"\n"
    "Copyright=\"(c) Example\"\n"
    "Date=\"1999-12-31\"\n"
    "Mail=\"someone@example.org\"\n"
    "<VARIABLES>\n"
    "I:INTEGER(0)\n"
    "<MAIN>\n"
    "@L:\n"
    "INC(I)\n"
    "MESSAGE(\"Step \",I)\n"
    "COMPAREINT(I,3)\n"
    "JUMP<(L)\n";

TEST_F(ScriptWindowTest, OpensOnceInItsShortForm) {
    ShowScriptWindow();
    ASSERT_NE(ScriptWindow, 0);
    const WindowRecord& w = WindowTable[ScriptWindow];
    EXPECT_EQ(w.X2 - w.X1, 259);
    EXPECT_EQ(Height(), 149);
    EXPECT_EQ(uint16_t(w.Flags), CloseBox | MinimizeBox | FloatingTool);
    EXPECT_EQ(w.Title.Str(), "\x07Script Interpreter\x06 v1.0");
    const uint16_t first = ScriptWindow;
    ShowScriptWindow();
    EXPECT_EQ(ScriptWindow, first);
    int windows = 0;
    for (int n = 1; n <= MaxWindows; ++n) windows += WindowTable[n].InUse;
    EXPECT_EQ(windows, 1);
    // Execute before any file was chosen does nothing.
    Click(ScriptWindow, 200, 115);
    EXPECT_EQ(ScriptConsoleCount, 0);
    EXPECT_EQ(Height(), 149);
    // Closing keeps the chosen script for the next opening.
    OpenScriptPath(Write(Demo));
    WindowTable[ScriptWindow].CloseHandler();
    EXPECT_EQ(ScriptWindow, 0);
    ShowScriptWindow();
    EXPECT_EQ(ScriptTitle.Str(), "Counting demo");
}

TEST_F(ScriptWindowTest, OpenInfoRunAndConsole) {
    ShowScriptWindow();
    OpenScriptPath(Write(Demo));
    EXPECT_EQ(ScriptTitle.Str(), "Counting demo");
    EXPECT_EQ(ScriptAuthor.Str(), "");           // no Author key: an empty line
    EXPECT_EQ(ScriptCopyright.Str(), "(c) Example");
    EXPECT_EQ(Height(), 149);                    // no error: the console stays in

    // Info... lists every key beside its label.
    Click(ScriptWindow, 30, 115);
    ASSERT_NE(ScriptInfoWindow, 0);
    EXPECT_EQ(WindowTable[ScriptInfoWindow].Title.Str(), "Information");
    EXPECT_EQ(uint16_t(WindowTable[ScriptInfoWindow].Flags), CloseBox | FloatingTool);
    std::vector<std::string> labels;
    ControlCursor c;
    for (bool ok = FirstControl(ScriptInfoWindow, c); ok; ok = NextControl(c))
        if (c.header.Type == CtlLabel) labels.emplace_back(ControlText(c, LabelTextAt));
    EXPECT_EQ(labels, (std::vector<std::string>{"Title:", "Counting demo", "Author:", "", "Copyright:",
                                                 "(c) Example", "Date:", "1999-12-31", "Language:", "",
                                                 "Web:", "", "E-Mail:", "someone@example.org", "Comment:", ""}));
    const uint16_t info = ScriptInfoWindow;
    ShowScriptInfo();                            // a second opening replaces the first
    EXPECT_FALSE(WindowTable[info].InUse && info != ScriptInfoWindow);
    WindowTable[ScriptInfoWindow].CloseHandler();
    EXPECT_EQ(ScriptInfoWindow, 0);

    // Console >> folds the console out; Execute fills it.
    Click(ScriptWindow, 90, 115);
    EXPECT_EQ(Height(), 244);
    Click(ScriptWindow, 200, 115);
    EXPECT_EQ(ScriptRunning, 0);
    ASSERT_EQ(ScriptConsoleCount, 3);
    EXPECT_EQ(ScriptConsole[3].Str(), "Step 3");
    const uint32_t grey = MakeColor(63, 63, 63);
    ExpectConsoleLine(1, "Step 1", grey);
    ExpectConsoleLine(3, "Step 3", grey);
    // And folds it in again, repainting what it uncovers.
    Click(ScriptWindow, 90, 115);
    EXPECT_EQ(Height(), 149);
}

// The file dialog types a name without extension and confirms it.
bool g_typed = false;
void TypeDemoInDialog() {
    if (FileDialogWindow == 0 || vgmem::Pending() || g_typed) return;
    g_typed = true;
    int32_t ox, oy, r, b;
    GetClientArea(FileDialogWindow, ox, oy, r, b);
    const WindowRecord& w = WindowTable[FileDialogWindow];
    vgmem::RunScriptLine("wait 300");
    vgmem::RunScriptLine("click left " + std::to_string(w.X1 + ox + 100) + " " + std::to_string(w.Y1 + oy + 13));
    vgmem::RunScriptLine("type demo");
    vgmem::RunScriptLine("key enter");
    vgmem::RunScriptLine("key enter");
}

TEST_F(ScriptWindowTest, OpenChoosesTheFileThroughTheFileDialog) {
    Write(Demo, "demo.vxs");
    Write("<MAIN>\nEXIT\n", "other.txt");
    CurrentDirectory = W32WindowsPath(root);
    ShowScriptWindow();
    g_typed = false;
    IdleHook = TypeDemoInDialog;
    Click(ScriptWindow, 210, 88);   // Open
    IdleHook = EmptyIdleHook;
    EXPECT_TRUE(g_typed);
    EXPECT_EQ(FileTypeMask(FileTypeIndex).Str(), "*.vxs");
    EXPECT_EQ(ScriptFileName.Str(), W32WindowsPath(root) + "\\demo.vxs");   // ".vxs" appended
    EXPECT_EQ(ScriptTitle.Str(), "Counting demo");
    EXPECT_EQ(FileDialogWindow, 0);
    EXPECT_TRUE(WindowTable[ScriptWindow].InUse);
}

TEST_F(ScriptWindowTest, ErrorsOpenTheConsoleInTheTextColour) {
    ShowScriptWindow();
    // A load error on open: the console comes out by itself.
    OpenScriptPath(Write("<MAIN>\nMESSAGE(1)\n<BAD>\n"));
    EXPECT_EQ(Height(), 244);
    ASSERT_EQ(ScriptConsoleCount, 1);
    EXPECT_EQ(ScriptConsole[1].Str(), "#3: Unknown body type.");
    ExpectConsoleLine(1, "3: Unknown body type.", TextColor);   // drawn without its "#"
    // A run error: the messages before it stay, the error follows.
    ToggleScriptConsole();
    ASSERT_EQ(Height(), 149);
    OpenScriptPath(Write("<MAIN>\nMESSAGE(\"before\")\nDIV(X,0)\n"));
    EXPECT_EQ(Height(), 149);
    ExecuteScript();
    EXPECT_EQ(Height(), 244);
    ASSERT_EQ(ScriptConsoleCount, 2);
    ExpectConsoleLine(1, "before", MakeColor(63, 63, 63));
    ExpectConsoleLine(2, "2: Type mismatch or variable X missing.", TextColor);
}

TEST_F(ScriptWindowTest, AtTheBottomEdgeTheConsoleMovesTheWindowUp) {
    ShowScriptWindow();
    WindowRecord& w = WindowTable[ScriptWindow];
    w.Y2 = DesktopArea.y2 - 10;
    w.Y1 = w.Y2 - 149;
    ToggleScriptConsole();
    EXPECT_EQ(int32_t(w.Y2), DesktopArea.y2);
    EXPECT_EQ(int32_t(w.Y1), DesktopArea.y2 - 244);
    ToggleScriptConsole();
    EXPECT_EQ(Height(), 149);
    EXPECT_EQ(int32_t(w.Y1), DesktopArea.y2 - 244);
}

}  // namespace
