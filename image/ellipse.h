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
// The coverage levels of that ellipse (what FillEllipseAA lays down at full opacity) over
// the part i1..i2, j1..j2 of its box (columns 0..2 rx, rows 0..2 ry), row by row into
// levels; left untouched when either radius is 0.
void EllipseCoverage(int32_t rx, int32_t ry, int32_t i1, int32_t j1, int32_t i2, int32_t j2, uint8_t* levels);
