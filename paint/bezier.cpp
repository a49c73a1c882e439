// The Bezier curve and the poly line / polygon tools.
#include "paint/bezier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/lasso.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/colour.h"
#include "paint/gradient.h"
#include "paint/shapes.h"
#include "paint/toolopts.h"
#include "paint/tools.h"

namespace {

// Turns clicks in an image window into painted curves, open lines or filled polygons. One polling
// loop pulls a dashed line from the last point to the pointer and reports which button ended it;
// both tools call it once per point. The points exist as screen positions, as scroll plus view
// offset and as image pixels, and the tools convert between them before painting. Changes go to
// the current layer, with the undo copy taken before the first pixel is written and the image
// rendered again afterwards.
constexpr int32_t ViewLeft = 19, ViewTop = 36, ViewRight = 19, ViewBottom = 19;

// Yields the window an image is shown in. The number is range checked before it indexes
// WindowTable, so a caller may use w only when the result is true.
bool ImageWindow(uint16_t image, uint16_t& w) {
    if (!ImageOpen(image)) return false;
    w = Img(image).Window;
    return w >= 1 && w <= MaxWindows && WindowTable[w].InUse;
}

// Restarts the gradient at its first entry, running forward, for the two paint modes that build
// the table. The tools call it once at their start and not per segment.
void PrepareGradient() {
    if (PaintMode == 4 || PaintMode == 5) {
        BuildGradientTable();
        GradientIndex = 0;
        GradientDirection = 1;
    }
}

// None is not returned by the polling loop; callers test for Left and treat anything else as the
// end of input.
enum class Click { None, Left, Right };

// The pointer's button state between polls: a click is a button going down.
struct Buttons {
    // Starts false so that the press which launched the tool does not count as its first click;
    // the button must be seen up once before a press counts.
    bool leftUp = false;                      // the press that started the tool is still down
    bool rightUp = true;
};

// A dashed line follows the pointer from screen point (sx, sy) until a click;
// a left click leaves the pointer's position in ex, ey. The line is off afterwards.
Click RubberLineToClick(uint16_t image, int32_t px, int32_t py, int32_t sx, int32_t sy, int32_t& ex, int32_t& ey,
                        Buttons& b) {
    // Works by polling. The pixels under the line are saved before it is drawn and put back before
    // every return, so callers can draw on a clean screen. The caller keeps b across calls, so a
    // button still held from the last click is not taken as the next one. On a right click ex and
    // ey stay unset.
    const uint8_t black[4] = {0, 0, 0, 0};
    int32_t lastX, lastY;
    GetMousePos(lastX, lastY);
    SaveLineUnder(sx, sy, lastX, lastY);
    DrawDashedLine(sx, sy, lastX, lastY);
    for (;;) {
        const bool left = MouseButtonDown(LeftButton);
        const bool right = (MouseButtons & RightButton) != 0;
        // Right is tested before left, so when both go down in the same poll the tool ends and no
        // point is added.
        if (right && b.rightUp) {
            b.rightUp = false;
            RestoreLineUnder();
            return Click::Right;
        }
        if (!right) b.rightUp = true;
        if (left && b.leftUp) {
            b.leftUp = false;
            GetMousePos(ex, ey);
            RestoreLineUnder();
            return Click::Left;
        }
        if (!left) b.leftUp = true;
        int32_t mx, my;
        GetMousePos(mx, my);
        if (mx == lastX && my == lastY) {
            RestForInput();
            continue;
        }
        // The old line has to go before the new one is saved; otherwise SaveLineUnder would store
        // dashes as background and they would stay on the screen.
        RestoreLineUnder();
        DrawRulerCursor(image, mx, my);
        // The size counts both end pixels: from 10 to 14 is 5 wide.
        UpdatePointerInfo(image, px, py, std::abs(mx - sx) + 1, std::abs(my - sy) + 1, black);
        SaveLineUnder(sx, sy, mx, my);
        DrawDashedLine(sx, sy, mx, my);
        lastX = mx, lastY = my;
    }
}

// Waits until both buttons are up, so the click that ended a tool starts nothing else.
void WaitButtonsUp() {
    while (MouseButtonDown(LeftButton | RightButton)) RestForInput();
    MouseButtons = 0;
}

// The one composition rule of painting: colour over pixel by coverage c.
void Compose(Pixel& p, const uint8_t colour[3], uint8_t c) {
    // A fully transparent pixel has no colour worth mixing, so it takes the paint colour whole and
    // only its transparency shows the coverage: c = 64 gives T = 191. Other pixels move towards
    // the colour, and towards opaque, by c.
    if (p.T == 255) {
        p = Pixel{colour[0], colour[1], colour[2], uint8_t(255 - c)};
        return;
    }
    p.R = Pull(p.R, colour[0], c);
    p.G = Pull(p.G, colour[1], c);
    p.B = Pull(p.B, colour[2], c);
    if (p.T != 0) p.T = Pull(p.T, 0, c);
}

}  // namespace

