// Image windows: the paint area, the view copy at every zoom, the quick refresh,
// scrolling, zooming, the ruler cursor and the two view dialogs.
#include "image/view.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/checker.h"
#include "image/compose.h"
#include "image/slots.h"

// Image windows are painted from each slot's view block, which already holds pixels in the format
// of the drawing target. A full paint goes through ImageWindowPaint, which first settles the
// scroll limits, then draws rulers, view rows and grid; RefreshImageRect redraws one rectangle
// through an off-screen buffer with the same row and grid helpers. Scrolling and zooming change
// ScrollX, ScrollY and Zoom in the slot and then redraw the window. Zoom 0 is drawn one to one
// like zoom 1, so code that multiplies or divides by the zoom treats 0 apart. The ruler arrows
// keep the pixels beneath them in g_markers between calls.
int16_t GridSizeX = 16, GridSizeY = 16;
int16_t GridStartX = 0, GridStartY = 0;
uint8_t GridWhileEditing = 0, GridOnImages = 0, GridAbsolutePixels = 0;
PointerInformation PointerInfo{};
void (*PointerInfoHook)() = nullptr;
uint16_t GridDialogWindow = 0;
uint16_t BackgroundDialogWindow = 0;
void (*ImageWindowMouse)(int16_t x, int16_t y) = nullptr;
bool RulerCursor = false, ZoomFitWindow = false, DisplayFrameNumber = false;

