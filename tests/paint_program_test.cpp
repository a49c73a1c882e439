// The built editor painting on the memory backend by event script: a new image,
// the tool letters, presses, moves and releases; the screenshots show the strokes,
// Ctrl+Z takes a whole stroke back, and the colour pick tool's colour is the one
// the exit saves.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "program_kit.h"

namespace {

class PaintProgram : public pkit::ProgramTest {
protected:
    void SetUp() override {
        MakeFolder("vxpaintrun", {{"ShowTipsOnStartup", "FALSE"},
                                  {"ActiveBrush", "5"},   // "Round 9 hard"
                                  {"ActiveColor", "200,30,40"},
                                  {"ActiveBackgroundColor", "20,40,200"}});
    }
};

// A stroke from (x1, y) to (x2, y) by press, moves and release.
std::string Stroke(int x1, int x2, int y) {
    std::string s = "move " + std::to_string(x1) + " " + std::to_string(y) + "\nwait 100\ndown left\nwait 100\n";
    for (int x = x1 + 20; x <= x2; x += 20) s += "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 60\n";
    return s + "up left\nwait 200\n";
}

int CountColour(const xkit::Png& png, uint32_t colour, int y1, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = 0; x < png.w; ++x) n += png.At(x, y) == colour;
    return n;
}

TEST_F(PaintProgram, StrokesUndoAndColourPick) {
    const std::string script =
        "wait 600\nkey ctrl+n\nwait 300\nkey enter\nwait 600\n"
        "key b\n" + Stroke(340, 460, 280) + "shot stroke.png\n"
        "key ctrl+z\nwait 400\nshot undone.png\n"
        // The eraser paints the background colour on the first layer; the pick tool reads it back.
        "key e\n" + Stroke(340, 460, 300) + "key r\nmove 400 300\nwait 100\nclick left 400 300\nwait 200\n"
        "key b\n" + Stroke(340, 460, 320) + "shot picked.png\n"
        "key alt+x\nwait 300\nkey n\nwait 300\n";   // the changed image is not saved
    ASSERT_EQ(Run(script), 0) << Output();
    ExpectNoLog();
    const uint32_t red = 0xC81E28, blue = 0x1428C8;
    const xkit::Png stroke = Shot("stroke.png"), undone = Shot("undone.png"), picked = Shot("picked.png");
    ASSERT_GT(stroke.w, 460);
    // The stroke's middle row is the colour itself over its whole length (brush byte 255).
    for (int x = 340; x <= 460; ++x) EXPECT_EQ(stroke.At(x, 280), red) << x;
    EXPECT_NE(stroke.At(400, 290), red);   // beyond the 9-pixel brush
    EXPECT_EQ(CountColour(undone, red, 260, 300), 0);
    EXPECT_EQ(undone.At(400, 280), 0xFFFFFFu);
    // The erased row, then the brush in the picked colour.
    for (int x = 340; x <= 460; x += 10) EXPECT_EQ(picked.At(x, 300), blue) << x;
    for (int x = 340; x <= 460; x += 10) EXPECT_EQ(picked.At(x, 320), blue) << x;
    EXPECT_EQ(CountColour(picked, red, 260, 330), 0);
    EXPECT_NE(pkit::ReadText(dir + "/VEXAL.INI").find("ActiveColor=20,40,200"), std::string::npos);
}

// A press with the text tool reaches it through the mouse handler: the "Text"
// window opens beside the image window, and Esc ends the tool.
TEST_F(PaintProgram, TheTextToolOpensItsWindowOnAPress) {
    const std::string script = "wait 600\nkey ctrl+n\nwait 300\nkey enter\nwait 600\nkey t\nwait 200\n"
                               "move 400 300\nwait 100\nshot before.png\nclick left 400 300\nwait 400\n"
                               "shot text.png\nkey esc\nwait 300\nkey alt+x\nwait 300\nkey n\nwait 300\n";
    ASSERT_EQ(Run(script), 0) << Output();
    ExpectNoLog();
    const xkit::Png before = Shot("before.png"), text = Shot("text.png");
    ASSERT_EQ(before.w, text.w);
    ASSERT_EQ(before.h, text.h);
    int changed = 0;
    for (int y = 0; y < text.h; ++y)
        for (int x = 0; x < text.w; ++x) changed += before.At(x, y) != text.At(x, y);
    EXPECT_GT(changed, 258 * 118 / 2) << "the 258 x 118 Text window";
}

// A brush of 257 x 257 pixels loads like any other: it paints its whole width,
// and as the active brush it is still the active brush after a restart.
TEST_F(PaintProgram, ABrushWiderThan256PixelsStaysTheActiveBrush) {
    std::string brush(12, 'x');
    for (int side = 0; side < 2; ++side) brush += std::string("\x01\x01\0\0", 4);   // 257, little-endian
    brush += std::string(257 * 257, char(255));
    std::ofstream(dir + "/BRUSHES/BIG257.BRS", std::ios::binary) << brush;
    std::string inf = pkit::ReadText(dir + "/BRUSHES/BRUSH.INF");
    int brushes = 1;
    for (size_t at = inf.find(".BRS"); at != std::string::npos; at = inf.find(".BRS", at + 1)) ++brushes;
    if (!inf.empty() && inf.back() != '\n') inf += "\r\n";
    std::ofstream(dir + "/BRUSHES/BRUSH.INF", std::ios::binary) << inf << "Big 257;BIG257.BRS\r\n";
    const std::string big = std::to_string(++brushes);
    WriteIni(pkit::IniWith(pkit::ReadText(dir + "/VEXAL.INI"), {{"ActiveBrush", big}}));

    const std::string script = "wait 600\nkey ctrl+n\nwait 300\nkey enter\nwait 600\nkey b\n"
                               "move 400 300\nwait 100\ndown left\nwait 100\nup left\nwait 300\nshot dab.png\n"
                               "key alt+x\nwait 300\nkey n\nwait 300\n";
    ASSERT_EQ(Run(script), 0) << Output();
    ExpectNoLog();
    const xkit::Png dab = Shot("dab.png");
    ASSERT_GT(dab.w, 530);
    // The 320 x 200 image's view starts at screen column 271: the dab at 400
    // covers image columns 1..257, screen columns 272..528.
    const uint32_t red = 0xC81E28;
    EXPECT_NE(dab.At(271, 300), red);
    for (int x = 272; x <= 528; ++x) ASSERT_EQ(dab.At(x, 300), red) << x;
    EXPECT_NE(dab.At(529, 300), red);
    EXPECT_NE(pkit::ReadText(dir + "/VEXAL.INI").find("\r\nActiveBrush=" + big + "\r\n"), std::string::npos);

    ASSERT_EQ(Run("wait 300\nkey alt+x\n"), 0) << Output();
    EXPECT_NE(pkit::ReadText(dir + "/VEXAL.INI").find("\r\nActiveBrush=" + big + "\r\n"), std::string::npos)
        << "the restart keeps the brush";
}

}  // namespace
