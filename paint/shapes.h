// The shape tools (line, circle or ellipse, rectangle) with their screen
// previews, the drag loop they share with the gradient tool, the preparation of
// the outline dabs, and the pan tool.
#pragma once
#include <cstdint>

// Kinds of ShapeTool, and the gradient tool's plain dashed line.
enum : int32_t { ShapeLine = 1, ShapeEllipse = 2, ShapeRectangle = 3, ShapeGradientLine = 4 };

// The end of a drag in screen pixels: S the press (moved with the view's
// scrolling), E the pointer at the release.
struct ShapeDrag {
    int32_t SX, SY, EX, EY;
};

// Follows the left button from the view point (px, py) with the kind's preview,
// the ruler cursor, the pointer information and the Alt and Shift locks; false
// when a right click or a lost window ended it. The preview is off afterwards.
bool DragShape(uint16_t image, int32_t px, int32_t py, int32_t kind, ShapeDrag& drag);
// The image point of screen point (x, y) of a drag that began at view point (px, py).
void DragPointToImage(uint16_t image, int32_t px, int32_t py, const ShapeDrag& drag, int32_t x, int32_t y,
                      int32_t& ix, int32_t& iy);

bool BeginShapeStroke();                      // the outline dab may paint: brush FX loaded, weight shift 3
void EndShapeStroke();                        // gives back what BeginShapeStroke took, weight shift 1
// The stroke state every shape starts from: colour, random walk, step and distance.
void StartShapeStroke(uint16_t image);
// Half the active brush plus one pixel: what a dab (brush effects included) can reach.
void DabReach(int32_t& rx, int32_t& ry);

// Paints a finished drag in image coordinates: A the centre or first corner, B the
// pointer; rx, ry the outline ellipse's radii. Records the undo step, renders.
void PaintShape(uint16_t image, int32_t kind, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t rx, int32_t ry);
void ShapeTool(uint16_t image, int32_t px, int32_t py, int32_t kind); // the drag, then PaintShape
void PanTool(uint16_t image);                 // scrolls the view with the pointer while the button is down