// The order matters: free what the slot still holds, save the block, then draw. A block saved
// after drawing would bring the marker back on removal. If nothing lies inside the clip, no block
// is saved.
void DrawBezierMarker(BezierMarker* slots, int32_t x, int32_t y, int32_t n) {
    if (!slots || n < 1 || n > 4) return;
    BezierMarker& m = slots[n - 1];
    FreeSprite(m.Saved);
    // Only what lies inside the clip can be drawn on, so only that is saved.
    m.X1 = std::max(x - 5, ClipRect.x1), m.Y1 = std::max(y - 10, ClipRect.y1);
    m.X2 = std::min(x + 20, ClipRect.x2), m.Y2 = std::min(y + 6, ClipRect.y2);
    if (m.X1 <= m.X2 && m.Y1 <= m.Y2) {
        m.Saved = AllocSprite(m.X2 - m.X1 + 1, m.Y2 - m.Y1 + 1);
        if (m.Saved) ScreenGetBlock(m.X1, m.Y1, m.X2, m.Y2, m.Saved);
    }
    DrawDashedLine(x - 5, y, x + 5, y);
    DrawDashedLine(x, y - 5, x, y + 5);
    const std::string number = std::to_string(n);
    // The digit is drawn twice, one pixel apart, white below and colour 0 on top, so it can be
    // read on light and dark images.
    DrawString(int16_t(x + 4), int16_t(y - 9), number, WhiteColor);
    DrawString(int16_t(x + 3), int16_t(y - 10), number, 0);
    FlushRect(std::max(x + 3, 0), std::max(y - 10, 0), std::min(x + 20, ScreenMaxX), std::min(y + 6, ScreenMaxY));
}

// A slot without a saved block is skipped, so the tool can ask for all four markers even if it was
// cancelled after the first.
void RemoveBezierMarker(BezierMarker* slots, int32_t n) {
    if (!slots || n < 1 || n > 4) return;
    BezierMarker& m = slots[n - 1];
    if (!m.Saved) return;
    ScreenPutBlock(m.X1, m.Y1, m.Saved);
    FlushRect(m.X1, m.Y1, m.X2, m.Y2);
    FreeSprite(m.Saved);
}

void DrawBezier(const int32_t xs[4], const int32_t ys[4], DabProc dab) {
    // The four weights add up to 1 at any t. With xs of 0, 0, 100, 100 and t = 0.5 they are 0.125,
    // 0.375, 0.375, 0.125, which gives x = 50.
    auto at = [&](double t, int32_t& x, int32_t& y) {
        const double u = 1 - t;
        const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
        x = NearestInt(a * xs[0] + b * xs[1] + c * xs[2] + d * xs[3]);
        y = NearestInt(a * ys[0] + b * ys[1] + c * ys[2] + d * ys[3]);
    };
    int32_t x0, y0;
    at(0, x0, y0);
    double t = 0;
    // Steps of 0.01 added up: the hundredth passes 1 and ends the curve.
    for (int k = 0; k < 100; ++k) {
        t += 0.01;
        int32_t x, y;
        at(t, x, y);
        StrokeLine(x0, y0, x, y, dab);
        x0 = x, y0 = y;
    }
}

