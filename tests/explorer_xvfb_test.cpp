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

struct EditorRun {
    pid_t pid = -1;
    ~EditorRun() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The box of the pixels that differ between two screenshots; false when none do.
bool ChangedBox(const xkit::Png& a, const xkit::Png& b, int& x1, int& y1, int& x2, int& y2, int& count) {
    x1 = a.w, y1 = a.h, x2 = -1, y2 = -1, count = 0;
    for (int y = 0; y < a.h && y < b.h; ++y)
        for (int x = 0; x < a.w && x < b.w; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
                ++count;
            }
    return x2 >= 0;
}

TEST(ExplorerXvfb, EffectsMenuOpensTheExplorerAndGoFillsThumbnails) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!xkit::ToolExists(tool)) GTEST_SKIP() << tool << " is not installed";
    xkit::Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start";
    const std::string display = server.Name();
    const std::string x = "DISPLAY=" + display + " ";

    char tmpl[] = "/tmp/vxexplorer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    ASSERT_TRUE(xkit::Sh("cp -r '" VX_BIN_DIR "/.' '" + dir + "/'"));
    {
        std::ifstream in(dir + "/VEXAL.INI", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string ini = ss.str();
        const size_t at = ini.find("ShowTipsOnStartup=TRUE");
        if (at != std::string::npos) ini.replace(at, 22, "ShowTipsOnStartup=FALSE");
        std::ofstream(dir + "/VEXAL.INI", std::ios::binary) << ini;
    }

    EditorRun editor;
    editor.pid = xkit::StartEditor(dir, display);
    ASSERT_GE(editor.pid, 0);
    std::string window;
    const auto limit = std::chrono::steady_clock::now() + 40s;
    while (window.empty() && std::chrono::steady_clock::now() < limit) {
        window = xkit::ShOut(x + "xdotool search --name '^Orvenstad Vexalon$'");
        if (window.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(window.empty()) << xkit::ShOut("tail -c 300 '" + dir + "/out.txt'");
    std::this_thread::sleep_for(4s);
    ASSERT_TRUE(xkit::Focus(display, window));
    auto shot = [&](const std::string& name, xkit::Png& png) {
        const std::string path = dir + "/" + name;
        ASSERT_TRUE(xkit::Sh(x + "import -window " + window + " png:" + path));
        fs::create_directories(VX_BIN_DIR "/../artifacts");
        fs::copy_file(path, std::string(VX_BIN_DIR "/../artifacts/") + name, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(xkit::ReadPng(path, png));
    };
    auto move = [&](int px, int py) {
        ASSERT_TRUE(xkit::Sh(x + "xdotool mousemove --window " + window + " " + std::to_string(px) + " " +
                             std::to_string(py)));
        std::this_thread::sleep_for(400ms);
    };
    auto click = [&](int px, int py) {
        move(px, py);
        ASSERT_TRUE(xkit::Sh(x + "xdotool click --window " + window + " 1"));
        std::this_thread::sleep_for(1s);
    };
    // A new image to explore.
    ASSERT_TRUE(xkit::Sh(x + "xdotool key --window " + window + " ctrl+n"));
    std::this_thread::sleep_for(800ms);
    ASSERT_TRUE(xkit::Sh(x + "xdotool key --window " + window + " Return"));
    std::this_thread::sleep_for(2s);
    move(700, 550);
    xkit::Png image, menu, explorer, thumbnails;
    shot("explorer-image.png", image);

    // A click on "Effects" (the fifth title) opens its menu under it: the menu's left edge
    // is where the screens differ.
    click(180, 8);
    shot("explorer-effects-menu.png", menu);
    int mx1, my1, mx2, my2, count;
    ASSERT_TRUE(ChangedBox(image, menu, mx1, my1, mx2, my2, count)) << "the Effects menu is shown";
    ASSERT_LT(my1, 40);
    // Rows are 15 pixels from the popup's top at 17: "Effect explorer" is the second.
    move(mx1 + 30, 17 + 4 + 15 + 7);
    ASSERT_TRUE(xkit::Sh(x + "xdotool key --window " + window + " Return"));
    std::this_thread::sleep_for(1500ms);
    move(700, 550);
    shot("explorer-open.png", explorer);
    int ex1, ey1, ex2, ey2;
    ASSERT_TRUE(ChangedBox(image, explorer, ex1, ey1, ex2, ey2, count));
    EXPECT_GT(count, 30000) << "the 300 x 300 explorer is shown";
    EXPECT_GE(ex2 - ex1 + 1, 290);
    EXPECT_GE(ey2 - ey1 + 1, 290);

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
    int tx1, ty1, tx2, ty2;
    EXPECT_TRUE(ChangedBox(explorer, thumbnails, tx1, ty1, tx2, ty2, count));
    EXPECT_GT(count, 4000) << "thumbnails drawn in the paint area";

    ASSERT_TRUE(xkit::Sh(x + "xdotool key --window " + window + " Escape"));
    std::this_thread::sleep_for(800ms);
    xkit::PressAltX(display, window);
    // The new image is unchanged: no question stops the exit.
    EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    fs::remove_all(dir);
}

}  // namespace
