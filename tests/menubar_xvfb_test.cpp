// The built editor in a real X server, through the real pointer: a click on
// "File" opens its menu, a click on "New" opens the New file dialog (Enter then
// makes the image); the open File and Help menus are kept as artifacts.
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

using xkit::Changed;

TEST(MenuBarXvfb, ClickOnFileThenNewOpensTheNewFileDialog) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string display = server.Name();
    const std::string dir = xkit::CopyProgramFolder("vxmenubar");
    ASSERT_FALSE(dir.empty());
    xkit::ChildReaper editor{-1};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(xkit::OpenEditor(dir, display, editor, window));
    auto shot = [&](const std::string& name, xkit::Png& png) {
        ASSERT_TRUE(xkit::Shot(display, window, dir, name, png, name));
    };
    // The pointer rests on its target before the press, as a hand moves it.
    auto click = [&](int px, int py) { ASSERT_TRUE(xkit::ClickAt(display, window, px, py, 300ms, 700ms)); };
    ASSERT_TRUE(xkit::MoveTo(display, window, 400, 300, 500ms));
    xkit::Png before, help, file, dialog;
    shot("desktop-before-menus.png", before);

    // Alt+H: the Help menu under its title, right of the File menu's place.
    ASSERT_TRUE(xkit::Key(display, window, "alt+h", 700ms));
    shot("menu-help.png", help);
    EXPECT_GT(Changed(before, help, 200, 20, 600, 150), 2000) << "the Help menu is shown";
    EXPECT_EQ(Changed(before, help, 5, 30, 100, 200), 0) << "no File menu";
    ASSERT_TRUE(xkit::Key(display, window, "Escape", 500ms));
    ASSERT_TRUE(xkit::MoveTo(display, window, 400, 300, 500ms));

    click(14, 8);
    shot("menu-file.png", file);
    EXPECT_GT(Changed(before, file, 5, 20, 150, 200), 2000) << "the File menu is shown";
    click(30, 26);   // "New", the first item
    shot("newfile-from-menu.png", dialog);
    EXPECT_GT(Changed(before, dialog, 250, 200, 550, 400), 2000) << "the New file dialog is shown";
    ASSERT_TRUE(xkit::Key(display, window, "Return", 2s));
    xkit::Png image;
    shot("image-from-menu.png", image);
    // The 320 x 200 white view of the new image.
    int whiteRows = 0;
    for (int y = 0; y < image.h; ++y) {
        int run = 0, best = 0;
        for (int x2 = 0; x2 < image.w; ++x2) {
            run = image.At(x2, y) == 0xFFFFFF ? run + 1 : 0;
            best = std::max(best, run);
        }
        whiteRows += best == 320;
    }
    EXPECT_GE(whiteRows, 200) << "New from the menu, then OK, made the image";

    xkit::PressAltX(display, window);
    EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    fs::remove_all(dir);
}

}  // namespace