namespace {

// The view inside the paint area and inside the window (window-relative).
constexpr int32_t ViewLeft = 19, ViewTop = 36, ViewRight = 19, ViewBottom = 19;

// Ruler markers on the screen.
struct RulerMarkers {
    // The geometry and the two sprites below mean something only while this is true.
    bool shown = false;
    uint16_t image = 0;
    // Zoom and window corners as they were when the arrows were drawn; DrawRulerCursor compares
    // them to learn whether the saved pixels still fit the screen.
    int32_t zoom = 0;
    int32_t wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0;
    int32_t vx = 0, vy = 0;                   // the vertical ruler's marker (3 x 5)
    int32_t hx = 0, hy = 0;                   // the horizontal ruler's marker (5 x 3)
    Sprite* underV = nullptr;
    Sprite* underH = nullptr;
};
RulerMarkers g_markers;

// A magnified row: up to 4097 source pixels, 32 times, 4 bytes each.
std::vector<uint8_t> g_row;

// Slot and window must name each other, so a window number left in the slot after the window went
// to something else is refused. Use w only after a true result: it may already be overwritten when
// a later test fails.
bool ImageWindowOf(uint16_t image, uint16_t& w) {
    if (!ImageOpen(image)) return false;
    w = Img(image).Window;
    return w >= 1 && w <= MaxWindows && WindowTable[w].InUse && WindowTable[w].ImageNumber == image;
}

// The packed field is read by value: a reference to it may be misaligned.
int32_t ZoomOf(const ImageSlot& s) { return std::clamp<int32_t>(int32_t(s.Zoom), 0, MaxZoom); }

// Null means there is nothing to draw, and DrawViewRect then returns without touching the target.
// The size is compared in 64 bits, since width x height x bytes can exceed 32.
const uint8_t* ViewPixels(const ImageSlot& s) {
    const BlockHandle h = s.ViewBlock;
    if (h < 1 || h > MaxBlocks || !BlockTable[h].inUse || !BlockTable[h].memory) return nullptr;
    // A view block shorter than the image (a hostile size, say) is not read at all.
    if (int64_t(BlockTable[h].size) < int64_t(s.Width) * s.Height * BytesPerPixel) return nullptr;
    return static_cast<const uint8_t*>(BlockTable[h].memory);
}

// The scroll limits for a view of vw x vh screen pixels, never below 0 (an image
// smaller than its window scrolls nowhere), and the scroll position kept inside them.
void ClampScroll(ImageSlot& s, int32_t vw, int32_t vh) {
    const int32_t z = ZoomOf(s);
    int32_t maxX, maxY;
    if (z == 0) {
        maxX = s.Width - vw;
        maxY = s.Height - vh;
    } else {
        // Every view column and row shows image: a view of zoom x n pixels scrolls
        // its last column and row wholly into the view, a view with a remainder
        // shows part of them.
        maxX = s.Width - (vw + z - 1) / z;
        // Rounding up counts a partly shown row as shown. With Height 100, vh 250 and zoom 4, 253
        // / 4 gives 63 rows and a limit of 37: rows 37..99 are in view, the last with 2 of its 4
        // screen rows.
        maxY = s.Height - (vh + z - 1) / z;
    }
    // The limits come first because the two clamps below read them. These are also the fields
    // whose addresses the window's scroll bars hold.
    s.ScrollMaxX = std::max(maxX, 0);
    s.ScrollMaxY = std::max(maxY, 0);
    s.ScrollX = std::clamp<int32_t>(int32_t(s.ScrollX), 0, int32_t(s.ScrollMaxX));
    s.ScrollY = std::clamp<int32_t>(int32_t(s.ScrollY), 0, int32_t(s.ScrollMaxY));
}

// Fills the target rectangle tx1..tx2, ty1..ty2 (current drawing target, already
// clipped) with the view whose top-left lies at (ox, oy) of the target.
void DrawViewRect(const ImageSlot& s, int32_t ox, int32_t oy, int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2) {
    const uint8_t* view = ViewPixels(s);
    if (!view || tx1 > tx2 || ty1 > ty2) return;
    const int bpp = BytesPerPixel;
    const int32_t z = std::max(ZoomOf(s), 1);
    const int32_t width = s.Width, height = s.Height;
    // The image ends at this target column and row: nothing is read beyond it.
    const int64_t endX = int64_t(ox) + (int64_t(width) - s.ScrollX) * z - 1;
    // With Height 100, ScrollY 90, zoom 4 and oy 16 the ten remaining rows end at 16 + 40 - 1 =
    // 55.
    const int64_t endY = int64_t(oy) + (int64_t(height) - s.ScrollY) * z - 1;
    tx2 = int32_t(std::min<int64_t>(tx2, endX));
    ty2 = int32_t(std::min<int64_t>(ty2, endY));
    // Starting no earlier than the view's corner keeps tx1 - ox and ty - oy from going negative,
    // which the divisions and the remainder below rely on.
    tx1 = std::max(tx1, ox);
    ty1 = std::max(ty1, oy);
    if (tx1 > tx2 || ty1 > ty2) return;
    const int32_t firstColumn = s.ScrollX + (tx1 - ox) / z;
    // The screen pixels of the first column that lie left of tx1. At zoom 4 with tx1 - ox = 10 the
    // first column is ScrollX + 2 and the phase is 2.
    const int32_t phase = (tx1 - ox) % z;
    const int32_t count = tx2 - tx1 + 1;
    if (z == 1) {
        for (int32_t ty = ty1; ty <= ty2; ++ty) {
            const int32_t iy = s.ScrollY + (ty - oy);
            // A plain byte copy knows no clip rectangle and converts no colours: the bounds worked
            // out above are all that keeps it inside the target and the image.
            std::memcpy(FrameBuffer + RowOffsetTable[ty] + intptr_t(tx1) * bpp,
                        view + (int64_t(iy) * width + firstColumn) * bpp, size_t(count) * bpp);
        }
        return;
    }
    // Rounded up to whole source columns: phase 2 and count 10 at zoom 4 need 15 / 4 = 3 columns,
    // 12 magnified pixels, of which the copy skips the first 2. The cap stops the replicator
    // reading past the row's end.
    const int32_t sourceCount = std::min<int32_t>((phase + count + z - 1) / z, width - firstColumn);
    // The buffer lives on between calls, so repeated drawing seldom has to allocate.
    g_row.resize(size_t(sourceCount) * z * bpp);
    const ReplicateProc replicate = PixelReplicator();
    // One source row serves up to z target rows, so it is magnified only when iy changes. No row
    // is -1, which forces the first build.
    int32_t builtRow = -1;
    for (int32_t ty = ty1; ty <= ty2; ++ty) {
        const int32_t iy = s.ScrollY + (ty - oy) / z;
        if (iy != builtRow) {
            replicate(view + (int64_t(iy) * width + firstColumn) * bpp, sourceCount, z, g_row.data());
            builtRow = iy;
        }
        std::memcpy(FrameBuffer + RowOffsetTable[ty] + intptr_t(tx1) * bpp, g_row.data() + size_t(phase) * bpp,
                    size_t(count) * bpp);
    }
}

// The dotted grid over the view vx1..vx2, vy1..vy2 (target coordinates), clipped
// to cx1..cy2; (sx, sy) moves target coordinates to the screen, whose even rows and
// columns carry the dots.
void DrawGrid(const ImageSlot& s, int32_t vx1, int32_t vy1, int32_t vx2, int32_t vy2, int32_t cx1, int32_t cy1,
              int32_t cx2, int32_t cy2, int32_t sx, int32_t sy) {
    if (GridOnImages != 1) return;
    // The lower bound also protects the divisions and remainders below from a size of 0.
    const int32_t gx = std::clamp<int32_t>(GridSizeX, 4, 256), gy = std::clamp<int32_t>(GridSizeY, 4, 256);
    const int32_t rx1 = std::max(vx1, cx1), rx2 = std::min(vx2, cx2);
    const int32_t ry1 = std::max(vy1, cy1), ry2 = std::min(vy2, cy2);
    if (rx1 > rx2 || ry1 > ry2) return;
    int32_t start = vx1 - GridStartX;
    // A view 100 pixels wide with gx 16 gets 100 / 16 + 1 = 7 lines, at offsets 0 to 96 when
    // GridStartX is 0.
    int32_t lines = (vx2 - vx1 + 1) / gx + 1;
    // Lines are counted from the view's corner and so stay where they are while the image scrolls.
    // In this mode they shift with the scroll position: ScrollX 20 and gx 16 move them 4 to the
    // left, and one more line makes up for the space this opens on the right.
    if (GridAbsolutePixels == 1) {
        start -= s.ScrollX % gx;
        ++lines;
    }
    for (int32_t i = 0; i < lines; ++i) {
        const int32_t x = start + i * gx;
        if (x < rx1 || x > rx2) continue;
        // Parity is taken on the screen, not in the target, so a rectangle drawn through a buffer
        // puts its dots where a full paint does. With sy 101, buffer row 1 is screen row 102 and
        // gets a dot.
        for (int32_t y = ry1; y <= ry2; ++y)
            if (((y + sy) & 1) == 0) ScreenPutPixel(x, y, 0);
    }
    start = vy1 - GridStartY;
    lines = (vy2 - vy1 + 1) / gy + 1;
    if (GridAbsolutePixels == 1) {
        start -= s.ScrollY % gy;
        ++lines;
    }
    for (int32_t i = 0; i < lines; ++i) {
        const int32_t y = start + i * gy;
        if (y < ry1 || y > ry2) continue;
        for (int32_t x = rx1; x <= rx2; ++x)
            if (((x + sx) & 1) == 0) ScreenPutPixel(x, y, 0);
    }
}

// The first four are distances in screen pixels between marks; divisor turns a screen distance
// back into the image pixel number to print.
struct RulerSteps {
    int32_t small, middle, large, label, divisor;
};

// At zoom 4 the small marks stand 8 screen pixels apart and a label every 400, where 400 / 4
// prints 100. Zoom 0 needs its own row, as steps multiplied by 0 would make the remainders in
// DrawRulers divide by zero.
RulerSteps StepsFor(int32_t z) {
    if (z == 0) return {2, 10, 50, 100, 1};
    return {2 * z, 10 * z, 50 * z, 100 * z, z};
}

void DrawRulers(const ImageSlot& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t z = ZoomOf(s);
    const RulerSteps st = StepsFor(z);
    const uint32_t grey = ActiveMakeColor(127, 127, 127);
    // Copied before any clip is pushed. The helper below cuts each ruler's inside with it, so
    // labels cannot run over the frame and a partial repaint stays within the caller's clip.
    const ClipRectangle outer = ClipRect;
    auto inner = [&](int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
        PushClip(std::max(a1, outer.x1), std::max(b1, outer.y1), std::min(a2, outer.x2), std::min(b2, outer.y2));
    };
    // Horizontal ruler.
    DrawRectOutline(x1 + 15, y1, x2 - 15, y1 + 13, 0);
    inner(x1 + 16, y1 + 1, x2 - 16, y1 + 12);
    ScreenFillRectClipped(x1 + 16, y1 + 1, x2 - 16, y1 + 12, WhiteColor);
    // Screen distance from the image's left edge, not from the window's: ScrollX 30 at zoom 4
    // starts at 120, so label 100 comes 280 pixels into the ruler.
    int64_t p = int64_t(s.ScrollX) * std::max(z, 1);
    for (int32_t sx = x1 + 16; sx <= x2 - 16; ++sx, ++p) {
        // Each coarser step is a multiple of the finer ones, so the tests add up: a position on
        // the large step gets all three pieces, one mark from y1 + 7 to y1 + 12.
        if (p % st.small == 0) ScreenFillRectClipped(sx, y1 + 11, sx, y1 + 12, grey);
        if (p % st.middle == 0) ScreenFillRectClipped(sx, y1 + 9, sx, y1 + 10, grey);
        if (p % st.large == 0) ScreenFillRectClipped(sx, y1 + 7, sx, y1 + 8, grey);
        if (p % st.label == 0) DrawString(int16_t(sx + 2), int16_t(y1 + 2), NumberToText(int32_t(p / st.divisor)).View(), 0);
    }
    PopClip();
    // Vertical ruler: the label's digits one below the other.
    DrawRectOutline(x1, y1 + 15, x1 + 13, y2 - 15, 0);
    inner(x1 + 1, y1 + 16, x1 + 12, y2 - 16);
    ScreenFillRectClipped(x1 + 1, y1 + 16, x1 + 12, y2 - 16, WhiteColor);
    p = int64_t(s.ScrollY) * std::max(z, 1);
    for (int32_t sy = y1 + 16; sy <= y2 - 16; ++sy, ++p) {
        if (p % st.small == 0) ScreenFillRectClipped(x1 + 11, sy, x1 + 12, sy, grey);
        if (p % st.middle == 0) ScreenFillRectClipped(x1 + 9, sy, x1 + 10, sy, grey);
        if (p % st.large == 0) ScreenFillRectClipped(x1 + 7, sy, x1 + 8, sy, grey);
        if (p % st.label == 0) {
            const ShortString digits = NumberToText(int32_t(p / st.divisor));
            const std::string_view d = digits.View();
            // Ten pixels a digit: 100 puts its digits at sy + 2, sy + 12 and sy + 22.
            for (size_t i = 0; i < d.size(); ++i)
                DrawString(int16_t(x1 + 3), int16_t(sy + 2 + 10 * int32_t(i)), d.substr(i, 1), 0);
        }
    }
    PopClip();
}

// The small arrows of the ruler cursor: one pointing right, one pointing down.
void DrawMarkerV(int32_t x, int32_t y, uint32_t c) {
    // Columns of 5, 3 and 1 pixels put the tip at (x + 2, y + 2), which is why DrawRulerCursor
    // places the arrow 2 above the pointer's row.
    for (int32_t col = 0; col < 3; ++col)
        for (int32_t row = col; row <= 4 - col; ++row) ScreenPutPixelClipped(x + col, y + row, c);
}
void DrawMarkerH(int32_t x, int32_t y, uint32_t c) {
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t col = row; col <= 4 - row; ++col) ScreenPutPixelClipped(x + col, y + row, c);
}

