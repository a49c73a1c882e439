// Video interlace: bands of rows are darkened, lightened or painted in turn with
// bands left alone, like the scan lines of a video picture.
#include "plugins/api/pluginapi.h"

namespace {

int32_t X1, Y1, X2, Y2, NextRow, Height, Line, Kind, Light;
uint8_t Fore[3], Back[3];
bool Empty = true;

void Prepare() {
    const PluginRecord& r = *PluginData;
    Empty = !TakeRectangle(X1, Y1, X2, Y2);
    NextRow = Y1;
    // A band height below 1 (an animated parameter run past its range) would divide by zero.
    Height = r.Values[0] < 1 ? 1 : r.Values[0];
    Line = r.Values[3];
    Kind = r.Values[6];
    Light = r.Values[7];
    for (int i = 0; i < 3; ++i) Fore[i] = r.Foreground[i], Back[i] = r.Background[i];
}

void Describe() {
    BeginControls();
    uint8_t* items = ItemListStart(PluginItemSlot);
    AddListItem(items, "darken", 0);
    AddListItem(items, "lighten", 0);
    AddListItem(items, "foreground", 0);
    AddListItem(items, "background", 0);
    AddNumberControl("Height:", 0);
    AddNumberControl("Start from:", 3);
    AddChoiceControl("Scanlines:", PluginItemSlot, 6);
    AddNumberControl("Light:", 7);
    int16_t* v = PluginData->Values;
    v[0] = 1, v[1] = 1, v[2] = 16;
    v[3] = 0, v[4] = 0, v[5] = 16;
    v[6] = 1;
    v[7] = 32, v[8] = 1, v[9] = 64;
}

uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    Empty = true;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) Prepare();
    else if (command == PluginDescribe) Describe();
    else if (command == PluginInfo) AddInfoLine("\x07Video Interlace\x06");
}

VX_EXPORT void PluginThread(int32_t* done) {
    *done = 0;
    if (Empty || NextRow > Y2) {
        *done = 1;
        return;
    }
    const int32_t y = NextRow;
    ProgressProc(y - Y1, Y2 - Y1);
    // The remainder is taken non-negative, so a negative start still gives bands.
    const int64_t period = 2 * int64_t(Height);
    const int64_t phase = ((int64_t(Line) % period) + period) % period;
    if (phase < Height) {
        const uint32_t layer = uint16_t(ApiLayer());
        static PluginPixel row[MaxRowPixels];
        GetRowProc(ApiImage, layer, X1, y, X2, row);
        for (int32_t i = 0; i <= X2 - X1; ++i) {
            PluginPixel& p = row[i];
            switch (Kind) {
                case 1: p.R = Clamp(p.R - Light), p.G = Clamp(p.G - Light), p.B = Clamp(p.B - Light); break;
                case 2: p.R = Clamp(p.R + Light), p.G = Clamp(p.G + Light), p.B = Clamp(p.B + Light); break;
                case 3: p.R = Fore[0], p.G = Fore[1], p.B = Fore[2]; break;
                case 4: p.R = Back[0], p.G = Back[1], p.B = Back[2]; break;
                default: break;
            }
        }
        PutRowProc(ApiImage, layer, X1, y, X2, row);
    }
    ++Line;
    ++NextRow;
    if (NextRow > Y2) *done = 1;
}
