// The image window's mouse handler, the freehand stroke loop and the pointer shape.
#include "paint/mouse.h"

#include "paint/movetool.h"

#include <algorithm>
#include <string_view>
#include "gui/click.h"
#include "gui/hint.h"
#include "gui/input.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/lasso.h"
#include "image/quickzoom.h"
#include "image/selection.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/colour.h"
#include "paint/colourwin.h"
#include "paint/bezier.h"
#include "paint/engine.h"
#include "paint/fill.h"
#include "paint/gradient.h"
#include "paint/gradtool.h"
#include "paint/loaders.h"
#include "paint/movetool.h"
#include "paint/shapes.h"
#include "paint/toolopts.h"
#include "paint/tools.h"

// Turns a press on an image window into a run of the current tool, paints freehand strokes and
// picks the pointer's shape. ImageMousePress finds the image of the active window, turns client
// coordinates into a view point (scroll plus offset in the view) and hands that to the tool.
// FreehandStroke then keeps control until the left button comes up and passes every pointer step
// to StrokeSegment, which paints, composites and shows it. Text presses go through this pointer
// and do nothing while it is null.
void (*TextToolProc)(uint16_t image, int32_t px, int32_t py) = nullptr;

namespace {

// The view starts 19 pixels right of and 36 below a window's corner (frame and rulers).
constexpr int32_t ViewLeft = 19, ViewTop = 36, ViewRight = 19, ViewBottom = 19;

bool EffectRunsOn(uint16_t image) { return EffectActiveHook && EffectActiveHook(image); }

// Gives 0 for a number out of range, an unused window or a window whose image is not open, so
// callers need to test only for 0.
uint16_t ImageOfWindow(uint16_t w) {
    if (w < 1 || w > MaxWindows || !WindowTable[w].InUse) return 0;
    const uint16_t image = WindowTable[w].ImageNumber;
    return ImageOpen(image) ? image : 0;
}

// Sprite and hotspot change together. A null sprite, or one already current, leaves both as they
// are.
void UsePointerPicture(Sprite* sprite, int32_t hx, int32_t hy) {
    if (!sprite || CurrentPointerSprite == sprite) return;
    CurrentPointerSprite = sprite;
    PointerHotspotX = hx;
    PointerHotspotY = hy;
}

}  // namespace

// Takes a view point and reads the current layer, not the composited image; the pixel's T value is
// dropped.
void PickColor(uint16_t image, int32_t px, int32_t py) {
    if (!ImageOpen(image)) return;
    ScreenToImage(image, px, py);
    Pixel p{0, 0, 0, 0};
    GetImagePixel(image, Img(image).CurrentLayer, px, py, p);
    ForegroundColor = PaintColor{p.R, p.G, p.B};
    RedrawColorViews();
    if (ToolPaletteWindow != 0 && WindowTable[ToolPaletteWindow].InUse) DrawWindow(ToolPaletteWindow);
}

void StrokeSegment(uint16_t image, int32_t ax, int32_t ay, int32_t bx, int32_t by, DabProc dab) {
    if (!ImageOpen(image)) return;
    StrokeLine(ax, ay, bx, by, dab);
    // What the segment's dabs can have touched, composited at once and put on the screen.
    int32_t bw = 0, bh = 0;
    if (ActiveBrush >= 1 && ActiveBrush <= BrushCount && BrushList[ActiveBrush])
        bw = BrushList[ActiveBrush]->Width, bh = BrushList[ActiveBrush]->Height;
    // Half the brush plus one pixel on each side: a brush 9 wide reaches 9 / 2 + 1 = 5, so a
    // segment from x 20 to 30 covers 15 to 35. Without a usable brush the reach is 1.
    const int32_t x1 = std::min(ax, bx) - (bw / 2 + 1), x2 = std::max(ax, bx) + (bw / 2 + 1);
    const int32_t y1 = std::min(ay, by) - (bh / 2 + 1), y2 = std::max(ay, by) + (bh / 2 + 1);
    InvalidateImageRect(image, x1, y1, x2, y2, y2 - y1 + 1);
    if (InvalidateAccepted) {
        // Cleared only around ComposeRows, because the segment's rectangle is put on the screen by
        // RefreshImageRect below. It goes back to 1, not to its earlier value.
        RedrawWhenRendered = 0;
        ComposeRows(image);
        RowsPerSlice = 64;
        RedrawWhenRendered = 1;
    }
    const ImageSlot& s = Img(image);
    RefreshImageRect(image, x1 - s.ScrollX, y1 - s.ScrollY, x2 - s.ScrollX, y2 - s.ScrollY);
}

