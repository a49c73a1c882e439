// The built editor in a real X server: a new image, then Alt+I, a click on "Adjust"
// and a click on its first item "Levels" open the Adjust levels dialog with its
// preview; the screens are kept as artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using xkit::Box;
using xkit::Difference;

TEST(AdjustXvfb, LevelsDialogFromTheImageMenu) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string display = server.Name();
    const std::string dir = xkit::CopyProgramFolder("vxadjust");
    ASSERT_FALSE(dir.empty());
    xkit::ChildReaper editor{-1};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(xkit::OpenEditor(dir, display, editor, window));
    auto shot = [&](const std::string& name, xkit::Png& png) {
        ASSERT_TRUE(xkit::Shot(display, window, dir, name, png, name));
    };
    auto move = [&](int px, int py) { ASSERT_TRUE(xkit::MoveTo(display, window, px, py, 400ms)); };
    auto click = [&](int px, int py) { ASSERT_TRUE(xkit::ClickAt(display, window, px, py, 400ms, 800ms)); };

    ASSERT_TRUE(xkit::Key(display, window, "ctrl+n", 800ms));
    ASSERT_TRUE(xkit::Key(display, window, "Return", 2s));
    move(5, 600);
    xkit::Png image, menu, adjust, levels;
    shot("adjust-image.png", image);
    const int bottom = image.h - 20;   // above the status strip, where hints appear

    ASSERT_TRUE(xkit::Key(display, window, "alt+i", 800ms));
    shot("adjust-image-menu.png", menu);
    const Box popup = Difference(image, menu, 20, bottom);
    ASSERT_FALSE(popup.Empty()) << "the Image menu is shown";
    ASSERT_GT(popup.x2 - popup.x1, 60);

    click(popup.x1 + 25, popup.y1 + 10);   // "Adjust", the first item
    shot("adjust-submenu.png", adjust);
    const Box sub = Difference(menu, adjust, 20, bottom, popup);
    ASSERT_FALSE(sub.Empty()) << "the Adjust submenu is shown";
    ASSERT_GT(sub.x2, popup.x2) << "the submenu opens right of the Image menu";

    click(sub.x2 - 30, std::max(sub.y1, popup.y1) + 10);   // "Levels", the first item
    std::this_thread::sleep_for(1s);
    shot("adjust-levels-dialog.png", levels);
    const Box dialog = Difference(image, levels, 20, bottom);
    ASSERT_FALSE(dialog.Empty()) << "the Adjust levels dialog is shown";
    // The 310 x 270 dialog: its preview shows the white image twice in white boxes.
    EXPECT_GE(dialog.x2 - dialog.x1 + 1, 300);
    EXPECT_GE(dialog.y2 - dialog.y1 + 1, 260);
    EXPECT_GT(dialog.count, 30000);

    ASSERT_TRUE(xkit::Key(display, window, "Escape", 800ms));
    xkit::PressAltX(display, window);
    EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    fs::remove_all(dir);
}

}  // namespace
