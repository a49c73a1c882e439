// Drawing primitives, dashed previews and the masked off-screen buffer.
#include "gui/draw.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/display.h"

EllipsePlotProc EllipsePlotter = nullptr;
uint32_t EllipseColor = 0;

namespace {

// Longest preview line whose pixels are saved; far beyond any screen.
constexpr int64_t MaxSavedLineSteps = int64_t(1) << 24;
// Widest masked buffer; keeps the pitch and the allocation bounded.
constexpr int32_t MaxMaskedBufferWidth = 65535;

// ---- saved preview line ----
struct SavedLine {
    bool active = false;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<uint32_t> pixels;   // one screen pixel per step, in walking order
};
SavedLine g_line;

// ---- saved rubber band ----
struct SavedBand {
    bool active = false;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // clamped to ClipRect at save time
    std::vector<uint8_t> top, bottom, left, right;   // Sprite blocks
};
SavedBand g_band;

// ---- ellipse save buffer ----
// Grows with the ellipse: a large one saves every pixel it covers.
std::vector<uint32_t> g_ellipseSave;
size_t g_ellipseIndex = 0;

// ---- masked off-screen buffer ----
struct MaskedBuffer {
    bool active = false;
    int32_t w = 0, h = 0;
    int32_t screenPitch = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> mask;
};
MaskedBuffer g_masked;

// Rows RowOffsetTable can hold: its fixed size, or the open mode's height if
// the display keeps a taller table for a taller mode.
int32_t RowTableRows() { return std::max<int32_t>(RowOffsetRows, ScreenHeight); }

// The line walk: visits every step from (x1, y1) to (x2, y2), both ends
// included, the pixel before each move. 64-bit so that no coordinate pair
// can overflow the error term.
template <class Visit>
void WalkLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit&& visit) {
    int64_t x = x1, y = y1;
    const int64_t dx = std::llabs(int64_t(x2) - x1);
    const int64_t dy = std::llabs(int64_t(y2) - y1);
    const int64_t sx = x2 >= x1 ? 1 : -1;
    const int64_t sy = y2 >= y1 ? 1 : -1;
    if (dx >= dy) {
        int64_t d = 2 * dy - dx;
        for (int64_t i = 0; i <= dx; ++i) {
            visit(int32_t(x), int32_t(y));
            if (d < 0) {
                d += 2 * dy;
            } else {
                d += 2 * (dy - dx);
                y += sy;
            }
            x += sx;
        }
    } else {
        int64_t d = 2 * dx - dy;
        for (int64_t i = 0; i <= dy; ++i) {
            visit(int32_t(x), int32_t(y));
            if (d < 0) {
                d += 2 * dx;
            } else {
                d += 2 * (dx - dy);
                x += sx;
            }
            y += sy;
        }
    }
}

int64_t LineSteps(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::max(std::llabs(int64_t(x2) - x1), std::llabs(int64_t(y2) - y1)) + 1;
}

