// The tip of the day, the help window with the shipped main page and the
// Print dialog in a real X server with the shipped skin, kept as screenshots
// under the build's artifacts folder. The drawing runs in a child process
// because the gateway keeps global state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/vg.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/slots.h"
#include "shell/help/help.h"
#include "shell/print/print.h"
#include "shell/tips.h"
#include "win32/win32.h"
#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using xkit::kArtifacts;

using xkit::Mark;

using xkit::CountColor;
using xkit::CountNot;

// Parent and child take turns through files in a temporary folder. The child writes a file named
// after the window, holding its corners, once the window is drawn. The parent then takes the
// screenshot and writes the matching .done file, after which the child closes the window and opens
// the next.
TEST(ShellWindowsXvfb, TipHelpAndPrintWindows) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string x = "DISPLAY=" + server.Name() + " ";
    const std::string dir = xkit::MakeTempDir("vxshellwin");
    ASSERT_FALSE(dir.empty());
    fs::create_directories(kArtifacts);

    // The child is the disabled test below, picked by name; the folder reaches it through the
    // environment variable.
    const pid_t child = xkit::StartTestChild(server.Name(), "ShellWindowsXvfbChild.DISABLED_Draw", "VX_SHELLWIN_DIR", dir);
    ASSERT_GE(child, 0);
    xkit::ChildReaper reaper{child};

    struct Shot {
        const char* name;
        int x1, y1, x2, y2;
        xkit::Png png;
    };
    // The order must be the one in which the child shows its windows, since the child waits for
    // each .done file before going on.
    std::vector<Shot> shots = {{"tip", 0, 0, 0, 0, {}}, {"help", 0, 0, 0, 0, {}}, {"print", 0, 0, 0, 0, {}}};
    std::string window;
    for (Shot& s : shots) {
        ASSERT_TRUE(xkit::WaitForFile(dir + "/" + s.name, 20s)) << s.name << " was not drawn";
        // Looked up once, after the first file has appeared, because by then the main window
        // exists and has its title.
        if (window.empty()) window = xkit::ShOut(x + "xdotool search --name '^Orvenstad Vexalon$'");
        ASSERT_FALSE(window.empty());
        const std::string file = kArtifacts + "/screen-" + s.name + ".png";
        ASSERT_TRUE(xkit::Sh(x + "import -window " + window + " png:" + file));
        ASSERT_TRUE(xkit::ReadPng(file, s.png));
        std::ifstream geometry(dir + "/" + s.name);
        ASSERT_TRUE(bool(geometry >> s.x1 >> s.y1 >> s.x2 >> s.y2)) << s.name;
        // Checked before pixels are read, since the corners are used directly as positions in the
        // screenshot.
        ASSERT_LT(s.x2, s.png.w);
        ASSERT_LT(s.y2, s.png.h);
        Mark(dir + "/" + s.name + ".done", "1");
    }
    int status = 0;
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
    reaper.pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "the drawing child did not finish";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the drawing child failed (its output is above)";

    // Each window's body holds drawn controls: not all one colour.
    for (const Shot& s : shots)
        EXPECT_GT(CountNot(s.png, s.x1 + 10, s.y1 + 30, s.x2 - 10, s.y2 - 10, s.png.At(s.x1 + 5, s.y2 - 5)), 300)
            << s.name;
    // The help page's own background fills most of its window.
    const Shot& help = shots[1];
    EXPECT_GT(CountColor(help.png, help.x1, help.y1, help.x2, help.y2, 0xFFFFF0), 20000);
    fs::remove_all(dir);
}

// Runs only inside the child of the test above.
TEST(ShellWindowsXvfbChild, DISABLED_Draw) {
    // Without the folder there is no parent to answer, so a run that includes disabled tests skips
    // this one.
    const char* d = getenv("VX_SHELLWIN_DIR");
    if (!d) GTEST_SKIP() << "runs inside ShellWindowsXvfb";
    const std::string dir = d;
    ASSERT_TRUE(SetVideoMode(-1, -1, 32, false));
    MapFrameBuffer();
    ASSERT_TRUE(InitMemoryEngine(64 << 20));
    // The parent finds the window by this exact title, so the two strings have to be changed
    // together.
    SetMainWindowTitle("Orvenstad Vexalon");
    SelectFont(1);
    SetDesktopArea();
    SetBevelAmounts(ScreenBitsPerPixel);
    VgSetPointerHandler(MouseEventHandler);
    SetMouseRange(0, 0, ScreenMaxX, ScreenMaxY);
    Skins = W32WindowsPath(VX_BIN_DIR "/SKINS") + "\\";
    ActiveSkin = "Blue";
    ListSkins();
    ApplySkin();
    LoadWidgetPictures();
    LoadStripPictures();
    LoadBuiltInSprite(MenuBarPictureData, MenuBarPicture);
    ControlPainter = PaintControlList;
    DrawMenuBar();
    RedrawScreen();
    DrawStatusStrip();

    // A failed ASSERT in here leaves the lambda alone; the test goes on with the next window but
    // is still marked as failed.
    auto show = [&](const char* name, uint16_t w) {
        ASSERT_NE(w, 0) << name;
        // The picture has to be on the X server before the file is written, because the file is
        // the parent's signal to take the screenshot.
        FlushScreen();
        const WindowRecord& r = WindowTable[w];
        Mark(dir + "/" + name, std::to_string(r.X1) + ' ' + std::to_string(r.Y1) + ' ' + std::to_string(r.X2) + ' ' +
                                   std::to_string(r.Y2));
        // Waits 20 seconds at most, so the child goes on even if the parent has given up. Polling
        // meanwhile keeps the window's events served.
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(dir + "/" + name + ".done") && std::chrono::steady_clock::now() < end) {
            VgPoll();
            std::this_thread::sleep_for(20ms);
        }
    };

    ActiveTip = 2;
    ShowTipOfTheDay();
    show("tip", TipWindow);
    CloseTipWindow();

    // Kept in a named string so that the pointer from c_str() stays valid while the help window is
    // open.
    const std::string helpFile = W32WindowsPath(VX_BIN_DIR "/VEXAL.HLP");
    HelpFileName = helpFile.c_str();
    ShowHelpPage("main");
    ASSERT_NE(HelpPageIndex, 0);
    show("help", HelpWindow);
    CloseHelpWindow();

    // The Print dialog is opened for an image, so the image side is started here; the two windows
    // before did without it.
    InitImageUnit();
    InitPrinting();
    BuildColorTables();
    InitCompositor();
    const uint16_t image = CreateImage(320, 240, 72, "print", 2);
    ASSERT_NE(image, 0);
    ShowPrintDialog(image);
    show("print", PrintDialogWindow);
    ClosePrintDialog();
    CloseDisplay();
}

}  // namespace
