// The blending tables every pixel mix of the editor reads.
#include "image/blendtab.h"

#include "gui/strip.h"

uint8_t TransparencyTable[256][256];
uint8_t ProductTable[256][511];

namespace {
// round(p / 255) for an integer product p; p / 255 never lies on an exact half.
int RoundDiv255(int p) { return p >= 0 ? (p + 127) / 255 : -((-p + 127) / 255); }
}  // namespace

void BuildColorTables() {
    SetStatusText("Calculating color tables...");
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++)
            TransparencyTable[a][b] = uint8_t(255 - RoundDiv255(a * b));
    for (int k = 0; k < 256; k++) {
        int w = 255 - k;
        for (int d = -255; d <= 255; d++)
            ProductTable[k][d + 255] = uint8_t(RoundDiv255(w * d) & 0xFF);
    }
    ResetStatusText();
}
