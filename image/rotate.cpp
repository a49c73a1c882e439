// Rotation by a free angle. The tool window's loop polls the pointer itself and calls
// no idle hook: effects and background compositing wait while it is open.
#include "image/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"

// Turns one layer by a free angle in two stages that share the same corner arithmetic.
// RotateLayerByAngle runs a modal loop that redraws a dashed outline after clicks in its tool
// window, and on OK passes the angle, the layer and the screen origin to ApplyLayerRotation. That
// function sizes a new layer from the turned corners, fills it by looking up where each target
// pixel came from, then trims it. The outline functions share one saved piece of screen, so an
// outline must be erased before anything beneath it is redrawn.
int16_t RotateAngle = 0;
uint16_t RotateWindow = 0;

namespace {

Sprite* g_under = nullptr;                    // the screen under the outline's box
// Inclusive corners of the saved piece after clipping; meaningful only while g_under is set.
int32_t g_underX = 0, g_underY = 0, g_underX2 = 0, g_underY2 = 0;

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
inline int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

// Null for a handle out of range (0 included), a block not in use or without memory, or one
// smaller than the caller is about to access.
uint8_t* BlockData(BlockHandle h, int64_t size) {
    if (h < 1 || h > MaxBlocks || !BlockTable[h].inUse || !BlockTable[h].memory) return nullptr;
    if (int64_t(BlockTable[h].size) < size) return nullptr;
    return static_cast<uint8_t*>(BlockTable[h].memory);
}

BlockHandle NewBlock(int32_t w, int32_t h, int32_t bpp) {
    if (w < 1 || h < 1 || w > MaxImageSide || h > MaxImageSide) return 0;
    BlockHandle b = 0;
    AllocBlock(b, w * h * bpp);
    return b;
}

void Drop(BlockHandle h) {
    if (h != 0) FreeBlock(h);
}

// With y growing downwards a positive angle turns clockwise: about 0, 0 at 90 degrees, the point
// 10, 0 lands on 0, 10, below the centre.
void Turn(double c, double s, int32_t cx, int32_t cy, int32_t x, int32_t y, int32_t& rx, int32_t& ry) {
    rx = Nearest((x - cx) * c - (y - cy) * s + cx);
    ry = Nearest((x - cx) * s + (y - cy) * c + cy);
}

// Pixels of a w x h layer; outside it the background colour, fully clear.
struct Source {
    const uint8_t* px;
    const uint8_t* mask;
    int32_t w, h;
    uint8_t outside[4];
    inline const uint8_t* At(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < w && y < h ? px + (int64_t(y) * w + x) * 4 : outside;
    }
};

// The layer takes new blocks of w x h (the old ones go) and moves by dx, dy.
void Replace(LayerRecord& l, BlockHandle px, BlockHandle mk, int32_t w, int32_t h, int32_t dx, int32_t dy) {
    // Without the mask flag mk is not stored, so callers pass 0 for it then; otherwise its block
    // would have no owner.
    const uint8_t hasMask = l.HasMask;
    Drop(l.PixelBlock);
    l.PixelBlock = px;
    if (hasMask == 1) {
        Drop(l.MaskBlock);
        l.MaskBlock = mk;
    }
    l.Width = w;
    l.Height = h;
    const int32_t x = l.X, y = l.Y;
    l.X = x + dx;
    l.Y = y + dy;
}

}  // namespace

void RotatedBounds(RotateOutline& o, double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    for (int k = 0; k < 4; ++k) Turn(c, s, o.cx, o.cy, o.x[k], o.y[k], o.rx[k], o.ry[k]);
    // The box is taken from the rounded corners and is inclusive, so its width is bx2 - bx1 + 1.
    o.bx1 = *std::min_element(o.rx, o.rx + 4), o.bx2 = *std::max_element(o.rx, o.rx + 4);
    o.by1 = *std::min_element(o.ry, o.ry + 4), o.by2 = *std::max_element(o.ry, o.ry + 4);
}

