// The built editor in a real X server: a new image, then the Effects menu and its
// "Effect explorer" item under the real pointer open the explorer; "Go" on the
// first category fills its thumbnails; the screens are kept as artifacts.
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

TEST(ExplorerXvfb, EffectsMenuOpensTheExplorerAndGoFillsThumbnails) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string display = server.Name();
    const std::string dir = xkit::CopyProgramFolder("vxexplorer");
    ASSERT_FALSE(dir.empty());
    xkit::ChildReaper editor{-1};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(xkit::OpenEditor(dir, display, editor, window));
    auto shot = [&](const std::string& name, xkit::Png& png) {
        ASSERT_TRUE(xkit::Shot(display, window, dir, name, png, name));
    };
    auto move = [&](int px, int py) { ASSERT_TRUE(xkit::MoveTo(display, window, px, py, 400ms)); };
    auto click = [&](int px, int py) { ASSERT_TRUE(xkit::ClickAt(display, window, px, py, 400ms, 1s)); };
    // A new image to explore.
    ASSERT_TRUE(xkit::Key(display, window, "ctrl+n", 800ms));
    ASSERT_TRUE(xkit::Key(display, window, "Return", 2s));
    move(700, 550);
    xkit::Png image, menu, explorer, thumbnails;
    shot("explorer-image.png", image);

    // A click on "Effects" (the fifth title) opens its menu under it: the menu's left edge
    // is where the screens differ.
    click(180, 8);
    shot("explorer-effects-menu.png", menu);
    const xkit::Box m = xkit::Difference(image, menu);
    ASSERT_FALSE(m.Empty()) << "the Effects menu is shown";
    ASSERT_LT(m.y1, 40);
    // Rows are 15 pixels from the popup's top at 17: "Effect explorer" is the second.
    move(m.x1 + 30, 17 + 4 + 15 + 7);
    ASSERT_TRUE(xkit::Key(display, window, "Return", 1500ms));
    move(700, 550);
    shot("explorer-open.png", explorer);
    const xkit::Box e = xkit::Difference(image, explorer);
    ASSERT_FALSE(e.Empty());
    EXPECT_GT(e.count, 30000) << "the 300 x 300 explorer is shown";
    EXPECT_GE(e.x2 - e.x1 + 1, 290);
    EXPECT_GE(e.y2 - e.y1 + 1, 290);

    // The explorer's corner: the first changed row down the middle column, then the first
    // changed pixel along its title bar (the image window below it changes too, when it
    // goes inactive). The client area starts 3 pixels right and 18 below the corner.
    int wx = -1, wy = -1;
    for (int y = 20; y < explorer.h && wy < 0; ++y)
        if (explorer.At(explorer.w / 2, y) != image.At(explorer.w / 2, y)) wy = y;
    ASSERT_GE(wy, 0);
    for (int x2 = 0; x2 < explorer.w && wx < 0; ++x2)
        if (explorer.At(x2, wy + 5) != image.At(x2, wy + 5)) wx = x2;
    ASSERT_GE(wx, 0);
    const int cx = wx + 3, cy = wy + 18;
    xkit::Png list;
    click(cx + 150, cy + 18);   // the Category drop-down (85..230, 10..27)
    shot("explorer-category-list.png", list);
    click(cx + 150, cy + 28 + 4 + 15 + 7);   // its second row, the first category
    click(cx + 255, cy + 18);   // "Go" (235..275, 10..27)
    std::this_thread::sleep_for(3s);
    move(700, 550);
    shot("explorer-thumbnails.png", thumbnails);
    EXPECT_GT(xkit::Difference(explorer, thumbnails).count, 4000) << "thumbnails drawn in the paint area";

    ASSERT_TRUE(xkit::Key(display, window, "Escape", 800ms));
    xkit::PressAltX(display, window);
    // The new image is unchanged: no question stops the exit.
    EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    fs::remove_all(dir);
}

}  // namespace
