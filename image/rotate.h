// Rotation of the current layer by a free angle: the small "Rotate" tool window with
// its dashed outline of the turned content, and the bilinear resampling of OK into a
// layer of the turned size, trimmed to its visible pixels, as one undo step.
#pragma once
#include <cstdint>

extern int16_t RotateAngle;                   // -359..359 degrees; 0 each time the command starts
extern uint16_t RotateWindow;                 // the tool window while the command runs, else 0

// Screen corners of the outline and the box around them.
struct RotateOutline {
    int32_t cx, cy;                           // the centre turned about
    int32_t x[4], y[4];                       // corners before turning: (x1, y1), (x2, y1), (x2, y2), (x1, y2)
    int32_t rx[4], ry[4];                     // the same turned
    int32_t bx1, by1, bx2, by2;               // their box
};

void RotateLayerByAngle(uint16_t image);      // the whole command: returns after OK or cancel
// The corners turned by the angle about their centre, and their box (RotatedBounds).
void RotatedBounds(RotateOutline& o, double radians);
void DrawRotateOutline(RotateOutline& o, double radians); // saves the screen under the box, draws the sides
void EraseRotateOutline();                    // puts the saved screen back and shows it
// OK's work: the layer turned by degrees about its centre, with its own pixels whatever
// is being edited; originX, originY is the screen place of image point 0, 0 (which
// decides the rounding of the turned corners, as the outline's does).
void ApplyLayerRotation(uint16_t image, uint16_t layer, int16_t degrees, int32_t originX, int32_t originY);