// Puts the saved pixels back, so it may run only while the window is as it was when they were
// saved; otherwise it would paint old content over new. DrawRulerCursor checks this first.
void RemoveMarkers() {
    if (!g_markers.shown) return;
    if (g_markers.underV) {
        ScreenPutBlockClipped(g_markers.vx, g_markers.vy, g_markers.underV);
        FlushRect(g_markers.vx, g_markers.vy, g_markers.vx + 2, g_markers.vy + 4);
    }
    if (g_markers.underH) {
        ScreenPutBlockClipped(g_markers.hx, g_markers.hy, g_markers.underH);
        FlushRect(g_markers.hx, g_markers.hy, g_markers.hx + 4, g_markers.hy + 2);
    }
    FreeSprite(g_markers.underV);
    FreeSprite(g_markers.underH);
    g_markers.shown = false;
}

uint32_t ColorOf(uint8_t r, uint8_t g, uint8_t b) { return ActiveMakeColor(r, g, b); }

}  // namespace

// ---------------------------------------------------------------- replicators

template <typename P> static void Replicate(const uint8_t* source, int32_t n, int32_t k, uint8_t* dest) {
    // Each pixel becomes a run of k: A B with k 3 gives AAABBB. The caller supplies room for n x k
    // pixels. Going through v with memcpy avoids reading or writing a wider type at an address
    // that may be misaligned.
    for (int32_t i = 0; i < n; ++i) {
        P v;
        std::memcpy(&v, source + size_t(i) * sizeof(P), sizeof(P));
        if constexpr (sizeof(P) == 1) {
            std::memset(dest, v, size_t(k));
            dest += k;
        } else {
            for (int32_t j = 0; j < k; ++j, dest += sizeof(P)) std::memcpy(dest, &v, sizeof(P));
        }
    }
}

