// The gradient tool: its table, the linear and circle gradients and the drag.
#include "paint/gradtool.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>
#include "gui/strip.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/colour.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/shapes.h"
#include "paint/toolopts.h"

// Turns a mouse drag into a gradient painted on the current layer. GradientTool waits for the
// drag, converts it to image coordinates, saves the undo step and fills this shared table from the
// gradient's stops; then the linear or circle routine picks a table entry for each pixel from its
// place and blends it in. The drawing routines read the table as they find it, so
// BuildToolGradientTable has to run before them. GradientDrawEnds decides in both whether pixels
// beyond the gradient take an end colour or stay untouched.
Pixel ToolGradientTable[ToolGradientEntries];

namespace {

// A gradient entry laid over a pixel: its opacity is the weight.
void Lay(Pixel& p, const Pixel& e) {
    // A fully transparent pixel has no colour worth mixing, so it takes the entry whole,
    // transparency included.
    if (p.T == 255) {
        p = e;
        return;
    }
    const uint8_t w = uint8_t(255 - e.T);
    p.R = Pull(p.R, e.R, w);
    p.G = Pull(p.G, e.G, w);
    p.B = Pull(p.B, e.B, w);
    // An opaque pixel stays opaque whatever the entry; a partly transparent one has its
    // transparency moved towards the entry's.
    if (p.T != 0) p.T = Pull(p.T, e.T, w);
}

// Columns x1..x2 of row y, every pixel laid with entry e.
void LaySpan(uint16_t image, uint16_t layer, int32_t x1, int32_t x2, int32_t y, const Pixel& e, std::vector<Pixel>& row) {
    // Empty spans are normal: a square touching the left edge asks for columns 0 to -1.
    if (x2 < x1) return;
    row.resize(size_t(x2 - x1 + 1));
    ReadImageRow(image, layer, x1, y, x2, row.data());
    for (Pixel& p : row) Lay(p, e);
    WriteImageRow(image, layer, x1, y, x2, row.data());
}

}  // namespace

void BuildToolGradientTable() {
    const GradientRecord* g = CurrentGradient();
    if (!g) return;
    const int stops = std::clamp<int>(g->StopCount, 0, MaxGradientStops);
    if (stops < 1) return;
    const double scale = double(ToolGradientEntries - 1) / 100.0;
    auto entry = [](const GradientStop& s) { return Pixel{s.Red, s.Green, s.Blue, s.Transparency}; };
    // Before the first stop and past the last one the end colours hold, so no
    // entry keeps what an earlier gradient left there.
    const int32_t first = std::clamp(NearestInt(g->Stops[0].Position * scale), 0, ToolGradientEntries);
    // Positions are percentages: 20 gives 20 * 10.23 = 204.6, so entry 205. The lower limit of -1
    // lets the fill after last start at entry 0.
    const int32_t last = std::clamp(NearestInt(g->Stops[stops - 1].Position * scale), -1, ToolGradientEntries - 1);
    std::fill(ToolGradientTable, ToolGradientTable + first, entry(g->Stops[0]));
    std::fill(ToolGradientTable + last + 1, ToolGradientTable + ToolGradientEntries, entry(g->Stops[stops - 1]));
    for (int i = 0; i + 1 < stops; ++i) {
        const GradientStop& a = g->Stops[i];
        const GradientStop& b = g->Stops[i + 1];
        const int32_t s = NearestInt(a.Position * scale), e = NearestInt(b.Position * scale);
        const uint8_t ca[4] = {a.Red, a.Green, a.Blue, a.Transparency};
        const uint8_t cb[4] = {b.Red, b.Green, b.Blue, b.Transparency};
        // Dividing by e - s + 1 keeps the divisor at 1 or more, even for two stops at one
        // position. The last entry falls just short of b: from 0 to 100 over entries 0 to 9, entry
        // 9 gets 90. A following segment starts at that same entry and overwrites it with the
        // exact 100.
        for (int32_t k = std::max(s, 0); k <= std::min(e, ToolGradientEntries - 1); ++k) {
            uint8_t out[4];
            for (int c = 0; c < 4; ++c)
                out[c] = ColorByte(NearestInt(ca[c] + double(k - s) * (cb[c] - ca[c]) / double(e - s + 1)));
            ToolGradientTable[k] = Pixel{out[0], out[1], out[2], out[3]};
        }
    }
}

void DrawLinearGradient(uint16_t image, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    if (!ImageOpen(image)) return;
    const ImageSlot& s = Img(image);
    const uint16_t layer = s.CurrentLayer;
    const int32_t width = s.Width, height = s.Height;
    const double L = std::sqrt(double(bx - ax) * (bx - ax) + double(by - ay) * (by - ay));
    if (L == 0 || width < 1 || height < 1) return;
    const double unit = L / ToolGradientEntries;
    // The direction in whole degrees: the angle whose point at distance L lies nearest to B.
    int32_t best = 10000, angle = 0;
    // Image rows count downwards, hence the minus before the sine. The strict comparison keeps the
    // smallest angle when several land equally near to B.
    for (int32_t t = 0; t < 360; ++t) {
        const double a = t * std::numbers::pi / 180.0;
        const int32_t x = ax + NearestInt(L * std::cos(a)), y = ay - NearestInt(L * std::sin(a));
        const int32_t d = std::abs(x - bx) + std::abs(y - by);
        if (d < best) best = d, angle = t;
    }
    const double f = -(angle * std::numbers::pi / 180.0 + std::numbers::pi / 2);
    const double sn = std::sin(f), cs = std::cos(f);
    const int32_t mx = (bx - ax + 1) / 2, my = (by - ay + 1) / 2;
    std::vector<Pixel> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        ShowProgress(y, height - 1);
        ReadImageRow(image, layer, 0, y, width - 1, row.data());
        const double v = double(y - ay - my);
        for (int32_t x = 0; x < width; ++x) {
            const double u = double(x - ax - mx);
            // The index runs from B back to A, which is why the table is read in reverse below.
            // For A (0,0) and B (100,0), mx is 50 and a unit is 100/1024: x = 100 gives 0 and so
            // entry 1023, x = 50 gives 512 and so entry 511.
            int64_t i = int64_t(std::trunc((u * sn - v * cs + L / 2) / unit));
            if (i < 0 || i > ToolGradientEntries - 1) {
                if (!GradientDrawEnds) continue;
                i = std::clamp<int64_t>(i, 0, ToolGradientEntries - 1);
            }
            Lay(row[size_t(x)], ToolGradientTable[ToolGradientEntries - 1 - i]);
        }
        WriteImageRow(image, layer, 0, y, width - 1, row.data());
    }
}

