// The lasso and its scan-line polygon fill.
#include "image/lasso.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/display.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/view.h"

// Tracks the pointer while the left button is held, turns the screen path into image points and
// lays the enclosed polygon into the image's selection. LassoSelect collects the path and passes
// it to LassoPolygonSelect, which doubles the coordinates, lets ScanFillPolygon fill a temporary
// mask and averages each 2 x 2 block into one selection level. SuperMask and its two sizes are
// shared state that LassoPolygonSelect sets for the length of one fill. The selection changes only
// after the button is released, so a drag cancelled with the right button leaves it as it was.
uint8_t* SuperMask = nullptr;
int32_t SuperMaskWidth = 0, SuperMaskHeight = 0;

namespace {

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
inline int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

// Both ends are inclusive and are clipped to the mask, so the polygon fill needs no bounds checks
// of its own.
void FillSpan(int32_t y, int32_t x1, int32_t x2) {
    if (!SuperMask || y < 0 || y >= SuperMaskHeight || x2 < x1) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, SuperMaskWidth - 1);
    for (int32_t x = x1; x <= x2; ++x) SuperMask[int64_t(y) * SuperMaskWidth + x] = 255;
}

void RemoveSelection(uint16_t image) {
    ImageSlot& s = Img(image);
    if (s.HasSelection == 1) {
        BlockHandle h = s.SelectionBlock;
        FreeBlock(h);
    }
    // The handle is cleared with the flag, so the freed block cannot be reached through the slot,
    // and both go before the redraw.
    s.SelectionBlock = 0;
    s.HasSelection = 0;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

// An image-sized selection at 0, 0 with every level 0, when the image has none.
bool EnsureSelection(uint16_t image) {
    ImageSlot& s = Img(image);
    if (s.HasSelection == 1) return true;
    const int32_t w = s.Width, h = s.Height;
    if (w < 1 || h < 1 || w > MaxImageSide || h > MaxImageSide) return false;
    BlockHandle b = 0;
    AllocBlock(b, w * h);
    if (BlockTable[b].memory) std::memset(BlockTable[b].memory, 0, size_t(w) * h);
    s.SelectionBlock = b;
    s.SelectionWidth = w, s.SelectionHeight = h, s.SelectionX = 0, s.SelectionY = 0;
    s.HasSelection = 1;
    return true;
}

// Integer division rounding toward minus infinity (points left of the view).
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void MarchingAntsPen(int32_t x, int32_t y) {
    // Colours change every four pixels along a row or column, but every two on a diagonal where x
    // and y grow together.
    ScreenPutPixelClipped(x, y, ((x + y) / 4) % 2 == 0 ? WhiteColor : 0);
    FlushPixel(x, y);
}

void ScanFillPolygon(int32_t n, const int32_t* xs, const int32_t* ys) {
    if (n < 2) return;
    std::vector<PolygonEdge> table;
    table.reserve(n);
    int32_t minY = ys[0];
    for (int32_t i = 0; i < n; ++i) minY = std::min(minY, ys[i]);
    for (int32_t e = 0; e < n; ++e) {
        // Edge from vertex e - 1 (cyclically) to vertex e.
        const int32_t from = e == 0 ? n - 1 : e - 1;
        const int32_t x1 = xs[from], y1 = ys[from], x2 = xs[e];
        int32_t y2 = ys[e];
        if (y1 == y2) {
            FillSpan(y1, x1, x2);
            continue;
        }
        // Looks past a horizontal run for the next vertex at another height, since that height
        // tells whether the path goes on in the same direction or turns back at y2.
        int32_t yNext = y2;
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t v = ys[(e + k) % n];
            if (v != y2) {
                yNext = v;
                break;
            }
        }
        const double step = double(x2 - x1) / double(y2 - y1);
        const bool down = y1 > y2;
        // With heights 0, 4, 10 the first edge is cut to 0..3 and the second keeps row 4, so that
        // row has one crossing there and the pairing stays even. At a peak or valley both edges
        // keep the vertex. If the first edge runs from x 0 to 8, its step is 2 and it starts at x
        // = 6 on row 3.
        bool shortened = false;
        // A vertex the path passes straight through counts on one edge only.
        if (y1 < y2 && y2 < yNext) y2 -= 1, shortened = true;
        else if (y1 > y2 && y2 > yNext) y2 += 1, shortened = true;
        PolygonEdge edge;
        edge.UpperY = std::max(y1, y2);
        edge.X = down ? x1 : (shortened ? x2 - step : x2);
        edge.LinesLeft = std::abs(y2 - y1) + 1;
        edge.Step = step;
        auto at = table.begin();
        while (at != table.end() && at->UpperY >= edge.UpperY) ++at;
        // The table stays sorted by UpperY, largest first, which lets the scan below take in edges
        // by moving end forward only.
        table.insert(at, edge);
    }
    if (table.empty()) return;
    size_t start = 0, end = 0;
    std::vector<PolygonEdge*> active;
    for (int32_t y = table[0].UpperY; y >= minY; --y) {
        while (end < table.size() && table[end].UpperY >= y) ++end;
        while (start < end && table[start].LinesLeft <= 0) ++start;
        active.clear();
        // Finished edges can still lie between start and end, so each is tested again; the live
        // ones are insertion-sorted by X because edges may cross between rows.
        for (size_t i = start; i < end; ++i)
            if (table[i].LinesLeft > 0) {
                PolygonEdge* p = &table[i];
                size_t k = active.size();
                active.push_back(p);
                while (k > 0 && active[k - 1]->X > p->X) active[k] = active[k - 1], --k;
                active[k] = p;
            }
        // Even-odd rule: the stretch between the first and second crossing is inside, between the
        // second and third outside, so the overlaps of a self-crossing path can stay empty.
        for (size_t i = 0; i + 1 < active.size(); i += 2) FillSpan(y, Nearest(active[i]->X), Nearest(active[i + 1]->X));
        for (PolygonEdge* p : active) {
            p->LinesLeft -= 1;
            p->X -= p->Step;
        }
    }
}