void ReplicatePixels8(const uint8_t* source, int32_t n, int32_t k, uint8_t* dest) { Replicate<uint8_t>(source, n, k, dest); }
void ReplicatePixels16(const uint8_t* source, int32_t n, int32_t k, uint8_t* dest) { Replicate<uint16_t>(source, n, k, dest); }
void ReplicatePixels32(const uint8_t* source, int32_t n, int32_t k, uint8_t* dest) { Replicate<uint32_t>(source, n, k, dest); }

// Depths other than 1 and 2 bytes take the 4-byte version. DrawViewRect asks again on each
// magnified draw, so no choice outlives a change of BytesPerPixel.
ReplicateProc PixelReplicator() {
    switch (BytesPerPixel) {
    case 1: return ReplicatePixels8;
    case 2: return ReplicatePixels16;
    default: return ReplicatePixels32;
    }
}

// ---------------------------------------------------------------- the window

void InitImageView() {
    GridSizeX = GridSizeY = 16;
    GridStartX = GridStartY = 0;
    GridWhileEditing = GridOnImages = GridAbsolutePixels = 0;
    PointerInfo = PointerInformation{};
    GridDialogWindow = BackgroundDialogWindow = 0;
    // The sprites go first: resetting the struct below clears the only pointers to them.
    FreeSprite(g_markers.underV);
    FreeSprite(g_markers.underH);
    g_markers = RulerMarkers{};
}

void AddImageWindowControls(uint16_t image) {
    ImageSlot& s = Img(image);
    AddPaintArea(0, 1, -1, -1, ImageWindowPaint);
    // The bar works on the slot's own fields, so the slot has to stay where it is for as long as
    // the window keeps this control.
    AddScrollBar(0, -14, -16, -1, &s.ScrollX, 0, &s.ScrollMaxX);
    AddScrollBar(-14, 1, -1, -1, &s.ScrollY, 0, &s.ScrollMaxY);
    // The hook is read here, once: set it before the window's controls are built, or that window
    // gets no click area.
    if (ImageWindowMouse) AddClickArea(0, 1, -16, -16, ImageWindowMouse);
}

std::string ImageWindowTitle(uint16_t image) {
    if (!ImageOpen(image)) return {};
    const ImageSlot& s = Img(image);
    std::string t = "\x07";
    t += s.Name.View();
    t += "\x06 (" + NumberToText(s.Width).Str() + "x" + NumberToText(s.Height).Str() + ")";
    if (ZoomOf(s) > 0) t += " \x07" + NumberToText(ZoomOf(s)).Str() + ":1";
    // The end is lost first. A 20 character name with 1920x1080 makes 1 + 20 + 3 + 10 = 34
    // characters, so the last 0 and the bracket go, and a zoom note would go with them.
    if (t.size() > 32) t.resize(32);
    return t;
}

// At a zoom above 0 every image pixel takes zoom x zoom screen pixels: the window
// that shows all of them is Width x Zoom wide (plus frame and rulers).
int32_t ImageMaxWidth(uint16_t image) {
    const ImageSlot& s = Img(image);
    const int32_t z = ZoomOf(s);
    // 38 is ViewLeft + ViewRight: 640 pixels at zoom 2 need 1318. The cap lets SetImageZoom store
    // the result in 16 bits.
    return int32_t(std::min<int64_t>(int64_t(s.Width) * std::max(z, 1) + 38, 65535));
}

int32_t ImageMaxHeight(uint16_t image) {
    const ImageSlot& s = Img(image);
    const int32_t z = ZoomOf(s);
    // 55 is ViewTop + ViewBottom, so 480 rows at zoom 2 need 1015.
    return int32_t(std::min<int64_t>(int64_t(s.Height) * std::max(z, 1) + 55, 65535));
}

