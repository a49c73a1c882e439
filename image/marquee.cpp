// The marquee: a rectangle, ellipse or full row or column dragged over an image window,
// its outline drawn on the screen only, and the shape combined with the selection by
// the modifier keys held at release (Alt adds, Ctrl inverts, left Shift subtracts,
// none replaces). Right Shift locks the drag to a square or circle.
#include "image/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/draw.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/ellipse.h"
#include "image/slots.h"
#include "image/view.h"

namespace {

// The view area's edges inside an image window (rulers, frame and scroll bars).
constexpr int32_t ViewLeftEdge = 19, ViewTopEdge = 36, ViewRightEdge = 19, ViewBottomEdge = 19;

// Integer division rounding toward minus infinity (points left of or above the view).
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The selection made an image-sized mask at (0, 0), so shapes drawn in image coordinates
// land where they were drawn. fresh: every level 0 (a replacing marquee); otherwise the
// old levels are carried over where they lie inside the image.
void PrepareMask(uint16_t image, bool fresh) {
    ImageSlot& s = Img(image);
    const int32_t w = s.Width, h = s.Height;
    const bool usable = s.HasSelection && s.SelectionBlock >= 1 && s.SelectionBlock <= MaxBlocks &&
                        BlockTable[s.SelectionBlock].inUse &&
                        int64_t(BlockTable[s.SelectionBlock].size) >=
                            int64_t(s.SelectionWidth) * int64_t(s.SelectionHeight);
    if (usable && !fresh && s.SelectionX == 0 && s.SelectionY == 0 && s.SelectionWidth == w &&
        s.SelectionHeight == h)
        return;
    BlockHandle b = 0;
    AllocBlock(b, int32_t(int64_t(w) * h));
    uint8_t* levels = static_cast<uint8_t*>(BlockTable[b].memory);
    std::memset(levels, 0, size_t(w) * size_t(h));
    if (usable && !fresh) {
        const uint8_t* old = static_cast<const uint8_t*>(BlockTable[s.SelectionBlock].memory);
        const int32_t ow = s.SelectionWidth, oh = s.SelectionHeight, ox = s.SelectionX, oy = s.SelectionY;
        const int32_t x1 = std::max(0, ox), x2 = std::min(w, ox + ow);
        for (int32_t y = std::max(0, oy); y < std::min(h, oy + oh); ++y)
            if (x2 > x1)
                std::memcpy(levels + int64_t(y) * w + x1, old + int64_t(y - oy) * ow + (x1 - ox), size_t(x2 - x1));
    }
    if (s.HasSelection) {
        BlockHandle previous = s.SelectionBlock;
        if (previous >= 1 && previous <= MaxBlocks && BlockTable[previous].inUse) FreeBlock(previous);
    }
    s.SelectionBlock = b;
    s.SelectionWidth = w, s.SelectionHeight = h, s.SelectionX = 0, s.SelectionY = 0;
    s.HasSelection = 1;
}

// Lays the ellipse's coverage n of each pixel into the levels by the mode: added with
// saturation (255 sets), inverted or cleared in proportion to the coverage.
void ApplyEllipse(uint16_t image, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint8_t mode) {
    if (rx == 0 || ry == 0) return;
    const ImageSlot& s = Img(image);
    const int32_t w = s.Width, h = s.Height;
    // Only the part of the box over the image is visited.
    const int32_t x1 = int32_t(std::max<int64_t>(0, int64_t(cx) - rx));
    const int32_t x2 = int32_t(std::min<int64_t>(w - 1, int64_t(cx) + rx));
    const int32_t y1 = int32_t(std::max<int64_t>(0, int64_t(cy) - ry));
    const int32_t y2 = int32_t(std::min<int64_t>(h - 1, int64_t(cy) + ry));
    if (x1 > x2 || y1 > y2) return;
    if (mode == MarqueeAdd && SelectionAntialiasing) {
        FillEllipseAA(image, cx, cy, cx + rx, cy + ry, 1);
        return;
    }
    // Coverage of the visited part of the box only: a radius may reach far past the image.
    const int32_t i1 = int32_t(int64_t(x1) - cx + rx), j1 = int32_t(int64_t(y1) - cy + ry);
    const int32_t cw = x2 - x1 + 1;
    std::vector<uint8_t> cover(size_t(cw) * size_t(y2 - y1 + 1));
    EllipseCoverage(rx, ry, i1, j1, i1 + x2 - x1, j1 + y2 - y1, cover.data());
    uint8_t* levels = static_cast<uint8_t*>(BlockTable[s.SelectionBlock].memory);
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x) {
            int32_t n = cover[size_t(y - y1) * size_t(cw) + size_t(x - x1)];
            if (!SelectionAntialiasing) n = n >= 128 ? 255 : 0;
            if (n == 0) continue;
            uint8_t& level = levels[int64_t(y) * w + x];
            const int32_t l = level;
            if (mode == MarqueeAdd) level = uint8_t(n == 255 ? 255 : std::min(255, l + n));
            else if (mode == MarqueeInvert) level = uint8_t(l + int32_t(std::nearbyint(n * (255.0 - 2 * l) / 255.0)));
            else level = uint8_t(l - int32_t(std::nearbyint(n * double(l) / 255.0)));
        }
}