void FlushOrdered(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    FlushRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

// ---- the plotters of modes 1, 2 and 3 ----
void PlotSolid(int32_t cx, int32_t cy, int32_t dx, int32_t dy) {
    ScreenPutPixelClipped(cx + dx, cy + dy, EllipseColor);
    ScreenPutPixelClipped(cx - dx, cy + dy, EllipseColor);
    ScreenPutPixelClipped(cx + dx, cy - dy, EllipseColor);
    ScreenPutPixelClipped(cx - dx, cy - dy, EllipseColor);
}

void PlotSaveDashed(int32_t cx, int32_t cy, int32_t dx, int32_t dy) {
    const int32_t px[4] = {cx + dx, cx - dx, cx + dx, cx - dx};
    const int32_t py[4] = {cy + dy, cy + dy, cy - dy, cy - dy};
    const uint32_t color = (g_ellipseIndex & 31) < 16 ? 0 : WhiteColor;
    // All four are read before any is written, so a point that two mirrors
    // share is saved with its original value both times.
    for (int i = 0; i < 4; ++i) g_ellipseSave.push_back(ScreenGetPixel(px[i], py[i]));
    g_ellipseIndex += 4;
    for (int i = 0; i < 4; ++i) ScreenPutPixelClipped(px[i], py[i], color);
}

void PlotRestore(int32_t cx, int32_t cy, int32_t dx, int32_t dy) {
    const int32_t px[4] = {cx + dx, cx - dx, cx + dx, cx - dx};
    const int32_t py[4] = {cy + dy, cy + dy, cy - dy, cy - dy};
    for (int i = 0; i < 4; ++i) {
        // An ellipse other than the one saved must not read past the saved values.
        if (g_ellipseIndex >= g_ellipseSave.size()) return;
        ScreenPutPixelClipped(px[i], py[i], g_ellipseSave[g_ellipseIndex++]);
    }
}

// The midpoint walk of one quadrant, each step handed to plot.
void WalkEllipse(int32_t cx, int32_t cy, int64_t rx, int64_t ry, EllipsePlotProc plot) {
    const int64_t a = rx * rx, b = ry * ry;
    int64_t x = 0, y = ry, px = 0, py = 2 * a * ry;
    int64_t d = b - a * ry + a / 4;
    while (px < py) {
        plot(cx, cy, int32_t(x), int32_t(y));
        if (d >= 0) {
            y -= 1;
            py -= 2 * a;
            d -= py;
        }
        x += 1;
        px += 2 * b;
        d += b + px;
    }
    d += (3 * (a - b) / 2 - (px + py)) / 2;
    while (y >= 0) {
        plot(cx, cy, int32_t(x), int32_t(y));
        if (d <= 0) {
            x += 1;
            px += 2 * b;
            d += px;
        }
        y -= 1;
        py -= 2 * a;
        d += a - py;
    }
}

// Copies the buffer to the screen; with a mask only the pixels marked 0.
// The part that falls off the screen is left out.
void PutBuffer(int32_t x, int32_t y, bool masked) {
    if (!g_masked.active) return;
    const int64_t col0 = std::max<int64_t>(0, -int64_t(x));
    const int64_t col1 = std::min<int64_t>(g_masked.w - 1, int64_t(ScreenWidth) - 1 - x);
    const int64_t row0 = std::max<int64_t>(0, -int64_t(y));
    const int64_t row1 = std::min<int64_t>(g_masked.h - 1, int64_t(ScreenHeight) - 1 - y);
    if (col0 > col1 || row0 > row1 || !ScreenFrameBuffer) return;
    const size_t bpp = BytesPerPixel;
    const size_t bufferPitch = size_t(g_masked.w) * bpp;
    for (int64_t row = row0; row <= row1; ++row) {
        // Both sides addressed from the first column copied, so no offset is negative.
        const uint8_t* src = g_masked.pixels.data() + size_t(row) * bufferPitch + size_t(col0) * bpp;
        const uint8_t* mask = g_masked.mask.data() + size_t(row) * size_t(g_masked.w) + size_t(col0);
        uint8_t* dst = ScreenFrameBuffer + size_t(y + row) * size_t(g_masked.screenPitch) + size_t(x + col0) * bpp;
        const size_t count = size_t(col1 - col0 + 1);
        if (!masked) {
            std::memcpy(dst, src, count * bpp);
            continue;
        }
        // Copy each run of unmasked pixels in one go.
        size_t col = 0;
        while (col < count) {
            while (col < count && mask[col] != 0) ++col;
            const size_t start = col;
            while (col < count && mask[col] == 0) ++col;
            if (col > start) std::memcpy(dst + start * bpp, src + start * bpp, (col - start) * bpp);
        }
    }
}

}  // namespace

// ---- outlines and lines ----

void DrawRectOutline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
    ScreenFillRectClipped(x1, y1, x2, y1, color);
    ScreenFillRectClipped(x1, y2, x2, y2, color);
    ScreenFillRectClipped(x1, y1, x1, y2, color);
    ScreenFillRectClipped(x2, y1, x2, y2, color);
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
    WalkLine(x1, y1, x2, y2, [color](int32_t x, int32_t y) { ScreenPutPixelClipped(x, y, color); });
}