void LassoPolygonSelect(uint16_t image, int32_t n, const int32_t* xs, const int32_t* ys, bool add) {
    if (!ImageOpen(image)) return;
    if (n < 3) {
        RemoveSelection(image);
        return;
    }
    n = std::min(n, MaxLassoPoints);
    int32_t minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int32_t i = 1; i < n; ++i) {
        minX = std::min(minX, xs[i]), maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]), maxY = std::max(maxY, ys[i]);
    }
    if (minX == maxX || minY == maxY) {
        RemoveSelection(image);
        return;
    }
    std::vector<int32_t> sx(n), sy(n);
    for (int32_t i = 0; i < n; ++i) sx[i] = (xs[i] - minX) * 2, sy[i] = (ys[i] - minY) * 2;
    // The last doubled vertex lies at 2 * (maxX - minX); the extra 4 leaves a margin and keeps
    // both sides even for the 2 x 2 averaging.
    const int32_t bw = 2 * (maxX - minX) + 4, bh = 2 * (maxY - minY) + 4;
    std::vector<uint8_t> mask(size_t(bw) * bh, 0);
    SuperMask = mask.data();
    SuperMaskWidth = bw, SuperMaskHeight = bh;
    ScanFillPolygon(n, sx.data(), sy.data());
    // The mask is a local vector, so the global pointer must not outlive this call.
    SuperMask = nullptr;
    if (!EnsureSelection(image)) return;
    ImageSlot& s = Img(image);
    const int32_t mw = s.SelectionWidth, mh = s.SelectionHeight;
    // Without add the old levels are zeroed first, otherwise the new coverage would be added on
    // top of them.
    if (!add) ModifySelectionRect(image, 0, 0, mw - 1, mh - 1, 0, 1);
    // The first point lies (sx, sy) / 2 from the box's corner: the box starts at minX, minY.
    const int32_t X0 = xs[0] - sx[0] / 2, Y0 = ys[0] - sy[0] / 2;
    for (int32_t i = 0; i < bh / 2; ++i)
        for (int32_t j = 0; j < bw / 2; ++j) {
            const uint8_t* r0 = &mask[size_t(2 * i) * bw + 2 * j];
            const uint8_t* r1 = r0 + bw;
            // One, two, three or four filled samples give 64, 128, 191 or 255; two make 127.5,
            // which goes to the even 128.
            const int32_t level = Nearest((int32_t(r0[0]) + r0[1] + r1[0] + r1[1]) / 4.0);
            if (level != 0) AddSelectionPixel(image, X0 + j, Y0 + i, uint8_t(level));
        }
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