// ---- the outline on the screen ----
struct Outline {
    int16_t Shape = 0;
    bool Drawn = false;
    int32_t Sx = 0, Sy = 0, Mx = 0, My = 0;   // press point and pointer on the screen
    int32_t Rx = 0, Ry = 0;                   // ellipse radii drawn
};

void DrawOutline(Outline& o, const WindowRecord& r) {
    o.Drawn = false;
    switch (o.Shape) {
    case 1: {
        const int32_t x1 = std::min(o.Sx, o.Mx), x2 = std::max(o.Sx, o.Mx);
        const int32_t y1 = std::min(o.Sy, o.My), y2 = std::max(o.Sy, o.My);
        SaveRubberBand(x1, y1, x2, y2);
        ShowRubberBand(x1, y1, x2, y2);
        o.Drawn = true;
        break;
    }
    case 2:
        o.Rx = std::abs(o.Mx - o.Sx), o.Ry = std::abs(o.My - o.Sy);
        if (o.Rx == 0 || o.Ry == 0) break;
        DrawEllipse(o.Sx, o.Sy, o.Rx, o.Ry, 0, 2);
        o.Drawn = true;
        break;
    case 4:
        SaveLineUnder(r.X1 + ViewLeftEdge, o.My, r.X2 - ViewRightEdge, o.My);
        DrawDashedLine(r.X1 + ViewLeftEdge, o.My, r.X2 - ViewRightEdge, o.My);
        o.Drawn = true;
        break;
    case 5:
        SaveLineUnder(o.Mx, r.Y1 + ViewTopEdge, o.Mx, r.Y2 - ViewBottomEdge);
        DrawDashedLine(o.Mx, r.Y1 + ViewTopEdge, o.Mx, r.Y2 - ViewBottomEdge);
        o.Drawn = true;
        break;
    default: break;
    }
}

void EraseOutline(Outline& o) {
    if (!o.Drawn) return;
    o.Drawn = false;
    switch (o.Shape) {
    case 1: EraseRubberBand(); break;
    case 2: DrawEllipse(o.Sx, o.Sy, o.Rx, o.Ry, 0, 3); break;
    default: RestoreLineUnder(); break;
    }
}

}  // namespace

