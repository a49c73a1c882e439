// The shape, Bezier, poly-line, polygon, gradient and pan tools driven through the
// image window's mouse handler with the memory backend's queued pointer events:
// pixels against the drawing rules, the locks, right-click cancels, and undo
// giving back every byte.
#include "imagekit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <set>

#include "effects/plugins.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/ellipse.h"
#include "image/newfile.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/bezier.h"
#include "paint/colour.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/gradtool.h"
#include "paint/loaders.h"
#include "paint/mouse.h"
#include "paint/shapes.h"
#include "paint/toolopts.h"
#include "paint/tools.h"
#include "platform/vidgate/vgmem.h"

namespace {

using namespace itest;
using Px4 = std::array<int, 4>;

// v moved toward t by weight w, as the blending tables round it (no ties: 255 is odd).
int Toward(int v, int t, int w) { return v + int(std::lround(double(w) * (t - v) / 255.0)); }
// Percent to weight: 255 x p / 100, an exact half rounded down.
int Pct(int p) { return (255 * p + 49) / 100; }
// The foreground (200, 30, 40) laid on opaque white by coverage c.
Px4 OnWhite(int c) { return {Toward(255, 200, c), Toward(255, 30, c), Toward(255, 40, c), 0}; }
// The fourth number is transparency, so 0 means opaque: EntryOnWhite turns it into a blending
// weight of 255 minus the value.
const Px4 White{255, 255, 255, 0};
const Px4 Fore{200, 30, 40, 0};

// Coverage is 255 in the whole square, so a stroke at full opacity leaves the plain foreground
// colour and the expected pixels need no partial weights.
BrushRecord* SquareBrush(int side) {
    auto* b = new BrushRecord;
    b->Width = b->Height = side;
    b->Coverage = static_cast<uint8_t*>(std::malloc(size_t(side) * side));
    std::memset(b->Coverage, 255, size_t(side) * side);
    return b;
}

// A fixture with a 120 x 80 white image open in a window. Drag and Clicks queue a complete gesture
// and then call the mouse handler, which works through the queue on the same thread. At, Layer and
// Painted read the layer, View reads the screen. The tools take their settings from globals, so
// SetUp saves the ones it or the tests change here and TearDown puts them back.
class Shapes : public ImageTest {
protected:
    uint16_t n = 0, w = 0;
    int16_t savedBrush = 0, savedUndoSteps = 0, savedDrawWith = 0, savedGradient = 0, savedType = 0;
    bool savedFill = false, savedEnds = false;
    PaintColor savedFore, savedBack;
    void SetUp() override {
        ImageTest::SetUp();
        savedBrush = ActiveBrush, savedUndoSteps = UndoSteps, savedDrawWith = ObjectDrawWith;
        savedFill = ObjectFill, savedEnds = GradientDrawEnds, savedGradient = ActiveGradient, savedType = GradientType;
        savedFore = ForegroundColor, savedBack = BackgroundColor;
        UndoSteps = 32;
        InitToolSelection();
        InitToolOptions();
        InitUndo();
        InitCompositor();
        ControlPainter = PaintControlList;
        ImageWindowMouse = ImageMousePress;
        // Reads the global at the time of the call, so the foreground colour assigned after this
        // line is the one the paint code gets.
        PaintForegroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) {
            r = ColorByte(ForegroundColor.Red), g = ColorByte(ForegroundColor.Green), b = ColorByte(ForegroundColor.Blue);
        };
        ForegroundColor = PaintColor{200, 30, 40};
        BackgroundColor = PaintColor{20, 40, 200};
        ObjectDrawWith = 1;
        ObjectFill = false;
        FreeBrushes();
        BrushList[1] = new BrushRecord;
        // Brush 2 is a single pixel, which makes the painted set of a line equal to its walk in
        // LinePixels. Brush 3 is three pixels wide, for the test of brush effects.
        BrushList[2] = SquareBrush(1);
        BrushList[3] = SquareBrush(3);
        BrushCount = 3;
        ActiveBrush = 2;
        ResetBrushFXList();
        // The size is repeated as plain numbers in Layer, Painted and the undo rectangles (0 to
        // 119, 0 to 79), so it has to be changed in all of them together.
        n = CreateImage(120, 80, 72, "shapes", 2);
        w = OpenImageWindow(n, 1);
        ActivateWindow(w);
        while (!DirtyRegions[n].Done) RenderPending();
        // Empties the event queue, so that the first drag of a test meets no events left over from
        // opening the window.
        vgmem::Reset();
    }
    void TearDown() override {
        vgmem::Reset();
        vgmem::Modifiers(0);
        MouseButtons = 0;   // the queue is gone: no release would come
        while (MouseButtonDown(LeftButton | RightButton)) {}
        ImageWindowMouse = nullptr;
        FreeBrushes();
        FreeGradients();
        ActiveBrush = savedBrush, UndoSteps = savedUndoSteps, ObjectDrawWith = savedDrawWith;
        ObjectFill = savedFill, GradientDrawEnds = savedEnds, ActiveGradient = savedGradient, GradientType = savedType;
        ForegroundColor = savedFore, BackgroundColor = savedBack;
        InitToolSelection();
        InitToolOptions();
        // Goes through all slots and not just n, because the panning test makes a second image.
        for (int k = 1; k <= kMaxImages; ++k) DiscardUndo(uint16_t(k));
        ImageTest::TearDown();
    }
    // Image pixel to screen position. With no scroll, pixel 10 of a row lies at X1 + 29. The zoom
    // is not taken into account, so at zoom 2 the arguments are screen pixels counted from the
    // corner of the view.
    int32_t SX(int32_t x) const { return WindowTable[w].X1 + 19 + x - Img(n).ScrollX; }
    int32_t SY(int32_t y) const { return WindowTable[w].Y1 + 36 + y - Img(n).ScrollY; }
    // Reads layer 1 itself, so a preview that is drawn on the screen alone does not show here;
    // View is there for that.
    Px4 At(int x, int y) {
        Pixel p{};
        GetLayerPixel(n, 1, x, y, p);
        return P(p);
    }
    // A copy of the whole layer, row by row with all four channels, taken before a stroke and
    // compared after its undo.
    std::vector<Px4> Layer() {
        std::vector<Px4> all;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) all.push_back(At(x, y));
        return all;
    }
    // The view area of the window as the frame buffer holds it.
    std::vector<uint32_t> View() {
        // Starts at the same corner as SX and SY, so borders and title stay out of the comparison
        // while a leftover preview or marker shows up as a difference.
        const WindowRecord& r = WindowTable[w];
        std::vector<uint32_t> out;
        for (int y = r.Y1 + 36; y <= r.Y2 - 19; ++y)
            for (int x = r.X1 + 19; x <= r.X2 - 19; ++x) out.push_back(vgmem::FramePixel(x, y));
        return out;
    }
    // The pixels that are no longer white.
    std::set<std::pair<int, int>> Painted() {
        // A set, so a pixel hit by several dabs counts once and the result can be compared with
        // LinePixels whatever the painting order was.
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                if (At(x, y) != White) out.insert({x, y});
        return out;
    }
    // MouseButtonDown is called for its side effect of taking in queued events; the answer is
    // dropped. Drag and Clicks use it straight after the press, so the button already counts as
    // held when the handler is called by hand.
    void Settle() {
        while (vgmem::Pending() > 0) MouseButtonDown(LeftButton);
    }
    // Holds the left button at image pixel (x, y), moves through the points given, releases;
    // then the handler runs the tool from the press.
    void Drag(int32_t x, int32_t y, std::vector<std::pair<int, int>> moves, bool rightClick = false) {
        vgmem::Move(SX(x), SY(y));
        vgmem::Press(1);
        Settle();
        for (auto [mx, my] : moves) {
            // The pause goes into the queue like the moves do, which spreads the points out in
            // time instead of delivering them all at once.
            vgmem::RunScriptLine("wait 30");
            vgmem::Move(SX(mx), SY(my));
        }
        vgmem::RunScriptLine("wait 30");
        // The right button goes down and up while the left one is still held, which is the gesture
        // that cancels a drag.
        if (rightClick) {
            vgmem::Press(2);
            vgmem::RunScriptLine("wait 30");
            vgmem::Release(2);
            vgmem::RunScriptLine("wait 30");
        }
        // The release has to be in the queue before the handler is called: the tool reads the
        // events in its own loop on this thread, so nothing could be added once it runs.
        vgmem::Release(1);
        // The handler counts from a point 3 right and 20 down of the window's corner. SX gives X1
        // + 19 + x and SY gives Y1 + 36 + y, so with no scroll both arguments come to 16 plus the
        // coordinate.
        ImageMousePress(int16_t(16 + x), int16_t(16 + y));
    }
    // A press at (x, y) that starts a clicking tool, then clicks (button 1 or 2) at the points.
    void Clicks(int32_t x, int32_t y, std::vector<std::tuple<int, int, int>> clicks) {
        // Unlike in Drag, the button is released before the first move, so the tool goes on by
        // separate clicks. A tool with no fixed number of points needs a closing click, which is
        // why the polygon lists end with button 2.
        vgmem::Move(SX(x), SY(y));
        vgmem::Press(1);
        Settle();
        vgmem::RunScriptLine("wait 30");
        vgmem::Release(1);
        for (auto [cx, cy, b] : clicks) {
            vgmem::RunScriptLine("wait 30");
            vgmem::Move(SX(cx), SY(cy));
            vgmem::Press(b);
            vgmem::RunScriptLine("wait 30");
            vgmem::Release(b);
        }
        ImageMousePress(int16_t(16 + x), int16_t(16 + y));
    }
    // Replaces the gradients with a single one in slot 1 and makes it active. It does not build
    // the colour table: tests that call the drawing functions directly must call
    // BuildToolGradientTable afterwards, while those that go through the tool do not.
    void InstallGradient(std::vector<GradientStop> stops) {
        FreeGradients();
        auto* g = new GradientRecord{};
        g->StopCount = uint8_t(stops.size());
        for (size_t i = 0; i < stops.size(); ++i) g->Stops[i] = stops[i];
        GradientList[1] = g;
        GradientCount = 1;
        ActiveGradient = 1;
    }
};