void DrawRotateOutline(RotateOutline& o, double radians) {
    RotatedBounds(o, radians);
    const int32_t x1 = std::max(o.bx1, ClipRect.x1), y1 = std::max(o.by1, ClipRect.y1);
    const int32_t x2 = std::min(o.bx2, ClipRect.x2), y2 = std::min(o.by2, ClipRect.y2);
    // Drops an earlier saved piece without putting it back, so an outline still showing has to go
    // through EraseRotateOutline first.
    FreeSprite(g_under);
    // A box wholly off the screen has nothing under it to keep.
    if (x1 <= x2 && y1 <= y2) {
        g_under = AllocSprite(x2 - x1 + 1, y2 - y1 + 1);
        if (g_under) ScreenGetBlock(x1, y1, x2, y2, g_under);
        g_underX = x1, g_underY = y1, g_underX2 = x2, g_underY2 = y2;
    }
    // Drawn after the screen is saved, or the dashes would become part of what erasing restores.
    // (k + 1) % 4 joins the last corner to the first.
    for (int k = 0; k < 4; ++k) DrawDashedLine(o.rx[k], o.ry[k], o.rx[(k + 1) % 4], o.ry[(k + 1) % 4]);
}

void EraseRotateOutline() {
    if (!g_under) return;
    ScreenPutBlock(g_underX, g_underY, g_under);
    FreeSprite(g_under);
    FlushRect(g_underX, g_underY, g_underX2, g_underY2);
}

