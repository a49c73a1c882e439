// Noise remover: neighbouring pixels of a row that differ strongly are pulled
// toward each other, the change carried along the row from left to right.
#include "plugins/api/pluginapi.h"

namespace {

int32_t X1, Y1, X2, Y2, NextRow;
bool Empty = true;

void PullChannelsTogether(uint8_t& a, uint8_t& b) {
    int d = a > b ? a - b : b - a;
    int p = d > 64 ? 32 : d > 32 ? 16 : d > 16 ? 8 : 0;
    if (p == 0) return;
    // d > p, so neither value crosses the other or leaves 0..255.
    if (a > b) a = uint8_t(a - p), b = uint8_t(b + p);
    else a = uint8_t(a + p), b = uint8_t(b - p);
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    Empty = true;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) {
        const PluginRecord& r = *PluginData;
        X1 = r.X1, Y1 = r.Y1, X2 = r.X2, Y2 = r.Y2;
        NextRow = Y1;
        Empty = X2 < X1 || Y2 < Y1;
    } else if (command == PluginInfo) {
        AddInfoLine("\x07Noise Remover\x06");
    }
}

VX_EXPORT void PluginThread(int32_t* done) {
    *done = 0;
    if (Empty || NextRow > Y2) {
        *done = 1;
        return;
    }
    int32_t y = NextRow;
    ProgressProc(y - Y1, Y2 - Y1);
    uint32_t layer = uint16_t(ApiLayer());
    if (X2 > X1 && PlainRowAccess(int16_t(layer), X1, X2, y)) {
        // Plain copies: the row is smoothed in a buffer of our own and written once.
        static PluginPixel row[MaxRowPixels];
        GetRowProc(ApiImage, layer, X1, y, X2, row);
        for (int32_t i = 0; i < X2 - X1; ++i) {
            PullChannelsTogether(row[i].R, row[i + 1].R);
            PullChannelsTogether(row[i].G, row[i + 1].G);
            PullChannelsTogether(row[i].B, row[i + 1].B);
        }
        PutRowProc(ApiImage, layer, X1, y, X2, row);
        ++NextRow;
        if (NextRow > Y2) *done = 1;
        return;
    }
    for (int32_t x = X1; x < X2; ++x) {
        PluginPixel p{0, 0, 0, 0}, q{0, 0, 0, 0};
        GetPixelProc(ApiImage, layer, x, y, &p);
        GetPixelProc(ApiImage, layer, x + 1, y, &q);
        PullChannelsTogether(p.R, q.R);
        PullChannelsTogether(p.G, q.G);
        PullChannelsTogether(p.B, q.B);
        PutPixelProc(ApiImage, layer, x, y, p);
        PutPixelProc(ApiImage, layer, x + 1, y, q);
    }
    ++NextRow;
    if (NextRow > Y2) *done = 1;
}