void DrawCircleGradient(uint16_t image, int32_t cx, int32_t cy, int32_t r) {
    if (!ImageOpen(image) || r <= 0) return;
    const ImageSlot& s = Img(image);
    const uint16_t layer = s.CurrentLayer;
    const int32_t width = s.Width, height = s.Height;
    if (width < 1 || height < 1) return;
    const Pixel outer = ToolGradientTable[ToolGradientEntries - 1];
    std::vector<Pixel> row;
    // The square's columns and rows within the image (64-bit: a huge radius stays in range).
    const int32_t sx1 = int32_t(std::clamp<int64_t>(int64_t(cx) - r, 0, width)),
                  sx2 = int32_t(std::clamp<int64_t>(int64_t(cx) + r, -1, width - 1));
    const int32_t sy1 = int32_t(std::clamp<int64_t>(int64_t(cy) - r, 0, height)),
                  sy2 = int32_t(std::clamp<int64_t>(int64_t(cy) + r, -1, height - 1));
    // The outside spans and the square share no pixel, so a translucent entry is not laid twice on
    // the same spot.
    if (GradientDrawEnds) {
        // Everything outside the square takes the last entry.
        for (int32_t y = 0; y < height; ++y) {
            if (y < sy1 || y > sy2 || sx1 > sx2) {
                LaySpan(image, layer, 0, width - 1, y, outer, row);
                continue;
            }
            LaySpan(image, layer, 0, sx1 - 1, y, outer, row);
            LaySpan(image, layer, sx2 + 1, width - 1, y, outer, row);
        }
    }
    // A square wholly off the image ends here: with cx = -50 and r = 20 the columns clamp to 0 and
    // -1.
    if (sx1 > sx2 || sy1 > sy2) return;
    const double r2 = double(r) * r;
    row.resize(size_t(sx2 - sx1 + 1));
    for (int32_t y = sy1; y <= sy2; ++y) {
        const int64_t dy = int64_t(y) - cy;
        ShowProgress(int32_t(dy + r), 2 * r);
        ReadImageRow(image, layer, sx1, y, sx2, row.data());
        for (int32_t x = sx1; x <= sx2; ++x) {
            const int64_t dx = int64_t(x) - cx;
            // The index follows the squared distance, so no root is needed: half the radius gives
            // entry 256, not 512. At the full radius it is 1024, which already counts as beyond
            // the end.
            int32_t i = NearestInt(ToolGradientEntries * double(dx * dx + dy * dy) / r2);
            if (i > ToolGradientEntries - 1) {
                if (!GradientDrawEnds) continue;
                i = ToolGradientEntries - 1;
            }
            const Pixel& e = ToolGradientTable[i];
            Pixel& p = row[size_t(x - sx1)];
            if (e.T == 0)
                p = e;
            else
                Lay(p, e);
        }
        WriteImageRow(image, layer, sx1, y, sx2, row.data());
    }
}

void GradientTool(uint16_t image, int32_t px, int32_t py) {
    // Without a gradient to draw the table would be left from another one.
    if (!ImageOpen(image) || !CurrentGradient()) return;
    ShapeDrag drag;
    if (!DragShape(image, px, py, ShapeGradientLine, drag)) return;
    if (drag.EX == drag.SX && drag.EY == drag.SY) return;
    ImageSlot& s = Img(image);
    int32_t ax = px, ay = py, bx, by;
    ScreenToImage(image, ax, ay);
    DragPointToImage(image, px, py, drag, drag.EX, drag.EY, bx, by);
    const bool linear = GradientType == 1;
    int32_t r = 0;
    if (!linear) {
        const double dx = drag.EX - drag.SX, dy = drag.EY - drag.SY;
        r = NearestInt(std::sqrt(dx * dx + dy * dy));
        const int32_t z = s.Zoom;
        // The drag was measured in screen pixels. The division drops the remainder, so 30 pixels
        // at Zoom 4 give radius 7, and 3 pixels give 0, which draws nothing.
        if (z > 0) r /= z;
    }
    // A gradient of no length or radius leaves the image as it was, and no step behind.
    if (linear ? (ax == bx && ay == by) : r == 0) return;
    // The undo copy has to be taken before the first pixel changes, and it spans the whole image
    // because the end colours can reach all of it.
    SaveUndoRect(image, s.CurrentLayer, 0, 0, s.Width - 1, s.Height - 1, "gradient");
    BuildToolGradientTable();
    BeginProgress("Creating gradient");
    if (linear)
        DrawLinearGradient(image, ax, ay, bx, by);
    else
        DrawCircleGradient(image, ax, ay, r);
    EndProgress();
    s.Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}