// The pixels of the line walk from (x1, y1) to (x2, y2) with both ends.
std::set<std::pair<int, int>> LinePixels(int x1, int y1, int x2, int y2) {
    std::set<std::pair<int, int>> out;
    // The axis with the longer distance is the one that advances at each step; equal distances
    // count as along x.
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1), sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const bool alongX = dx >= dy;
    int d = alongX ? 2 * dy - dx : 2 * dx - dy, x = x1, y = y1;
    // One round more than the distance, so both ends are included. Equal ends give a single pixel,
    // which happens between neighbouring points of the Bezier test.
    for (int i = 0; i <= (alongX ? dx : dy); ++i) {
        out.insert({x, y});
        // From (10, 10) to (30, 17) d starts at 14 - 20 = -6: one step along x makes it 8, then a
        // diagonal step makes it -18, giving (10, 10), (11, 10), (12, 11). A d of 0 goes diagonal,
        // so walking a line from its other end can give different pixels: (0, 0) to (2, 1) passes
        // (1, 1), the way back passes (1, 0).
        if (d < 0) {
            d += alongX ? 2 * dy : 2 * dx;
            (alongX ? x : y) += alongX ? sx : sy;
        } else {
            d += alongX ? 2 * (dy - dx) : 2 * (dx - dy);
            x += sx, y += sy;
        }
    }
    return out;
}

