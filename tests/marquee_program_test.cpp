// The built editor selecting by event script on the memory backend: S and the shape
// popup choose the rectangular marquee, a drag over a new image selects, the screenshot
// shows the selection's outline along the dragged rectangle, the Select menu saves it
// as a selection file, and Ctrl+D removes it; Ctrl+Z after a marquee takes back the
// stroke painted before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_kit.h"

namespace {

class MarqueeProgram : public pkit::ProgramTest {
protected:
    void SetUp() override {
        MakeFolder("vxmarquee", {{"ShowTipsOnStartup", "FALSE"},
                                 {"ActiveBrush", "5"},   // "Round 9 hard"
                                 {"ActiveColor", "200,30,40"}});
    }
};

// The outline's dark dashes (the chessboard's second colour) on row y between x1 and x2.
int Dashes(const xkit::Png& png, int y, int x1, int x2) {
    int n = 0;
    for (int x = x1; x <= x2; ++x) n += png.At(x, y) == 0x808080u;
    return n;
}

TEST_F(MarqueeProgram, RectangleDraggedShowsItsOutlineAndCtrlDRemovesIt) {
    const std::string script =
        "wait 600\nkey ctrl+n\nwait 300\nkey enter\nwait 600\n"
        // S opens the shape popup at the pointer; its first item is the rectangle.
        "move 500 150\nwait 100\nkey s\nwait 400\nmove 510 159\nwait 100\nkey enter\nwait 300\n"
        "move 350 260\nwait 100\nshot before.png\ndown left\nwait 100\n"
        "move 380 280\nwait 60\nmove 420 300\nwait 100\nup left\nwait 400\nshot selected.png\n"
        // Select menu, its tenth item "Save selection"; the dialog's name field at (173, 82).
        "key alt+s\nwait 400\nmove 300 161\nwait 100\nkey enter\nwait 600\n"
        "click left 173 82\nwait 200\ntype marq\nwait 100\nkey enter\nwait 200\nkey enter\nwait 600\n"
        "key ctrl+d\nwait 400\nshot removed.png\n"
        "key alt+x\nwait 300\nkey n\nwait 300\n";
    ASSERT_EQ(Run(script), 0) << Output();
    ExpectNoLog();
    const xkit::Png before = Shot("before.png"), selected = Shot("selected.png"), removed = Shot("removed.png");
    ASSERT_GT(selected.w, 420);
    EXPECT_EQ(Dashes(before, 260, 350, 420), 0);
    // Dashes of four light and four dark pixels run along the four edges.
    EXPECT_GE(Dashes(selected, 260, 350, 420), 30) << "top edge";
    EXPECT_GE(Dashes(selected, 300, 350, 420), 30) << "bottom edge";
    int left = 0, right = 0;
    for (int y = 260; y <= 300; ++y) left += selected.At(350, y) == 0x808080u, right += selected.At(420, y) == 0x808080u;
    EXPECT_GE(left, 16);
    EXPECT_GE(right, 16);
    EXPECT_EQ(Dashes(selected, 280, 352, 418), 0) << "the inside is not outlined";
    EXPECT_EQ(Dashes(selected, 256, 340, 430), 0) << "nothing above the rectangle";
    EXPECT_EQ(Dashes(removed, 260, 350, 420), 0) << "Ctrl+D removes the selection";
    EXPECT_EQ(Dashes(removed, 300, 350, 420), 0);
    // The file: signature, 320 x 200, and the 71 x 41 dragged rectangle at level 255.
    // The dialog opens in the program folder's picture directory, whatever its case.
    std::string path;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().filename() == "marq.vxs") path = e.path().string();
    ASSERT_FALSE(path.empty()) << "marq.vxs was written";
    const std::string file = pkit::ReadText(path);
    ASSERT_EQ(file.size(), 26u + 320u * 200u);
    EXPECT_EQ(file.substr(0, 18), std::string("Vexalon_Selection\x1A", 18));
    EXPECT_EQ(file.substr(18, 8), std::string("\x40\x01\0\0\xC8\0\0\0", 8));
    int x1 = 320, y1 = 200, x2 = -1, y2 = -1, full = 0, other = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t v = uint8_t(file[26 + size_t(y) * 320 + size_t(x)]);
            if (v == 255) {
                ++full;
                x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
            } else if (v != 0) {
                ++other;
            }
        }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(x2 - x1 + 1, 71);
    EXPECT_EQ(y2 - y1 + 1, 41);
    EXPECT_EQ(full, 71 * 41);
}

TEST_F(MarqueeProgram, CtrlZAfterAMarqueeTakesBackTheStrokeBeforeIt) {
    std::string stroke = "move 340 316\nwait 100\ndown left\nwait 100\n";
    for (int x = 360; x <= 460; x += 20) stroke += "move " + std::to_string(x) + " 316\nwait 60\n";
    stroke += "up left\nwait 200\n";
    const std::string script =
        "wait 600\nkey ctrl+n\nwait 300\nkey enter\nwait 600\n"
        "key b\n" + stroke +
        "move 500 150\nwait 100\nkey s\nwait 400\nmove 510 159\nwait 100\nkey enter\nwait 300\n"
        "move 350 260\nwait 100\ndown left\nwait 100\n"
        "move 380 280\nwait 60\nmove 420 300\nwait 100\nup left\nwait 400\nshot selected.png\n"
        "key ctrl+z\nwait 400\nshot undone.png\n"
        "key alt+x\nwait 300\nkey n\nwait 300\n";
    ASSERT_EQ(Run(script), 0) << Output();
    ExpectNoLog();
    const xkit::Png selected = Shot("selected.png"), undone = Shot("undone.png");
    ASSERT_GT(selected.w, 460);
    const uint32_t red = 0xC81E28;
    for (int x = 340; x <= 460; x += 10) EXPECT_EQ(selected.At(x, 316), red) << x;
    EXPECT_GE(Dashes(selected, 260, 350, 420), 30);
    for (int x = 340; x <= 460; x += 10) EXPECT_EQ(undone.At(x, 316), 0xFFFFFFu) << "the stroke is gone at " << x;
    // The selection stays as the marquee made it.
    EXPECT_GE(Dashes(undone, 260, 350, 420), 30) << "top edge";
    EXPECT_GE(Dashes(undone, 300, 350, 420), 30) << "bottom edge";
}

}  // namespace
