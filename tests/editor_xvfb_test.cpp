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
