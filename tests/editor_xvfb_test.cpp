// The built editor in a real X server: its window caption, the skinned desktop
// with the menu bar, and Alt+X from the real keyboard ending it cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "win32/win32.h"
#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(EditorXvfb, StartsSkinnedWithItsCaptionAndEndsOnAltX) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string display = server.Name();
    const std::string dir = xkit::CopyProgramFolder("vxeditor", {{"ShowTipsOnStartup", "TRUE"}});
    ASSERT_FALSE(dir.empty());
    const std::string ini = dir + "/VEXAL.INI";
    utimbuf old{946684800, 946684800};  // 2000-01-01, so the rewrite shows
    ASSERT_EQ(utime(ini.c_str(), &old), 0);

    xkit::ChildReaper editor{xkit::StartEditor(dir, display)};
    ASSERT_GE(editor.pid, 0);
    const std::string window = xkit::WaitForEditorWindow(display, 40s);
    ASSERT_FALSE(window.empty()) << "no window captioned \"Orvenstad Vexalon\"; the editor said: "
                                 << xkit::ShOut("tail -c 300 '" + dir + "/out.txt'");

    // Start-up presents the screen for about 2.6 s before the skin is applied.
    std::this_thread::sleep_for(4s);
    xkit::Png png;
    ASSERT_TRUE(xkit::Screenshot(display, window, dir + "/start.png", png, "editor-start.png"));
    ASSERT_GT(png.w, 320);
    ASSERT_GT(png.h, 200);
    // The desktop carries the skin's texture: many colours, none of them the
    // black of an empty screen. The middle, where the tip of the day opens, and
    // the Tools window at the left edge are left out.
    std::set<uint32_t> desktop;
    for (int y = 40; y < png.h - 40; y += 7)
        for (int x2 = 70; x2 < png.w - 10; x2 += 7) {
            const bool middle = x2 > png.w / 4 && x2 < png.w * 3 / 4 && y > png.h / 4 && y < png.h * 3 / 4;
            if (!middle) desktop.insert(png.At(x2, y));
        }
    EXPECT_GT(desktop.size(), 8u);
    EXPECT_EQ(desktop.count(0), 0u);
    // The menu-bar row differs from the desktop below it.
    int differ = 0;
    for (int x2 = 0; x2 < png.w; x2 += 4) differ += png.At(x2, 9) != png.At(x2, 60);
    EXPECT_GT(differ, png.w / 8);

    ASSERT_TRUE(xkit::Focus(display, window));
    xkit::PressAltX(display, window);
    const int status = xkit::WaitForExit(editor.pid, 15);
    EXPECT_EQ(status, 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    struct stat st{};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, old.modtime) << "VEXAL.INI was not written back";
    fs::remove_all(dir);
}

}  // namespace

namespace {

// The id of a top-level window named exactly name ("" when there is none).
std::string TopWindowNamed(const std::string& display, const std::string& name) {
    return xkit::ShOut("DISPLAY=" + display + " xwininfo -root -children | grep -F '\"" + name +
                       "\"' | awk '{print $1}'");
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// A run-time error raised by a signal is reported like every other: the
// editor's window goes, the system's error box shows the text, and once the
// box is closed the text (with the system's own words for its last error)
// is logged and the program ends with the error's code.
TEST(EditorXvfb, FaultShowsTheErrorBoxThenLogsItsText) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "xwininfo");
    const std::string display = server.Name();

    struct Case { const char* fault; int code; std::string text; };
    const Case cases[] = {
        {"216,2", 216, "Segmentation fault at 00000010h\r\nWindows: " + W32ErrorText(2)},
        {"200", 200, "Division by zero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string dir = xkit::CopyProgramFolder("vxfault", {{"ShowTipsOnStartup", "TRUE"}});
        ASSERT_FALSE(dir.empty());
        fs::remove(dir + "/$debug.log");

        setenv("VEXALON_TEST_FAULT", c.fault, 1);
        xkit::ChildReaper editor{xkit::StartEditor(dir, display)};
        unsetenv("VEXALON_TEST_FAULT");
        ASSERT_GE(editor.pid, 0);
        std::string box;
        const auto limit = std::chrono::steady_clock::now() + 40s;
        while (box.empty() && std::chrono::steady_clock::now() < limit) {
            box = TopWindowNamed(display, "Error");
            if (box.empty()) std::this_thread::sleep_for(50ms);
        }
        ASSERT_FALSE(box.empty()) << "no error box; the editor said: " << FileText(dir + "/out.txt");
        EXPECT_EQ(TopWindowNamed(display, "Orvenstad Vexalon"), "") << "the display is closed first";
        EXPECT_FALSE(fs::exists(dir + "/$debug.log")) << "the log line follows the box";

        ASSERT_TRUE(xkit::Focus(display, box));
        xkit::Sh("DISPLAY=" + display + " xdotool key --window " + box + " Return");
        const int status = xkit::WaitForExit(editor.pid, 20);
        EXPECT_EQ(status, c.code) << FileText(dir + "/out.txt");
        EXPECT_EQ(FileText(dir + "/$debug.log"), c.text + "\r\n");
        EXPECT_EQ(TopWindowNamed(display, "Error"), "");
        fs::remove_all(dir);
    }
}

namespace {

// A screenshot of window once the editor has settled: two in a row alike,
// the clock left out (its minute may turn); false when it never settles.
bool SettledShot(const std::string& display, const std::string& window, const std::string& dir, xkit::Png& png,
                 int clockLeft, int clockBottom) {
    xkit::Png last;
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(500ms);
        if (!xkit::Shot(display, window, dir, "settle.png", png)) continue;
        if (last.w == png.w && last.h == png.h) {
            bool same = true;
            for (int y = 0; y < png.h && same; ++y)
                for (int x = 0; x < png.w && same; ++x)
                    same = (x >= clockLeft && y <= clockBottom) || png.At(x, y) == last.At(x, y);
            if (same) return true;
        }
        last = png;
    }
    return false;
}

}  // namespace