void BezierTool(uint16_t image, int32_t px, int32_t py) {
    uint16_t w;
    if (!ImageWindow(image, w)) return;
    ImageSlot& s = Img(image);
    const WindowRecord& r = WindowTable[w];
    SetStatusText("Enter 4 points with left mouse button clicking to draw Bezier curve.");
    PrepareGradient();
    int32_t sx[4], sy[4];
    // px is scroll plus view offset, so the scroll comes off and the window's left edge and the 19
    // pixel ruler margin go on: X1 = 100, px = 250 and ScrollX = 200 give 169.
    sx[0] = r.X1 + ViewLeft + px - s.ScrollX;
    sy[0] = r.Y1 + ViewTop + py - s.ScrollY;
    BezierMarker markers[4];
    PushClip(r.X1 + ViewLeft, r.Y1 + ViewTop, r.X2 - ViewRight, r.Y2 - ViewBottom);
    DrawBezierMarker(markers, sx[0], sy[0], 1);
    Buttons buttons;
    bool cancelled = false;
    for (int32_t n = 1; n < 4; ++n) {
        const Click c = RubberLineToClick(image, px, py, sx[n - 1], sy[n - 1], sx[n], sy[n], buttons);
        if (c != Click::Left) {
            cancelled = true;
            break;
        }
        DrawBezierMarker(markers, sx[n], sy[n], n + 1);
    }
    // Removed in reverse order because markers may overlap: the block saved for a later one can
    // contain pixels of an earlier one.
    for (int32_t n = 4; n >= 1; --n) RemoveBezierMarker(markers, n);
    PopClip();
    // The last click is let go before anything is painted, so it starts no other tool.
    WaitButtonsUp();
    // Both early exits come before the undo copy and the Changed flag, so a cancelled curve leaves
    // the image as it was.
    if (cancelled) {
        ResetStatusText();
        return;
    }
    if (!BeginShapeStroke()) {
        ResetStatusText();
        return;
    }
    SaveUndoRect(image, s.CurrentLayer, 0, 0, s.Width - 1, s.Height - 1, "beziere");
    s.Changed = 1;
    MarkImageStateChanged();
    StartShapeStroke(image);
    int32_t xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
        // Each click becomes an offset from the first point, added to px and py: a click 30 screen
        // pixels to the right of the start gives px + 30. ScreenToImage then turns that into image
        // pixels.
        xs[k] = px + (sx[k] - sx[0]), ys[k] = py + (sy[k] - sy[0]);
        ScreenToImage(image, xs[k], ys[k]);
    }
    DrawBezier(xs, ys, ObjectDabProc());
    EndShapeStroke();
    InvalidateImage(image);
    RenderImage(image);
    ResetStatusText();
}

// Draws the polygon into a mask with 2 x 2 samples per image pixel, then blends the foreground
// colour row by row by how many samples are covered. It takes no undo copy and renders nothing;
// the caller does both.
void FillPolygonAA(uint16_t image, int32_t n, const int32_t* xs, const int32_t* ys) {
    if (!ImageOpen(image) || n < 3 || !xs || !ys) return;
    n = std::min(n, MaxPolygonVertices);
    const ImageSlot& s = Img(image);
    const int32_t width = s.Width, height = s.Height;
    int32_t minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int32_t i = 1; i < n; ++i) {
        minX = std::min(minX, xs[i]), maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]), maxY = std::max(maxY, ys[i]);
    }
    // Points come from the screen; far-off ones are no polygon anyone drew.
    constexpr int32_t Far = 1 << 20;
    // This bound also keeps the subtraction and doubling below well inside 32 bits.
    if (minX < -Far || minY < -Far || maxX > Far || maxY > Far) return;
    // Only the part over the image is sampled: the mask never outgrows the image.
    const int32_t ox = std::max(minX, 0), oy = std::max(minY, 0);
    const int32_t ex = std::min(maxX, width - 1), ey = std::min(maxY, height - 1);
    if (ox > ex || oy > ey) return;
    // Twice the resolution, as the lasso samples its polygon.
    std::vector<int32_t> mx(static_cast<size_t>(n)), my(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) mx[size_t(i)] = (xs[i] - ox) * 2, my[size_t(i)] = (ys[i] - oy) * 2;
    // For ox = 10 and ex = 12 the mask is 8 wide; the loop below reads columns 0 to 5 and the rest
    // is margin.
    const int32_t bw = 2 * (ex - ox) + 4, bh = 2 * (ey - oy) + 4;
    std::vector<uint8_t> mask(size_t(bw) * size_t(bh), 0);
    SuperMask = mask.data();
    SuperMaskWidth = bw, SuperMaskHeight = bh;
    ScanFillPolygon(n, mx.data(), my.data());
    // SuperMask is shared and points into a local vector, so it is cleared before that memory goes
    // away.
    SuperMask = nullptr;
    SuperMaskWidth = SuperMaskHeight = 0;
    uint8_t fg[3], bg[3];
    PaintColorBytes(fg, bg);
    const uint16_t layer = s.CurrentLayer;
    const int32_t o = PercentWeight(std::clamp<int32_t>(ObjectOpacity, 1, 100));
    const int32_t w = ex - ox + 1;
    std::vector<Pixel> row(static_cast<size_t>(w));
    for (int32_t i = 0; i <= ey - oy; ++i) {
        const int32_t y = oy + i;
        ReadImageRow(image, layer, ox, y, ex, row.data());
        for (int32_t j = 0; j < w; ++j) {
            const uint8_t* r0 = &mask[size_t(2 * i) * size_t(bw) + size_t(2 * j)];
            const uint8_t* r1 = r0 + bw;
            // Averages the four samples: 255, 0, 0, 0 gives 64. With o = 128 the coverage becomes
            // 64 * 128 / 255, rounded to 32.
            const int32_t level = NearestInt((int32_t(r0[0]) + r0[1] + r1[0] + r1[1]) / 4.0);
            if (level == 0) continue;
            const int32_t c = NearestInt(double(level) * o / 255.0);
            if (c > 0) Compose(row[size_t(j)], fg, uint8_t(c));
        }
        WriteImageRow(image, layer, ox, y, ex, row.data());
    }
}

