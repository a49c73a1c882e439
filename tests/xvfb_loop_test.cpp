// The built editor in a real X server (Xvfb) with real input from xdotool:
// the bottom strip follows the real pointer, F7 repaints, Alt+X ends the
// program cleanly. Screenshots of the whole X screen are kept under the build
// tree's artifacts folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "xvfb_kit.h"

namespace {

using xkit::Sh;
using xkit::ShOut;
using xkit::ToolExists;

// A file that cannot be opened gives an empty string, so this can be streamed into a failure
// message without a check of its own.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

class XvfbLoop : public ::testing::Test {
protected:
    std::string dir, artifacts, display;
    pid_t child = -1;
    void TearDown() override {
        // Only a real process id may pass: kill with -1 would signal every process this user may
        // signal. The waitpid reaps the child, so a killed editor is gone before its directory is
        // removed.
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        // Still empty when the test skipped before its temporary directory was made.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    bool Xdo(const std::string& args) const { return Sh("DISPLAY=" + display + " xdotool " + args); }
    // The whole X screen into the artifacts folder, read back.
    bool Grab(const std::string& name, xkit::Png& png) const {
        const std::string file = artifacts + "/" + name;
        // A picture left by an earlier run must not be read as this run's result.
        std::filesystem::remove(file);
        if (!Sh("DISPLAY=" + display + " import -window root png:" + file)) return false;
        return xkit::ReadPng(file, png);
    }
    int WaitForExit(int seconds) { return xkit::WaitForExit(child, seconds); }
};

TEST_F(XvfbLoop, StripFollowsTheRealPointerAndAltXExits) {
    if (!ToolExists("Xvfb") || !ToolExists("xdotool") || !ToolExists("import"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is not installed";
    xkit::Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start";
    display = server.Name();
    if (!Xdo("getmouselocation")) GTEST_SKIP() << "xdotool cannot reach Xvfb";

    // Lies outside the temporary directory, so TearDown leaves the screenshots in place.
    artifacts = std::string(VX_BIN_DIR) + "/../artifacts";
    std::filesystem::create_directories(artifacts);
    // mkdtemp fills in the X's in place, so this must be a writable array. dir is set only after
    // success, which keeps TearDown away from the bare template name.
    char templ[] = "/tmp/vxxloop-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    // The trailing "/." copies the contents of the build directory, hidden files included, not the
    // directory itself.
    ASSERT_EQ(std::system(("cp -r '" VX_BIN_DIR "/.' '" + dir + "/'").c_str()), 0);
    std::filesystem::copy_file(std::string(VX_SOURCE_DIR) + "/data/VEXAL.INI", dir + "/VEXAL.INI",
                               std::filesystem::copy_options::overwrite_existing);
    // Back-dated after the copy, so that a later modification time at the end of the test shows
    // the program wrote the file.
    utimbuf old{1000000000, 1000000000};
    utime((dir + "/VEXAL.INI").c_str(), &old);

    child = xkit::StartEditor(dir, display);
    ASSERT_GE(child, 0);

    // The window, then the end of start-up (the display speed is measured for about 2.6 s).
    std::string id;
    // Up to 400 searches with 100 ms between them, so a window that never appears is given up
    // after at least 40 seconds.
    for (int i = 0; i < 400 && id.empty(); ++i) {
        id = ShOut("DISPLAY=" + display + " xdotool search --name 'Orvenstad Vexalon'");
        if (id.empty()) Pause(100);
    }
    ASSERT_FALSE(id.empty()) << "no editor window; " << ReadText(dir + "/out.txt");
    Pause(4000);
    Geometry g;
    {
        const std::string shell = "DISPLAY=" + display + " xdotool getwindowgeometry --shell " + id;
        FILE* p = popen(shell.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[128];
        // Each line is tried against all four patterns. One that does not match leaves its field
        // alone, so the order of the output does not matter and a missing size stays 0 and fails
        // the checks below.
        while (std::fgets(line, sizeof line, p)) {
            std::sscanf(line, "X=%d", &g.x);
            std::sscanf(line, "Y=%d", &g.y);
            std::sscanf(line, "WIDTH=%d", &g.w);
            std::sscanf(line, "HEIGHT=%d", &g.h);
        }
        pclose(p);
    }
    // The pointer position 300,200 used below has to lie inside the window.
    ASSERT_GT(g.w, 300);
    ASSERT_GT(g.h, 200);
    const std::string win = " --window " + id + " ";

    ASSERT_TRUE(Xdo("mousemove" + win + "300 200"));
    Pause(800);
    xkit::Png status, taskbar, back, redrawn;
    ASSERT_TRUE(Grab("xvfb_status_line.png", status));
    // Six rows above the bottom edge is inside the strip compared below: in a window 480 high the
    // pointer goes to row 474, and rows 466 to 478 are compared.
    ASSERT_TRUE(Xdo("mousemove" + win + "300 " + std::to_string(g.h - 6)));
    Pause(800);
    ASSERT_TRUE(Grab("xvfb_task_bar.png", taskbar));
    ASSERT_TRUE(Xdo("mousemove" + win + "300 200"));
    Pause(800);
    ASSERT_TRUE(Grab("xvfb_status_again.png", back));

    // The status line's text (from x 106) gives way to the task bar and comes back.
    auto stripDiffers = [&](const xkit::Png& a, const xkit::Png& b) {
        int n = 0;
        for (int y = g.h - 14; y < g.h - 1; ++y)
            for (int x = 106; x < 250; ++x) n += a.At(g.x + x, g.y + y) != b.At(g.x + x, g.y + y);
        return n;
    };
    EXPECT_GT(stripDiffers(status, taskbar), 10);
    EXPECT_EQ(stripDiffers(status, back), 0);

    // F7 repaints: the picture afterwards is the one before (clock and memory figure aside).
    ASSERT_TRUE(xkit::Focus(display, id));
    ASSERT_TRUE(Xdo("key" + win + "F7"));
    Pause(800);
    ASSERT_TRUE(Grab("xvfb_after_f7.png", redrawn));
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            // Leaves out the two areas that may change by themselves between the shots. At 640 by
            // 480 these are columns 588 to 639 of rows 0 to 18, and columns 0 to 100 of rows 463
            // to 479.
            if ((y < 19 && x >= g.w - 52) || (y >= g.h - 17 && x <= 100)) continue;
            // ASSERT ends the test at the first differing pixel, where EXPECT would report every
            // one of them.
            ASSERT_EQ(redrawn.At(g.x + x, g.y + y), back.At(g.x + x, g.y + y)) << x << "," << y;
        }

    xkit::PressAltX(display, id);
    // The exit is awaited before the files are examined, since VEXAL.INI is expected to be written
    // on the way out.
    EXPECT_EQ(WaitForExit(20), 0) << ReadText(dir + "/out.txt");
    struct stat st{};
    ASSERT_EQ(stat((dir + "/VEXAL.INI").c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, 1000000000) << "VEXAL.INI was written on exit";
    EXPECT_FALSE(std::filesystem::exists(dir + "/$debug.log")) << ReadText(dir + "/$debug.log");
}

}  // namespace
