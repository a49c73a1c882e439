// The shape tools, their shared drag loop and the pan tool.
#include "paint/shapes.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/msgbox.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/ellipse.h"
#include "image/quickzoom.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/colour.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/loaders.h"
#include "paint/toolopts.h"
#include "paint/tools.h"

namespace {

// The view starts 19 pixels right of and 36 below a window's corner (frame and rulers).
constexpr int32_t ViewLeft = 19, ViewTop = 36, ViewRight = 19, ViewBottom = 19;

// True only for an open image with a window in use. On false, w may be unset or hold an unusable
// number, so it must not be used.
bool ImageWindow(uint16_t image, uint16_t& w) {
    if (!ImageOpen(image)) return false;
    w = Img(image).Window;
    return w >= 1 && w <= MaxWindows && WindowTable[w].InUse;
}

// The preview on the screen: what it is and where, so that it comes off exactly.
struct Preview {
    int32_t kind = 0;
    int32_t sx = 0, sy = 0, ex = 0, ey = 0;
    bool shown = false;
};

void ShowPreview(Preview& p, int32_t kind, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
    // Overwrites the record of the last preview, so that one must be hidden first. An ellipse is
    // centred on the press, with the drag distances as its radii.
    p = Preview{kind, sx, sy, ex, ey, true};
    switch (kind) {
    case ShapeEllipse: DrawEllipse(sx, sy, std::abs(ex - sx), std::abs(ey - sy), 0, 2); break;
    case ShapeRectangle:
        SaveRubberBand(std::min(sx, ex), std::min(sy, ey), std::max(sx, ex), std::max(sy, ey));
        ShowRubberBand(std::min(sx, ex), std::min(sy, ey), std::max(sx, ex), std::max(sy, ey));
        break;
    default:
        SaveLineUnder(sx, sy, ex, ey);
        DrawDashedLine(sx, sy, ex, ey);
        break;
    }
}

// Works from the stored coordinates, since the caller's may have moved on. A second call does
// nothing, because shown is already cleared.
void HidePreview(Preview& p) {
    if (!p.shown) return;
    p.shown = false;
    switch (p.kind) {
    case ShapeEllipse: DrawEllipse(p.sx, p.sy, std::abs(p.ex - p.sx), std::abs(p.ey - p.sy), 0, 3); break;
    case ShapeRectangle: EraseRubberBand(); break;
    default: RestoreLineUnder(); break;
    }
}

// The locks: Alt and Shift pin the line to a row or a column; Alt makes a circle or a square.
bool LockEnd(int32_t kind, int32_t sx, int32_t sy, int32_t& ex, int32_t& ey) {
    // Kept to tell the caller whether a lock moved the end; only then does the real pointer have
    // to follow.
    const int32_t ox = ex, oy = ey;
    if (kind == ShapeLine) {
        if (AltKeyDown()) ey = sy;
        if (ShiftKeyDown()) ex = sx;
    } else if (kind == ShapeEllipse || kind == ShapeRectangle) {
        // The signed x distance is used for y as well: from (100, 100), an end at (140, 90)
        // becomes (140, 140).
        if (AltKeyDown()) ey = sy + (ex - sx);
    }
    return ex != ox || ey != oy;
}

int32_t ZoomOf(uint16_t image) {
    const int32_t z = Img(image).Zoom;
    return z > 0 ? std::min(z, MaxZoom) : 0;
}

// Gives 0 by 0 when no usable brush is active, so the margins worked out from it stay valid.
void ActiveBrushSize(int32_t& w, int32_t& h) {
    w = h = 0;
    if (ActiveBrush >= 1 && ActiveBrush <= BrushCount && ActiveBrush <= MaxBrushes && BrushList[ActiveBrush])
        w = std::max(BrushList[ActiveBrush]->Width, 0), h = std::max(BrushList[ActiveBrush]->Height, 0);
}

// Waits until both buttons are up, so the press that ended a tool starts nothing else.
void WaitButtonsUp() {
    while (MouseButtonDown(LeftButton | RightButton)) RestForInput();
    MouseButtons = 0;
}

}  // namespace

