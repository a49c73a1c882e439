// The anti-aliased filled ellipse.
//
// The ellipse is walked at twice the resolution with the midpoint walk of the drawing
// primitives; every step fills a span of its two mirrored rows. All spans of one row are
// centred on the same column, so a row is fully described by its widest span: keeping
// only that per row gives the same supersampled mask as filling bytes, without the
// (4 rx + 4) x (4 ry + 4) block a large ellipse would need.
#include "image/ellipse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gui/draw.h"
#include "image/access.h"
#include "image/blendtab.h"
#include "image/slots.h"

namespace {

// The supersampled mask: width columns, and for each row the filled columns
// RowFrom..RowTo (RowFrom > RowTo when the row is clear).
struct SuperRows {
    int32_t Width = 0, Height = 0;
    std::vector<int32_t> From, To;
};
SuperRows g_rows;

void EllipseSpan(int32_t cx, int32_t cy, int32_t dx, int32_t dy) {
    int32_t x1 = cx - dx, x2 = cx + dx;
    // A span reaching past either side is cut back to the mask.
    x1 = std::max(x1, 0);
    x2 = std::min(x2, g_rows.Width - 1);
    if (x1 > x2) return;
    for (const int32_t row : {cy - dy, cy + dy}) {
        if (row < 0 || row >= g_rows.Height) continue;
        g_rows.From[row] = std::min(g_rows.From[row], x1);
        g_rows.To[row] = std::max(g_rows.To[row], x2);
    }
}

// Walks the doubled ellipse of radii rx, ry into g_rows; false when nothing is drawn.
bool BuildSuperRows(int64_t rx, int64_t ry) {
    if (rx <= 0 || ry <= 0 || 2 * rx > MaxEllipseRadius || 2 * ry > MaxEllipseRadius) return false;
    g_rows.Width = int32_t((rx + 1) * 4);
    g_rows.Height = int32_t((ry + 1) * 4);
    g_rows.From.assign(size_t(g_rows.Height), g_rows.Width);
    g_rows.To.assign(size_t(g_rows.Height), -1);
    EllipsePlotProc saved = EllipsePlotter;
    EllipsePlotter = EllipseSpan;
    DrawEllipse(int32_t(2 * rx), int32_t(2 * ry), int32_t(2 * rx), int32_t(2 * ry), 0, 0);
    EllipsePlotter = saved;
    return true;
}

inline int32_t Filled(int32_t col, int32_t row) {
    return col >= g_rows.From[size_t(row)] && col <= g_rows.To[size_t(row)] ? 255 : 0;
}

// Coverage of the pixel at box offset (i, j): the mean of its four supersampled bytes,
// to the nearest integer (63.75 -> 64, 127.5 -> 128, 191.25 -> 191).
inline uint8_t Coverage(int32_t i, int32_t j) {
    const int32_t c = 2 * i, r = 2 * j;
    const int32_t sum = Filled(c, r) + Filled(c + 1, r) + Filled(c, r + 1) + Filled(c + 1, r + 1);
    return uint8_t(std::nearbyint(sum / 4.0));
}

inline uint8_t Pull(uint8_t v, uint8_t t, uint8_t c) { return uint8_t(v + ProductTable[255 - c][int(t) - int(v) + 255]); }

}  // namespace

void EllipseCoverage(int32_t rx, int32_t ry, int32_t i1, int32_t j1, int32_t i2, int32_t j2, uint8_t* levels) {
    rx = std::abs(rx), ry = std::abs(ry);
    if (i1 < 0 || j1 < 0 || i2 > 2 * int64_t(rx) || j2 > 2 * int64_t(ry) || i1 > i2 || j1 > j2) return;
    if (!BuildSuperRows(rx, ry)) return;
    const int64_t width = int64_t(i2) - i1 + 1;
    for (int32_t j = j1; j <= j2; ++j)
        for (int32_t i = i1; i <= i2; ++i) levels[(int64_t(j) - j1) * width + (i - i1)] = Coverage(i, j);
    g_rows.From.clear(), g_rows.To.clear();
}

void FillEllipseAA(uint16_t image, int32_t cx, int32_t cy, int32_t ex, int32_t ey, int32_t mode, int16_t opacity) {
    if (!ImageOpen(image)) return;
    const int64_t rx = std::llabs(int64_t(ex) - cx), ry = std::llabs(int64_t(ey) - cy);
    if (!BuildSuperRows(rx, ry)) return;
    const ImageSlot& s = Img(image);
    // Only pixels that can take the coverage are visited: the image's for painting, the
    // mask's (which may reach outside the image) for the selection.
    int64_t x1, y1, x2, y2;
    if (mode == 4) {
        x1 = 0, y1 = 0, x2 = int64_t(s.Width) - 1, y2 = int64_t(s.Height) - 1;
    } else {
        if (!s.HasSelection) return;
        x1 = s.SelectionX, y1 = s.SelectionY;
        x2 = x1 + s.SelectionWidth - 1, y2 = y1 + s.SelectionHeight - 1;
    }
    x1 = std::max<int64_t>(x1, cx - rx), x2 = std::min<int64_t>(x2, cx + rx);
    y1 = std::max<int64_t>(y1, cy - ry), y2 = std::min<int64_t>(y2, cy + ry);
    const uint16_t layer = s.CurrentLayer;
    const uint8_t o = uint8_t(std::clamp((255 * int32_t(opacity) + 49) / 100, 0, 255));
    uint8_t fr = 0, fg = 0, fb = 0;
    if (mode == 4) GetPaintForeground(fr, fg, fb);
    for (int64_t y = y1; y <= y2; ++y)
        for (int64_t x = x1; x <= x2; ++x) {
            const uint8_t n = Coverage(int32_t(x - cx + rx), int32_t(y - cy + ry));
            if (n == 0) continue;
            if (mode != 4) {
                AddSelectionPixel(image, int32_t(x), int32_t(y), n);
                continue;
            }
            const uint8_t c = uint8_t(std::nearbyint(double(n) * o / 255.0));
            Pixel p{};
            GetImagePixel(image, layer, int32_t(x), int32_t(y), p);
            if (p.T == 255) {
                p = Pixel{fr, fg, fb, uint8_t(255 - c)};
            } else {
                p.R = Pull(p.R, fr, c), p.G = Pull(p.G, fg, c), p.B = Pull(p.B, fb, c);
                if (p.T != 0) p.T = Pull(p.T, 0, c);
            }
            PutImagePixel(image, layer, int32_t(x), int32_t(y), p);
        }
    g_rows.From.clear(), g_rows.To.clear();
}
