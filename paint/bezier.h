// The tools that collect points by clicking: the Bezier curve (four points,
// numbered markers on the screen) and the poly line, which becomes a filled
// polygon with ObjectFill on.
#pragma once
#include <cstdint>
#include "gui/display.h"
#include "paint/engine.h"

constexpr int32_t MaxPolygonVertices = 2048;

// A numbered marker on the screen with the pixels it covers.
struct BezierMarker {
    Sprite* Saved = nullptr;                  // none while the marker is off
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;   // the saved screen block
};

// Marker n of slots (1..4) at screen point (x, y): cross, number, the block under it saved.
void DrawBezierMarker(BezierMarker* slots, int32_t x, int32_t y, int32_t n);
void RemoveBezierMarker(BezierMarker* slots, int32_t n); // the saved block back, flushed, freed
// The cubic curve through control points 1..4 (image coordinates) as 100 strokes of dab.
void DrawBezier(const int32_t xs[4], const int32_t ys[4], DabProc dab);
void BezierTool(uint16_t image, int32_t px, int32_t py);   // four clicks, then the curve, undo "beziere"
// Fills the polygon of n image points with the foreground colour at the shapes' opacity,
// anti-aliased at twice the resolution; fewer than 3 points paint nothing.
void FillPolygonAA(uint16_t image, int32_t n, const int32_t* xs, const int32_t* ys);
void PolyLineTool(uint16_t image, int32_t px, int32_t py); // segments by clicks until a right click
