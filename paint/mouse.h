// The image window's mouse handler: the single way from a press on an image
// to the tools, with the freehand stroke loop of the eraser, brush, spray and
// brush effects, the zoom and colour-pick tools; and the system pointer shape
// for the place under the pointer.
#pragma once
#include <cstdint>
#include "paint/engine.h"

// Click-area procedure of image windows (installed as the view's ImageWindowMouse):
// x, y relative to the window's client origin.
void ImageMousePress(int16_t x, int16_t y);
void FreehandStroke(uint16_t image, int32_t px, int32_t py); // tools 5..8 from the view point px, py
// One segment of a stroke in image coordinates: the dabs, then its rectangle composited and shown.
void StrokeSegment(uint16_t image, int32_t ax, int32_t ay, int32_t bx, int32_t by, DabProc dab);
void PickColor(uint16_t image, int32_t px, int32_t py);      // the foreground colour from the image
void UpdatePointerShape();                   // the system pointer for what lies under the pointer
// The text tool's run for a press (RunTextTool, which reads this module and is
// installed by start-up); none: the text tool takes no presses.
extern void (*TextToolProc)(uint16_t image, int32_t px, int32_t py);