// FullScreen with a resolution smaller than the desktop, under an X server with
// no window manager: the editor covers the screen with its whole 640 x 480
// screen scaled into it, the same screen it shows in a 640 x 480 window, and a
// click lands on the screen pixel shown under the pointer: one screen column
// left of the File title's first does nothing, that first column opens the menu.
TEST(EditorXvfb, FullScreenSmallerThanTheDesktopShowsItsWholeScreenAndTakesClicksWhereShown) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import", "xwininfo");
    const std::string display = server.Name();
    constexpr int W = 640, H = 480, SW = 1024, SH = 768;
    const int clockLeft = W - 50, clockBottom = 20;   // the menu bar's clock, in frame pixels

    // The screen as a 640 x 480 window shows it, pixel for pixel.
    xkit::Png framed;
    {
        const std::string dir = xkit::CopyProgramFolder("vxframed", {{"FullScreen", "FALSE"}});
        ASSERT_FALSE(dir.empty());
        setenv("VIDGATE_SIZE", "640x480", 1);
        struct Unset {
            ~Unset() { unsetenv("VIDGATE_SIZE"); }
        } unset;
        xkit::ChildReaper editor{-1};
        std::string window;
        ASSERT_NO_FATAL_FAILURE(xkit::OpenEditor(dir, display, editor, window));
        ASSERT_TRUE(SettledShot(display, window, dir, framed, clockLeft, clockBottom));
        ASSERT_EQ(framed.w, W);
        ASSERT_EQ(framed.h, H);
        xkit::PressAltX(display, window);
        EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0);
        fs::remove_all(dir);
    }

    const std::string dir = xkit::CopyProgramFolder(
        "vxfull", {{"FullScreen", "TRUE"}, {"XResolution", "640"}, {"YResolution", "480"}, {"BitsPerPixel", "32"}});
    ASSERT_FALSE(dir.empty());
    xkit::ChildReaper editor{-1};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(xkit::OpenEditor(dir, display, editor, window));
    xkit::Geometry g;
    ASSERT_TRUE(xkit::WindowGeometry(display, window, g));
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.w, SW);
    EXPECT_EQ(g.h, SH);
    xkit::Png full;
    const int shownClockLeft = xkit::FirstShown(clockLeft, W, SW), shownClockBottom = SH * (clockBottom + 1) / H;
    ASSERT_TRUE(SettledShot(display, window, dir, full, shownClockLeft, shownClockBottom));
    fs::copy_file(dir + "/settle.png", xkit::kArtifacts + "/editor-fullscreen-640x480.png",
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(full.w, SW);
    ASSERT_EQ(full.h, SH);
    int wrong = 0;
    for (int oy = 0; oy < SH; ++oy)
        for (int ox = 0; ox < SW; ++ox) {
            const int x = xkit::NearestSource(ox, W, SW), y = xkit::NearestSource(oy, H, SH);
            if (x >= clockLeft && y <= clockBottom) continue;
            if (full.At(ox, oy) != framed.At(x, y) && wrong++ < 5)
                ADD_FAILURE() << "screen " << ox << "," << oy << " is " << std::hex << full.At(ox, oy)
                              << ", the window's " << std::dec << x << "," << y << " " << std::hex << framed.At(x, y);
        }
    EXPECT_EQ(wrong, 0);

    // The File title takes presses from its frame column 4 (rows 1 to 16).
    const int row = xkit::FirstShown(8, H, SH), title = xkit::FirstShown(4, W, SW);
    ASSERT_EQ(xkit::NearestSource(title - 1, W, SW), 3);
    auto menuArea = [&](const xkit::Png& a, const xkit::Png& b) {
        return xkit::Changed(a, b, xkit::FirstShown(4, W, SW), xkit::FirstShown(18, H, SH),
                             xkit::FirstShown(100, W, SW), xkit::FirstShown(100, H, SH));
    };
    xkit::Png before, after;
    ASSERT_TRUE(xkit::ClickAt(display, window, title - 1, row, 300ms, 800ms));
    ASSERT_TRUE(xkit::Shot(display, window, dir, "left.png", before));
    EXPECT_EQ(menuArea(full, before), 0) << "a click left of the title opened something";
    ASSERT_TRUE(xkit::ClickAt(display, window, title, row, 300ms, 800ms));
    ASSERT_TRUE(xkit::Shot(display, window, dir, "menu.png", after, "editor-fullscreen-file-menu.png"));
    EXPECT_GT(menuArea(before, after), 1000) << "the File menu did not open";

    xkit::Key(display, window, "Escape", 500ms);
    xkit::PressAltX(display, window);
    EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    fs::remove_all(dir);
}