void ApplyLayerRotation(uint16_t image, uint16_t layer, int16_t degrees, int32_t originX, int32_t originY) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const uint16_t count = s.LayerCount;
    if (layer < 1 || layer > count) return;
    LayerRecord& l = s.Layer(layer);
    const int32_t w = l.Width, h = l.Height, lx = l.X, ly = l.Y;
    if (w < 1 || h < 1 || w > MaxImageSide || h > MaxImageSide) return;
    const uint8_t hasMaskFlag = l.HasMask;
    const BlockHandle maskBlock = l.MaskBlock;
    const bool hasMask = hasMaskFlag == 1 && maskBlock != 0;
    Source src{BlockData(l.PixelBlock, int64_t(w) * h * 4), hasMask ? BlockData(maskBlock, int64_t(w) * h) : nullptr,
               w, h, {255, 255, 255, 255}};
    // A layer whose mask is flagged and has a handle but cannot be read is refused as a whole,
    // rather than turned without its mask.
    if (!src.px || (hasMask && !src.mask)) return;
    // Sets the three colour bytes; the fourth stays 255, which is what makes the outside clear.
    GetPaintBackground(src.outside[0], src.outside[1], src.outside[2]);
    const double radians = degrees * std::numbers::pi / 180.0;
    // The centre of the visible pixels, on the screen, as the outline used it.
    int32_t bx1, by1, bx2, by2;
    GetLayerBounds(image, layer, bx1, by1, bx2, by2);
    RotateOutline o;
    const int32_t sx1 = bx1 + lx + originX, sy1 = by1 + ly + originY, sx2 = bx2 + lx + originX, sy2 = by2 + ly + originY;
    o.cx = sx1 + (sx2 - sx1 + 1) / 2;
    o.cy = sy1 + (sy2 - sy1 + 1) / 2;
    // These are the corners of the whole layer, while the on-screen outline uses those of the
    // visible pixels. The centre above affects just the rounding of W and H; the resampling turns
    // about the middle of the layer.
    const int32_t rx1 = lx + originX, ry1 = ly + originY, rx2 = rx1 + w - 1, ry2 = ry1 + h - 1;
    const int32_t xs[4] = {rx1, rx2, rx2, rx1}, ys[4] = {ry1, ry1, ry2, ry2};
    for (int k = 0; k < 4; ++k) o.x[k] = xs[k], o.y[k] = ys[k];
    RotatedBounds(o, radians);
    const int32_t W = o.bx2 - o.bx1 + 1, H = o.by2 - o.by1 + 1;
    // A turned layer wider or higher than a layer may be is refused.
    if (W < 1 || H < 1 || W > MaxImageSide || H > MaxImageSide) return;
    // Placed after the size checks, so a refused rotation records no undo step.
    SaveUndo(image, layer, UndoGeometry, "rotate");
    // ox and oy are the growth on the left and top, negative when a side shrinks. A 100 x 50 layer
    // at 90 degrees gives W = 50, H = 100, ox = -25, oy = 25.
    const int32_t hW = W / 2, hH = H / 2, ox = (W - w) / 2, oy = (H - h) / 2;
    const BlockHandle px = NewBlock(W, H, 4);
    const BlockHandle mk = hasMask ? NewBlock(W, H, 1) : 0;
    uint8_t* out = BlockData(px, int64_t(W) * H * 4);
    uint8_t* outMask = mk ? BlockData(mk, int64_t(W) * H) : nullptr;
    // The angle is negated because the loop goes from target to source, which leaves no holes in
    // the result.
    const double c = std::cos(-radians), sn = std::sin(-radians);
    BeginProgress("Rotating layer");
    for (int32_t y = 0; y < H; ++y) {
        ShowProgress(y, H - 1);
        const double dy = y - hH;
        for (int32_t x = 0; x < W; ++x) {
            const double dx = x - hW;
            // Offsets from the new middle are turned back, then moved to the old middle. In the
            // 100 x 50 example target 25, 50 has dx = dy = 0 and reads source 50, 25.
            const double fxs = dx * c - dy * sn + hW - ox, fys = dx * sn + dy * c + hH - oy;
            const double flx = std::floor(fxs), fly = std::floor(fys);
            // Far outside the layer every sample is the outside colour.
            if (flx < -2 || fly < -2 || flx > w + 1 || fly > h + 1) {
                std::memcpy(out + (int64_t(y) * W + x) * 4, src.outside, 4);
                if (outMask) outMask[int64_t(y) * W + x] = 255;
                continue;
            }
            const int32_t ix = int32_t(flx), iy = int32_t(fly);
            double fx = fxs - ix, fy = fys - iy;
            // A sample exactly on a source pixel still blends its neighbours: with both fractions
            // at 0.4 the weights are 0.36, 0.24, 0.24 and 0.16.
            if (fx == 0) fx = 0.4;
            if (fy == 0) fy = 0.4;
            const uint8_t* p00 = src.At(ix, iy);
            const uint8_t* p01 = src.At(ix, iy + 1);
            const uint8_t* p10 = src.At(ix + 1, iy);
            const uint8_t* p11 = src.At(ix + 1, iy + 1);
            // The first digit is the step in x, the second in y. The weights add up to 1, so the
            // blend stays within 0..255 and fits a byte.
            const double w00 = (1 - fx) * (1 - fy), w01 = (1 - fx) * fy, w10 = fx * (1 - fy), w11 = fx * fy;
            uint8_t* d = out + (int64_t(y) * W + x) * 4;
            // The fourth byte is blended like the colours, so edges fade into the clear outside.
            for (int k = 0; k < 4; ++k) d[k] = uint8_t(Nearest(w00 * p00[k] + w01 * p01[k] + w10 * p10[k] + w11 * p11[k]));
            // The mask is not blended: it takes the level of the source pixel at ix, iy, and 255
            // beyond the layer.
            if (outMask)
                outMask[int64_t(y) * W + x] = ix >= 0 && iy >= 0 && ix < w && iy < h ? src.mask[int64_t(iy) * w + ix] : 255;
        }
    }
    EndProgress();
    // Frees the old blocks, so src must not be read from here on; out stays valid because the
    // layer now owns px. Moving by -ox, -oy keeps the middle in place: in the example X grows by
    // 25 and Y drops by 25.
    Replace(l, px, mk, W, H, -ox, -oy);
    // Trimmed to the visible pixels.
    int32_t tx1, ty1, tx2, ty2;
    // Has to follow Replace, since it measures the turned pixels now in the layer.
    GetLayerBounds(image, layer, tx1, ty1, tx2, ty2);
    const int32_t tw = tx2 - tx1 + 1, th = ty2 - ty1 + 1;
    // Skipped when the box is empty or already fills the layer.
    if (tw >= 1 && th >= 1 && (tw < W || th < H)) {
        const BlockHandle tp = NewBlock(tw, th, 4);
        const BlockHandle tm = hasMask ? NewBlock(tw, th, 1) : 0;
        uint8_t* to = BlockData(tp, int64_t(tw) * th * 4);
        uint8_t* tmo = tm ? BlockData(tm, int64_t(tw) * th) : nullptr;
        for (int32_t y = 0; y < th; ++y) {
            std::memcpy(to + int64_t(y) * tw * 4, out + (int64_t(ty1 + y) * W + tx1) * 4, size_t(tw) * 4);
            if (tmo) std::memcpy(tmo + int64_t(y) * tw, outMask + int64_t(ty1 + y) * W + tx1, size_t(tw));
        }
        // Frees the block behind out, so the rows are copied first. Moving by tx1, ty1 makes up
        // for the columns and rows cut off at the left and top.
        Replace(l, tp, tm, tw, th, tx1, ty1);
    }
    s.Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

