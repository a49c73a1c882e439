// The editor on the memory backend by event script: a filled rectangle dragged
// with the shape tool on a new image shows on the screenshot, and Ctrl+Z takes
// it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_kit.h"

namespace {

class ShapeProgram : public pkit::ProgramTest {
protected:
    // Brush 5 is "Round 9 hard".
    void SetUp() override {
        MakeFolder("vxshaperun", {{"ShowTipsOnStartup", "FALSE"}, {"ActiveBrush", "5"}, {"ActiveColor", "200,30,40"},
                                  {"ActiveBackgroundColor", "20,40,200"}, {"ObjectFill", "TRUE"}});
    }
};

TEST_F(ShapeProgram, AFilledRectangleAndItsUndo) {
    const std::string script =
        "wait 600\nkey ctrl+n\nwait 300\nkey enter\nwait 600\n"
        "key a\nmove 350 250\nwait 100\ndown left\nwait 100\n"
        "move 380 270\nwait 60\nmove 420 300\nwait 60\nup left\nwait 300\nshot rect.png\n"
        "key ctrl+z\nwait 400\nshot undone.png\n"
        "key alt+x\nwait 300\nkey n\nwait 300\n";   // the changed image is not saved
    ASSERT_EQ(Run(script), 0) << Output();
    ExpectNoLog();
    const uint32_t red = 0xC81E28;
    const xkit::Png rect = Shot("rect.png"), undone = Shot("undone.png");
    ASSERT_GT(rect.w, 420);
    for (auto [x, y] : {std::pair{350, 250}, {420, 300}, {385, 275}, {350, 300}, {420, 250}})
        EXPECT_EQ(rect.At(x, y), red) << x << "," << y;
    for (auto [x, y] : {std::pair{349, 275}, {421, 275}, {385, 249}, {385, 301}})
        EXPECT_NE(rect.At(x, y), red) << x << "," << y;
    for (auto [x, y] : {std::pair{350, 250}, {385, 275}, {420, 300}}) EXPECT_EQ(undone.At(x, y), 0xFFFFFFu) << x << "," << y;
}

}  // namespace
