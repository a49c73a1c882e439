// Black and white: ordered dithering by an 8 x 8 threshold matrix, of the
// brightness to black and white or of each channel to eight colours.
#include "plugins/api/pluginapi.h"

namespace {

int32_t X1, Y1, X2, Y2, NextRow, Mode;
bool Empty = true;

// The ordered-dither matrix of 0..63, grown from the 2 x 2 one: each step puts
// four copies of the smaller matrix times 4 side by side, offset by 0, 2, 3 and 1.
struct Bayer {
    uint8_t m[8][8];
    constexpr Bayer() : m{} {
        m[0][0] = 0;
        for (int n = 1; n < 8; n *= 2)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    uint8_t v = uint8_t(4 * m[y][x]);
                    m[y][x] = v;
                    m[y][x + n] = uint8_t(v + 2);
                    m[y + n][x] = uint8_t(v + 3);
                    m[y + n][x + n] = uint8_t(v + 1);
                }
    }
};
constexpr Bayer Matrix;
static_assert(Matrix.m[0][1] == 32 && Matrix.m[0][7] == 42 && Matrix.m[1][0] == 48 && Matrix.m[1][7] == 26);

void Prepare() {
    Empty = !TakeRectangle(X1, Y1, X2, Y2);
    NextRow = Y1;
    Mode = PluginData->Values[0];
}

void Describe() {
    BeginControls();
    uint8_t* items = ItemListStart(PluginItemSlot);
    AddListItem(items, "black and white", 0);
    AddListItem(items, "RGB color", 0);
    AddChoiceControl("Colors:", PluginItemSlot, 0);
    PluginData->Values[0] = 1;
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    Empty = true;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) Prepare();
    else if (command == PluginDescribe) Describe();
    else if (command == PluginInfo) AddInfoLine("\x07" "Black & White\x06");
}

VX_EXPORT void PluginThread(int32_t* done) {
    *done = 0;
    if (Empty || NextRow > Y2) {
        *done = 1;
        return;
    }
    const int32_t y = NextRow;
    ProgressProc(y - Y1, Y2 - Y1);
    if (Mode == 1 || Mode == 2) {
        const uint32_t layer = uint16_t(ApiLayer());
        static PluginPixel row[MaxRowPixels];
        GetRowProc(ApiImage, layer, X1, y, X2, row);
        // The column index counts from the rectangle's left edge, the row from the image's top.
        const int yy = y % 8;
        for (int32_t i = 0; i <= X2 - X1; ++i) {
            const int t = 4 * Matrix.m[i % 8][yy] + 3;
            PluginPixel& p = row[i];
            if (Mode == 1) {
                const int l = (p.R + p.G + p.B) / 3;
                p.R = p.G = p.B = t < l ? 255 : 0;
            } else {
                p.R = t < p.R ? 255 : 0;
                p.G = t < p.G ? 255 : 0;
                p.B = t < p.B ? 255 : 0;
            }
        }
        PutRowProc(ApiImage, layer, X1, y, X2, row);
    }
    ++NextRow;
    if (NextRow > Y2) *done = 1;
}