void ApplySelectionShape(uint16_t image, int16_t shape, int32_t px, int32_t py, int32_t qx, int32_t qy,
                         uint8_t mode) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const int32_t w = s.Width, h = s.Height;
    if (w < 1 || h < 1 || w > MaxImageSide || h > MaxImageSide) return;
    PrepareMask(image, mode == MarqueeReplace);
    const uint8_t rectMode = mode == MarqueeInvert ? 2 : mode == MarqueeSubtract ? 3 : 1;
    switch (shape) {
    case 1: ModifySelectionRect(image, px, py, qx, qy, 255, rectMode); break;
    case 2:
        ApplyEllipse(image, px, py, int32_t(std::min<int64_t>(std::llabs(int64_t(qx) - px), MaxEllipseRadius / 2)),
                     int32_t(std::min<int64_t>(std::llabs(int64_t(qy) - py), MaxEllipseRadius / 2)),
                     mode == MarqueeReplace ? uint8_t(MarqueeAdd) : uint8_t(mode));
        break;
    case 4:
        if (qy >= 0 && qy < h) ModifySelectionRect(image, 0, qy, w - 1, qy, 255, rectMode);
        break;
    case 5:
        if (qx >= 0 && qx < w) ModifySelectionRect(image, qx, 0, qx, h - 1, 255, rectMode);
        break;
    default: break;   // no shape chosen yet: nothing is laid down
    }
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

void DragSelectionShape(uint16_t image, int32_t x, int32_t y, int16_t shape) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const uint16_t win = s.Window;
    if (win < 1 || win > MaxWindows || !WindowTable[win].InUse) return;
    const WindowRecord& r = WindowTable[win];
    const int32_t z = std::clamp<int32_t>(int32_t{s.Zoom}, 0, MaxZoom);
    const int32_t scale = z > 0 ? z : 1;
    // The press's image pixel, fixed now: a later scroll moves only its screen place.
    const int32_t pressX = x, pressY = y;
    int32_t ix = x, iy = y;
    ScreenToImage(image, ix, iy);
    Outline o;
    o.Shape = shape;
    o.Sx = r.X1 + ViewLeftEdge + (x - s.ScrollX);
    o.Sy = r.Y1 + ViewTopEdge + (y - s.ScrollY);
    GetMousePos(o.Mx, o.My);
    const uint8_t black[4] = {0, 0, 0, 0};
    PushClip(r.X1 + ViewLeftEdge, r.Y1 + ViewTopEdge, r.X2 - ViewRightEdge, r.Y2 - ViewBottomEdge);
    DrawOutline(o, r);
    bool cancelled = false;
    while (MouseButtonDown(LeftButton)) {
        if (MouseButtons & RightButton) {
            cancelled = true;
            break;
        }
        int32_t mx, my;
        GetMousePos(mx, my);
        if (mx == o.Mx && my == o.My) {
            RestForInput();
            continue;
        }
        DrawRulerCursor(image, mx, my);
        UpdatePointerInfo(image, pressX, pressY, std::abs(mx - o.Sx) + 1, std::abs(my - o.Sy) + 1, black);
        EraseOutline(o);
        o.Mx = mx, o.My = my;
        const int32_t scrollX = s.ScrollX, scrollY = s.ScrollY;
        AutoScroll(image, mx, my);
        if (!ImageOpen(image)) break;
        o.Sx -= (s.ScrollX - scrollX) * scale;
        o.Sy -= (s.ScrollY - scrollY) * scale;
        if (RightShiftDown() && o.My - o.Sy != o.Mx - o.Sx) {
            o.My = o.Sy + (o.Mx - o.Sx);
            SetMousePos(o.Mx, o.My);
            GetMousePos(o.Mx, o.My);   // the pointer may be held inside its range
        }
        DrawOutline(o, r);
    }
    EraseOutline(o);
    PopClip();
    if (cancelled || !ImageOpen(image)) return;
    const bool alt = AltKeyDown(), ctrl = CtrlKeyDown(), shift = LeftShiftDown();
    // The release's image pixel from where the pointer is over the view now.
    const int32_t offX = o.Mx - (r.X1 + ViewLeftEdge), offY = o.My - (r.Y1 + ViewTopEdge);
    const int32_t qx = s.ScrollX + (z > 0 ? FloorDiv(offX, z) : offX);
    const int32_t qy = s.ScrollY + (z > 0 ? FloorDiv(offY, z) : offY);
    if (qx == ix && qy == iy) {
        Deselect(image);
        return;
    }
    const uint8_t mode = alt ? MarqueeAdd : ctrl ? MarqueeInvert : shift ? MarqueeSubtract : MarqueeReplace;
    ApplySelectionShape(image, int16_t(o.Shape), ix, iy, qx, qy, mode);
}
