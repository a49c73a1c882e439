// The built editor in a real X server: Ctrl+N and Enter from the real keyboard open
// a new white image in a window with its rulers; the screen is kept as an artifact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(NewImageXvfb, CtrlNThenEnterOpensAWhiteImageWithRulers) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string display = server.Name();
    const std::string dir = xkit::CopyProgramFolder("vxnewimage");
    ASSERT_FALSE(dir.empty());
    xkit::ChildReaper editor{-1};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(xkit::OpenEditor(dir, display, editor, window));
    ASSERT_TRUE(xkit::Key(display, window, "ctrl+n", 800ms));
    ASSERT_TRUE(xkit::Key(display, window, "Return", 2s));

    xkit::Png png;
    ASSERT_TRUE(xkit::Screenshot(display, window, dir + "/newimage.png", png, "editor-new-image.png"));
    // The 320 x 200 white view: a run of white rows 320 pixels wide, with the
    // rulers' grey ticks above it.
    int whiteRows = 0, bottom = -1, left = -1;
    for (int y = 0; y < png.h; ++y) {
        int run = 0, best = 0, bestEnd = 0;
        for (int x2 = 0; x2 < png.w; ++x2) {
            run = png.At(x2, y) == 0xFFFFFF ? run + 1 : 0;
            if (run > best) best = run, bestEnd = x2;
        }
        if (best == 320) {
            bottom = y, left = bestEnd - 319;
            ++whiteRows;
        }
    }
    // The view's rows, and ruler rows that no label crosses.
    EXPECT_GE(whiteRows, 200) << "the view of the new image";
    const int top = bottom - 199;
    ASSERT_GE(top, 20);
    for (int y = top; y <= bottom; y += 11) EXPECT_EQ(png.At(left + 100, y), 0xFFFFFFu) << y;
    // Small ticks every 2 pixels on the horizontal ruler's bottom row (16 rows above the view).
    // (Dithering may move the grey of 127 by a step; the ruler cursor may hide one.)
    auto grey = [](uint32_t c) {
        const int r = int(c >> 16), g = int((c >> 8) & 255), b = int(c & 255);
        return std::abs(r - 127) <= 8 && std::abs(g - 127) <= 8 && std::abs(b - 127) <= 8;
    };
    int ticks = 0, gaps = 0;
    for (int i = 0; i < 320; ++i) (i % 2 == 0 ? ticks : gaps) += grey(png.At(left + i, top - 4));
    EXPECT_GE(ticks, 158);
    EXPECT_EQ(gaps, 0);

    xkit::PressAltX(display, window);
    EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    fs::remove_all(dir);
}

}  // namespace
