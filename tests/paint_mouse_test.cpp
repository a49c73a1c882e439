// Presses on an image window through its mouse handler, with the memory backend's
// queued pointer events: the entry checks, a freehand stroke with its one undo
// step, Alt and Shift pressure, the eraser on a mask, zoom, colour pick, and the
// pointer shape over the image, a tool window and a window edge.
#include "cputime.h"
#include "imagekit.h"

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/sprite.h"
#include "gui/winsvc.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/colour.h"
#include "paint/engine.h"
#include "paint/loaders.h"
#include "paint/mouse.h"
#include "paint/toolopts.h"
#include "paint/tools.h"
#include "platform/vidgate/vgmem.h"
#include "shell/mainloop.h"
#include "win32/win32.h"

namespace {

using namespace itest;
using Px4 = std::array<int, 4>;

class PaintMouse : public ImageTest {
protected:
    uint16_t n = 0, w = 0;
    int16_t savedBrush = 0, savedUndoSteps = 0;
    PaintColor savedFore, savedBack;
    void SetUp() override {
        ImageTest::SetUp();
        savedBrush = ActiveBrush, savedUndoSteps = UndoSteps;
        UndoSteps = 32;
        savedFore = ForegroundColor, savedBack = BackgroundColor;
        InitToolSelection();
        InitToolOptions();
        InitUndo();
        InitCompositor();
        ControlPainter = PaintControlList;
        ImageWindowMouse = ImageMousePress;
        PaintForegroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) {
            r = ColorByte(ForegroundColor.Red), g = ColorByte(ForegroundColor.Green), b = ColorByte(ForegroundColor.Blue);
        };
        PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) {
            r = ColorByte(BackgroundColor.Red), g = ColorByte(BackgroundColor.Green), b = ColorByte(BackgroundColor.Blue);
        };
        ForegroundColor = PaintColor{200, 30, 40};
        BackgroundColor = PaintColor{20, 40, 200};
        FreeBrushes();
        BrushList[1] = new BrushRecord;
        auto* b = new BrushRecord;
        b->Width = b->Height = 1;
        b->Coverage = static_cast<uint8_t*>(std::malloc(1));
        b->Coverage[0] = 255;
        BrushList[2] = b;
        BrushCount = 2;
        ActiveBrush = 2;
        n = CreateImage(120, 80, 72, "mouse", 2);
        w = OpenImageWindow(n, 1);
        ActivateWindow(w);
        while (!DirtyRegions[n].Done) RenderPending();
        vgmem::Reset();
    }
    void TearDown() override {
        vgmem::Reset();
        vgmem::Modifiers(0);
        while (MouseButtonDown(LeftButton)) {}
        ImageWindowMouse = nullptr;
        FreeBrushes();
        ActiveBrush = savedBrush, UndoSteps = savedUndoSteps;
        ForegroundColor = savedFore, BackgroundColor = savedBack;
        InitToolSelection();
        InitToolOptions();
        for (int k = 1; k <= kMaxImages; ++k) DiscardUndo(uint16_t(k));
        ImageTest::TearDown();
    }
    // The screen point of an image pixel at zoom 0 without scrolling.
    int32_t SX(int32_t x) const { return WindowTable[w].X1 + 19 + x; }
    int32_t SY(int32_t y) const { return WindowTable[w].Y1 + 36 + y; }
    Px4 At(int x, int y, uint16_t layer = 1) {
        Pixel p{};
        GetLayerPixel(n, layer, x, y, p);
        return P(p);
    }
    // Holds the left button at image pixel (x, y), moves through the points given,
    // then releases; the handler runs the stroke from the press.
    void Stroke(int32_t x, int32_t y, std::vector<std::pair<int, int>> moves) {
        vgmem::Move(SX(x), SY(y));
        vgmem::Press(1);
        while (vgmem::Pending() > 0) MouseButtonDown(LeftButton);
        for (auto [mx, my] : moves) {
            vgmem::RunScriptLine("wait 30");
            vgmem::Move(SX(mx), SY(my));
        }
        vgmem::RunScriptLine("wait 30");
        vgmem::Release(1);
        ImageMousePress(int16_t(16 + x), int16_t(16 + y));
    }
};

TEST_F(PaintMouse, PressesOutsideTheViewOrOnABusyImageDoNothing) {
    CurrentTool = ToolBrush;
    const WindowRecord& r = WindowTable[w];
    const int16_t cw = int16_t(r.X2 - r.X1 - 6), ch = int16_t(r.Y2 - r.Y1 - 22);
    const std::pair<int16_t, int16_t> presses[] = {{15, 40}, {40, 15}, {int16_t(cw - 15), 40}, {40, int16_t(ch - 15)}};
    for (auto [x, y] : presses) {
        ImageMousePress(x, y);
        EXPECT_EQ(UndoCount(n), 0) << x << "," << y;
    }
    EffectActiveHook = [](uint16_t) { return true; };
    ImageMousePress(40, 40);
    EXPECT_EQ(UndoCount(n), 0);
    EffectActiveHook = nullptr;
    EXPECT_EQ(+Img(n).Changed, 0);
}