void ImageWindowPaint(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    SelectFont(1);
    if (PaintingWindow < 1 || PaintingWindow > MaxWindows) return;
    const uint16_t image = WindowTable[PaintingWindow].ImageNumber;
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    // Rulers and frame take 16 pixels on each side of the paint area. The window may have changed
    // size since the last paint, so the scroll position is settled here, before rulers and view
    // both start from it.
    const int32_t vw = x2 - x1 + 1 - 32, vh = y2 - y1 + 1 - 32;
    ClampScroll(s, std::max(vw, 0), std::max(vh, 0));
    DrawRulers(s, x1, y1, x2, y2);
    DrawRectOutline(x1 + 15, y1 + 15, x2 - 15, y2 - 15, 0);
    const int32_t vx1 = x1 + 16, vy1 = y1 + 16, vx2 = x2 - 16, vy2 = y2 - 16;
    // Until the image is marked as shown, only its rulers and frame appear.
    if (DirtyRegions[image].Shown) {
        const ClipRectangle c = ClipRect;
        DrawViewRect(s, vx1, vy1, std::max(vx1, c.x1), std::max(vy1, c.y1), std::min(vx2, c.x2), std::min(vy2, c.y2));
        const WindowRecord& w = WindowTable[PaintingWindow];
        DrawGrid(s, vx1, vy1, vx2, vy2, c.x1, c.y1, c.x2, c.y2, w.X1, w.Y1);
    }
    if (s.IsAnimation && DisplayFrameNumber) {
        const ClipRectangle c = ClipRect;
        // The number is held inside the corner square where the rulers meet, so a long one is cut
        // instead of running into them.
        PushClip(std::max<int32_t>(x1 + 1, c.x1), std::max<int32_t>(y1 + 2, c.y1), std::min<int32_t>(x1 + 14, c.x2),
                 std::min<int32_t>(y1 + 14, c.y2));
        DrawString(int16_t(x1 + 1), int16_t(y1 + 2), NumberToText(s.CurrentLayer).View(), Window_TextColor);
        PopClip();
    }
}

// The rectangle is in image pixels counted from the first visible column and row: the scroll
// position is not subtracted here, so callers with image coordinates must do that themselves.
void RefreshImageRect(uint16_t image, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    uint16_t w;
    if (!ImageWindowOf(image, w) || !WindowVisible(w)) return;
    const ImageSlot& s = Img(image);
    if (x2 < 0 || y2 < 0 || x1 > s.Width - 1 || y1 > s.Height - 1 || x1 > x2 || y1 > y2) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, s.Width - 1);
    y2 = std::min(y2, s.Height - 1);
    const WindowRecord& r = WindowTable[w];
    const int32_t vx1 = r.X1 + ViewLeft, vy1 = r.Y1 + ViewTop, vx2 = r.X2 - ViewRight, vy2 = r.Y2 - ViewBottom;
    const int32_t z = std::max(ZoomOf(s), 1);
    // With the view's left edge at 119 and zoom 4, columns 10..12 cover screen columns 159..170;
    // the far edge takes in the whole of the last magnified pixel.
    int64_t sx1 = vx1 + int64_t(x1) * z, sy1 = vy1 + int64_t(y1) * z;
    int64_t sx2 = vx1 + (int64_t(x2) + 1) * z - 1, sy2 = vy1 + (int64_t(y2) + 1) * z - 1;
    sx2 = std::min<int64_t>({sx2, vx2, ScreenMaxX});
    sy2 = std::min<int64_t>({sy2, vy2, ScreenMaxY});
    // A window may hang over the screen's left or top edge; the buffer covers only what is on the
    // screen.
    sx1 = std::max<int64_t>(sx1, 0);
    sy1 = std::max<int64_t>(sy1, 0);
    if (sx1 > sx2 || sy1 > sy2) return;
    const int32_t bw = int32_t(sx2 - sx1 + 1), bh = int32_t(sy2 - sy1 + 1);
    if (!BeginMaskedBuffer(bw, bh)) return;
    PushClip(0, 0, bw - 1, bh - 1);
    // Zero or negative when the rectangle starts inside the view: an edge at 119 and sx1 159 give
    // -40, and DrawViewRect then works out the right source column by itself.
    const int32_t ox = int32_t(vx1 - sx1), oy = int32_t(vy1 - sy1);   // the view's corner in the buffer
    DrawViewRect(s, ox, oy, 0, 0, bw - 1, bh - 1);
    DrawGrid(s, ox, oy, ox + (vx2 - vx1), oy + (vy2 - vy1), 0, 0, bw - 1, bh - 1, int32_t(sx1), int32_t(sy1));
    bool masked = false;
    // This draws outside the normal window painting, so tool windows lying over the rectangle are
    // cut out through the mask to keep their pixels.
    for (uint16_t m = 1; m <= MaxWindows; ++m) {
        if (!IsToolWindow(m) || !WindowVisible(m)) continue;
        const WindowRecord& o = WindowTable[m];
        if (o.X2 < sx1 || o.X1 > sx2 || o.Y2 < sy1 || o.Y1 > sy2) continue;
        FillMaskRect(int32_t(o.X1 - sx1), int32_t(o.Y1 - sy1), int32_t(o.X2 - sx1), int32_t(o.Y2 - sy1), 1);
        masked = true;
    }
    if (masked)
        PutMaskedBuffer(int32_t(sx1), int32_t(sy1));
    else
        PutWholeBuffer(int32_t(sx1), int32_t(sy1));
    PopClip();
    EndMaskedBuffer();
    // A caller that sets DeferFlush to 0 skips the flush of one drawn refresh only, because it is
    // set back to 1 right after.
    if (DeferFlush != 0) FlushRect(int32_t(sx1), int32_t(sy1), int32_t(sx2), int32_t(sy2));
    DeferFlush = 1;
}

