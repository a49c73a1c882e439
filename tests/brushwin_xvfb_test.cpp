// The built editor in a real X server: Settings, then "Show brushes" opens the
// Brushes window at its default place with the shipped brushes; its Patterns
// page follows a click on its tab, its Edit button opens the Custom brush
// dialog, and the exit saves the window as visible.
// The screenshots are kept as artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "gui/font.h"
#include "shell/menubar.h"
#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using xkit::Changed;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(BrushWindowXvfb, ShowBrushesFromTheSettingsMenu) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string display = server.Name();
    const std::string dir = xkit::CopyProgramFolder("vxbrushwin");
    ASSERT_FALSE(dir.empty());
    // Where the Settings title lies: the menu bar's own layout.
    LayoutMenuBar();
    const int settingsX = MenuTitleLeft[7] + 10;

    xkit::ChildReaper editor{-1};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(xkit::OpenEditor(dir, display, editor, window));
    auto shot = [&](const std::string& name, xkit::Png& png) {
        ASSERT_TRUE(xkit::Shot(display, window, dir, name, png, name));
    };
    auto click = [&](int px, int py) { ASSERT_TRUE(xkit::ClickAt(display, window, px, py, 300ms, 700ms)); };
    ASSERT_TRUE(xkit::MoveTo(display, window, 300, 300, 500ms));
    xkit::Png before, menu, brushes, patterns;
    shot("brushes-before.png", before);
    const int right = before.w - 1;

    click(settingsX, 8);
    shot("brushes-settings-menu.png", menu);
    ASSERT_GT(Changed(before, menu, MenuTitleLeft[7], 20, MenuTitleLeft[7] + 120, 200), 2000) << "the Settings menu";
    // Item 13, "Show brushes": rows of 15 pixels from the first at y 26.
    click(MenuTitleLeft[7] + 30, 26 + 15 * 12);
    ASSERT_TRUE(xkit::MoveTo(display, window, 300, 300, 700ms));
    shot("brushes-window.png", brushes);
    // A server busy with other tests has been seen to drop the item's click while
    // the menu stayed open; the menu then still takes a second click.
    if (Changed(before, brushes, right - 200, 21, right, 111) == 0 &&
        Changed(before, brushes, MenuTitleLeft[7], 20, MenuTitleLeft[7] + 120, 200) > 2000) {
        click(MenuTitleLeft[7] + 30, 26 + 15 * 12);
        ASSERT_TRUE(xkit::MoveTo(display, window, 300, 300, 700ms));
        shot("brushes-window.png", brushes);
    }
    EXPECT_GT(Changed(before, brushes, right - 200, 21, right, 111), 4000) << "the Brushes window at its place";
    // Its strip holds the dark previews of the shipped brushes.
    int dark = 0;
    for (int y = 40; y <= 111; ++y)
        for (int x2 = right - 195; x2 <= right - 5; ++x2) dark += (brushes.At(x2, y) & 0xFFFFFF) < 0x303030;
    EXPECT_GT(dark, 40) << "brush previews in the strip";

    // The Patterns tab, right of "Brushes" on the tab strip.
    click(right - 200 + 75, 21 + 30);
    ASSERT_TRUE(xkit::MoveTo(display, window, 300, 300, 700ms));
    shot("brushes-patterns.png", patterns);
    EXPECT_GT(Changed(brushes, patterns, right - 200, 40, right, 111), 500) << "the Patterns page";

    // Back on the Brushes tab, its Edit button opens the Custom brush dialog.
    const int cx = right - 200 + 3, cy = 21 + 19;   // the client area's corner
    click(cx + 20, cy + 9);
    click(cx + 18, cy + 57);
    ASSERT_TRUE(xkit::MoveTo(display, window, 10, 300, 700ms));
    xkit::Png dialog;
    shot("brushes-custom-dialog.png", dialog);
    EXPECT_GT(Changed(patterns, dialog, dialog.w / 2 - 100, dialog.h / 2 - 60, dialog.w / 2 + 100, dialog.h / 2 + 60),
              8000)
        << "the Custom brush dialog";

    xkit::PressAltX(display, window);
    EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    const std::string ini = ReadAll(dir + "/VEXAL.INI");
    EXPECT_NE(ini.find("BrushWindow=1," + std::to_string(right - 200) + ",21"), std::string::npos)
        << "the exit saves the open window: " << ini.substr(std::min(ini.find("BrushWindow="), ini.size()), 24);
    fs::remove_all(dir);
}

}  // namespace
