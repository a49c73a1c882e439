// Water paper: every pixel is tinted toward a colour of a warm table chosen by
// its brightness, mixed by the host's own colour blend.
#include <cstring>

#include "plugins/api/pluginapi.h"

namespace {

int32_t X1, Y1, X2, Y2, NextRow;
uint32_t Alpha;
uint8_t TableR[256], TableG[256], TableB[256];
bool Empty = true;

// The host's blend of every channel value toward the table colour of a brightness,
// asked of BlendColorProc for the whole brightness at once the first time a pixel of
// it comes up: during a run the blend depends on nothing else.
uint8_t Mixed[256][3][256];
bool Learnt[256];

void Learn(int l) {
    uint8_t (&m)[3][256] = Mixed[l];
    for (int c = 0; c < 256; ++c)
        BlendColorProc(uint32_t(c), uint32_t(c), uint32_t(c), TableR[l], TableG[l], TableB[l], Alpha, &m[0][c],
                       &m[1][c], &m[2][c]);
    Learnt[l] = true;
}

void BuildTable() {
    // Two rising and falling ramps; green and blue follow red a little lower.
    for (int i = 0; i < 64; ++i) {
        TableR[i] = uint8_t(4 * i);
        TableR[i + 64] = uint8_t(255 - 4 * i);
        TableR[i + 128] = uint8_t(4 * i);
        TableR[i + 192] = uint8_t(255 - 4 * i);
    }
    for (int i = 0; i < 256; ++i) {
        TableG[i] = uint8_t(TableR[i] > 10 ? TableR[i] - 10 : 0);
        TableB[i] = uint8_t(TableR[i] > 20 ? TableR[i] - 20 : 0);
    }
}

void Prepare() {
    BuildTable();
    int visibility = PluginData->Values[0];
    visibility = visibility < 0 ? 0 : visibility > 100 ? 100 : visibility;
    // The percentage as a weight: 2.55 per cent, an exact half rounded down.
    Alpha = uint32_t((255 * (100 - visibility) + 49) / 100);
    std::memset(Learnt, 0, sizeof Learnt);
    Empty = !TakeRectangle(X1, Y1, X2, Y2);
    NextRow = Y1;
}

void Describe() {
    BeginControls();
    AddNumberControl("Visibility:", 0);
    int16_t* v = PluginData->Values;
    v[0] = 16, v[1] = 0, v[2] = 100;
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    Empty = true;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) Prepare();
    else if (command == PluginDescribe) Describe();
    else if (command == PluginInfo) AddInfoLine("\x07Waterpaper effect\x06");
}

VX_EXPORT void PluginThread(int32_t* done) {
    *done = 0;
    if (Empty || NextRow > Y2) {
        *done = 1;
        return;
    }
    const int32_t y = NextRow;
    ProgressProc(y - Y1, Y2 - Y1);
    const uint32_t layer = uint16_t(ApiLayer());
    static PluginPixel row[MaxRowPixels];
    GetRowProc(ApiImage, layer, X1, y, X2, row);
    for (int32_t i = 0; i <= X2 - X1; ++i) {
        PluginPixel& p = row[i];
        const int l = (p.R + p.G + p.B) / 3;
        if (!Learnt[l]) Learn(l);
        const uint8_t (&m)[3][256] = Mixed[l];
        p.R = m[0][p.R], p.G = m[1][p.G], p.B = m[2][p.B];
    }
    PutRowProc(ApiImage, layer, X1, y, X2, row);
    ++NextRow;
    if (NextRow > Y2) *done = 1;
}
