// Radial blur: every pixel becomes the mean of the pixels on an arc around the
// centre of the rectangle, read from a copy taken when the run starts.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "plugins/api/pluginapi.h"

namespace {

constexpr int MaxAngle = 32767;                // any 16-bit angle an animated parameter can reach

int32_t X1, Y1, X2, Y2, W, H, Cx, Cy, NextRow;
uint16_t Copy;                         // the block holding the copy, 0 when none
int32_t Samples;                       // samples taken per pixel
double SampleCos[MaxAngle], SampleSin[MaxAngle];
bool Empty = true;                     // nothing to run

void Prepare() {
    const PluginRecord& r = *PluginData;
    ImageSlot& slot = ApiSlot();
    // The rectangle stays inside the image; an empty one runs nothing.
    X1 = std::max(r.X1, 0);
    Y1 = std::max(r.Y1, 0);
    X2 = std::min(r.X2, slot.Width - 1);
    Y2 = std::min(r.Y2, slot.Height - 1);
    Copy = 0;
    Samples = 0;
    Empty = X2 < X1 || Y2 < Y1 || X2 - X1 + 1 > MaxRowPixels;
    NextRow = Y1;
    if (Empty) return;
    W = X2 - X1 + 1;
    H = Y2 - Y1 + 1;
    Cx = W / 2;
    Cy = H / 2;
    int16_t layer = ApiLayer();
    if (int64_t(W) * H * 4 <= INT32_MAX) AllocBlockProc(&Copy, W * H * 4);
    if (!Copy) {
        Empty = true;
        return;
    }
    static PluginPixel row[MaxRowPixels];
    for (int32_t y = Y1; y <= Y2; ++y) {
        GetRowProc(ApiImage, uint32_t(uint16_t(layer)), X1, y, X2, row);
        WriteBlockProc(row, W * 4, Copy, (y - Y1) * W * 4);
    }
    int angle = std::clamp<int>(r.Values[0], 0, MaxAngle);
    int quality = r.Values[3];
    int skip = quality == 1 ? 8 : quality == 2 ? 4 : 0;
    // The arc is the same for every pixel: its angles are worked out once.
    double a = (angle / 2.0) * std::numbers::pi / 180;
    for (int k = 1; k <= angle; ++k) {
        if (k & skip) continue;
        SampleCos[Samples] = std::cos(a);
        SampleSin[Samples] = std::sin(a);
        ++Samples;
        a -= std::numbers::pi / 180;
    }
}

void Describe() {
    BeginControls();
    uint8_t* items = ItemListStart(PluginItemSlot);
    AddListItem(items, "low", 0);
    AddListItem(items, "medium", 0);
    AddListItem(items, "high", 0);
    AddNumberControl("Angle:", 0);
    AddChoiceControl("Quality:", PluginItemSlot, 3);
    int16_t* v = PluginData->Values;
    v[0] = 5, v[1] = 1, v[2] = 180, v[3] = 2;
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    // Nothing of a previous load may survive: the library is not always unmapped.
    Copy = 0;
    Empty = true;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) Prepare();
    else if (command == PluginDescribe) Describe();
    else if (command == PluginInfo) AddInfoLine("\x07Radial Blur\x06");
}

VX_EXPORT void PluginThread(int32_t* done) {
    *done = 0;
    if (Empty || NextRow > Y2) {
        *done = 1;
        return;
    }
    int32_t y = NextRow;
    ProgressProc(y - Y1, Y2 - Y1);
    int16_t layer = ApiLayer();
    const int32_t dy = y - Y1 - Cy;
    for (int32_t x = X1; x <= X2; ++x) {
        // No sample (an angle below 1) leaves the pixel as it is.
        if (Samples == 0) break;
        const int32_t dx = x - X1 - Cx;
        uint32_t sr = 0, sg = 0, sb = 0, st = 0;
        for (int32_t i = 0; i < Samples; ++i) {
            double sx = dx * SampleCos[i] - dy * SampleSin[i];
            double sy = dx * SampleSin[i] + dy * SampleCos[i];
            long px = std::lrint(sx + Cx), py = std::lrint(sy + Cy);
            px = px < 0 ? 0 : px > W - 1 ? W - 1 : px;
            py = py < 0 ? 0 : py > H - 1 ? H - 1 : py;
            PluginPixel p;
            ReadBlockProc(Copy, int32_t((py * W + px) * 4), &p, 4);
            sr += p.R, sg += p.G, sb += p.B, st += p.T;
        }
        PluginPixel out{uint8_t(sr / Samples), uint8_t(sg / Samples), uint8_t(sb / Samples),
                        uint8_t(st / Samples)};
        PutPixelProc(ApiImage, uint32_t(uint16_t(layer)), x, y, out);
    }
    ++NextRow;
    if (NextRow > Y2) *done = 1;
}

VX_EXPORT void PluginThreadDone() {
    if (Copy) FreeBlockProc(&Copy);
    Copy = 0;
}
