// The lasso's polygon fill at twice the resolution and its averaged levels, on real
// images: a table of polygons with the levels their super-sampled coverage gives,
// replacing and adding to a selection, and the paths that remove it.
#include "imagekit.h"

#include <cstring>
#include <vector>
#include "gui/vg.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/lasso.h"
#include "image/newfile.h"
#include "paint/mouse.h"
#include "paint/tools.h"
#include "vidgate/vgmem.h"

namespace {

// A packed record field by value (gtest binds its arguments to references).
template <class T>
T V(T v) {
    return v;
}

struct Pt {
    int x, y;
};

void DrawPath(uint16_t image, const std::vector<Pt>& path, bool add) {
    std::vector<int32_t> xs, ys;
    for (const Pt& p : path) xs.push_back(p.x), ys.push_back(p.y);
    LassoPolygonSelect(image, int32_t(path.size()), xs.data(), ys.data(), add);
}

class Lasso : public itest::ImageTest {};

TEST_F(Lasso, PolygonsGiveTheirCoverageLevels) {
    struct Probe {
        int x, y, level;
    };
    struct Case {
        const char* name;
        std::vector<Pt> path;
        std::vector<Probe> probes;
    };
    // Square 10..20: the fill covers super rows and columns 0..20, so pixels 10..19 are
    // whole, column and row 20 half (2 of 4 samples: 127.5 to 128), the corner a quarter.
    const std::vector<Probe> square = {{10, 10, 255}, {19, 19, 255}, {20, 10, 128}, {20, 19, 128},
                                       {10, 20, 128}, {20, 20, 64},  {9, 10, 0},    {21, 15, 0},
                                       {15, 9, 0},    {15, 21, 0}};
    const Case cases[] = {
        {"square", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, square},
        // The left side passes straight through (10, 15): that vertex counts on one edge only.
        {"square with a vertex on a side", {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 15}}, square},
        // Right triangle: super row r is filled over columns 0..8 - r, so the pixels on the
        // diagonal j + i = 4 hold one sample of four.
        {"triangle",
         {{10, 10}, {14, 10}, {10, 14}},
         {{10, 10, 255}, {13, 10, 255}, {12, 11, 255}, {14, 10, 64}, {13, 11, 64}, {12, 12, 64},
          {10, 14, 64}, {14, 11, 0}, {13, 12, 0}}},
        // Drawn the other way round, the same triangle.
        {"triangle reversed",
         {{10, 14}, {14, 10}, {10, 10}},
         {{10, 10, 255}, {12, 11, 255}, {14, 10, 64}, {12, 12, 64}, {10, 14, 64}, {13, 12, 0}}},
    };
    for (const Case& c : cases) {
        const uint16_t n = CreateImage(40, 40, 72, "L", 2);
        DrawPath(n, c.path, false);
        ASSERT_EQ(V(Img(n).HasSelection), 1) << c.name;
        for (const Probe& p : c.probes)
            EXPECT_EQ(GetSelectionPixel(n, p.x, p.y), p.level) << c.name << " at " << p.x << "," << p.y;
        Img(n).Changed = 0;
        CloseImageSlot(n);
    }
}

TEST_F(Lasso, ReplacesOrAddsWithSaturation) {
    const uint16_t n = CreateImage(40, 40, 72, "L", 2);
    DrawPath(n, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, false);
    EXPECT_EQ(GetSelectionPixel(n, 2, 2), 255);
    // Without Alt the earlier area goes, even where the new one would not reach.
    DrawPath(n, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, false);
    EXPECT_EQ(GetSelectionPixel(n, 2, 2), 0);
    // With Alt it stays; partial levels add up and saturate at 255.
    ImageSlot& s = Img(n);
    uint8_t* levels = static_cast<uint8_t*>(BlockTable[s.SelectionBlock].memory);
    levels[20 * 40 + 20] = 100;   // holds 64 from the square
    levels[10 * 40 + 20] = 200;   // holds 128
    DrawPath(n, {{20, 10}, {30, 10}, {30, 20}, {20, 20}}, true);
    EXPECT_EQ(GetSelectionPixel(n, 15, 15), 255);
    EXPECT_EQ(GetSelectionPixel(n, 25, 15), 255);
    EXPECT_EQ(GetSelectionPixel(n, 20, 20), 100 + 128) << "the old 100 and the new bottom row's 128";
    EXPECT_EQ(GetSelectionPixel(n, 20, 10), 255) << "200 and the new left side's 255";
    EXPECT_EQ(GetSelectionPixel(n, 30, 15), 128);
}

