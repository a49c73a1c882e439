// The lasso: a free-hand path dragged over an image window, drawn as marching ants,
// closed into a polygon, filled at twice the resolution and averaged down into the
// selection (replacing it, or added to it with Alt).
#pragma once
#include <cstdint>

constexpr int32_t MaxLassoPoints = 2048;

// One non-horizontal edge of the polygon fill; scan lines run from large y to small y.
struct PolygonEdge {
    int32_t UpperY;            // the larger y after shortening
    double X;                  // x on the current scan line
    int32_t LinesLeft;         // scan lines still covered
    double Step;               // dx / dy, subtracted at each step down
};

// The supersampled mask the polygon fill writes (0 outside, 255 inside), bw x bh bytes.
extern uint8_t* SuperMask;
extern int32_t SuperMaskWidth, SuperMaskHeight;

void MarchingAntsPen(int32_t x, int32_t y);   // white where (x + y) div 4 is even, else black; flushed
// Fills the polygon of n vertices (closed back to the first) into SuperMask with 255.
void ScanFillPolygon(int32_t n, const int32_t* xs, const int32_t* ys);
// The lasso's drag from the press at view point (x, y) of the image's window, to the release.
void LassoSelect(uint16_t image, int32_t x, int32_t y);
// The path of n points in image coordinates made the selection: replacing it, or added
// with add; fewer than 3 points, or all on one row or column, remove the selection.
void LassoPolygonSelect(uint16_t image, int32_t n, const int32_t* xs, const int32_t* ys, bool add);
