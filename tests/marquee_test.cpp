// The marquee: each shape combined with a selection in every mode, as level grids worked
// out by hand; the drag on the memory backend with its modifier keys, square lock, zoom,
// cancel and click; the border commands.
#include "imagekit.h"

#include <string>
#include <vector>
#include "gui/vg.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/selection.h"
#include "image/view.h"
#include "paint/mouse.h"
#include "paint/tools.h"
#include "vidgate/vgmem.h"

namespace {

template <class T>
T V(T v) {
    return v;
}

// A grid of levels from text rows: '.' 0, '#' 255.
std::vector<int> Grid(const std::vector<std::string>& rows) {
    std::vector<int> v;
    for (const std::string& r : rows)
        for (char c : r) v.push_back(c == '#' ? 255 : 0);
    return v;
}

std::vector<int> Levels(uint16_t image) {
    std::vector<int> v;
    for (int y = 0; y < Img(image).Height; ++y)
        for (int x = 0; x < Img(image).Width; ++x) v.push_back(GetSelectionPixel(image, x, y));
    return v;
}

class MarqueeShapes : public itest::ImageTest {
protected:
    uint16_t image = 0;
    void SetUp() override {
        ImageTest::SetUp();
        InitCompositor();
        SelectionAntialiasing = true;
        image = CreateImage(6, 4, 72, "m", 2);
        ASSERT_NE(image, 0);
    }
    void TearDown() override {
        SelectionAntialiasing = true;
        ImageTest::TearDown();
    }
    // Columns 1..3 of rows 1..2 selected.
    void Base() { ApplySelectionShape(image, 1, 1, 1, 3, 2, MarqueeReplace); }
};

TEST_F(MarqueeShapes, EachShapeInEachMode) {
    struct Case {
        const char* name;
        int16_t shape;
        int px, py, qx, qy;
        uint8_t mode;
        std::vector<int> levels;
    };
    const Case cases[] = {
        // Rectangle over columns 2..4, rows 0..1 (corners given in either order).
        {"rectangle replaces", 1, 4, 1, 2, 0, MarqueeReplace, Grid({"..###.", "..###.", "......", "......"})},
        {"rectangle adds (Alt)", 1, 2, 0, 4, 1, MarqueeAdd, Grid({"..###.", ".####.", ".###..", "......"})},
        {"rectangle inverts (Ctrl)", 1, 2, 0, 4, 1, MarqueeInvert, Grid({"..###.", ".#..#.", ".###..", "......"})},
        {"rectangle subtracts (left Shift)", 1, 2, 0, 4, 1, MarqueeSubtract,
         Grid({"......", ".#....", ".###..", "......"})},
        // Lines take the release point's whole row or column, wherever the press was.
        {"row replaces", 4, 0, 0, 5, 2, MarqueeReplace, Grid({"......", "......", "######", "......"})},
        {"row adds", 4, 3, 3, 0, 3, MarqueeAdd, Grid({"......", ".###..", ".###..", "######"})},
        {"row inverts", 4, 0, 0, 5, 2, MarqueeInvert, Grid({"......", ".###..", "#...##", "......"})},
        {"column subtracts", 5, 4, 3, 1, 0, MarqueeSubtract, Grid({"......", "..##..", "..##..", "......"})},
        {"column replaces", 5, 0, 0, 5, 1, MarqueeReplace, Grid({".....#", ".....#", ".....#", ".....#"})},
        {"no shape chosen replaces with nothing", 0, 0, 0, 5, 3, MarqueeReplace, std::vector<int>(24, 0)},
        {"no shape chosen adds nothing", 0, 0, 0, 5, 3, MarqueeAdd, Grid({"......", ".###..", ".###..", "......"})},
        // Ellipse centred at (2, 1), radii 1, 1: the coverage 191 255 64 / 255 255 128 /
        // 64 128 0 over columns 1..3, rows 0..2.
        {"ellipse replaces", 2, 2, 1, 3, 0, MarqueeReplace,
         {0, 191, 255, 64, 0, 0, 0, 255, 255, 128, 0, 0, 0, 64, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"ellipse adds", 2, 2, 1, 1, 2, MarqueeAdd,
         {0, 191, 255, 64, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Inverting by coverage n: L + n (255 - 2L) / 255; inside the base 255 - n.
        {"ellipse inverts", 2, 2, 1, 3, 2, MarqueeInvert,
         {0, 191, 255, 64, 0, 0, 0, 0, 0, 127, 0, 0, 0, 191, 127, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Subtracting by coverage: L - n L / 255.
        {"ellipse subtracts", 2, 2, 1, 3, 2, MarqueeSubtract,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 191, 127, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        // A radius far past the image covers all of it.
        {"huge ellipse inverts", 2, 0, 0, 5000, -6000, MarqueeInvert, Grid({"######", "#...##", "#...##", "######"})},
    };
    for (const Case& c : cases) {
        Base();
        ApplySelectionShape(image, c.shape, c.px, c.py, c.qx, c.qy, c.mode);
        EXPECT_EQ(Levels(image), c.levels) << c.name;
    }
}

TEST_F(MarqueeShapes, EllipseWithoutAntialiasingHasAHardEdge) {
    SelectionAntialiasing = false;
    ApplySelectionShape(image, 2, 2, 1, 3, 2, MarqueeReplace);
    // Coverage of at least a half becomes 255, less becomes 0.
    EXPECT_EQ(Levels(image), Grid({".##...", ".###..", "..#...", "......"}));
    Base();
    ApplySelectionShape(image, 2, 2, 1, 3, 2, MarqueeInvert);
    EXPECT_EQ(Levels(image), Grid({".##...", "......", ".#.#..", "......"}));
}

TEST_F(MarqueeShapes, AMaskAwayFromTheCornerTakesTheShapeWhereItWasDrawn) {
    // A 2 x 2 mask at (2, 1), as a loaded selection file may lie.
    auto offsetMask = [&] {
        Deselect(image);
        BlockHandle b = 0;
        AllocBlock(b, 4);
        std::memset(BlockTable[b].memory, 255, 4);
        ImageSlot& s = Img(image);
        s.SelectionBlock = b;
        s.SelectionWidth = 2, s.SelectionHeight = 2, s.SelectionX = 2, s.SelectionY = 1;
        s.HasSelection = 1;
    };
    offsetMask();
    ApplySelectionShape(image, 1, 0, 0, 1, 0, MarqueeAdd);
    EXPECT_EQ(Levels(image), Grid({"##....", "..##..", "..##..", "......"}));
    EXPECT_EQ(V(Img(image).SelectionWidth), 6);
    EXPECT_EQ(V(Img(image).SelectionX), 0);
    offsetMask();
    ApplySelectionShape(image, 1, 3, 2, 5, 3, MarqueeInvert);
    EXPECT_EQ(Levels(image), Grid({"......", "..##..", "..#.##", "...###"}));
    // Replacing makes a fresh mask of the image's size at (0, 0).
    offsetMask();
    ApplySelectionShape(image, 1, 0, 3, 0, 3, MarqueeReplace);
    EXPECT_EQ(Levels(image), Grid({"......", "......", "......", "#....."}));
    EXPECT_EQ(V(Img(image).SelectionWidth), 6);
    EXPECT_EQ(V(Img(image).SelectionHeight), 4);
    EXPECT_EQ(V(Img(image).SelectionY), 0);
}

TEST_F(MarqueeShapes, BorderCommands) {
    // Expand: a single pixel becomes a plus of five; partial levels become 255.
    ApplySelectionShape(image, 1, 2, 1, 2, 1, MarqueeReplace);
    ExpandSelectionBorder(image);
    EXPECT_EQ(Levels(image), Grid({"..#...", ".###..", "..#...", "......"}));
    ModifySelectionRect(image, 0, 0, 5, 3, 0, 1);
    ModifySelectionRect(image, 5, 3, 5, 3, 7, 1);
    ExpandSelectionBorder(image);
    EXPECT_EQ(Levels(image), Grid({"......", "......", ".....#", "....##"}));
    // Smooth, in place in row order: each level from the mean m of its four neighbours
    // (the left and upper ones already new); m 0 and 255 replace, others add up to 255.
    Base();
    SmoothSelectionBorder(image);
    // Row 0: (1, 0) sees only 255 below: 63; (2, 0) the new 63 left and 255 below: 79;
    // (3, 0) 79 + 255: 83; (4, 0) 83 / 4: 20; (5, 0) 5. Row 1: (0, 1) 63; (1, 1) 63 + 255
    // + 63 + 255 = 159, added to 255; (4, 1) 255 + 20: 68; and so on down the rows.
    const std::vector<int> smoothed = {0,  63,  79,  83,  20, 5,  63, 255, 255, 255, 68, 18,
                                       79, 255, 255, 255, 80, 24, 19, 68,  80,  83,  40, 16};
    EXPECT_EQ(Levels(image), smoothed);
    // Crunch changes nothing.
    CrunchSelectionBorder(image);
    EXPECT_EQ(Levels(image), smoothed);
}

// The drag on the memory backend.
class MarqueeDrag : public itest::ImageTest {
protected:
    uint16_t image = 0;
    int32_t ox = 0, oy = 0;   // screen place of view point 0, 0
    void SetUp() override {
        ImageTest::SetUp();
        InitCompositor();
        SelectionAntialiasing = true;
        vgmem::Reset();
        image = CreateImage(40, 40, 72, "M", 2);
        BlockHandle view = 0;
        AllocBlock(view, 40 * 40 * BytesPerPixel);
        Img(image).ViewBlock = view;
        ASSERT_NE(OpenImageWindow(image, 1), 0);
        InvalidateImage(image);
        RenderImage(image);
        const WindowRecord& r = WindowTable[Img(image).Window];
        ox = r.X1 + 19, oy = r.Y1 + 36;
    }
    void TearDown() override {
        while (vgmem::Pending()) VgPoll();
        vgmem::Reset();
        CurrentTool = 0;
        MarqueeShape = 0;
        ImageTest::TearDown();
    }
    // Presses at view point (x, y) and plays the lines while the marquee tool runs.
    void Drag(int16_t shape, int x, int y, const std::vector<std::string>& lines, int waitMs = 40) {
        while (vgmem::Pending()) VgPoll();
        vgmem::Modifiers(0);
        vgmem::Move(ox + x - Img(image).ScrollX, oy + y - Img(image).ScrollY);
        vgmem::Press(vgmem::ButtonLeft);
        ASSERT_TRUE(MouseButtonDown(LeftButton));
        for (const std::string& l : lines) {
            vgmem::RunScriptLine("wait " + std::to_string(waitMs));
            if (l.rfind("mods ", 0) == 0)
                vgmem::Modifiers(std::stoi(l.substr(5)));
            else
                vgmem::RunScriptLine(l);
        }
        ActivateWindow(Img(image).Window);
        CurrentTool = ToolSelect;
        MarqueeShape = shape;
        ImageMousePress(int16_t(x - Img(image).ScrollX + 16), int16_t(y - Img(image).ScrollY + 16));
        while (vgmem::Pending()) VgPoll();
        vgmem::Modifiers(0);
        VgPoll();
    }
    std::string At(int x, int y) { return "move " + std::to_string(ox + x) + " " + std::to_string(oy + y); }
    bool Rect(int x1, int y1, int x2, int y2) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const int want = x >= x1 && x <= x2 && y >= y1 && y <= y2 ? 255 : 0;
                if (GetSelectionPixel(image, x, y) != want) {
                    ADD_FAILURE() << "level at " << x << "," << y;
                    return false;
                }
            }
        return true;
    }
};

TEST_F(MarqueeDrag, RectanglesReplaceAndCombineByTheKeysAtRelease) {
    Drag(1, 10, 10, {At(15, 12), At(20, 15), "up left"});
    EXPECT_TRUE(Rect(10, 10, 20, 15));
    // Dragged up and left: the corners are ordered.
    Drag(1, 30, 30, {At(25, 28), "up left"});
    EXPECT_TRUE(Rect(25, 28, 30, 30));
    // Alt at release adds; the keys during the drag do not count.
    Drag(1, 0, 0, {"mods 8", At(2, 2), "mods 2", "up left"});
    EXPECT_EQ(GetSelectionPixel(image, 1, 1), 255);
    EXPECT_EQ(GetSelectionPixel(image, 27, 29), 255);
    // Left Shift subtracts.
    Drag(1, 26, 26, {At(35, 35), "mods 8", "up left"});
    EXPECT_EQ(GetSelectionPixel(image, 27, 29), 0);
    EXPECT_EQ(GetSelectionPixel(image, 25, 28), 255);
    EXPECT_EQ(GetSelectionPixel(image, 1, 1), 255);
}

TEST_F(MarqueeDrag, RightShiftLocksTheSquareWithItsSign) {
    Drag(1, 10, 10, {"mods 16", At(20, 14), "up left"});
    EXPECT_TRUE(Rect(10, 10, 20, 20));
    int32_t mx, my;
    GetMousePos(mx, my);
    EXPECT_EQ(my - oy, 20) << "the pointer is moved onto the diagonal";
    Drag(1, 10, 10, {"mods 16", At(4, 30), "up left"});
    EXPECT_TRUE(Rect(4, 4, 10, 10));
}

TEST_F(MarqueeDrag, AClickRemovesTheSelectionAndARightClickCancels) {
    Drag(1, 10, 10, {At(20, 20), "up left"});
    ASSERT_EQ(V(Img(image).HasSelection), 1);
    // The screen before the cancelled drag, over the whole window.
    const WindowRecord& r = WindowTable[Img(image).Window];
    std::vector<uint32_t> before;
    for (int y = r.Y1; y <= r.Y2; ++y)
        for (int x = r.X1; x <= r.X2; ++x) before.push_back(vgmem::FramePixel(x, y));
    for (int16_t shape : {1, 2, 4, 5}) {
        Drag(shape, 5, 5, {At(30, 25), At(32, 33), "down right", "up right", "up left"});
        EXPECT_TRUE(Rect(10, 10, 20, 20)) << shape;
        std::vector<uint32_t> after;
        for (int y = r.Y1; y <= r.Y2; ++y)
            for (int x = r.X1; x <= r.X2; ++x) after.push_back(vgmem::FramePixel(x, y));
        EXPECT_EQ(after, before) << "the outline is taken away, shape " << shape;
    }
    // A press and release on one pixel removes the selection, also with Alt.
    Drag(1, 5, 5, {"mods 2", "up left"});
    EXPECT_EQ(V(Img(image).HasSelection), 0);
    Drag(2, 5, 5, {"up left"});
    EXPECT_EQ(V(Img(image).HasSelection), 0);
}

TEST_F(MarqueeDrag, ZoomedDragConvertsBothCorners) {
    SetImageZoom(image, 0, 0, 2);
    const WindowRecord& r = WindowTable[Img(image).Window];
    ox = r.X1 + 19, oy = r.Y1 + 36;
    Img(image).ScrollX = 0, Img(image).ScrollY = 0;
    // View point (10, 6) is image pixel (5, 3); 20 screen pixels right is 10 image pixels.
    Drag(1, 10, 6, {At(30, 16), "up left"});
    EXPECT_TRUE(Rect(5, 3, 15, 8));
    Drag(4, 10, 6, {At(30, 17), "up left"});
    EXPECT_TRUE(Rect(0, 8, 39, 8));
    Drag(5, 10, 6, {At(31, 17), "up left"});
    EXPECT_TRUE(Rect(15, 0, 15, 39));
}

TEST_F(MarqueeDrag, ALargeEllipseOutlineOnAZoomedScrolledViewIsTakenAway) {
    // A big image at zoom 4, scrolled; the drag runs past the view's corner so the view
    // scrolls and the ellipse grows far past the screen.
    Img(image).Changed = 0;
    CloseImageSlot(image);
    image = CreateImage(1000, 1000, 72, "Big", 2);
    BlockHandle view = 0;
    AllocBlock(view, 1000 * 1000 * BytesPerPixel);
    Img(image).ViewBlock = view;
    ASSERT_NE(OpenImageWindow(image, 1), 0);
    SetImageZoom(image, 400, 400, 4);
    InvalidateImage(image);
    RenderImage(image);
    const uint16_t w = Img(image).Window;
    const WindowRecord& r = WindowTable[w];
    const int32_t scroll0 = Img(image).ScrollX;
    // The pointer held past the screen's corner, one pixel to and fro so that every poll
    // sees a move: each move scrolls the view, and the press's screen place runs off
    // thousands of pixels, so the outline has far more points than a fixed buffer held.
    std::vector<std::string> path;
    const int sw = vgmem::Width(), sh = vgmem::Height();
    for (int i = 0; i < 240; ++i)
        path.push_back("move " + std::to_string(sw - 1 - i % 2) + " " + std::to_string(sh - 1 - i % 2));
    path.push_back("down right");
    path.push_back("up right");
    path.push_back("up left");
    Drag(2, Img(image).ScrollX + 4, Img(image).ScrollY + 4, path, 8);
    EXPECT_GT(Img(image).ScrollX, scroll0 + 400) << "the view scrolled far during the drag";
    std::vector<uint32_t> shown, redrawn;
    for (int y = r.Y1; y <= r.Y2; ++y)
        for (int x = r.X1; x <= r.X2; ++x) shown.push_back(vgmem::FramePixel(x, y));
    DrawWindow(w);
    for (int y = r.Y1; y <= r.Y2; ++y)
        for (int x = r.X1; x <= r.X2; ++x) redrawn.push_back(vgmem::FramePixel(x, y));
    EXPECT_EQ(shown, redrawn) << "no outline pixel is left on the screen";
    EXPECT_EQ(V(Img(image).HasSelection), 0);
}

}  // namespace