TEST_F(Lasso, DegeneratePathsRemoveTheSelection) {
    const std::vector<std::vector<Pt>> paths = {
        {{10, 10}},                               // a click without a drag
        {{10, 10}, {20, 20}},                     // two points
        {{10, 10}, {20, 10}, {30, 10}},           // all on one row
        {{10, 10}, {10, 20}, {10, 5}},            // all on one column
    };
    for (const auto& path : paths) {
        const uint16_t n = CreateImage(40, 40, 72, "L", 2);
        DrawPath(n, {{0, 0}, {5, 0}, {5, 5}}, false);
        ASSERT_EQ(V(Img(n).HasSelection), 1);
        DrawPath(n, path, false);
        EXPECT_EQ(V(Img(n).HasSelection), 0) << path.size();
        Img(n).Changed = 0;
        CloseImageSlot(n);
    }
}

// A polygon partly outside the image selects only what lies inside.
TEST_F(Lasso, PathsPastTheImageEdgeStayInside) {
    const uint16_t n = CreateImage(20, 20, 72, "L", 2);
    DrawPath(n, {{-10, -10}, {30, -10}, {30, 30}, {-10, 30}}, false);
    EXPECT_EQ(GetSelectionPixel(n, 0, 0), 255);
    EXPECT_EQ(GetSelectionPixel(n, 19, 19), 255);
}

}  // namespace

namespace {

// The drag itself on the memory backend: the pointer's path, one point per move.
class LassoDrag : public itest::ImageTest {
protected:
    uint16_t image = 0;
    int32_t ox = 0, oy = 0;   // screen place of view point 0, 0
    void SetUp() override {
        ImageTest::SetUp();
        vgmem::Reset();
        image = CreateImage(40, 40, 72, "L", 2);
        BlockHandle view = 0;
        AllocBlock(view, 40 * 40 * BytesPerPixel);
        Img(image).ViewBlock = view;
        ASSERT_NE(OpenImageWindow(image, 1), 0);
        // Nothing left to composite: a press renders what is pending first.
        InvalidateImage(image);
        RenderImage(image);
        const WindowRecord& r = WindowTable[Img(image).Window];
        ox = r.X1 + 19, oy = r.Y1 + 36;
    }
    void TearDown() override {
        while (vgmem::Pending()) VgPoll();
        vgmem::Reset();
        ImageTest::TearDown();
    }
    // Presses at view point (x, y), then plays the lines while LassoSelect runs.
    void Drag(int x, int y, const std::vector<std::string>& lines, bool throughTools = false) {
        while (vgmem::Pending()) VgPoll();   // what a cancelled drag left queued
        vgmem::Move(ox + x, oy + y);
        vgmem::Press(vgmem::ButtonLeft);
        ASSERT_TRUE(MouseButtonDown(LeftButton));
        for (const std::string& l : lines) {
            vgmem::RunScriptLine("wait 40");   // room for a busy machine between two polls
            vgmem::RunScriptLine(l);
        }
        if (throughTools) {
            // The image window's press at client (x + 16, y + 16), past the rulers.
            ActivateWindow(Img(image).Window);
            CurrentTool = ToolLasso;
            ImageMousePress(int16_t(x + 16), int16_t(y + 16));
            CurrentTool = 0;
        } else {
            LassoSelect(image, x, y);
        }
    }
    std::string At(int x, int y) { return "move " + std::to_string(ox + x) + " " + std::to_string(oy + y); }
};

TEST_F(LassoDrag, PointerPathBecomesTheSelection) {
    Drag(10, 10, {At(20, 10), At(20, 20), At(10, 20), "up left"});
    ASSERT_EQ(V(Img(image).HasSelection), 1);
    EXPECT_EQ(GetSelectionPixel(image, 15, 15), 255);
    EXPECT_EQ(GetSelectionPixel(image, 20, 15), 128);
    EXPECT_EQ(GetSelectionPixel(image, 20, 20), 64);
    EXPECT_EQ(GetSelectionPixel(image, 9, 15), 0);
}

TEST_F(LassoDrag, TheLassoToolTakesPressesInTheImageWindow) {
    Drag(10, 10, {At(20, 10), At(20, 20), At(10, 20), "up left"}, true);
    ASSERT_EQ(V(Img(image).HasSelection), 1);
    EXPECT_EQ(GetSelectionPixel(image, 15, 15), 255);
    EXPECT_EQ(GetSelectionPixel(image, 20, 20), 64);
}

TEST_F(LassoDrag, RightButtonCancelsAndAClickRemoves) {
    Drag(10, 10, {At(20, 10), At(20, 20), At(10, 20), "up left"});
    ASSERT_EQ(V(Img(image).HasSelection), 1);
    Drag(2, 2, {At(30, 2), At(30, 30), "down right", "up right", "up left"});
    EXPECT_EQ(GetSelectionPixel(image, 15, 15), 255) << "the selection stays as it was";
    EXPECT_EQ(GetSelectionPixel(image, 25, 25), 0);
    Drag(5, 5, {"up left"});
    EXPECT_EQ(V(Img(image).HasSelection), 0);
}

}  // namespace
