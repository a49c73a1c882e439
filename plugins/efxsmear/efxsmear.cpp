// Diagonal blur: every pixel is pulled toward its lower-right neighbours, three
// passes a row, the rows from the bottom of the rectangle up.
#include <algorithm>

#include "plugins/api/pluginapi.h"

namespace {

// Counter climbs from Y1 for progress and the end test while Row falls from Y2; PluginThread moves
// both once per call.
int32_t X1, Y1, X2, Y2, Counter, Row;
bool Empty = true;

// The cast through uint16_t stops sign extension: layer -1 is passed as 65535, not 4294967295.
PluginPixel Get(int16_t layer, int32_t x, int32_t y) {
    PluginPixel p{0, 0, 0, 0};
    GetPixelProc(ApiImage, uint32_t(uint16_t(layer)), x, y, &p);
    return p;
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    // Set before the API check, so a failed check or another command makes PluginThread report
    // done at once.
    Empty = true;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) {
        const PluginRecord& r = *PluginData;
        X1 = r.X1, Y1 = r.Y1, X2 = r.X2, Y2 = r.Y2;
        Counter = Y1;
        Row = Y2;
        Empty = X2 < X1 || Y2 < Y1;
    } else if (command == PluginInfo) {
        AddInfoLine("\x07" "Diagonal Blur\x06");
    }
}

VX_EXPORT void PluginThread(int32_t* done) {
    *done = 0;
    if (Empty || Counter > Y2) {
        *done = 1;
        return;
    }
    ProgressProc(Counter - Y1, Y2 - Y1);
    int16_t layer = ApiLayer();
    // The last column has no right neighbour and is never written.
    int32_t right = std::min(X2, ApiSlot().Width - 2);
    if (right >= X1 && PlainRowAccess(layer, X1, right + 1, Row)) {
        // Plain copies: the passes run in two rows of our own, the result written once.
        static PluginPixel cur[MaxRowPixels + 1], next[MaxRowPixels + 1];
        // Columns X1 to right + 1 inclusive: the extra one is only read, as the last pixel's right
        // neighbour.
        const int32_t count = right + 1 - X1 + 1;
        GetRowProc(ApiImage, uint32_t(uint16_t(layer)), X1, Row, right + 1, cur);
        if (PlainRowAccess(layer, X1, right + 1, Row + 1))
            GetRowProc(ApiImage, uint32_t(uint16_t(layer)), X1, Row + 1, right + 1, next);
        else
            for (int32_t i = 0; i < count; ++i) next[i] = Get(layer, X1 + i, Row + 1);
        // Going right to left, a already holds this pass's result, while next stays fixed through
        // all three passes. Below the first row, next holds rows this run has already blurred, so
        // colour carries upward.
        for (int pass = 0; pass < 3; ++pass)
            for (int32_t i = right - X1; i >= 0; --i) {
                const PluginPixel &a = cur[i + 1], &b = next[i], &c = next[i + 1];
                PluginPixel& d = cur[i];
                // The weights sum to 5, so the result needs no clamp: a 100, b 100, c 200, d 50
                // give 650 / 5 = 130.
                d.R = uint8_t((a.R + b.R + 2 * c.R + d.R) / 5);
                d.G = uint8_t((a.G + b.G + 2 * c.G + d.G) / 5);
                d.B = uint8_t((a.B + b.B + 2 * c.B + d.B) / 5);
            }
        PutRowProc(ApiImage, uint32_t(uint16_t(layer)), X1, Row, right, cur);
    } else {
        // Each pixel is written before the one to its left reads it back. With right < X1 nothing
        // is written and the row just counts as done.
        for (int pass = 0; pass < 3; ++pass)
            for (int32_t x = right; x >= X1; --x) {
                PluginPixel a = Get(layer, x + 1, Row), b = Get(layer, x, Row + 1);
                PluginPixel c = Get(layer, x + 1, Row + 1), d = Get(layer, x, Row);
                d.R = uint8_t((a.R + b.R + 2 * c.R + d.R) / 5);
                d.G = uint8_t((a.G + b.G + 2 * c.G + d.G) / 5);
                d.B = uint8_t((a.B + b.B + 2 * c.B + d.B) / 5);
                PutPixelProc(ApiImage, uint32_t(uint16_t(layer)), x, Row, d);
            }
    }
    --Row;
    ++Counter;
    if (Counter > Y2) *done = 1;
}