TEST_F(PaintMouse, AStrokeIsOneUndoStepAndAReleaseBeforeItPaintsNothing) {
    CurrentTool = ToolBrush;
    // Released before the loop: the step and the changed flag, no paint.
    ImageMousePress(16 + 5, 16 + 5);
    EXPECT_EQ(UndoCount(n), 1);
    EXPECT_EQ(UndoOperation(n), "brush");
    EXPECT_EQ(+Img(n).Changed, 1);
    EXPECT_EQ(At(5, 5), (Px4{255, 255, 255, 0}));
    // A press and release without a move: one dab at the pressed pixel.
    Stroke(7, 7, {});
    EXPECT_EQ(At(7, 7), (Px4{200, 30, 40, 0}));
    // A stroke through three points paints every pixel on its way, and goes back in one step.
    Stroke(10, 20, {{20, 20}, {20, 30}});
    for (int x = 10; x <= 20; ++x) EXPECT_EQ(At(x, 20), (Px4{200, 30, 40, 0})) << x;
    for (int y = 20; y <= 30; ++y) EXPECT_EQ(At(20, y), (Px4{200, 30, 40, 0})) << y;
    EXPECT_EQ(UndoCount(n), 3);
    EXPECT_EQ(SelectionWeightShift, 1);
    UndoStep(n);
    EXPECT_EQ(At(15, 20), (Px4{255, 255, 255, 0}));
    EXPECT_EQ(At(20, 30), (Px4{255, 255, 255, 0}));
    EXPECT_EQ(At(7, 7), (Px4{200, 30, 40, 0}));
}

TEST_F(PaintMouse, AltAndShiftMovePressureWithinItsRange) {
    CurrentTool = ToolBrush;
    struct Case {
        int mods;
        int16_t start, want;
    };
    const Case cases[] = {{2, 97, 100}, {8, 3, 1}};
    for (const Case& c : cases) {
        BrushPressure = c.start;
        vgmem::Modifiers(c.mods);
        Stroke(30, 40, {{31, 40}, {32, 40}, {33, 40}, {34, 40}, {35, 40}});
        vgmem::Modifiers(0);
        EXPECT_EQ(BrushPressure, c.want) << c.mods;
    }
    BrushPressure = 50;
    vgmem::Modifiers(2);
    Stroke(30, 50, {{31, 50}, {32, 50}});
    vgmem::Modifiers(0);
    EXPECT_GE(BrushPressure, 52);
    EXPECT_LE(BrushPressure, 53);
}

TEST_F(PaintMouse, TheEraserPaintsBackgroundOrHidesOnTheMask) {
    CurrentTool = ToolEraser;
    Stroke(40, 10, {{44, 10}});
    EXPECT_EQ(At(42, 10), (Px4{20, 40, 200, 0}));
    EXPECT_EQ(UndoOperation(n), "eraser");
    LayerRecord& l = Img(n).Layer(1);
    l.HasMask = 1;
    l.MaskBlock = NewBlock(120 * 80);
    std::vector<uint8_t> shown(120 * 80, 255);
    WriteBlock(shown.data(), 120 * 80, l.MaskBlock, 0);
    Img(n).EditTarget = 1;
    Stroke(40, 12, {});
    uint8_t v = 9;
    GetMaskPixel(n, 1, 40, 12, v);
    EXPECT_EQ(v, 0);
    Img(n).EditTarget = 0;
}

TEST_F(PaintMouse, ZoomAndColourPick) {
    CurrentTool = ToolZoom;
    vgmem::Modifiers(2);
    ImageMousePress(30, 30);
    EXPECT_EQ(int(Img(n).Zoom), 0);
    vgmem::Modifiers(0);
    ImageMousePress(30, 30);
    EXPECT_EQ(int(Img(n).Zoom), 2);
    vgmem::Modifiers(2);
    ImageMousePress(30, 30);
    EXPECT_EQ(int(Img(n).Zoom), 0);
    vgmem::Modifiers(0);
    CurrentTool = ToolPick;
    PutImagePixel(n, 1, 14, 9, Pixel{11, 22, 33, 0});
    ImageMousePress(16 + 14, 16 + 9);
    EXPECT_EQ(ForegroundColor.Red, 11);
    EXPECT_EQ(ForegroundColor.Green, 22);
    EXPECT_EQ(ForegroundColor.Blue, 33);
    EXPECT_EQ(UndoCount(n), 0);
}