// A brush of 9 by 6 reaches 9 / 2 + 1 = 5 pixels across and 6 / 2 + 1 = 4 down.
void DabReach(int32_t& rx, int32_t& ry) {
    int32_t w, h;
    ActiveBrushSize(w, h);
    rx = w / 2 + 1;
    ry = h / 2 + 1;
}

// Leaves the press and the end in drag as screen coordinates. False means that the drag was
// cancelled or that the image or its window has gone, and nothing should be painted.
bool DragShape(uint16_t image, int32_t px, int32_t py, int32_t kind, ShapeDrag& drag) {
    uint16_t w;
    if (!ImageWindow(image, w)) return false;
    ImageSlot& s = Img(image);
    const WindowRecord& r = WindowTable[w];
    // From view point back to screen: px = 71 with X1 = 100 and ScrollX 40 gives 100 + 19 + 71 -
    // 40 = 150.
    drag.SX = r.X1 + ViewLeft + px - s.ScrollX;
    drag.SY = r.Y1 + ViewTop + py - s.ScrollY;
    GetMousePos(drag.EX, drag.EY);
    if (LockEnd(kind, drag.SX, drag.SY, drag.EX, drag.EY)) SetMousePos(drag.EX, drag.EY);
    int32_t lastX = drag.EX, lastY = drag.EY;
    const uint8_t black[4] = {0, 0, 0, 0};
    // Keeps the preview inside the view. The loop is left only by break or release, so PopClip
    // below is always reached.
    PushClip(r.X1 + ViewLeft, r.Y1 + ViewTop, r.X2 - ViewRight, r.Y2 - ViewBottom);
    Preview preview;
    ShowPreview(preview, kind, drag.SX, drag.SY, drag.EX, drag.EY);
    bool done = true;
    while (MouseButtonDown(LeftButton)) {
        // A right press cancels at once: a click-rate limit would let a quick one slip by.
        if (MouseButtons & RightButton) {
            done = false;
            break;
        }
        int32_t mx, my;
        GetMousePos(mx, my);
        if (mx == lastX && my == lastY) {
            RestForInput();
            continue;
        }
        // Taken off before the rulers are drawn or the view scrolls; later, the saved screen
        // content would no longer match what is there.
        HidePreview(preview);
        if (kind != ShapeGradientLine) {
            DrawRulerCursor(image, mx, my);
            UpdatePointerInfo(image, px, py, std::abs(mx - drag.SX) + 1, std::abs(my - drag.SY) + 1, black);
        }
        if (QuickZoomFollowing()) {
            PointerInfo.X = mx - (r.X1 + ViewLeft) + s.ScrollX;
            PointerInfo.Y = my - (r.Y1 + ViewTop) + s.ScrollY;
            RedrawQuickZoom();
        }
        const int32_t scrollX = s.ScrollX, scrollY = s.ScrollY;
        AutoScroll(image, mx, my);
        // Tested again after the scroll, before the image's scroll position is read through s.
        if (!ImageWindow(image, w)) {
            done = false;
            break;
        }
        // The press stays on its image pixel while the view scrolls.
        drag.SX -= s.ScrollX - scrollX;
        drag.SY -= s.ScrollY - scrollY;
        if (LockEnd(kind, drag.SX, drag.SY, mx, my)) SetMousePos(mx, my);
        drag.EX = mx, drag.EY = my;
        // The locked position is remembered, because the pointer was put there; the raw one would
        // look like a new move on the next pass.
        lastX = mx, lastY = my;
        ShowPreview(preview, kind, drag.SX, drag.SY, drag.EX, drag.EY);
    }
    HidePreview(preview);
    PopClip();
    // A cancelled drag ends with a button still down, which could otherwise begin another action.
    if (!done) WaitButtonsUp();
    return done && ImageOpen(image);
}

void DragPointToImage(uint16_t image, int32_t px, int32_t py, const ShapeDrag& drag, int32_t x, int32_t y,
                      int32_t& ix, int32_t& iy) {
    // SX has followed the scrolling, so the distance includes it. With px = 71 and SX moved from
    // 150 to 142 by a scroll of 8, x = 170 gives 71 + 28 = 99.
    ix = px + (x - drag.SX);
    iy = py + (y - drag.SY);
    ScreenToImage(image, ix, iy);
}