// ---- ellipses ----

void DrawEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t color, int32_t mode) {
    // A negative radius means the same ellipse as its magnitude.
    const int64_t arx = std::llabs(int64_t(rx)), ary = std::llabs(int64_t(ry));
    if (arx == 0 || ary == 0) return;
    if (arx > MaxEllipseRadius || ary > MaxEllipseRadius) return;
    EllipseColor = color;
    g_ellipseIndex = 0;
    EllipsePlotProc plot;
    switch (mode) {
        case 1: plot = PlotSolid; break;
        case 2:
            g_ellipseSave.clear();
            g_ellipseSave.reserve(16384);
            plot = PlotSaveDashed;
            break;
        case 3: plot = PlotRestore; break;
        default:
            if (!EllipsePlotter) return;
            plot = EllipsePlotter;
            break;
    }
    WalkEllipse(cx, cy, arx, ary, plot);
    if (mode == 3) {
        g_ellipseSave.clear();
        g_ellipseSave.shrink_to_fit();
    }
    if (mode == 2 || mode == 3) {
        FlushRect(int32_t(std::clamp<int64_t>(cx - arx, INT32_MIN, INT32_MAX)),
                  int32_t(std::clamp<int64_t>(cy - ary, INT32_MIN, INT32_MAX)),
                  int32_t(std::clamp<int64_t>(cx + arx, INT32_MIN, INT32_MAX)),
                  int32_t(std::clamp<int64_t>(cy + ary, INT32_MIN, INT32_MAX)));
    }
}

// ---- the preview line ----

void SaveLineUnder(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    g_line.active = false;
    g_line.pixels.clear();
    const int64_t steps = LineSteps(x1, y1, x2, y2);
    if (steps > MaxSavedLineSteps) {
        g_line.pixels.shrink_to_fit();
        return;
    }
    g_line.pixels.reserve(size_t(steps));
    WalkLine(x1, y1, x2, y2, [](int32_t x, int32_t y) { g_line.pixels.push_back(ScreenGetPixel(x, y)); });
    g_line.x1 = x1;
    g_line.y1 = y1;
    g_line.x2 = x2;
    g_line.y2 = y2;
    g_line.active = true;
}

void DrawDashedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int64_t step = 0;
    WalkLine(x1, y1, x2, y2, [&step](int32_t x, int32_t y) {
        ++step;
        ScreenPutPixelClipped(x, y, (step & 7) < 4 ? 0 : WhiteColor);
    });
    FlushOrdered(x1, y1, x2, y2);
}

void RestoreLineUnder() {
    if (!g_line.active) return;
    size_t i = 0;
    WalkLine(g_line.x1, g_line.y1, g_line.x2, g_line.y2, [&i](int32_t x, int32_t y) {
        if (i < g_line.pixels.size()) ScreenPutPixelClipped(x, y, g_line.pixels[i++]);
    });
    g_line.pixels.clear();
    g_line.pixels.shrink_to_fit();
    g_line.active = false;
    FlushOrdered(g_line.x1, g_line.y1, g_line.x2, g_line.y2);
}

// ---- the preview rectangle outline ----

void SaveRubberBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    g_band.active = false;
    g_band.top.clear();
    g_band.bottom.clear();
    g_band.left.clear();
    g_band.right.clear();
    // Corners in either order describe the same outline.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, ClipRect.x1);
    y1 = std::max(y1, ClipRect.y1);
    x2 = std::min(x2, ClipRect.x2);
    y2 = std::min(y2, ClipRect.y2);
    if (x1 > x2 || y1 > y2) return;   // wholly outside: nothing of it can be drawn
    g_band.top.resize(size_t(BlockSize(x1, y1, x2, y1)));
    g_band.bottom.resize(size_t(BlockSize(x1, y2, x2, y2)));
    g_band.left.resize(size_t(BlockSize(x1, y1, x1, y2)));
    g_band.right.resize(size_t(BlockSize(x2, y1, x2, y2)));
    ScreenGetBlock(x1, y1, x2, y1, reinterpret_cast<Sprite*>(g_band.top.data()));
    ScreenGetBlock(x1, y2, x2, y2, reinterpret_cast<Sprite*>(g_band.bottom.data()));
    ScreenGetBlock(x1, y1, x1, y2, reinterpret_cast<Sprite*>(g_band.left.data()));
    ScreenGetBlock(x2, y1, x2, y2, reinterpret_cast<Sprite*>(g_band.right.data()));
    g_band.x1 = x1;
    g_band.y1 = y1;
    g_band.x2 = x2;
    g_band.y2 = y2;
    g_band.active = true;
}

void ShowRubberBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    DrawDashedLine(x1, y1, x2, y1);
    DrawDashedLine(x1, y2, x2, y2);
    DrawDashedLine(x1, y1, x1, y2);
    DrawDashedLine(x2, y1, x2, y2);
}

void EraseRubberBand() {
    if (!g_band.active) return;
    const SavedBand& b = g_band;
    ScreenPutBlock(b.x1, b.y1, reinterpret_cast<const Sprite*>(b.top.data()));
    ScreenPutBlock(b.x1, b.y2, reinterpret_cast<const Sprite*>(b.bottom.data()));
    ScreenPutBlock(b.x1, b.y1, reinterpret_cast<const Sprite*>(b.left.data()));
    ScreenPutBlock(b.x2, b.y1, reinterpret_cast<const Sprite*>(b.right.data()));
    FlushRect(b.x1, b.y1, b.x2, b.y1);
    FlushRect(b.x1, b.y2, b.x2, b.y2);
    FlushRect(b.x1, b.y1, b.x1, b.y2);
    FlushRect(b.x2, b.y1, b.x2, b.y2);
    g_band.active = false;
    g_band.top = {};
    g_band.bottom = {};
    g_band.left = {};
    g_band.right = {};
}

// ---- the masked off-screen buffer ----

bool BeginMaskedBuffer(int32_t w, int32_t h) {
    if (g_masked.active || !RowOffsetTable) return false;
    // The row table has a fixed number of entries; a taller buffer would run past it.
    if (w <= 0 || h <= 0 || w > MaxMaskedBufferWidth || h > RowTableRows()) return false;
    if (BytesPerPixel == 0) return false;
    // Row offsets are 32-bit.
    if (int64_t(h) * w * BytesPerPixel > INT32_MAX) return false;
    g_masked.w = w;
    g_masked.h = h;
    g_masked.screenPitch = FramePitch;
    g_masked.pixels.assign(size_t(w) * size_t(h) * BytesPerPixel, 0);
    g_masked.mask.assign(size_t(w) * size_t(h), 0);
    FramePitch = w * BytesPerPixel;
    for (int32_t y = 0; y < h; ++y) RowOffsetTable[y] = y * FramePitch;
    FrameBuffer = g_masked.pixels.data();
    g_masked.active = true;
    return true;
}

void FillMaskRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value) {
    if (!g_masked.active) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, g_masked.w - 1);
    y2 = std::min(y2, g_masked.h - 1);
    if (x1 > x2 || y1 > y2) return;
    for (int32_t y = y1; y <= y2; ++y)
        std::memset(g_masked.mask.data() + size_t(y) * size_t(g_masked.w) + size_t(x1), value, size_t(x2 - x1 + 1));
}

void PutMaskedBuffer(int32_t x, int32_t y) { PutBuffer(x, y, true); }

void PutWholeBuffer(int32_t x, int32_t y) { PutBuffer(x, y, false); }

void EndMaskedBuffer() {
    if (!g_masked.active) return;
    FramePitch = g_masked.screenPitch;
    const int32_t rows = std::min(ScreenMaxY + 1, RowTableRows());
    for (int32_t y = 0; y < rows; ++y) RowOffsetTable[y] = y * FramePitch;
    FrameBuffer = ScreenFrameBuffer;
    g_masked.active = false;
    g_masked.pixels = {};
    g_masked.mask = {};
}

bool MaskedBufferActive() { return g_masked.active; }