// One press is one zoom step however long an ordinary click holds the button;
// held on, the press repeats every 4 ticks (more than 165 ms), as any held
// button does. The press goes through the main loop, as the user's does.
TEST_F(PaintMouse, AHeldZoomPressStepsOnceThenRepeatsEveryFourTicks) {
    struct Case { int holdMs, minZoom, maxZoom; };
    // 1500 ms hold at most 7 repeats (the 28th tick begins 1485 ms after the
    // press at the earliest) and at least 2 while the loop keeps polling.
    const Case cases[] = {{40, 2, 2}, {150, 2, 2}, {1500, 6, 16}};
    IdlePhaseLimit = 300;
    CurrentTool = ToolZoom;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdMs);
        SetImageZoom(n, 0, 0, 0);
        LastClickTick = GetTicks() - 100;
        for (const std::string& line : {"move " + std::to_string(SX(20)) + " " + std::to_string(SY(20)), std::string("down left"),
                                       "wait " + std::to_string(c.holdMs), std::string("up left")})
            ASSERT_TRUE(vgmem::RunScriptLine(line));
        for (int pass = 0; pass < 200 && (vgmem::Pending() > 0 || (MouseButtons & LeftButton)); ++pass) MainLoopPass();
        EXPECT_GE(int(Img(n).Zoom), c.minZoom);
        EXPECT_LE(int(Img(n).Zoom), c.maxZoom);
    }
    IdlePhaseLimit = 0;
}

// A tool's drag loop held still gives the processor back until the pointer
// moves: a second of rest with the button down costs well under a fiftieth
// of a second of processor time (a busy loop takes nearly all of it).
TEST_F(PaintMouse, ToolLoopsHeldStillRest) {
    struct Case { int16_t tool; const char* name; };
    const Case cases[] = {{ToolBrush, "brush"}, {ToolLasso, "lasso"}, {ToolSelect, "marquee"},
                          {ToolLine, "line"}, {ToolMove, "move"}};
    MarqueeShape = 1;
    const std::string move = "move " + std::to_string(SX(34)) + " " + std::to_string(SY(33));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentTool = c.tool;
        vgmem::Move(SX(30), SY(30));
        vgmem::Press(1);
        while (vgmem::Pending() > 0) MouseButtonDown(LeftButton);
        for (const std::string& line : {std::string("wait 20"), move, std::string("wait 1000"), std::string("up left")})
            ASSERT_TRUE(vgmem::RunScriptLine(line));
        const double before = ProcessCpuSeconds();
        ImageMousePress(16 + 30, 16 + 30);
        const double used = ProcessCpuSeconds() - before;
        EXPECT_EQ(vgmem::Pending(), 0u) << "the loop ran until the release";
        EXPECT_LT(used, 0.02) << "a second's rest took " << used << " s";
    }
}

HCURSOR ShownCursor() {
    HCURSOR c = SetCursor(nullptr);
    SetCursor(c);
    return c;
}

TEST_F(PaintMouse, PointerShapeFollowsToolWindowsAndEdges) {
    const WindowRecord& r = WindowTable[w];
    struct Case {
        int16_t tool;
        int32_t x, y;
        const char* shape;
    };
    const Case cases[] = {
        {ToolBrush, SX(10), SY(10), IDC_CROSS},
        {ToolMove, SX(10), SY(10), IDC_SIZEALL},
        {ToolText, SX(10), SY(10), IDC_IBEAM},
        {ToolBrush, r.X2 - 1, (r.Y1 + r.Y2) / 2, IDC_SIZEWE},
        {ToolBrush, r.X2 - 1, r.Y2 - 1, IDC_SIZENWSE},
        {ToolBrush, (r.X1 + r.X2) / 2, r.Y2 - 1, IDC_SIZENS},
        {ToolBrush, r.X1 + 5, r.Y1 + 5, IDC_ARROW},
    };
    for (const Case& c : cases) {
        CurrentTool = c.tool;
        SetMousePos(c.x, c.y);
        SetPointerShape(8);
        UpdatePointerShape();
        EXPECT_EQ(ShownCursor(), LoadCursorA(nullptr, c.shape)) << c.tool << " at " << c.x << "," << c.y;
    }
    // The pointer's pixel reaches the pointer information.
    PutImagePixel(n, 1, 10, 10, Pixel{1, 2, 3, 0});
    CurrentTool = ToolBrush;
    SetMousePos(SX(10), SY(10));
    UpdatePointerShape();
    EXPECT_EQ(PointerInfo.X, 10);
    EXPECT_EQ(PointerInfo.Color[2], 3);
    // A tool window over the image: the arrow.
    const uint16_t t = AddWindow(SX(0), SY(0), SX(40), SY(40), "tool", FloatingTool);
    SetPointerShape(8);
    UpdatePointerShape();
    EXPECT_EQ(ShownCursor(), LoadCursorA(nullptr, IDC_ARROW));
    uint16_t m = t;
    RemoveWindow(m);
    // The zoom tool leaves the system pointer and shows the zoom picture.
    CurrentTool = ToolZoom;
    UpdatePointerShape();
    EXPECT_EQ(CurrentPointerSprite, ZoomInPointer);
}

}  // namespace

TEST_F(PaintMouse, TheMoveToolDragsTheCurrentLayer) {
    CurrentTool = ToolMove;
    NewLayer(n, 10, 10, 1, 2, 3, 0);
    ImageSlot& s = Img(n);
    const int32_t x0 = s.Layer(2).X, y0 = s.Layer(2).Y;
    Stroke(60, 40, {{64, 43}, {67, 45}});
    EXPECT_EQ(int(s.Layer(2).X), x0 + 7);
    EXPECT_EQ(int(s.Layer(2).Y), y0 + 5);
    EXPECT_EQ(UndoOperation(n), "move");
}