// Makes ready what the dabs need. After true the caller must call EndShapeStroke; on false nothing
// stays loaded and SelectionWeightShift is untouched.
bool BeginShapeStroke() {
    if (BrushCount < 1) {
        ShowMessage("There are no brushes installed.");
        return false;
    }
    if (ObjectDrawWith == 2) {
        if (ActiveBrushFX < 1 || ActiveBrushFX > BrushFXCount || !BrushFXList[ActiveBrushFX]) {
            ShowMessage("First you must select Brush FX type by clicking on its icon.");
            return false;
        }
        const std::string_view library = BrushFXList[ActiveBrushFX]->FileName.View();
        if (!LoadBrushFX(library)) return false;
        if (library.empty() && ActiveBrushFX == 15 && !AllocSmearBuffer()) {
            // The effect is already loaded here, and the caller will not call EndShapeStroke after
            // a refusal.
            FreeBrushFX();
            return false;
        }
    }
    if (ObjectDrawWith == 3 && SprayKind == 0) {
        ShowMessage("First you must select spray type by clicking on its icon.");
        return false;
    }
    SelectionWeightShift = 3;
    return true;
}

// Undoes BeginShapeStroke. FreeSmearBuffer is also called for effects that allocated no smear
// buffer.
void EndShapeStroke() {
    if (ObjectDrawWith == 2) {
        FreeBrushFX();
        FreeSmearBuffer();
    }
    SelectionWeightShift = 1;
}

void StartShapeStroke(uint16_t image) {
    uint8_t fg[3], bg[3];
    PaintColorBytes(fg, bg);
    StrokeImage = image;
    StrokeColor = StrokeRgb{fg[0], fg[1], fg[2]};
    if (PaintMode == 6) RandomColor = StrokeColor;
    // Step and distance start from zero, so a shape does not carry on from the stroke before it.
    StrokeStep = 0;
    StrokeDistance = 0;
}

// Point a is the press and b the other end; for an ellipse a is the centre. The radii rx and ry
// are used only for an ellipse's outline.
void PaintShape(uint16_t image, int32_t kind, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t rx, int32_t ry) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const uint16_t layer = s.CurrentLayer;
    const std::string_view name = kind == ShapeLine ? "line" : kind == ShapeEllipse ? "circle" : "rectangle";
    // A refused outline leaves the image as it was, its changed flag included.
    const bool outline = kind == ShapeLine || !ObjectFill;
    // Filled shapes skip BeginShapeStroke, so their branches below have no EndShapeStroke either;
    // a new outline branch needs it.
    if (outline && !BeginShapeStroke()) return;
    s.Changed = 1;
    MarkImageStateChanged();
    StartShapeStroke(image);
    const DabProc dab = ObjectDabProc();
    int32_t bw, bh;
    ActiveBrushSize(bw, bh);
    int32_t x1 = std::min(ax, bx), y1 = std::min(ay, by), x2 = std::max(ax, bx), y2 = std::max(ay, by);
    if (kind == ShapeLine) {
        // Half the brush and one pixel more: the brush effects reach past the brush.
        int32_t mx, my;
        DabReach(mx, my);
        x1 -= mx, x2 += mx, y1 -= my, y2 += my;
        SaveUndoRect(image, layer, x1, y1, x2, y2, name);
        StrokeLine(ax, ay, bx, by, dab);
        EndShapeStroke();
    } else if (kind == ShapeEllipse && ObjectFill) {
        // The box is mirrored around the centre: ax = 50 and bx = 80 give ex = 30 and a box from
        // 20 to 80.
        const int32_t ex = std::abs(bx - ax), ey = std::abs(by - ay);
        x1 = ax - ex, x2 = ax + ex, y1 = ay - ey, y2 = ay + ey;
        SaveUndoRect(image, layer, x1, y1, x2, y2, name);
        FillEllipseAA(image, ax, ay, bx, by, 4, int16_t(std::clamp<int32_t>(ObjectOpacity, 1, 100)));
    } else if (kind == ShapeEllipse) {
        // A whole brush is added on each side, more than the half that a centred dab covers.
        x1 = ax - (rx + bw), x2 = ax + (rx + bw), y1 = ay - (ry + bh), y2 = ay + (ry + bh);
        SaveUndoRect(image, layer, x1, y1, x2, y2, name);
        // The plotter is shared by all ellipse drawing, previews included, so it is swapped for
        // this one call and then put back.
        const EllipsePlotProc kept = EllipsePlotter;
        EllipsePlotter = SymmetricDab;
        DrawEllipse(ax, ay, rx, ry, 0, 4);
        EllipsePlotter = kept;
        EndShapeStroke();
    } else if (ObjectFill) {
        SaveUndoRect(image, layer, x1, y1, x2, y2, name);
        uint8_t fg[3], bg[3];
        PaintColorBytes(fg, bg);
        FillImageRect(image, layer, x1, y1, x2, y2, Pixel{fg[0], fg[1], fg[2], 0},
                      int16_t(std::clamp<int32_t>(ObjectOpacity, 1, 100)));
    } else {
        x1 -= bw, x2 += bw, y1 -= bh, y2 += bh;
        SaveUndoRect(image, layer, x1, y1, x2, y2, name);
        // The sides form one closed path, each starting where the last ended, so the step and
        // distance counters run on around the corners.
        StrokeLine(ax, ay, bx, ay, dab);
        StrokeLine(bx, ay, bx, by, dab);
        StrokeLine(bx, by, ax, by, dab);
        StrokeLine(ax, by, ax, ay, dab);
        EndShapeStroke();
    }
    // The same rectangle that was saved for undo, so it has to hold everything the dabs can touch.
    InvalidateImageRect(image, x1, y1, x2, y2, 64);
    RenderImage(image);
}