void LassoSelect(uint16_t image, int32_t x, int32_t y) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const uint16_t w = s.Window;
    if (w < 1 || w > MaxWindows || !WindowTable[w].InUse) return;
    const WindowRecord& r = WindowTable[w];
    const int32_t scrollX = s.ScrollX, scrollY = s.ScrollY;
    std::vector<int16_t> px, py;
    px.reserve(MaxLassoPoints), py.reserve(MaxLassoPoints);
    px.push_back(int16_t(r.X1 + 19 + x - scrollX));
    py.push_back(int16_t(r.Y1 + 36 + y - scrollY));
    int32_t lastX = px[0], lastY = py[0];
    PushClip(r.X1 + 19, r.Y1 + 36, r.X2 - 19, r.Y2 - 19);
    bool cancelled = false;
    while (MouseButtonDown(LeftButton)) {
        if (MouseButtons & RightButton) {
            cancelled = true;
            break;
        }
        int32_t mx, my;
        GetMousePos(mx, my);
        if (mx == lastX && my == lastY) {
            RestForInput();
            continue;
        }
        // The segment in single pixels, from the last point to the pointer.
        const int32_t dx = std::abs(mx - lastX), dy = std::abs(my - lastY);
        // The pointer has moved, so steps is at least 1 and the divisions below are defined. From
        // (0, 0) to (4, 2) it draws four pixels, one per column.
        const int32_t steps = std::max(dx, dy);
        for (int32_t k = 1; k <= steps; ++k)
            MarchingAntsPen(lastX + Nearest(double(mx - lastX) * k / steps), lastY + Nearest(double(my - lastY) * k / steps));
        if (int32_t(px.size()) < MaxLassoPoints) {
            px.push_back(int16_t(mx));
            py.push_back(int16_t(my));
        } else {
            // A full path keeps its size and moves its last point, so it still ends at the
            // pointer.
            px.back() = int16_t(mx);
            py.back() = int16_t(my);
        }
        lastX = mx, lastY = my;
    }
    PopClip();
    if (cancelled) {
        DrawWindow(w);
        return;
    }
    // Screen points to image points through the view's zoom.
    const int32_t z = std::clamp<int32_t>(int32_t{s.Zoom}, 0, MaxZoom);
    const int32_t n = int32_t(px.size());
    std::vector<int32_t> ix(n), iy(n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t vx = px[i] - (r.X1 + 19), vy = py[i] - (r.Y1 + 36);
        // A zoom of 0 counts as one screen pixel per image pixel. At zoom 4 an offset of 7 falls
        // in image column 1 of the view.
        ix[i] = scrollX + (z > 0 ? FloorDiv(vx, z) : vx);
        iy[i] = scrollY + (z > 0 ? FloorDiv(vy, z) : vy);
    }
    // Alt is read at the release. A click without movement leaves one point, which makes
    // LassoPolygonSelect remove the selection.
    LassoPolygonSelect(image, n, ix.data(), iy.data(), AltKeyDown());
    DrawWindow(w);
}
