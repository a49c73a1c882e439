// A brush stroke in the built editor under a real X server: a new image from the
// real keyboard, then xdotool's press, moves and release over the image window
// paint a stroke of the foreground colour; the screenshot is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(PaintStrokeXvfb, ARealPointerStrokePaintsTheImage) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string display = server.Name();
    const std::string x = "DISPLAY=" + display + " ";
    // Brush 5 is "Round 9 hard".
    const std::string dir = xkit::CopyProgramFolder("vxstrokex", {{"ActiveBrush", "5"}, {"ActiveColor", "200,30,40"}});
    ASSERT_FALSE(dir.empty());
    xkit::ChildReaper editor{-1};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(xkit::OpenEditor(dir, display, editor, window));
    auto shot = [&](const std::string& name, const std::string& artifact = "") {
        xkit::Png png;
        EXPECT_TRUE(xkit::Shot(display, window, dir, name, png, artifact));
        return png;
    };
    auto sh = [&](const std::string& cmd) { return xkit::Sh(x + "xdotool " + cmd); };

    ASSERT_TRUE(xkit::Key(display, window, "ctrl+n", 800ms));
    ASSERT_TRUE(xkit::Key(display, window, "Return", 300ms));
    // The new window is placed in the middle of the screen: the stroke runs across its centre.
    xkit::Png before;
    const bool white = xkit::ShotUntil(display, window, dir, "before.png", before, [](const xkit::Png& p) {
        return p.w > 300 && p.At(p.w / 2, p.h / 2) == 0xFFFFFFu;
    }, 20s);
    ASSERT_TRUE(white) << "the white image lies under the centre";
    const int cy = before.h / 2, x1 = before.w / 2 - 60, x2 = before.w / 2 + 60;
    ASSERT_TRUE(xkit::Key(display, window, "b", 300ms));
    ASSERT_TRUE(xkit::MoveTo(display, window, x1, cy, 300ms));
    ASSERT_TRUE(sh("mousedown 1"));
    std::this_thread::sleep_for(200ms);
    for (int px = x1 + 10; px <= x2; px += 10) {
        ASSERT_TRUE(xkit::MoveTo(display, window, px, cy, 40ms));
    }
    ASSERT_TRUE(sh("mouseup 1"));
    auto redCount = [&](const xkit::Png& p) {
        int red = 0;
        for (int px = x1; px <= x2; ++px) red += p.At(px, cy) == 0xC81E28u;
        return red;
    };
    xkit::Png painted;
    xkit::ShotUntil(display, window, dir, "painted.png", painted,
                    [&](const xkit::Png& p) { return redCount(p) >= x2 - x1 - 2; }, 20s);
    const xkit::Png after = shot("stroke.png", "brush-stroke.png");
    EXPECT_GE(redCount(after), x2 - x1 - 2) << "the stroke's middle row is the foreground colour";
    EXPECT_EQ(after.At(before.w / 2, cy + 12), 0xFFFFFFu);

    xkit::PressAltX(display, window);
    std::this_thread::sleep_for(800ms);
    sh("key --window " + window + " n");   // the changed image is not saved
    const int status = xkit::WaitForExit(editor.pid, 15);
    EXPECT_EQ(status, 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    fs::remove_all(dir);
}

}  // namespace