void FreehandStroke(uint16_t image, int32_t px, int32_t py) {
    if (!ImageOpen(image)) return;
    if (BrushCount < 1) {
        ShowMessage("There are no brushes installed.");
        return;
    }
    int32_t prevX, prevY;
    GetMousePos(prevX, prevY);
    if (PaintMode == 4 || PaintMode == 5) {
        BuildGradientTable();
        GradientIndex = 0;
        GradientDirection = 1;
    }
    // Read once, so that the set-up, the dab and the clean-up agree even if CurrentTool changes
    // while idle work runs.
    const int16_t tool = CurrentTool;
    ImageSlot& s = Img(image);
    std::string_view operation;
    bool smear = false;
    switch (tool) {
    case ToolBrushFX: {
        // Every refusal comes before SaveUndoRect, so a stroke that cannot start leaves no undo
        // step and no changed flag.
        if (ActiveBrushFX < 1 || ActiveBrushFX > BrushFXCount || !BrushFXList[ActiveBrushFX]) return;
        const std::string_view library = BrushFXList[ActiveBrushFX]->FileName.View();
        if (!LoadBrushFX(library)) return;
        // Effect 15 without a library name is the one that needs the smear buffer. If that cannot
        // be had, the effect loaded just above must be freed again.
        smear = library.empty() && ActiveBrushFX == 15;
        if (smear && !AllocSmearBuffer()) {
            FreeBrushFX();
            return;
        }
        operation = "brush FX";
        break;
    }
    case ToolSpray: operation = "spray"; break;
    case ToolBrush: operation = "brush"; break;
    default: operation = "eraser"; break;
    }
    uint8_t fg[3], bg[3];
    PaintColorBytes(fg, bg);
    if (tool == ToolEraser) {
        // The eraser paints black while EditTarget is 1 or 2, and the background colour otherwise.
        StrokeColor = s.EditTarget == 1 || s.EditTarget == 2 ? StrokeRgb{0, 0, 0} : StrokeRgb{bg[0], bg[1], bg[2]};
    } else {
        StrokeColor = StrokeRgb{fg[0], fg[1], fg[2]};
    }
    // The whole image area is saved, since the stroke's extent is not known until the button comes
    // up.
    SaveUndoRect(image, s.CurrentLayer, 0, 0, s.Width - 1, s.Height - 1, operation);
    s.Changed = 1;
    MarkImageStateChanged();
    // Held across BeginStroke, so the stroke starts at this index whatever BeginStroke does to it;
    // with PaintMode 4 or 5 that is the 0 set above.
    const int32_t gradientIndex = GradientIndex;
    BeginStroke(image);
    GradientIndex = gradientIndex;
    const DabProc dab = tool == ToolSpray ? SprayDab : tool == ToolBrushFX ? BrushFXDab : BrushDab;
    if (PaintMode == 6) RandomColor = StrokeColor;
    UsePointerPicture(CrossPointer, 5, 5);
    // Stays at 3 for the stroke's dabs. From here on the loop is left only by its condition or a
    // break, so the reset and the clean-up at the end are always reached.
    SelectionWeightShift = 3;

    int32_t viewX = px, viewY = py;
    const uint8_t black[4] = {0, 0, 0, 0};
    while (MouseButtonDown(LeftButton)) {
        if (tool == ToolBrush) {
            // One step per pass of the outer loop, kept within 1..100. With both keys down the
            // steps cancel, except at 100, where the result is 99.
            if (AltKeyDown()) BrushPressure = int16_t(std::min<int32_t>(BrushPressure + 1, 100));
            if (ShiftKeyDown()) BrushPressure = int16_t(std::max<int32_t>(BrushPressure - 1, 1));
        }
        DrawRulerCursor(image, prevX, prevY);
        UpdatePointerInfo(image, viewX, viewY, 0, 0, black);
        int32_t mx, my;
        for (;;) {
            GetMousePos(mx, my);
            const int32_t sx = s.ScrollX, sy = s.ScrollY;
            AutoScroll(image, mx, my);
            // The stroke stays on the same image pixel while the view scrolls.
            prevX -= s.ScrollX - sx;
            prevY -= s.ScrollY - sy;
            IdleWorkDone = 0;
            IdleHook();
            if (mx != prevX || my != prevY) break;
            // The pen rests: unless the view scrolled or the idle hook had work,
            // the processor is given back until the pointer moves.
            if (s.ScrollX == sx && s.ScrollY == sy) IdlePause();
            // A release at rest still leads to one segment with equal ends, so a press without
            // movement reaches StrokeSegment too.
            if (!MouseButtonDown(LeftButton)) break;
        }
        // The idle hook runs other work, so the image is tested again before anything is drawn on
        // it.
        if (!ImageOpen(image)) break;
        // Positions are carried as view points and converted for each segment; the new end becomes
        // the next start, so the segments join.
        const int32_t newX = viewX + (mx - prevX), newY = viewY + (my - prevY);
        int32_t ax = viewX, ay = viewY, bx = newX, by = newY;
        ScreenToImage(image, ax, ay);
        ScreenToImage(image, bx, by);
        StrokeSegment(image, ax, ay, bx, by, dab);
        viewX = newX, viewY = newY;
        prevX = mx, prevY = my;
        // The magnifier follows the stroke's pointer.
        if (QuickZoomFollowing() && WindowTable[s.Window].InUse) {
            const WindowRecord& r = WindowTable[s.Window];
            // Screen to view point: with the window at X1 = 100, the pointer at 150 and ScrollX
            // 40, this gives 150 - 119 + 40 = 71.
            PointerInfo.X = mx - (r.X1 + ViewLeft) + s.ScrollX;
            PointerInfo.Y = my - (r.Y1 + ViewTop) + s.ScrollY;
            RedrawQuickZoom();
        }
    }
    SelectionWeightShift = 1;
    if (tool == ToolBrushFX) FreeBrushFX();
    if (smear) FreeSmearBuffer();
}