void AutoScroll(uint16_t image, int32_t sx, int32_t sy) {
    uint16_t w;
    if (!ImageWindowOf(image, w)) return;
    ImageSlot& s = Img(image);
    const WindowRecord& r = WindowTable[w];
    int32_t dx = 0, dy = 0;
    // The further the pointer is outside the view, the bigger the step. At zoom 4 a pointer 10
    // pixels out scrolls 10 / 4 = 2 image pixels, one 3 pixels out not at all.
    if (sx > r.X2 - ViewRight) dx = sx - (r.X2 - ViewRight);
    else if (sx < r.X1 + ViewLeft) dx = sx - (r.X1 + ViewLeft);
    if (sy > r.Y2 - ViewBottom) dy = sy - (r.Y2 - ViewBottom);
    else if (sy < r.Y1 + ViewTop) dy = sy - (r.Y1 + ViewTop);
    const int32_t z = ZoomOf(s);
    if (z > 0) {
        dx /= z;
        dy /= z;
    }
    if (dx == 0 && dy == 0) return;
    const int32_t x = std::clamp<int32_t>(s.ScrollX + dx, 0, std::max<int32_t>(int32_t(s.ScrollMaxX), 0));
    const int32_t y = std::clamp<int32_t>(s.ScrollY + dy, 0, std::max<int32_t>(int32_t(s.ScrollMaxY), 0));
    // At the end of the scroll range a pointer held outside the view changes
    // nothing: the window is not drawn again on every poll of the drag.
    if (x == s.ScrollX && y == s.ScrollY) return;
    s.ScrollX = x;
    s.ScrollY = y;
    DrawWindow(w);
}

// The distances are image pixels. Unlike AutoScroll it redraws even when the position stays the
// same.
void ScrollImageBy(uint16_t image, int32_t dx, int32_t dy) {
    uint16_t w;
    if (!ImageWindowOf(image, w)) return;
    ImageSlot& s = Img(image);
    s.ScrollX = std::clamp<int32_t>(s.ScrollX + dx, 0, std::max<int32_t>(int32_t(s.ScrollMaxX), 0));
    s.ScrollY = std::clamp<int32_t>(s.ScrollY + dy, 0, std::max<int32_t>(int32_t(s.ScrollMaxY), 0));
    DrawWindow(w);
}

// Expects the scroll position plus the screen distance into the view: ScrollX 100, x 130 and zoom
// 4 give 100 + 30 / 4 = 107. Convert a point only once, as a second call would divide again. A
// closed image or zoom 0 leaves x and y as they are.
void ScreenToImage(uint16_t image, int32_t& x, int32_t& y) {
    if (!ImageOpen(image)) return;
    const ImageSlot& s = Img(image);
    const int32_t z = ZoomOf(s);
    if (z == 0) return;
    x = s.ScrollX + (x - s.ScrollX) / z;
    y = s.ScrollY + (y - s.ScrollY) / z;
}

void SetImageZoom(uint16_t image, int32_t x, int32_t y, int16_t zoom) {
    uint16_t w;
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    int32_t px = x, py = y;
    // Must come before Zoom changes: the point was taken at the old zoom.
    ScreenToImage(image, px, py);
    s.Zoom = zoom < 0 ? 0 : std::min<int32_t>(zoom, MaxZoom);
    if (!ImageWindowOf(image, w)) return;
    WindowRecord& r = WindowTable[w];
    r.Title = ImageWindowTitle(image);
    const int32_t maxW = ImageMaxWidth(image), maxH = ImageMaxHeight(image);
    r.MaxWidth = uint16_t(maxW);
    r.MaxHeight = uint16_t(maxH);
    // The old corner is kept because the window may shrink below, and the strip it leaves has to
    // be redrawn too.
    const int32_t oldX2 = r.X2, oldY2 = r.Y2;
    if (ZoomFitWindow) {
        int32_t x1, y1, x2, y2;
        PlaceInFreeArea = 1;
        PlaceDialog(maxW, maxH, x1, y1, x2, y2);
        ClampToDesktop(x1, y1, x2, y2);
        r.X1 = x1, r.Y1 = y1, r.X2 = x2, r.Y2 = y2;
    }
    const int32_t z = ZoomOf(s);
    // The view's size, the window's less 38 and 55; the constants are one smaller because X2 and
    // Y2 are inclusive.
    int32_t vw = r.X2 - r.X1 - 37, vh = r.Y2 - r.Y1 - 54;
    if (z > 0) {
        vw /= z;
        vh /= z;
    }
    // Puts the chosen point in the middle: px 300 with a view of 400 at zoom 4 shows 100 columns
    // and scrolls to 250. Only the lower limit is applied here; the next paint applies the upper
    // one through ClampScroll.
    s.ScrollX = std::max(px - vw / 2, 0);
    s.ScrollY = std::max(py - vh / 2, 0);
    if (ZoomFitWindow) {
        RedrawScreen();
        return;
    }
    const int32_t width = r.X2 - r.X1 + 1, height = r.Y2 - r.Y1 + 1;
    if (width <= maxW && height <= maxH) {
        DrawWindow(w);
        return;
    }
    // No wider than the whole image needs: X1 100 and maxW 678 give X2 777.
    if (width > maxW) r.X2 = r.X1 + maxW - 1;
    if (height > maxH) r.Y2 = r.Y1 + maxH - 1;
    RedrawScreenRect(r.X1, r.Y1, oldX2, oldY2);
}