TEST_F(Shapes, ALineIsOneUndoStepOnItsWalkAndUndoGivesBackEveryByte) {
    CurrentTool = ToolLine;
    const auto before = Layer();
    // The line is set by the press and the last point; (15, 12) merely moves the preview on the
    // way.
    Drag(10, 10, {{15, 12}, {30, 17}});
    EXPECT_EQ(Painted(), LinePixels(10, 10, 30, 17));
    EXPECT_EQ(At(30, 17), Fore);
    EXPECT_EQ(UndoCount(n), 1);
    EXPECT_EQ(UndoOperation(n), "line");
    EXPECT_EQ(+Img(n).Changed, 1);
    // This is shared paint state outside the image, and it has to read 1 once the tool has
    // finished.
    EXPECT_EQ(SelectionWeightShift, 1);
    UndoStep(n);
    EXPECT_EQ(Layer(), before);
}

TEST_F(Shapes, AltAndShiftLockTheLineAndMoveThePointer) {
    CurrentTool = ToolLine;
    struct Case {
        int mods;
        std::set<std::pair<int, int>> want;
        int32_t pointerX, pointerY;
    };
    // Both drags end at (40, 45). Alt keeps the row of the press and gives (40, 20), left Shift
    // keeps the column and gives (10, 45); the pointer itself is expected at the locked point too.
    const Case cases[] = {
        {vgmem::ModAlt, LinePixels(10, 20, 40, 20), SX(40), SY(20)},
        {vgmem::ModLeftShift, LinePixels(10, 20, 10, 45), SX(10), SY(45)},
    };
    for (const Case& c : cases) {
        vgmem::Modifiers(c.mods);
        Drag(10, 20, {{25, 30}, {40, 45}});
        vgmem::Modifiers(0);
        EXPECT_EQ(Painted(), c.want) << c.mods;
        EXPECT_EQ(MouseX, c.pointerX) << c.mods;
        EXPECT_EQ(MouseY, c.pointerY) << c.mods;
        UndoStep(n);
        EXPECT_TRUE(Painted().empty());
    }
}

TEST_F(Shapes, ARightClickDuringADragLeavesEverythingAsItWas) {
    const int16_t tools[] = {ToolLine, ToolEllipse, ToolRectangle, ToolGradient};
    // The gradient tool draws nothing without a gradient, so one is installed to make its cancel a
    // real one.
    InstallGradient({{0, 0, 0, 0, 0}, {100, 255, 255, 255, 0}});
    // One snapshot serves all four tools, because each cancelled drag must leave exactly the state
    // the next one starts from. Nothing is redrawn by the test before the comparison, so the tool
    // has to remove its preview itself.
    const auto screen = View();
    for (int16_t tool : tools) {
        CurrentTool = tool;
        Drag(10, 10, {{30, 30}}, true);
        EXPECT_EQ(View(), screen) << "the preview of " << tool << " is gone";
        EXPECT_TRUE(Painted().empty()) << tool;
        EXPECT_EQ(UndoCount(n), 0) << tool;
        EXPECT_EQ(+Img(n).Changed, 0) << tool;
    }
}

