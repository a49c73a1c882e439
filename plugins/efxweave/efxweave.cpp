// Add pattern: the image is lightened and darkened by the brightness of the
// active pattern, tiled from the rectangle's left edge and the image's top.
#include <cmath>

#include "plugins/api/pluginapi.h"

namespace {

constexpr int MaxPatternSide = 256;    // the pattern loader keeps patterns to this size

int32_t X1, Y1, X2, Y2, NextRow, PatternW, PatternH;
const uint8_t* PatternPixels = nullptr;
int Shift[256];                        // the change a pattern brightness makes
bool Empty = true;

void Prepare() {
    const PluginRecord& r = *PluginData;
    const PatternRecord* pattern = ApiPattern;
    // A pattern without pixels or of no size is as good as none.
    if (!pattern || !pattern->Pixels || pattern->Width < 1 || pattern->Height < 1 ||
        pattern->Width > MaxPatternSide || pattern->Height > MaxPatternSide) {
        ReportPluginError("You will need patterns installed to run this effect.");
        return;
    }
    PatternW = pattern->Width;
    PatternH = pattern->Height;
    PatternPixels = pattern->Pixels;
    // An amount past 32 (an animated parameter) would make the divisor 0 or negative.
    int amount = r.Values[0];
    amount = amount < 1 ? 1 : amount > 32 ? 32 : amount;
    const double k = (33 - amount) / 10.0;
    const double offset = 256 / k / 2;
    for (int l = 0; l < 256; ++l) Shift[l] = int(std::lrint(l / k - offset));
    Empty = !TakeRectangle(X1, Y1, X2, Y2);
    NextRow = Y1;
}

void Describe() {
    BeginControls();
    AddNumberControl("Amount:", 0);
    int16_t* v = PluginData->Values;
    v[0] = 1, v[1] = 1, v[2] = 32;
}

uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    Empty = true;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) Prepare();
    else if (command == PluginDescribe) Describe();
    else if (command == PluginInfo) AddInfoLine("\x07" "Add Pattern\x06");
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
    const uint8_t* patternRow = PatternPixels + size_t(y % PatternH) * size_t(PatternW) * 3;
    for (int32_t i = 0; i <= X2 - X1; ++i) {
        const uint8_t* q = patternRow + size_t(i % PatternW) * 3;
        const int d = Shift[(q[0] + q[1] + q[2]) / 3];
        PluginPixel& p = row[i];
        p.R = Clamp(p.R + d), p.G = Clamp(p.G + d), p.B = Clamp(p.B + d);
    }
    PutRowProc(ApiImage, layer, X1, y, X2, row);
    ++NextRow;
    if (NextRow > Y2) *done = 1;
}
