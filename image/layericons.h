// The new, duplicate and delete pictures of the layer buttons, shared by the
// Layer window and the Animation window's frame buttons. Each is a 16 x 16
// line drawing at (x, y) on whatever lies beneath (no background of its own).
#pragma once
#include <cstdint>

void DrawNewLayerIcon(int32_t x, int32_t y);        // a sheet with a green plus
void DrawDuplicateLayerIcon(int32_t x, int32_t y);  // two sheets
void DrawDeleteLayerIcon(int32_t x, int32_t y);     // a red cross
