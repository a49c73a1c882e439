// The refresh of a record's host fields before a call sequence.
#include "effects/plugrec.h"

#include "effects/plughost.h"
#include "gui/display.h"
#include "image/access.h"
#include "image/slots.h"

namespace {

PatternRecord* NoPattern() { return nullptr; }
GradientRecord* NoGradient() { return nullptr; }
void DefaultColors(uint8_t foreground[3], uint8_t background[3]) {
    foreground[0] = foreground[1] = foreground[2] = 0;
    GetPaintBackground(background[0], background[1], background[2]);
}

}  // namespace

PatternRecord* (*ActivePatternSource)() = NoPattern;
GradientRecord* (*ActiveGradientSource)() = NoGradient;
void (*PaintColorSource)(uint8_t foreground[3], uint8_t background[3]) = DefaultColors;

void FillHostFields(PluginRecord& r) {
    r.Version = PluginApiVersion;
    r.Pattern = ActivePatternSource();
    r.Gradient = ActiveGradientSource();
    r.Images = &ImageSlots[0];
    r.ScreenBytes = BytesPerPixel;
    r.ScreenBits = ScreenBitsPerPixel;
    r.ProgressProc = PluginProgressProc;
    r.GetPixelProc = HostGetPixel;
    r.PutPixelProc = HostPutPixel;
    r.GetRowProc = HostGetRow;
    r.PutRowProc = HostPutRow;
    r.AllocBlockProc = HostAllocBlock;
    r.FreeBlockProc = HostFreeBlock;
    r.ReadBlockProc = HostReadBlock;
    r.WriteBlockProc = HostWriteBlock;
    r.BlendColorProc = HostBlendColor;
    PaintColorSource(r.Foreground, r.Background);
    r.Preview = 0;
    r.OK = 1;
    r.ErrorText.Set("");
}

void FillPluginRecord() { FillHostFields(PluginTemplate); }

