// Posterize: every channel drops to the level below it on a ladder of evenly
// spaced levels, optionally lifted so the highest level is exactly 255.
#include "plugins/api/pluginapi.h"

namespace {

int32_t X1, Y1, X2, Y2, NextRow, Divider, Lift;
bool Empty = true;

void Prepare() {
    const PluginRecord& r = *PluginData;
    NextRow = 0;
    Empty = !TakeRectangle(X1, Y1, X2, Y2);
    NextRow = Y1;
    // A divider below 1 (an animated parameter run past its range) would divide by zero.
    Divider = r.Values[0] < 1 ? 1 : r.Values[0];
    Lift = r.Values[3] == 1 ? 255 % Divider : 0;
}

void Describe() {
    BeginControls();
    AddNumberControl("Divider:", 0);
    AddNumberControl("Light source:", 3);
    int16_t* v = PluginData->Values;
    v[0] = 32, v[1] = 2, v[2] = 192;
    v[3] = 1, v[4] = 0, v[5] = 1;
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    Empty = true;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) Prepare();
    else if (command == PluginDescribe) Describe();
    else if (command == PluginInfo) AddInfoLine("\x07Posterize\x06");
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
    // The levels are the same for every pixel: one table a row.
    uint8_t level[256];
    for (int c = 0; c < 256; ++c) {
        int v = c / Divider * Divider + Lift;
        level[c] = uint8_t(v > 255 ? 255 : v);
    }
    GetRowProc(ApiImage, layer, X1, y, X2, row);
    for (int32_t i = 0; i <= X2 - X1; ++i) {
        PluginPixel& p = row[i];
        p.R = level[p.R], p.G = level[p.G], p.B = level[p.B];
    }
    PutRowProc(ApiImage, layer, X1, y, X2, row);
    ++NextRow;
    if (NextRow > Y2) *done = 1;
}