TEST_F(Shapes, RectanglesOutlinedFilledAndHalfOpaque) {
    CurrentTool = ToolRectangle;
    // The outline: four strokes of the 1-pixel brush round the corners.
    Drag(30, 20, {{40, 25}, {50, 35}});
    std::set<std::pair<int, int>> edges;
    // Both corners belong to the outline, so it is 21 pixels wide and 16 high.
    for (int x = 30; x <= 50; ++x) edges.insert({x, 20}), edges.insert({x, 35});
    for (int y = 20; y <= 35; ++y) edges.insert({30, y}), edges.insert({50, y});
    EXPECT_EQ(Painted(), edges);
    EXPECT_EQ(UndoOperation(n), "rectangle");
    UndoStep(n);
    // Filled, dragged up and left: the corners are ordered; full and half opacity.
    ObjectFill = true;
    struct Case {
        int16_t opacity;
        Px4 inside;
    };
    // Half opacity is weight 127, since (12750 + 49) / 100 is cut to 127. On white that turns the
    // foreground into (228, 143, 148).
    const Case cases[] = {{100, Fore}, {50, OnWhite(Pct(50))}};
    for (const Case& c : cases) {
        ObjectOpacity = c.opacity;
        const auto before = Layer();
        Drag(50, 35, {{30, 20}});
        std::set<std::pair<int, int>> box;
        for (int y = 20; y <= 35; ++y)
            for (int x = 30; x <= 50; ++x) box.insert({x, y});
        EXPECT_EQ(Painted(), box) << c.opacity;
        EXPECT_EQ(At(30, 20), c.inside) << c.opacity;
        EXPECT_EQ(At(50, 35), c.inside) << c.opacity;
        UndoStep(n);
        EXPECT_EQ(Layer(), before);
    }
    // Alt: a square whose side follows the horizontal drag.
    ObjectOpacity = 100;
    vgmem::Modifiers(vgmem::ModAlt);
    // The drag is 10 across and 30 down. With the side taken from the 10 the square ends at (20,
    // 20), so row 21 must stay white although the pointer went on to row 40. Filling is still
    // switched on from above.
    Drag(10, 10, {{20, 40}});
    vgmem::Modifiers(0);
    EXPECT_EQ(At(20, 20), Fore);
    EXPECT_EQ(At(21, 21), White);
    EXPECT_EQ(At(20, 21), White);
}

TEST_F(Shapes, EllipseOutlinesAreMirroredAndAZeroRadiusPaintsNothing) {
    CurrentTool = ToolEllipse;
    // The press is the centre and the last point sets the radii, here 6 across and 3 down. The
    // four extreme pixels checked below follow from that.
    Drag(60, 40, {{62, 41}, {66, 43}});
    const auto painted = Painted();
    for (auto p : {std::pair{66, 40}, {54, 40}, {60, 43}, {60, 37}}) EXPECT_TRUE(painted.count(p)) << p.first << "," << p.second;
    EXPECT_FALSE(painted.count({60, 40}));
    for (auto [x, y] : painted) {
        // Mirroring about the centre (60, 40) sends x to 120 - x and y to 80 - y.
        EXPECT_TRUE(painted.count({120 - x, y}) && painted.count({x, 80 - y})) << x << "," << y;
        // This is 1 on the ideal curve, and the bounds leave room for rounding to whole pixels. On
        // the middle row, (65, 40) gives 0.69 and would pass, while (64, 40) gives 0.44 and would
        // not.
        const double e = (x - 60) * (x - 60) / 36.0 + (y - 40) * (y - 40) / 9.0;
        EXPECT_GT(e, 0.6) << x << "," << y;
        EXPECT_LT(e, 1.4) << x << "," << y;
    }
    EXPECT_EQ(UndoOperation(n), "circle");
    UndoStep(n);
    EXPECT_TRUE(Painted().empty());
    // A flat drag: no ellipse, but the step is recorded.
    Drag(60, 40, {{66, 40}});
    EXPECT_TRUE(Painted().empty());
    EXPECT_EQ(UndoCount(n), 1);
}

TEST_F(Shapes, AtAZoomTheDragIsConvertedToImagePixels) {
    Img(n).Zoom = 2;
    CurrentTool = ToolLine;
    // The points are screen pixels here, because SX and SY do not scale. Halved by the zoom, (20,
    // 20) to (40, 30) becomes (10, 10) to (20, 15) in the image.
    Drag(20, 20, {{40, 30}});
    EXPECT_EQ(Painted(), LinePixels(10, 10, 20, 15));
    UndoStep(n);
    // The outline's radii are the screen drag divided by the zoom.
    CurrentTool = ToolEllipse;
    Drag(60, 40, {{72, 46}});
    // The centre is (60, 40) / 2 = (30, 20) and the radii are 12 / 2 = 6 and 6 / 2 = 3, so (37,
    // 20) and (30, 24) lie one pixel outside.
    const auto painted = Painted();
    for (auto p : {std::pair{36, 20}, {24, 20}, {30, 23}, {30, 17}}) EXPECT_TRUE(painted.count(p)) << p.first << "," << p.second;
    EXPECT_FALSE(painted.count({37, 20}));
    EXPECT_FALSE(painted.count({30, 24}));
    Img(n).Zoom = 0;
}