void DrawRulerCursor(uint16_t image, int32_t sx, int32_t sy) {
    if (!RulerCursor) return;
    uint16_t w = 0;
    const bool haveWindow = ImageWindowOf(image, w) && WindowVisible(w);
    if (g_markers.shown) {
        const WindowRecord* r = haveWindow ? &WindowTable[w] : nullptr;
        // Any move, resize, zoom or change of image makes the saved pixels useless, and they are
        // then dropped instead of put back.
        const bool same = r && g_markers.image == image && g_markers.zoom == Img(image).Zoom && g_markers.wx1 == r->X1 &&
                          g_markers.wy1 == r->Y1 && g_markers.wx2 == r->X2 && g_markers.wy2 == r->Y2;
        // Markers left from another geometry were painted over by the redraw already.
        if (same)
            RemoveMarkers();
        else {
            FreeSprite(g_markers.underV);
            FreeSprite(g_markers.underH);
            g_markers.shown = false;
        }
    }
    if (!haveWindow) return;
    const WindowRecord& r = WindowTable[w];
    // Outside the view the old arrows are already gone and no new ones are drawn.
    if (sx < r.X1 + ViewLeft || sx > r.X2 - ViewRight || sy < r.Y1 + ViewTop || sy > r.Y2 - ViewBottom) return;
    g_markers.image = image;
    g_markers.zoom = Img(image).Zoom;
    g_markers.wx1 = r.X1, g_markers.wy1 = r.Y1, g_markers.wx2 = r.X2, g_markers.wy2 = r.Y2;
    g_markers.vx = r.X1 + 10, g_markers.vy = sy - 2;
    g_markers.hx = sx - 2, g_markers.hy = r.Y1 + 26;
    g_markers.underV = AllocSprite(3, 5);
    g_markers.underH = AllocSprite(5, 3);
    PushClip(0, 0, ScreenMaxX, ScreenMaxY);
    // Both blocks are read before either arrow is drawn; otherwise RemoveMarkers would bring red
    // pixels back.
    ScreenGetBlock(g_markers.vx, g_markers.vy, g_markers.vx + 2, g_markers.vy + 4, g_markers.underV);
    ScreenGetBlock(g_markers.hx, g_markers.hy, g_markers.hx + 4, g_markers.hy + 2, g_markers.underH);
    const uint32_t red = ColorOf(255, 0, 0);
    DrawMarkerV(g_markers.vx, g_markers.vy, red);
    DrawMarkerH(g_markers.hx, g_markers.hy, red);
    PopClip();
    FlushRect(g_markers.vx, g_markers.vy, g_markers.vx + 2, g_markers.vy + 4);
    FlushRect(g_markers.hx, g_markers.hy, g_markers.hx + 4, g_markers.hy + 2);
    g_markers.shown = true;
}

// Takes x and y in the form ScreenToImage expects, and w and h in screen pixels, which are divided
// by the zoom and cut to whole pixels: 10 at zoom 4 becomes 2. The hook runs last so that it sees
// a complete record.
void UpdatePointerInfo(uint16_t image, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t colour[4]) {
    ScreenToImage(image, x, y);
    PointerInfo.X = x;
    PointerInfo.Y = y;
    const int32_t z = ImageOpen(image) ? ZoomOf(Img(image)) : 0;
    PointerInfo.Width = z > 0 ? w / z : w;
    PointerInfo.Height = z > 0 ? h / z : h;
    std::memcpy(PointerInfo.Color, colour, 4);
    if (PointerInfoHook) PointerInfoHook();
}

// ---------------------------------------------------------------- Grid dialog

void GridDialog() {
    // The number stays set after the dialog closes, so InUse decides whether to bring it forward
    // or build it anew.
    if (GridDialogWindow != 0 && WindowTable[GridDialogWindow].InUse) {
        ActivateWindow(GridDialogWindow);
        return;
    }
    int16_t x1, y1, x2, y2;
    PlaceDialog(210, 130, x1, y1, x2, y2);
    GridDialogWindow = AddWindow(x1, y1, x2, y2, "Grid...", CloseBox | Modal);
    if (GridDialogWindow == 0) return;
    WindowTable[GridDialogWindow].CloseHandler = CloseGridDialog;
    BeginControlList();
    AddLabel(50, 14, "Size X:", TextColor, LabelRight);
    AddLabel(50, 34, "Size Y:", TextColor, LabelRight);
    AddLabel(100, 14, "start at:", TextColor, 0);
    AddLabel(100, 34, "start at:", TextColor, 0);
    // The controls are given the settings themselves, not copies, so there is nothing to take over
    // on closing; CloseGridDialog only has to redraw.
    AddSpinEdit(55, 10, 90, 27, &GridSizeX, 4, 256, 0);
    AddSpinEdit(55, 30, 90, 47, &GridSizeY, 4, 256, 0);
    AddSpinEdit(145, 10, 180, 27, &GridStartX, 0, 255, 0);
    AddSpinEdit(145, 30, 180, 47, &GridStartY, 0, 255, 0);
    AddSeparatorLine(0, 203, 51);
    AddCheckBox(10, 60, &GridWhileEditing, "Grid active while editing", CtlDisabled);
    AddCheckBox(10, 75, &GridOnImages, "Show grid on images", 0);
    AddCheckBox(10, 90, &GridAbsolutePixels, "Lock with absolute pixels", 0);
    EndControlList(GridDialogWindow);
    DrawWindow(GridDialogWindow);
}