void ImageMousePress(int16_t x, int16_t y) {
    if (MouseButtonDown(RightButton)) return;
    const uint16_t image = ImageOfWindow(ActiveWindow);
    if (image == 0 || EffectRunsOn(image)) return;
    // An unfinished render is completed first, so the tool does not start over pending regions.
    if (!DirtyRegions[image].Done) RenderImage(image);
    const WindowRecord& w = WindowTable[Img(image).Window >= 1 && Img(image).Window <= MaxWindows ? Img(image).Window
                                                                                                 : ActiveWindow];
    // The client area leaves out the frame, and the view lies 16 pixels inside it. For X1 = 0 and
    // X2 = 405 the width is 399, and x is accepted from 16 to 383.
    const int32_t clientWidth = w.X2 - w.X1 - 6, clientHeight = w.Y2 - w.Y1 - 22;
    if (x < 16 || x > clientWidth - 16 || y < 16 || y > clientHeight - 16) return;
    const ImageSlot& s = Img(image);
    const int32_t px = x - 16 + s.ScrollX, py = y - 16 + s.ScrollY;
    // Forgets the last dab, so a new press is not measured against the previous stroke.
    LastDabX = LastDabY = -1;
    switch (CurrentTool) {
    case ToolEraser:
    case ToolBrush:
    case ToolSpray:
    case ToolBrushFX: FreehandStroke(image, px, py); break;
    case ToolZoom: {
        // Zoom moves in steps of 2 and is clamped: Alt at zoom 0 gives -2, which becomes 0 again.
        const int32_t zoom = s.Zoom + (AltKeyDown() ? -2 : 2);
        SetImageZoom(image, px, py, int16_t(std::clamp<int32_t>(zoom, 0, MaxZoom)));
        break;
    }
    case ToolPick: PickColor(image, px, py); break;
    case ToolMove: MoveToolDrag(image, px, py); break;
    case ToolLasso: LassoSelect(image, px, py); break;
    case ToolSelect: DragSelectionShape(image, px, py, MarqueeShape); break;
    case ToolFill: FloodFillAt(image, s.CurrentLayer, px, py); break;
    case ToolPan: PanTool(image); break;
    case ToolGradient: GradientTool(image, px, py); break;
    case ToolLine: ShapeTool(image, px, py, ShapeLine); break;
    case ToolBezier: BezierTool(image, px, py); break;
    case ToolEllipse: ShapeTool(image, px, py, ShapeEllipse); break;
    case ToolPolygon: PolyLineTool(image, px, py); break;
    case ToolRectangle: ShapeTool(image, px, py, ShapeRectangle); break;
    case ToolText:
        if (TextToolProc) TextToolProc(image, px, py);
        break;
    default: break;   // the other tools take presses once they are in the program
    }
}

