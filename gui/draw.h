// Drawing primitives and the masked off-screen buffer: outlines, lines and
// ellipses drawn into FrameBuffer through the routine table, the dashed
// previews that save and put back the pixels under them, and an off-screen
// buffer that a whole window is painted into and copied out past a mask.
#pragma once
#include <cstdint>

// ---- outlines and lines (nothing is flushed) ----
void DrawRectOutline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color); // four edges, clipped fills
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);        // single pixels, both ends, clipped

// ---- ellipses ----
// Plots one midpoint step: the four mirrored points of (cx +- dx, cy +- dy).
using EllipsePlotProc = void (*)(int32_t cx, int32_t cy, int32_t dx, int32_t dy);
extern EllipsePlotProc EllipsePlotter;   // installed by callers for modes other than 1..3
extern uint32_t EllipseColor;            // the colour of the last DrawEllipse call
constexpr int32_t MaxEllipseRadius = 1 << 20;   // larger radii draw nothing
// Mode 1 draws in colour, 2 saves the pixels under it and draws it dashed,
// 3 puts the saved pixels back, any other walks it with EllipsePlotter.
void DrawEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t color, int32_t mode);

// ---- the preview line ----
void SaveLineUnder(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // saves the pixels along the line
void DrawDashedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // black and white dashes, flushed
void RestoreLineUnder();                                            // puts the saved pixels back, flushed

// ---- the preview rectangle outline ----
void SaveRubberBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // saves the four edges inside ClipRect
void ShowRubberBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // the four edges as dashed lines
void EraseRubberBand();                                             // puts the saved edges back, flushed

// ---- the masked off-screen buffer ----
// Redirects all drawing into a w x h buffer with a cleared mask; false (and
// nothing changed) when the size is not usable or a buffer is already active.
bool BeginMaskedBuffer(int32_t w, int32_t h);
void FillMaskRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value); // marks mask bytes
void PutMaskedBuffer(int32_t x, int32_t y);   // copies the pixels whose mask byte is 0 to the screen
void PutWholeBuffer(int32_t x, int32_t y);    // copies every pixel to the screen
void EndMaskedBuffer();                       // frees the buffer, drawing goes to the screen again
bool MaskedBufferActive();                    // true between BeginMaskedBuffer and EndMaskedBuffer
