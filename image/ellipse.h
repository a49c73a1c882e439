// The anti-aliased filled ellipse: drawn at twice the resolution per axis and averaged
// down, so each pixel gets the coverage 0, 64, 128, 191 or 255. Painted into the current
// layer (the filled-ellipse shape) or added into the selection (the ellipse marquee).
#pragma once
#include <cstdint>

// Centre (cx, cy), radii |ex - cx| and |ey - cy|. Mode 4 composes the painting foreground
// colour into the current layer at opacity percent (1..100); any other mode adds the
// coverage into the selection (AddSelectionPixel). Either radius 0 paints nothing.
void FillEllipseAA(uint16_t image, int32_t cx, int32_t cy, int32_t ex, int32_t ey, int32_t mode,
                   int16_t opacity = 100);
// The coverage levels of that ellipse over its box (2 rx + 1) x (2 ry + 1), row by row:
// what FillEllipseAA lays down at full opacity. Empty when either radius is 0.
void EllipseCoverage(int32_t rx, int32_t ry, uint8_t* levels);