void RotateLayerByAngle(uint16_t image) {
    if (!ImageOpen(image) || RotateWindow != 0) return;
    ImageSlot& s = Img(image);
    const uint16_t layer = s.CurrentLayer, count = s.LayerCount, iw = s.Window;
    if (layer < 1 || layer > count || iw < 1 || iw > MaxWindows || !WindowTable[iw].InUse) return;
    const WindowRecord& r = WindowTable[iw];
    // Worked out once and reused on OK, so outline and result round alike. The loop ignores clicks
    // outside the tool window.
    const int32_t originX = r.X1 + 19 - s.ScrollX, originY = r.Y1 + 36 - s.ScrollY;
    const LayerRecord& l = s.Layer(layer);
    const int32_t lx = l.X, ly = l.Y;
    int32_t bx1, by1, bx2, by2;
    GetLayerBounds(image, layer, bx1, by1, bx2, by2);
    RotateOutline o;
    const int32_t x1 = bx1 + lx + originX, y1 = by1 + ly + originY, x2 = bx2 + lx + originX, y2 = by2 + ly + originY;
    o.cx = x1 + (x2 - x1 + 1) / 2;
    o.cy = y1 + (y2 - y1 + 1) / 2;
    const int32_t xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
    for (int k = 0; k < 4; ++k) o.x[k] = xs[k], o.y[k] = ys[k];
    RotateAngle = 0;
    int32_t wx1 = r.X1 - 10, wy1 = r.Y1 - 25, wx2 = wx1 + 245, wy2 = wy1 + 50;
    ClampToDesktop(wx1, wy1, wx2, wy2);
    RotateWindow = AddWindow(wx1, wy1, wx2, wy2, "Rotate", FloatingTool);
    if (RotateWindow == 0) return;
    BeginControlList();
    // The loop reads ModalResult 1 to 4 as OK, Cancel, "<" and ">", the order in which the buttons
    // are added here; keep the two in step.
    AddPushButton(150, 5, 190, 22, "OK", CtlBold);
    AddPushButton(193, 5, 233, 22, "Cancel", 0);
    AddPushButton(102, 5, 119, 22, "<", 0);
    AddPushButton(122, 5, 139, 22, ">", 0);
    AddLabel(40, 9, "Angle:", TextColor, LabelRight);
    AddSpinEdit(45, 5, 85, 22, &RotateAngle, -359, 359, 0);
    EndControlList(RotateWindow);
    DrawWindow(RotateWindow);
    double radians = 0;
    DrawRotateOutline(o, radians);
    bool apply = false;
    // One poll a round, both buttons read from it: a quick click's press and release
    // come in consecutive polls, so a second poll would lose the press.
    bool leftWas = true, rightWas = true;
    for (;;) {
        const bool left = MouseButtonDown(LeftButton);
        const bool right = (MouseButtons & RightButton) != 0;
        const bool rightPress = right && !rightWas, leftPress = left && !leftWas;
        leftWas = left, rightWas = right;
        // A right press anywhere cancels, with apply still false.
        if (rightPress) break;
        if (!leftPress) {
            RestForInput();
            continue;
        }
        int32_t mx, my;
        GetMousePos(mx, my);
        const WindowRecord& t = WindowTable[RotateWindow];
        if (mx < t.X1 || mx > t.X2 || my < t.Y1 || my > t.Y2) continue;
        // The outline goes before the click is handled: the window may redraw itself, and a later
        // erase would paint the older screen over it.
        EraseRotateOutline();
        // Cleared so that a click hitting no button is not taken for the previous one.
        ModalResult = 0;
        HandleWindowClick(RotateWindow);
        if (ModalResult == 1) {
            apply = true;
            break;
        }
        if (ModalResult == 2) break;
        // Steps of 10 stop at the limits: from -355 the next step gives -359.
        if (ModalResult == 3) RotateAngle = int16_t(std::max(RotateAngle - 10, -359));
        if (ModalResult == 4) RotateAngle = int16_t(std::min(RotateAngle + 10, 359));
        // Shows the new angle before the outline saves the screen again, so the saved piece holds
        // the current window.
        if (ModalResult == 3 || ModalResult == 4) DrawWindow(RotateWindow);
        // Also covers a value the spin edit has written straight into RotateAngle.
        RotateAngle = std::clamp<int16_t>(RotateAngle, -359, 359);
        radians = RotateAngle * std::numbers::pi / 180.0;
        DrawRotateOutline(o, radians);
    }
    // After a right press the outline is still showing and must go before the window under it is
    // removed.
    EraseRotateOutline();
    RemoveWindow(RotateWindow);
    RotateWindow = 0;
    // Runs with the tool window closed and RotateWindow back at 0, on the layer that was current
    // at the start.
    if (apply) ApplyLayerRotation(image, layer, RotateAngle, originX, originY);
}
