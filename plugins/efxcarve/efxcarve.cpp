// Emboss: every pixel becomes a relief of its difference to its upper-left
// neighbour around mid grey. The rows go from the bottom up and each row from
// right to left, so the neighbour read is always still the original.
#include "plugins/api/pluginapi.h"

namespace {

int32_t X1, Y1, X2, Y2, Row, Counter;
bool Empty = true;

uint8_t Relief(int q, int p) {
    int v = q + 127 - p;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    Empty = true;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) {
        Empty = !TakeRectangle(X1, Y1, X2, Y2);
        Row = Y2;
        Counter = Y1;
    } else if (command == PluginInfo) {
        AddInfoLine("\x07" "Emboss Monochrome\x06");
    }
}

VX_EXPORT void PluginThread(int32_t* done) {
    *done = 0;
    if (Empty || Counter > Y2) {
        *done = 1;
        return;
    }
    ProgressProc(Counter - Y1, Y2 - Y1);
    const int16_t layer = ApiLayer();
    const uint32_t l = uint16_t(layer);
    // At the image's top row and left column the neighbour is taken at the edge.
    const int32_t upRow = Row > 0 ? Row - 1 : 0, upStart = X1 > 0 ? X1 - 1 : 0;
    if (PlainRowAccess(layer, upStart, X2, upRow) && PlainRowAccess(layer, X1, X2, Row)) {
        // Plain copies: both rows in buffers of our own, the result written once.
        static PluginPixel up[MaxRowPixels], row[MaxRowPixels];
        GetRowProc(ApiImage, l, upStart, upRow, X2, up);
        GetRowProc(ApiImage, l, X1, Row, X2, row);
        for (int32_t x = X1; x <= X2; ++x) {
            PluginPixel& q = row[x - X1];
            const PluginPixel& p = up[(x > 0 ? x - 1 : 0) - upStart];
            q.R = Relief(q.R, p.R), q.G = Relief(q.G, p.G), q.B = Relief(q.B, p.B);
        }
        PutRowProc(ApiImage, l, X1, Row, X2, row);
    } else {
        for (int32_t x = X2; x >= X1; --x) {
            PluginPixel p{0, 0, 0, 0}, q{0, 0, 0, 0};
            GetPixelProc(ApiImage, l, x > 0 ? x - 1 : 0, Row > 0 ? Row - 1 : 0, &p);
            GetPixelProc(ApiImage, l, x, Row, &q);
            q.R = Relief(q.R, p.R), q.G = Relief(q.G, p.G), q.B = Relief(q.B, p.B);
            PutPixelProc(ApiImage, l, x, Row, q);
        }
    }
    --Row;
    ++Counter;
    if (Counter > Y2) *done = 1;
}