void CloseGridDialog() {
    RemoveWindow(GridDialogWindow);
    // The grid belongs to the window drawing, not to the view pixels, so redrawing the windows is
    // enough and no image is rendered again.
    for (uint16_t n = 1; n <= kMaxImages; ++n) {
        uint16_t w;
        if (ImageWindowOf(n, w) && !WindowTable[w].Minimized) DrawWindow(w);
    }
}

// ---------------------------------------------------------------- Image background dialog

void DrawChessboard(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    uint8_t r, g, b;
    GetPaintForeground(r, g, b);
    const uint32_t fore = ColorOf(r, g, b);
    GetPaintBackground(r, g, b);
    const uint32_t back = ColorOf(r, g, b);
    // Squares of 4 x 4 pixels fixed to the target's origin, not to x1 and y1. At (12, 16) the sum
    // 3 + 4 is odd, which picks the background colour.
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x) ScreenPutPixelClipped(x, y, ((x / 4) + (y / 4)) % 2 != 0 ? back : fore);
}

void DrawBackgroundSwatches(int16_t x1, int16_t y1, int16_t, int16_t) {
    uint8_t r, g, b;
    for (int k = 0; k < 4; ++k) {
        // The 20 pixel spacing matches the radio buttons beside the swatches, and the cases follow
        // the order of their values 1 to 4. Four swatches end at 60 + 16 = 76, the height of the
        // paint area.
        const int32_t sx1 = x1, sy1 = y1 + 20 * k, sx2 = x1 + 20, sy2 = y1 + 20 * k + 16;
        switch (k) {
        case 0: DrawCheckerboard(sx1, sy1, sx2, sy2); break;
        case 1: DrawChessboard(sx1, sy1, sx2, sy2); break;
        case 2:
            GetPaintForeground(r, g, b);
            ScreenFillRectClipped(sx1, sy1, sx2, sy2, ColorOf(r, g, b));
            break;
        default:
            GetPaintBackground(r, g, b);
            ScreenFillRectClipped(sx1, sy1, sx2, sy2, ColorOf(r, g, b));
            break;
        }
        DrawRaisedBevel(int16_t(sx1), int16_t(sy1), int16_t(sx2), int16_t(sy2));
    }
}

void ShowBackgroundDialog() {
    if (BackgroundDialogWindow != 0 && WindowTable[BackgroundDialogWindow].InUse) {
        ActivateWindow(BackgroundDialogWindow);
        return;
    }
    int16_t x1, y1, x2, y2;
    PlaceDialog(180, 170, x1, y1, x2, y2);
    BackgroundDialogWindow = AddWindow(x1, y1, x2, y2, "Image background", CloseBox | Modal);
    if (BackgroundDialogWindow == 0) return;
    WindowTable[BackgroundDialogWindow].CloseHandler = CloseBackgroundDialog;
    BeginControlList();
    AddGroupBox(5, 5, 168, 122, "");
    AddPaintArea(12, 16, 32, 92, DrawBackgroundSwatches);
    AddRadioButton(37, 20, "Chessboard", 1, &ImageBackground, 0);
    AddRadioButton(37, 40, "Colored chessboard", 2, &ImageBackground, 0);
    AddRadioButton(37, 60, "Foreground color", 3, &ImageBackground, 0);
    AddRadioButton(37, 80, "Background color", 4, &ImageBackground, 0);
    AddRadioButton(37, 100, "Image", 5, &ImageBackground, CtlDisabled);
    // The paint colours are taken over and the images rendered by this button's handler; closing
    // the window does neither.
    AddCommandButton(108, 127, 168, 144, "OK", ApplyBackground, CtlBold);
    EndControlList(BackgroundDialogWindow);
    DrawWindow(BackgroundDialogWindow);
}

void CloseBackgroundDialog() { RemoveWindow(BackgroundDialogWindow); }

void ApplyBackground() {
    RemoveWindow(BackgroundDialogWindow);
    uint8_t r, g, b;
    GetPaintForeground(r, g, b);
    // Both colours are copied, so picking other paint colours later leaves the image background
    // alone until OK is pressed again.
    const uint8_t one[4] = {r, g, b, 0};
    GetPaintBackground(r, g, b);
    const uint8_t two[4] = {r, g, b, 0};
    std::memcpy(ImageBackgroundColor1, one, 4);
    std::memcpy(ImageBackgroundColor2, two, 4);
    MarkImageStateChanged();
    for (uint16_t n = 1; n <= kMaxImages; ++n) {
        if (!ImageOpen(n)) continue;
        // The colours are in place before this loop, so each open image is rendered with the new
        // ones; it is marked invalid first so that the render covers the background change.
        InvalidateImage(n);
        RenderImage(n);
    }
}
