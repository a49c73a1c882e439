// The gradient tool: a drag across the image draws the current gradient into
// the current layer, linear from the press to the release or in circles around
// the press, over the whole image with the areas beyond it when
// GradientDrawEnds is on.
#pragma once
#include <cstdint>
#include "image/access.h"

constexpr int32_t ToolGradientEntries = 1024;
extern Pixel ToolGradientTable[ToolGradientEntries];   // the gradient being drawn, R, G, B, T

void BuildToolGradientTable();                // 1024 entries from the current gradient's stops
// The drawing itself, with the table built and no undo step of its own.
void DrawLinearGradient(uint16_t image, int32_t ax, int32_t ay, int32_t bx, int32_t by); // first stop at A
void DrawCircleGradient(uint16_t image, int32_t cx, int32_t cy, int32_t r);             // first stop at the centre
void GradientTool(uint16_t image, int32_t px, int32_t py); // the drag, the undo step "gradient", drawing, render