TEST_F(Shapes, FilledEllipsesTakeTheCoverageAtTheShapesOpacity) {
    CurrentTool = ToolEllipse;
    ObjectFill = true;
    // Radii 4 and 2 give a box of 2 x 4 + 1 by 2 x 2 + 1 pixels. It is stored row by row, and its
    // top left entry belongs to image pixel (56, 38).
    std::vector<uint8_t> levels(9 * 5);
    EllipseCoverage(4, 2, 0, 0, 8, 4, levels.data());
    for (int16_t opacity : {int16_t(100), int16_t(50)}) {
        ObjectOpacity = opacity;
        const auto before = Layer();
        Drag(60, 40, {{62, 41}, {56, 38}});
        EXPECT_EQ(UndoOperation(n), "circle");
        // The area scanned is larger than the ellipse's box, so paint spilling out of the box is
        // found as well.
        for (int y = 30; y < 50; ++y)
            for (int x = 50; x < 70; ++x) {
                const bool inBox = std::abs(x - 60) <= 4 && std::abs(y - 40) <= 2;
                const int level = inBox ? levels[size_t((y - 38) * 9 + (x - 56))] : 0;
                // The weight is the coverage scaled by the opacity. A level of 128 at half opacity
                // gives 128 x 127 / 255 = 63.7, so weight 64. Level 0 has to leave the white
                // untouched.
                const Px4 want = level ? OnWhite(int(std::nearbyint(level * Pct(opacity) / 255.0))) : White;
                EXPECT_EQ(At(x, y), want) << opacity << " at " << x << "," << y;
            }
        UndoStep(n);
        EXPECT_EQ(Layer(), before);
    }
    // Full coverage at the centre shows that the table was really filled; with zeros throughout,
    // the loop above would have expected plain white.
    EXPECT_EQ(levels[2 * 9 + 4], 255);
}

TEST_F(Shapes, ALineOfBrushEffectsIsTakenBackWhereTheEffectReachesPastTheBrush) {
    CurrentTool = ToolLine;
    ActiveBrush = 3;
    ObjectDrawWith = 2;
    // Without a chosen effect the line is refused: nothing painted, no step.
    ActiveBrushFX = 0;
    Drag(30, 30, {{40, 30}});
    EXPECT_EQ(UndoCount(n), 0);
    EXPECT_EQ(+Img(n).Changed, 0);
    EXPECT_TRUE(Painted().empty());
    uint16_t message = ActiveWindow;
    // The refusal opens a message window that becomes the active one. It has to be removed and the
    // image window made active again before the next drag.
    ASSERT_NE(message, w);
    RemoveWindow(message);
    ActivateWindow(w);
    // Effect 1 darkens the pixel one down and right of each covered pixel:
    // two pixels beyond the line's ends for a 3-pixel brush.
    ActiveBrushFX = 1;
    const auto before = Layer();
    Drag(30, 30, {{40, 30}});
    // At the line's end (40, 30) the 3-pixel brush reaches (41, 31), and the effect writes one
    // further, to (42, 32). The undo step must hold these extra pixels too, or the comparison with
    // the earlier layer would fail.
    EXPECT_NE(At(42, 32), White);
    EXPECT_EQ(SelectionWeightShift, 1);
    // The effect must not stay loaded after the line is done.
    EXPECT_FALSE(BrushFXLoaded());
    UndoStep(n);
    EXPECT_EQ(Layer(), before);
}

TEST_F(Shapes, BezierCurvesFollowTheCubicAndARightClickCancels) {
    CurrentTool = ToolBezier;
    // Four points on a row: the curve is the row between the ends.
    Clicks(10, 50, {{20, 50, 1}, {30, 50, 1}, {40, 50, 1}});
    EXPECT_EQ(Painted(), LinePixels(10, 50, 40, 50));
    EXPECT_EQ(UndoOperation(n), "beziere");
    // The status text must be back at its default when the tool has ended, here after a finished
    // curve and below after a cancelled one.
    EXPECT_EQ(StatusText.View(), DefaultStatusText.View());
    UndoStep(n);
    // A bent curve: 100 strokes between the points at t = 0.01, 0.02, ...
    Clicks(10, 10, {{10, 70, 1}, {70, 70, 1}, {70, 10, 1}});
    const int xs[4] = {10, 10, 70, 70}, ys[4] = {10, 70, 70, 10};
    auto at = [&](double t) {
        // The four weights of the cubic add up to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8,
        // which puts the curve at (40, 55): it is drawn toward the two middle points without
        // touching them.
        const double u = 1 - t, a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
        return std::pair{int(std::nearbyint(a * xs[0] + b * xs[1] + c * xs[2] + d * xs[3])),
                         int(std::nearbyint(a * ys[0] + b * ys[1] + c * ys[2] + d * ys[3]))};
    };
    std::set<std::pair<int, int>> want;
    auto p = at(0);
    double t = 0;
    for (int k = 0; k < 100; ++k) {
        // The parameter is built up by adding, not computed as k / 100, so after 100 rounds it is
        // merely very close to 1. Rounding to pixels still lands on the last point, which the
        // check for (70, 10) confirms.
        t += 0.01;
        const auto q = at(t);
        // Strokes share their joints, and merge keeps a pixel once if it is already in the set.
        want.merge(LinePixels(p.first, p.second, q.first, q.second));
        p = q;
    }
    EXPECT_EQ(Painted(), want);
    EXPECT_TRUE(want.count({70, 10}));
    UndoStep(n);
    // A right click on the third point: nothing, and no step.
    Img(n).Changed = 0;
    while (!DirtyRegions[n].Done) RenderPending();
    // Taken after the pending redraws are done, so any difference later comes from the cancelled
    // curve and not from the undo before it.
    const auto screen = View();
    Clicks(10, 50, {{20, 50, 1}, {30, 50, 2}});
    EXPECT_EQ(View(), screen) << "markers and line are gone";
    EXPECT_TRUE(Painted().empty());
    EXPECT_EQ(UndoCount(n), 0);
    // The flag was cleared by hand above because the earlier curves had set it, so 0 shows that
    // the cancelled one did not set it again.
    EXPECT_EQ(+Img(n).Changed, 0);
    EXPECT_EQ(StatusText.View(), DefaultStatusText.View());
}

