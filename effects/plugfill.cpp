// The refresh of a record's host fields before a call sequence.
#include "effects/plugrec.h"

#include "effects/plughost.h"
#include "gui/display.h"
#include "image/slots.h"
#include "paint/colour.h"
#include "paint/gradient.h"
#include "paint/loaders.h"

// Copies the current host state into the record. Later changes to the colours, pattern or screen
// format don't reach it until it is filled again.
void FillHostFields(PluginRecord& r) {
    r.Version = PluginApiVersion;
    // Patterns are numbered from 1; with an empty list or a number outside it the record gets
    // null.
    r.Pattern = PatternCount > 0 && ActivePattern >= 1 && ActivePattern <= PatternCount ? PatternList[ActivePattern]
                                                                                       : nullptr;
    r.Gradient = CurrentGradient();
    // The address of slot 0, so an image number indexes the array directly.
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
    r.Foreground[0] = uint8_t(ForegroundColor.Red);
    r.Foreground[1] = uint8_t(ForegroundColor.Green);
    r.Foreground[2] = uint8_t(ForegroundColor.Blue);
    r.Background[0] = uint8_t(BackgroundColor.Red);
    r.Background[1] = uint8_t(BackgroundColor.Green);
    r.Background[2] = uint8_t(BackgroundColor.Blue);
    // A caller that wants a preview has to set the flag after this call.
    r.Preview = 0;
    // Success and an empty text are the starting state, so a failure from an earlier call doesn't
    // carry over.
    r.OK = 1;
    r.ErrorText.Set("");
}

void FillPluginRecord() { FillHostFields(PluginTemplate); }