// The first match wins: no window, a resize edge, outside the active image's view, a running
// effect, then the tool.
void UpdatePointerShape() {
    int32_t mx, my;
    GetMousePos(mx, my);
    const uint16_t w = WindowAtPoint(int16_t(mx), int16_t(my));
    if (w == 0) {
        SetPointerShape(1);
        return;
    }
    const WindowRecord& r = WindowTable[w];
    auto in = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return mx >= x1 && mx <= x2 && my >= y1 && my <= y2; };
    // The right and bottom edges are three pixels thick. The corner where they meet belongs to
    // both and is told apart below by its own shape.
    if ((r.Flags & Resizable) && (in(r.X2 - 2, r.Y1, r.X2, r.Y2) || in(r.X1, r.Y2 - 2, r.X2, r.Y2))) {
        if (in(r.X2 - 2, r.Y1, r.X2, r.Y2 - 3))
            SetPointerShape(11);
        else if (in(r.X2 - 2, r.Y2 - 2, r.X2, r.Y2))
            SetPointerShape(5);
        else
            SetPointerShape(12);
        return;
    }
    if (ActiveWindow == 0 || ActiveWindow > MaxWindows || !WindowTable[ActiveWindow].InUse) {
        SetPointerShape(1);
        return;
    }
    const WindowRecord& a = WindowTable[ActiveWindow];
    uint16_t image = ImageOfWindow(ActiveWindow);
    // A floating tool window under the pointer hides the image from the tests below, so the plain
    // shape is used over it.
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        const WindowRecord& t = WindowTable[n];
        if (t.InUse && !t.Minimized && (t.Flags & FloatingTool) && in(t.X1, t.Y1, t.X2, t.Y2)) image = 0;
    }
    if (image == 0 || !in(a.X1 + ViewLeft, a.Y1 + ViewTop, a.X2 - ViewRight, a.Y2 - ViewBottom)) {
        SetPointerShape(1);
        return;
    }
    // Returns before the layer is read, so the pointer information is not updated while an effect
    // runs on the image.
    if (EffectRunsOn(image)) {
        SetPointerShape(6);
        return;
    }
    const ImageSlot& s = Img(image);
    const int32_t vx = mx - (a.X1 + ViewLeft) + s.ScrollX, vy = my - (a.Y1 + ViewTop) + s.ScrollY;
    int32_t ix = vx, iy = vy;
    ScreenToImage(image, ix, iy);
    Pixel p{0, 0, 0, 0};
    GetImagePixel(image, s.CurrentLayer, ix, iy, p);
    const uint8_t colour[4] = {p.R, p.G, p.B, p.T};
    UpdatePointerInfo(image, vx, vy, 0, 0, colour);
    const int16_t tool = CurrentTool;
    // These ranges depend on the order of the tool constants; a tool inserted between their ends
    // takes shape 4 as well.
    if ((tool >= ToolSelect && tool <= ToolFill) || (tool >= ToolGradient && tool <= ToolRectangle))
        SetPointerShape(4);
    else if (tool == ToolMove || tool == ToolPan)
        SetPointerShape(7);
    else if (tool == ToolText)
        SetPointerShape(2);
    else if (tool == ToolZoom)
        UsePointerPicture(AltKeyDown() ? ZoomOutPointer : ZoomInPointer, 5, 5);
    else
        SetPointerShape(1);
}
