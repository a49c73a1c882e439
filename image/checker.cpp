// The chessboard behind previews.
#include "image/checker.h"

#include "gui/display.h"

// Both corners are included. Cells count from the screen origin: (5, 9) gives 1 + 2, odd, so
// white.
void DrawCheckerboard(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint32_t grey = MakeColor(192, 192, 192);
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x)
            ScreenPutPixelClipped(x, y, ((x / 4) + (y / 4)) % 2 != 0 ? WhiteColor : grey);
}