void ShapeTool(uint16_t image, int32_t px, int32_t py, int32_t kind) {
    // The range test relies on the line, ellipse and rectangle constants lying between ShapeLine
    // and ShapeRectangle.
    if (!ImageOpen(image) || kind < ShapeLine || kind > ShapeRectangle) return;
    // Done here because StartShapeStroke leaves the gradient index alone; without it a shape would
    // go on from where the last one stopped.
    if (PaintMode == 4 || PaintMode == 5) {
        BuildGradientTable();
        GradientIndex = 0;
        GradientDirection = 1;
    }
    ShapeDrag drag;
    if (!DragShape(image, px, py, kind, drag)) return;
    int32_t ax = px, ay = py, bx, by;
    ScreenToImage(image, ax, ay);
    DragPointToImage(image, px, py, drag, drag.EX, drag.EY, bx, by);
    // The outline's radii come from the screen drag, in image pixels at the zoom.
    int32_t rx = std::abs(drag.EX - drag.SX), ry = std::abs(drag.EY - drag.SY);
    const int32_t z = ZoomOf(image);
    // A drag of 90 screen pixels at zoom 4 gives a radius of 22 image pixels; the remainder is
    // dropped.
    if (z > 0) rx /= z, ry /= z;
    PaintShape(image, kind, ax, ay, bx, by, rx, ry);
}

void PanTool(uint16_t image) {
    uint16_t w;
    if (!ImageWindow(image, w)) return;
    int32_t lastX, lastY;
    GetMousePos(lastX, lastY);
    while (MouseButtonDown(LeftButton)) {
        int32_t mx, my;
        GetMousePos(mx, my);
        if (mx == lastX && my == lastY) {
            RestForInput();
            continue;
        }
        // Looked up again for each move, so panning ends quietly if the image or its window has
        // gone.
        if (!ImageWindow(image, w)) return;
        ImageSlot& s = Img(image);
        // The view scrolls against the pointer, so the image follows it: at ScrollX 40, a move of
        // 10 to the right gives 30. A negative maximum counts as 0, since clamp needs its upper
        // limit not below its lower one.
        s.ScrollX = std::clamp<int32_t>(s.ScrollX - (mx - lastX), 0, std::max<int32_t>(int32_t(s.ScrollMaxX), 0));
        s.ScrollY = std::clamp<int32_t>(s.ScrollY - (my - lastY), 0, std::max<int32_t>(int32_t(s.ScrollMaxY), 0));
        // Updated even when the scroll was clamped, so turning back at an edge moves the image at
        // once.
        lastX = mx, lastY = my;
        DrawWindow(w);
    }
}