TEST_F(Shapes, APolyLineIsAStepPerSegmentWithTheSpacingRunningOn) {
    CurrentTool = ToolPolygon;
    BrushSteps = 2;   // a dab on every third point
    // The press and three left clicks make three segments. The right click ends the line and adds
    // no segment toward (50, 50).
    Clicks(10, 60, {{14, 60, 1}, {14, 64, 1}, {20, 64, 1}, {50, 50, 2}});
    EXPECT_EQ(UndoCount(n), 3);
    EXPECT_EQ(UndoOperation(n), "poly line");
    // The count runs on over the corners, and a corner counts twice, as the end of one segment and
    // the start of the next. After the dab at (13, 60), the corner (14, 60) uses up both skipped
    // points, so (14, 61) is painted. In the same way (14, 64) is followed by its repeat and (15,
    // 64), and the next dab is (16, 64).
    const std::set<std::pair<int, int>> want{{10, 60}, {13, 60}, {14, 61}, {14, 64}, {16, 64}, {19, 64}};
    EXPECT_EQ(Painted(), want);
    for (int k = 0; k < 3; ++k) UndoStep(n);
    EXPECT_TRUE(Painted().empty());
}

TEST_F(Shapes, APolygonIsFilledAntiAliasedInOneStep) {
    CurrentTool = ToolPolygon;
    ObjectFill = true;
    for (int16_t opacity : {int16_t(100), int16_t(50)}) {
        ObjectOpacity = opacity;
        const int o = Pct(opacity);
        const auto before = Layer();
        Clicks(10, 10, {{20, 10, 1}, {20, 20, 1}, {10, 20, 1}, {50, 50, 2}});
        EXPECT_EQ(UndoCount(n), 1);
        EXPECT_EQ(UndoOperation(n), "polygon");
        // Coverage and opacity are multiplied before blending: level 128 at half opacity becomes
        // weight 64, and level 64 becomes 32.
        auto cover = [&](int level) { return OnWhite(int(std::nearbyint(level * o / 255.0))); };
        EXPECT_EQ(At(15, 15), cover(255)) << opacity;
        EXPECT_EQ(At(10, 10), cover(255)) << opacity;
        // The square runs from 10 to 20. Its left column and top row are fully covered, the right
        // column and bottom row half, and the pixel where those two meet a quarter, hence 128 and
        // 64.
        EXPECT_EQ(At(20, 15), cover(128)) << opacity;
        EXPECT_EQ(At(15, 20), cover(128)) << opacity;
        EXPECT_EQ(At(20, 20), cover(64)) << opacity;
        EXPECT_EQ(At(9, 15), White);
        EXPECT_EQ(At(21, 15), White);
        UndoStep(n);
        EXPECT_EQ(Layer(), before);
    }
}

