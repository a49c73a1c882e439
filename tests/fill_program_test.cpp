// The built editor's fill can by event script on the memory backend: the tool letter
// opens the fill kinds, a press floods the new white image with the foreground
// colour, and Ctrl+Z takes the whole fill back; both checked on the screenshots.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "program_kit.h"

namespace {

class FillProgram : public pkit::ProgramTest {
protected:
    void SetUp() override {
        MakeFolder("vxfillrun", {{"ShowTipsOnStartup", "FALSE"}, {"ActiveColor", "200,30,40"}});
    }
};

TEST_F(FillProgram, FillCanClickAndUndo) {
    // F with no fill kind chosen yet opens the kinds at the pointer; the first is the fill can.
    const std::string script =
        "wait 600\nkey ctrl+n\nwait 300\nkey enter\nwait 600\n"
        "move 340 280\nwait 100\nkey f\nwait 400\nmove 348 286\nwait 100\nclick left 348 286\nwait 400\n"
        "move 400 300\nwait 100\nclick left 400 300\nwait 600\nshot filled.png\n"
        "key ctrl+z\nwait 600\nshot undone.png\n"
        "key alt+x\nwait 300\nkey n\nwait 300\n";   // the changed image is not saved
    ASSERT_EQ(Run(script), 0) << Output();
    ExpectNoLog();
    const uint32_t red = 0xC81E28, white = 0xFFFFFF;
    const xkit::Png filled = Shot("filled.png"), undone = Shot("undone.png");
    ASSERT_GT(filled.w, 460);
    // The whole white image took the colour: the clicked point and points far from it.
    for (int x = 340; x <= 460; x += 20)
        for (int y = 270; y <= 330; y += 20) {
            EXPECT_EQ(filled.At(x, y), red) << x << "," << y;
            EXPECT_EQ(undone.At(x, y), white) << x << "," << y;
        }
}

}  // namespace
