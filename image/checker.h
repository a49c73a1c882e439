// The chessboard drawn behind previews of colours that may be transparent.
#pragma once
#include <cstdint>

// 4 x 4 cells: white where (x div 4) + (y div 4) is odd, grey 192 where even; clipped.
void DrawCheckerboard(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