// The gradient of the tests: green to a half-clear purple.
const GradientStop GradientA{0, 0, 255, 0, 0}, GradientB{100, 255, 0, 100, 100};
Px4 TableEntry(int k) {
    // The divisor is 1024 although the last index is 1023, so the end stop is approached and
    // reached by rounding. Entry 512 falls on exact halves, 127.5 for red and green, which go to
    // the even 128; the entry is (128, 128, 50, 50).
    auto ch = [k](int a, int b) { return int(std::nearbyint(a + k * double(b - a) / 1024.0)); };
    return {ch(0, 255), ch(255, 0), ch(0, 100), ch(0, 100)};
}
// An entry laid on opaque white by its opacity.
Px4 EntryOnWhite(const Px4& e) {
    // The last entry (255, 0, 100) with transparency 100 has weight 155 and turns white into (255,
    // 100, 161).
    const int w = 255 - e[3];
    return {Toward(255, e[0], w), Toward(255, e[1], w), Toward(255, e[2], w), 0};
}
// What the linear gradient from A to B makes of white pixel (x, y).
Px4 LinearAt(int x, int y, int ax, int ay, int bx, int by, bool ends) {
    const double L = std::sqrt(double(bx - ax) * (bx - ax) + double(by - ay) * (by - ay));
    // Looks for the whole degree whose rounded end point comes closest to the real one. The sine
    // is subtracted because y grows downward on the screen, and on a tie the smaller angle stays.
    int best = 10000, angle = 0;
    for (int t = 0; t < 360; ++t) {
        const double a = t * std::numbers::pi / 180;
        const int d = std::abs(ax + int(std::nearbyint(L * std::cos(a))) - bx) +
                      std::abs(ay - int(std::nearbyint(L * std::sin(a))) - by);
        if (d < best) best = d, angle = t;
    }
    const double f = -(angle * std::numbers::pi / 180 + std::numbers::pi / 2);
    // The middle of the drag in whole pixels, cut toward zero: a distance of 13 gives 7, and -70
    // gives -34.
    const int mx = (bx - ax + 1) / 2, my = (by - ay + 1) / 2;
    // The index runs backward, from 0 at the end point to 1024 at the start, and the return line
    // turns it round. For (8, 4) to (56, 4) the start gives 48 / (48 / 1024) = 1024, which is
    // outside the table: it stays white without the ends and takes entry 0 with them. Cutting
    // toward zero also makes values between -1 and 0 count as 0.
    long i = long(std::trunc(((x - ax - mx) * std::sin(f) - (y - ay - my) * std::cos(f) + L / 2) / (L / 1024)));
    if (i < 0 || i > 1023) {
        if (!ends) return White;
        i = std::clamp(i, 0L, 1023L);
    }
    return EntryOnWhite(TableEntry(int(1023 - i)));
}
Px4 CircleAt(int x, int y, int cx, int cy, int r, bool ends) {
    const double d2 = double(x - cx) * (x - cx) + double(y - cy) * (y - cy);
    const bool inSquare = std::abs(x - cx) <= r && std::abs(y - cy) <= r;
    // The index follows the squared distance, so half the radius is a quarter of the table: with
    // radius 10, a pixel 5 away gives 1024 x 25 / 100 = 256. At the full radius it is 1024,
    // already outside, and stays white unless the ends are drawn.
    int i = inSquare ? int(std::nearbyint(1024 * d2 / (double(r) * r))) : 1024;
    if (i > 1023) {
        if (!ends) return White;
        i = 1023;
    }
    return EntryOnWhite(TableEntry(i));
}

TEST_F(Shapes, TheGradientTableSpreadsTheStopsOver1024Entries) {
    InstallGradient({GradientA, GradientB});
    BuildToolGradientTable();
    // The entries chosen are the two ends, their neighbours, and the pair around the middle, where
    // the rounding of halves shows.
    for (int k : {0, 1, 511, 512, 1000, 1022, 1023}) EXPECT_EQ(P(ToolGradientTable[k]), TableEntry(k)) << k;
}

TEST_F(Shapes, LinearGradientRowsFollowTheQuantisedDirection) {
    InstallGradient({GradientA, GradientB});
    BuildToolGradientTable();
    struct Case {
        int ax, ay, bx, by;
        bool ends;
    };
    // Left to right, right to left, and a slant whose angle is rounded to whole degrees.
    const Case cases[] = {{8, 4, 56, 4, true}, {8, 4, 56, 4, false}, {90, 30, 20, 30, false}, {10, 10, 50, 23, true},
                          {60, 70, 45, 12, false}};
    for (const Case& c : cases) {
        GradientDrawEnds = c.ends;
        const auto before = Layer();
        // The drawing function is called without the tool, so the test records the undo step
        // itself. It covers the whole layer because drawn ends reach all of it.
        SaveUndoRect(n, 1, 0, 0, 119, 79, "gradient");
        DrawLinearGradient(n, c.ax, c.ay, c.bx, c.by);
        // Counts all wrong pixels but prints the first three of a case, so a failure does not bury
        // the output under up to 9600 messages.
        int wrong = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                if (At(x, y) != LinearAt(x, y, c.ax, c.ay, c.bx, c.by, c.ends) && ++wrong < 4)
                    ADD_FAILURE() << c.ax << "," << c.ay << " to " << c.bx << "," << c.by << " at " << x << "," << y;
        EXPECT_EQ(wrong, 0);
        UndoStep(n);
        EXPECT_EQ(Layer(), before);
    }
    // The first stop lies at the start.
    GradientDrawEnds = true;
    DrawLinearGradient(n, 8, 4, 56, 4);
    EXPECT_EQ(At(8, 4), EntryOnWhite(TableEntry(0)));
    EXPECT_EQ(At(56, 4), EntryOnWhite(TableEntry(1023)));
}

