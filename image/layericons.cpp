// Small line drawings of our own for the layer and frame buttons.
#include "image/layericons.h"

#include "gui/display.h"
#include "gui/draw.h"

namespace {
// Draws the button pictures from rectangle outlines and lines at fixed offsets from (x, y).
// Colours are made through ActiveMakeColor at every draw, so none is kept between draws.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return ActiveMakeColor(r, g, b); }
}  // namespace

void DrawNewLayerIcon(int32_t x, int32_t y) {
    DrawRectOutline(x + 3, y + 2, x + 12, y + 13, Rgb(0, 0, 0));
    DrawLine(x + 7, y + 5, x + 7, y + 10, Rgb(0, 128, 0));
    DrawLine(x + 5, y + 7, x + 10, y + 7, Rgb(0, 128, 0));
    // Together with row y + 7 this makes the horizontal arm two pixels thick.
    DrawLine(x + 5, y + 8, x + 10, y + 8, Rgb(0, 128, 0));
}

void DrawDuplicateLayerIcon(int32_t x, int32_t y) {
    DrawRectOutline(x + 2, y + 2, x + 9, y + 10, Rgb(0, 0, 0));
    DrawRectOutline(x + 5, y + 5, x + 12, y + 13, Rgb(0, 0, 0));
}

void DrawDeleteLayerIcon(int32_t x, int32_t y) {
    DrawLine(x + 3, y + 3, x + 12, y + 12, Rgb(200, 0, 0));
    // Each arm is a pair of neighbouring lines, for a thicker stroke.
    DrawLine(x + 4, y + 3, x + 12, y + 11, Rgb(200, 0, 0));
    DrawLine(x + 12, y + 3, x + 3, y + 12, Rgb(200, 0, 0));
    DrawLine(x + 11, y + 3, x + 3, y + 11, Rgb(200, 0, 0));
}
