// Gradients pixelate: the rectangle is cut into blocks laid from its top-left
// corner, and every block becomes a smooth gradient between its corner colours.
#include "plugins/api/pluginapi.h"

namespace {

int32_t X1, Y1, X2, Y2;

struct Corner {
    double r, g, b;
};

PluginPixel Get(uint32_t layer, int32_t x, int32_t y) {
    PluginPixel p{0, 0, 0, 0};
    GetPixelProc(ApiImage, layer, x, y, &p);
    return p;
}

// A corner of a block that reaches past the image is read at the image's edge.
Corner ReadCorner(uint32_t layer, int32_t x, int32_t y) {
    const ImageSlot& s = ApiSlot();
    x = x < s.Width - 1 ? x : s.Width - 1;
    y = y < s.Height - 1 ? y : s.Height - 1;
    PluginPixel p = Get(layer, x, y);
    return Corner{double(p.R), double(p.G), double(p.B)};
}

// The nearest integer, halves to even (as lrint in the default rounding mode), kept
// to a byte. Adding and taking away 1.5 x 2^52 rounds exactly for |v| < 2^51, and
// unlike lrint it lets the compiler work on several columns at once.
inline uint8_t Nearest(double v) {
    constexpr double Shift = 6755399441055744.0;
    double n = (v + Shift) - Shift;
    n = n < 0 ? 0 : n > 255 ? 255 : n;
    return uint8_t(int32_t(n));
}

// Per column of the current row of blocks: the top value of each channel and the
// step down to the bottom one, and the channels of the row being written.
struct Columns {
    double top[3][MaxRowPixels], span[3][MaxRowPixels];
    uint8_t out[3][MaxRowPixels];
};
Columns Cols;

// One row of blocks from row by1, sy rows high, sx columns wide. The corners of every
// block are read before any of its pixels is written; only pixels inside the
// rectangle are written.
void FillBlockRow(uint32_t layer, int32_t by1, int32_t sx, int32_t sy) {
    const int32_t by2 = by1 + sy - 1;
    const int32_t blocks = (X2 - X1) / sx + 1;    // those that begin inside the rectangle
    static Corner a[MaxRowPixels], b[MaxRowPixels], c[MaxRowPixels], d[MaxRowPixels];
    for (int32_t n = 0; n < blocks; ++n) {
        const int32_t bx1 = X1 + n * sx, bx2 = bx1 + sx - 1;
        a[n] = ReadCorner(layer, bx1, by1);
        b[n] = ReadCorner(layer, bx2, by1);
        c[n] = ReadCorner(layer, bx1, by2);
        d[n] = ReadCorner(layer, bx2, by2);
    }
    // The top and bottom of a column are the same on every row of the block row.
    const int32_t count = X2 - X1 + 1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t n = i / sx;
        const double i1 = i - n * sx + 1;
        const Corner& A = a[n];
        const Corner& B = b[n];
        const Corner& C = c[n];
        const Corner& D = d[n];
        // Evaluated in the order written, so halves fall the same way every time.
        const double tr = A.r + (B.r - A.r) * i1 / sx, br = C.r + (D.r - C.r) * i1 / sx;
        const double tg = A.g + (B.g - A.g) * i1 / sx, bg = C.g + (D.g - C.g) * i1 / sx;
        const double tb = A.b + (B.b - A.b) * i1 / sx, bb = C.b + (D.b - C.b) * i1 / sx;
        Cols.top[0][i] = tr, Cols.span[0][i] = br - tr;
        Cols.top[1][i] = tg, Cols.span[1][i] = bg - tg;
        Cols.top[2][i] = tb, Cols.span[2][i] = bb - tb;
    }
    static PluginPixel row[MaxRowPixels];
    const int32_t last = by2 < Y2 ? by2 : Y2;
    const double h = sy;
    for (int32_t y = by1; y <= last; ++y) {
        const double j = y - by1;
        for (int k = 0; k < 3; ++k) {
            const double* top = Cols.top[k];
            const double* span = Cols.span[k];
            uint8_t* out = Cols.out[k];
            for (int32_t i = 0; i < count; ++i) out[i] = Nearest(top[i] + span[i] * j / h);
        }
        if (PlainRowAccess(int16_t(layer), X1, X2, y)) {
            GetRowProc(ApiImage, layer, X1, y, X2, row);
            for (int32_t i = 0; i < count; ++i)
                row[i].R = Cols.out[0][i], row[i].G = Cols.out[1][i], row[i].B = Cols.out[2][i];
            PutRowProc(ApiImage, layer, X1, y, X2, row);
        } else {
            for (int32_t i = 0; i < count; ++i) {
                PluginPixel p = Get(layer, X1 + i, y);
                p.R = Cols.out[0][i], p.G = Cols.out[1][i], p.B = Cols.out[2][i];
                PutPixelProc(ApiImage, layer, X1 + i, y, p);
            }
        }
    }
}

void Run() {
    const PluginRecord& r = *PluginData;
    if (!TakeRectangle(X1, Y1, X2, Y2)) return;
    // A block size below 1 (an animated parameter run past its range) is taken as 1,
    // which leaves every pixel as it is.
    const int32_t sx = r.Values[0] < 1 ? 1 : r.Values[0];
    const int32_t sy = r.Values[3] < 1 ? 1 : r.Values[3];
    const uint32_t layer = uint16_t(ApiLayer());
    for (int32_t y = Y1; y <= Y2; y += sy) {
        ProgressProc(y - Y1, Y2 - Y1);
        FillBlockRow(layer, y, sx, sy);
    }
}

void Describe() {
    BeginControls();
    AddNumberControl("X Size:", 0);
    AddNumberControl("Y Size:", 3);
    int16_t* v = PluginData->Values;
    v[0] = 16, v[1] = 2, v[2] = 64;
    v[3] = 16, v[4] = 2, v[5] = 64;
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    if (!CheckPluginApi()) return;
    if (command == PluginRun) Run();
    else if (command == PluginDescribe) Describe();
    else if (command == PluginInfo) AddInfoLine("\x07Gradients Pixelate\x06");
}

// The whole work is done by the run call.
VX_EXPORT void PluginThread(int32_t* done) { *done = 1; }