TEST_F(Shapes, CircleGradientsSpreadOverTheSquaredDistance) {
    InstallGradient({GradientA, GradientB});
    BuildToolGradientTable();
    for (bool ends : {false, true}) {
        GradientDrawEnds = ends;
        const auto before = Layer();
        SaveUndoRect(n, 1, 0, 0, 119, 79, "gradient");
        DrawCircleGradient(n, 60, 40, 10);
        int wrong = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                if (At(x, y) != CircleAt(x, y, 60, 40, 10, ends) && ++wrong < 4)
                    ADD_FAILURE() << ends << " at " << x << "," << y;
        EXPECT_EQ(wrong, 0);
        UndoStep(n);
        EXPECT_EQ(Layer(), before);
    }
    // A centre near the corner: only the part of the square inside the image.
    GradientDrawEnds = false;
    // The square around this centre would start at (-10, -9) and is cut off at the image's edge.
    // Pixel (0, 0) has squared distance 13, so it takes entry 1024 x 13 / 144, rounded to 92.
    DrawCircleGradient(n, 2, 3, 12);
    EXPECT_EQ(At(2, 3), EntryOnWhite(TableEntry(0)));
    EXPECT_EQ(At(0, 0), CircleAt(0, 0, 2, 3, 12, false));
}

TEST_F(Shapes, TheGradientToolDrawsFromTheDragInOneStep) {
    InstallGradient({GradientA, GradientB});
    CurrentTool = ToolGradient;
    GradientDrawEnds = false;
    // A click without a drag: nothing and no step.
    Drag(30, 30, {});
    EXPECT_EQ(UndoCount(n), 0);
    EXPECT_EQ(+Img(n).Changed, 0);
    const auto before = Layer();
    GradientType = 1;
    Drag(8, 4, {{30, 4}, {56, 4}});
    EXPECT_EQ(UndoCount(n), 1);
    EXPECT_EQ(UndoOperation(n), "gradient");
    // Row 40 lies far below the drag on row 4: the gradient fills the layer across its direction
    // and not just along the line dragged.
    for (int x = 0; x < 120; ++x) EXPECT_EQ(At(x, 40), LinearAt(x, 40, 8, 4, 56, 4, false)) << x;
    UndoStep(n);
    EXPECT_EQ(Layer(), before);
    GradientType = 2;
    // The radius is the length of the drag, the root of 36 + 64 = 10.
    Drag(60, 40, {{66, 48}});
    for (int x = 0; x < 120; ++x) EXPECT_EQ(At(x, 44), CircleAt(x, 44, 60, 40, 10, false)) << x;
    UndoStep(n);
    EXPECT_EQ(Layer(), before);
    // No gradient at all: nothing to draw.
    FreeGradients();
    const uint16_t steps = UndoCount(n);
    Drag(60, 40, {{66, 48}});
    while (MouseButtonDown(LeftButton)) {}   // the tool took none of the drag
    EXPECT_EQ(UndoCount(n), steps);
    EXPECT_EQ(Layer(), before);
}

TEST_F(Shapes, PanningScrollsAgainstTheDragAndStopsAtTheEnds) {
    // The fixture's image is too small to scroll, so this test makes one larger than its window.
    // The checks on the limits make sure there is room for the drags below.
    const uint16_t big = CreateImage(1500, 1200, 72, "big", 2);
    const uint16_t bw = OpenImageWindow(big, 1);
    ActivateWindow(bw);
    while (!DirtyRegions[big].Done) RenderPending();
    ImageSlot& s = Img(big);
    const int32_t maxX = s.ScrollMaxX, maxY = s.ScrollMaxY;
    ASSERT_GT(maxX, 40);
    ASSERT_GT(maxY, 40);
    CurrentTool = ToolPan;
    const WindowRecord& r = WindowTable[bw];
    // The moves are distances from the press, not image positions as in Drag, which is tied to the
    // fixture's own window.
    auto pan = [&](std::vector<std::pair<int, int>> moves) {
        const int x0 = r.X1 + 100, y0 = r.Y1 + 100;
        vgmem::Move(x0, y0);
        vgmem::Press(1);
        Settle();
        for (auto [dx, dy] : moves) {
            vgmem::RunScriptLine("wait 30");
            vgmem::Move(x0 + dx, y0 + dy);
        }
        vgmem::RunScriptLine("wait 30");
        vgmem::Release(1);
        ImageMousePress(int16_t(100 - 3), int16_t(100 - 20));
    };
    // The scroll follows the total distance from the press: the last offset (-30, -20) gives 30
    // and 20, and the first move is part of it, not added to it.
    pan({{-10, -5}, {-30, -20}});
    EXPECT_EQ(int(s.ScrollX), 30);
    EXPECT_EQ(int(s.ScrollY), 20);
    // From 30 and 20, a drag by 50 would lead to -20 and -30, so both stop at 0.
    pan({{50, 50}});
    EXPECT_EQ(int(s.ScrollX), 0);
    EXPECT_EQ(int(s.ScrollY), 0);
    // Placed 5 short of the limits, so a drag by 40 would pass them by 35.
    s.ScrollX = maxX - 5, s.ScrollY = maxY - 5;
    pan({{-40, -40}});
    EXPECT_EQ(int(s.ScrollX), maxX);
    EXPECT_EQ(int(s.ScrollY), maxY);
    // Panning changes the view and not the picture, so it leaves no undo step and no changed flag.
    EXPECT_EQ(UndoCount(big), 0);
    EXPECT_EQ(+s.Changed, 0);
}

}  // namespace
