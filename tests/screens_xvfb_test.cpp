// The toolkit in a real X server with the shipped default skin: the desktop,
// the menu bar, a dialog with its frame, title bar and controls, and a popup
// menu open over the desktop, kept as screenshots under the build's
// artifacts folder. The drawing runs in a child process because the gateway
// keeps global state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/vg.h"
#include "gui/widget.h"
#include "gui/winsvc.h"
#include "gui/window.h"
#include "win32/win32.h"
#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using xkit::kArtifacts;

using xkit::CountNot;

TEST(ScreensXvfb, DialogAndPopupOverTheSkinnedDesktop) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string x = "DISPLAY=" + server.Name() + " ";
    const std::string dir = xkit::MakeTempDir("vxscreens");
    ASSERT_FALSE(dir.empty());
    fs::create_directories(kArtifacts);

    const pid_t child = xkit::StartTestChild(server.Name(), "ScreensXvfbChild.DISABLED_Draw", "VX_SCREENS_DIR", dir);
    ASSERT_GE(child, 0);
    xkit::ChildReaper reaper{child};

    // The child says where it is through marker files.
    ASSERT_TRUE(xkit::WaitForFile(dir + "/dialog", 20s)) << "the dialog was not drawn";
    const std::string window = xkit::ShOut(x + "xdotool search --name '^Orvenstad Vexalon$'");
    ASSERT_FALSE(window.empty());
    xkit::Png png;
    ASSERT_TRUE(xkit::Sh(x + "import -window " + window + " png:" + kArtifacts + "/screen-dialog.png"));
    ASSERT_TRUE(xkit::ReadPng(kArtifacts + "/screen-dialog.png", png));
    std::ifstream geometry(dir + "/dialog");
    int wx1, wy1, wx2, wy2;
    ASSERT_TRUE(bool(geometry >> wx1 >> wy1 >> wx2 >> wy2));
    ASSERT_LT(wx2, png.w);
    ASSERT_LT(wy2, png.h);
    // The title bar is a gradient: its colour changes along the bar.
    EXPECT_NE(png.At(wx1 + 30, wy1 + 10), png.At(wx2 - 60, wy1 + 10));
    // The body holds drawn controls: its pixels are not all one colour.
    EXPECT_GT(CountNot(png, wx1 + 10, wy1 + 30, wx2 - 10, wy2 - 10, png.At(wx1 + 5, wy2 - 5)), 200);

    ASSERT_TRUE(xkit::WaitForFile(dir + "/popup", 20s)) << "the popup did not open";
    std::this_thread::sleep_for(300ms);  // the opening animation
    ASSERT_TRUE(xkit::Sh(x + "import -window " + window + " png:" + kArtifacts + "/screen-popup.png"));
    xkit::Png popup;
    ASSERT_TRUE(xkit::ReadPng(kArtifacts + "/screen-popup.png", popup));
    // The popup opened at (600, 200) over the desktop, away from the dialog.
    EXPECT_GT(CountNot(popup, 600, 200, 700, 260, png.At(650, 230)), 500);
    ASSERT_TRUE(xkit::Focus(server.Name(), window));
    ASSERT_TRUE(xkit::Sh(x + "xdotool key --window " + window + " Escape"));

    int status = 0;
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
    reaper.pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "the drawing child did not finish";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the drawing child failed (its output is above)";
    fs::remove_all(dir);
}

// Writes a marker file whole before its name appears.
using xkit::Mark;

uint8_t g_check = 1;
PStr<32> g_name("Untitled");

// Runs only inside the child of the test above.
TEST(ScreensXvfbChild, DISABLED_Draw) {
    const char* d = getenv("VX_SCREENS_DIR");
    if (!d) GTEST_SKIP() << "runs inside ScreensXvfb";
    const std::string dir = d;
    ASSERT_TRUE(SetVideoMode(-1, -1, 32, false));
    MapFrameBuffer();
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
    LoadStripPictures();
    LoadBuiltInSprite(MenuBarPictureData, MenuBarPicture);
    DrawMenuBar();
    RedrawScreen();
    DrawStatusStrip();

    uint16_t w = AddWindow(60, 80, 420, 300, "Image size", CloseBox);
    ASSERT_NE(w, 0);
    BeginControlList();
    ASSERT_TRUE(AddLabel(12, 14, "Name:", Window_TextColor, 0));
    ASSERT_TRUE(AddEditField(70, 10, 300, 28, g_name, 0));
    ASSERT_TRUE(AddGroupBox(10, 40, 340, 120, "Options"));
    ASSERT_TRUE(AddCheckBox(24, 60, &g_check, "Keep proportions", 0));
    ASSERT_TRUE(AddPushButton(160, 150, 240, 176, "OK", 0));
    ASSERT_TRUE(AddPushButton(250, 150, 330, 176, "Cancel", 0));
    ASSERT_TRUE(EndControlList(w));
    ActivateWindow(w);
    DrawWindow(w);
    FlushScreen();
    const WindowRecord& r = WindowTable[w];
    Mark(dir + "/dialog", std::to_string(r.X1) + ' ' + std::to_string(r.Y1) + ' ' + std::to_string(r.X2) + ' ' +
                              std::to_string(r.Y2));

    // The popup waits for the parent's Escape.
    static uint8_t list[512];
    uint8_t* pos = list;
    for (const char* item : {"New...|Ctrl+N;Creates a new image", "Open...|Ctrl+O;Opens an image",
                             "Save|Ctrl+S;Saves the image", "Close;Closes the image", "Exit|Alt+X;Ends the program"})
        ASSERT_TRUE(AddMenuItem(pos, item, 0, list + sizeof list));
    Mark(dir + "/popup", "1");
    int16_t result = -1;
    RunPopupMenu(600, 200, list, result);
    EXPECT_EQ(result, 0) << "Escape cancels the popup";
    CloseDisplay();
}

}  // namespace