void PolyLineTool(uint16_t image, int32_t px, int32_t py) {
    uint16_t w;
    if (!ImageWindow(image, w)) return;
    ImageSlot& s = Img(image);
    const WindowRecord& r = WindowTable[w];
    PrepareGradient();
    // Read once, so the tool stays in one mode for its whole run: filled collects vertices and
    // paints at the end, unfilled paints each segment as it is clicked.
    const bool fill = ObjectFill;
    std::vector<int32_t> vx, vy;
    auto addVertex = [&](int32_t x, int32_t y) {
        // At the limit the newest vertex replaces the last one, so the polygon still closes from
        // the latest click and the vectors never outgrow their reserve.
        if (int32_t(vx.size()) >= MaxPolygonVertices) vx.pop_back(), vy.pop_back();
        vx.push_back(x);
        vy.push_back(y);
    };
    if (fill) {
        vx.reserve(MaxPolygonVertices), vy.reserve(MaxPolygonVertices);
        int32_t ix = px, iy = py;
        ScreenToImage(image, ix, iy);
        addVertex(ix, iy);
    }
    int32_t sx = r.X1 + ViewLeft + px - s.ScrollX, sy = r.Y1 + ViewTop + py - s.ScrollY;
    const int32_t clipX1 = r.X1 + ViewLeft, clipY1 = r.Y1 + ViewTop, clipX2 = r.X2 - ViewRight, clipY2 = r.Y2 - ViewBottom;
    Buttons buttons;
    bool firstSegment = true;
    for (;;) {
        SetPointerShape(4);
        int32_t ex, ey;
        PushClip(clipX1, clipY1, clipX2, clipY2);
        const Click c = RubberLineToClick(image, px, py, sx, sy, ex, ey, buttons);
        PopClip();
        if (c != Click::Left) {
            SetPointerShape(1);
            WaitButtonsUp();
            // Without fill there is nothing left to do, since each segment was already painted
            // with its own undo step.
            if (!fill || !ImageOpen(image)) return;
            s.Changed = 1;
            MarkImageStateChanged();
            SaveUndoRect(image, s.CurrentLayer, 0, 0, s.Width - 1, s.Height - 1, "polygon");
            FillPolygonAA(image, int32_t(vx.size()), vx.data(), vy.data());
            InvalidateImage(image);
            RenderImage(image);
            return;
        }
        const int32_t nx = px + (ex - sx), ny = py + (ey - sy);
        if (!fill) {
            if (!BeginShapeStroke()) return;
            int32_t ax = px, ay = py, bx = nx, by = ny;
            ScreenToImage(image, ax, ay);
            ScreenToImage(image, bx, by);
            s.Changed = 1;
            MarkImageStateChanged();
            SaveUndoRect(image, s.CurrentLayer, 0, 0, s.Width - 1, s.Height - 1, "poly line");
            // Spacing and fade run on across the segments of one poly line.
            const int32_t step = StrokeStep, distance = StrokeDistance;
            StartShapeStroke(image);
            if (!firstSegment) StrokeStep = step, StrokeDistance = distance;
            StrokeLine(ax, ay, bx, by, ObjectDabProc());
            EndShapeStroke();
            InvalidateImage(image);
            RenderImage(image);
        } else {
            // The rubber line was wiped on the click, so the fixed edge is drawn again and stays
            // visible while the next point is chosen.
            PushClip(clipX1, clipY1, clipX2, clipY2);
            DrawDashedLine(sx, sy, ex, ey);
            PopClip();
            int32_t ix = nx, iy = ny;
            ScreenToImage(image, ix, iy);
            addVertex(ix, iy);
        }
        firstSegment = false;
        // The screen point and its scroll-based twin move together; the offset arithmetic for the
        // next click relies on both naming the same place.
        sx = ex, sy = ey;
        px = nx, py = ny;
    }
}
