// The adjustments' shared steps, levels and auto contrast. They write the layer's
// pixel block row by row: the selection, the edit target and the channel lock do not
// apply, so the undo step always covers the whole layer's pixels.
#include "effects/adjust.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "paint/toolwin.h"

uint16_t AdjustImage = 0;
int16_t AdjustChannel = 1;
int32_t Histograms[4][256];
int16_t LevelsInput[2] = {0, 255};
int16_t LevelsOutput[2] = {0, 255};
int16_t LevelsScope = 2;
int16_t VariationAmount = 48;
int16_t VariationShift[3] = {0, 0, 0};
int16_t HueShift = 0, SaturationLevel = 100, ValueLevel = 100;
BlockHandle AdjustBuffer = 0;
uint16_t HistogramWindow = 0, LevelsWindow = 0, VariationsWindow = 0, ChannelMixerWindow = 0,
         HueSaturationWindow = 0;

namespace {

// The order of the items matters: LevelsScope holds the position of the choice counted from 1, and
// ApplyLevels compares it with 1.
uint8_t LevelsScopeList[] = {0, 0, 12, 'a', 'c', 't', 'i', 'v', 'e', ' ', 'l', 'a', 'y', 'e', 'r',
                             0, 0, 14, 'c', 'o', 'm', 'p', 'l', 'e', 't', 'e', ' ', 'i', 'm', 'a', 'g', 'e',
                             0xFF, 0xFF};

// Layer numbers count from 1, so 0 is refused. ImageOpen comes first in the chain, so the slot's
// LayerCount is read only for an open image.
bool LayerThere(uint16_t image, uint16_t layer) {
    return ImageOpen(image) && layer >= 1 && layer <= Img(image).LayerCount && layer <= kMaxLayers;
}

// The 256 results of MapLevel for the current levels.
void LevelTable(uint8_t (&t)[256]) {
    // MapLevel works in floating point, so its result is computed once per possible value instead
    // of once per channel of each pixel. The table is a snapshot: later edits of the levels do not
    // reach it.
    for (int c = 0; c < 256; ++c) t[c] = MapLevel(uint8_t(c));
}

// Which of R, G, B the chosen channel changes: all three for "Grayscale".
void ChannelsOf(int16_t channel, bool (&on)[3]) {
    // Channel 3 sets only on[1], since 3 - 2 = 1. Channel 1, and a number outside 1..4, sets all
    // three.
    for (int k = 0; k < 3; ++k) on[k] = channel < 2 || channel > 4 || channel - 2 == k;
}

// Every row of the layer's pixel block through fn(row, pixels).
template <class Fn>
void ForEachLayerRow(uint16_t image, uint16_t layer, bool progress, Fn fn) {
    if (!LayerThere(image, layer)) return;
    const LayerRecord& l = Img(image).Layer(layer);
    const BlockHandle block = l.PixelBlock;
    const int32_t w = l.Width, h = l.Height;
    if (block == 0 || w < 1 || h < 1) return;
    // One buffer serves all rows, four bytes per pixel. The callbacks in this file change bytes 0
    // to 2 of a pixel and hand the fourth back as it was read.
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int32_t y = 0; y < h; ++y) {
        if (progress) ShowProgress(y, h - 1);
        // A row that cannot be read is skipped rather than written, so stale buffer contents never
        // replace its pixels.
        if (!ReadBlock(block, y * w * 4, row.data(), w * 4)) continue;
        fn(row.data(), w);
        WriteBlock(row.data(), w * 4, block, y * w * 4);
    }
}

}  // namespace

// ---------------------------------------------------------------- shared steps

bool RenderComposite(uint16_t image, BlockHandle& buffer) {
    // The ordinary renderer is pointed at a memory block for one pass. All checks come before the
    // old composite is freed, so a refused call leaves the caller's buffer as it was.
    if (!ImageOpen(image)) return false;
    const ImageSlot& s = Img(image);
    const int32_t w = s.Width, h = s.Height;
    if (w < 1 || h < 1 || w > MaxImageSide || h > MaxImageSide) return false;
    FreeComposite(buffer);
    AllocBlock(buffer, w * h * 4);
    // The address of the handle variable is registered, not just its value, so that variable has
    // to outlive the registration. FreeComposite withdraws it.
    KeepBlockFromSweep(&buffer);
    // These two globals redirect RenderImage. They are set only around this one call, because a
    // later render would otherwise still go to memory instead of the window.
    RenderBuffer = buffer;
    RenderToMemory = 1;
    InvalidateImage(image);
    RenderImage(image);
    RenderToMemory = 0;
    RenderBuffer = 0;
    // The memory pass used up the pending rectangle: the view is composited again.
    InvalidateImage(image);
    return true;
}

// The handle is zeroed at the end, so a second call does nothing. That lets the close and apply
// paths call it whether or not a composite is held.
void FreeComposite(BlockHandle& buffer) {
    if (buffer != 0) {
        FreeBlock(buffer);
        KeepBlockFromSweep(&buffer, false);
    }
    buffer = 0;
}

// Has to run before the pixels are changed, since it records them as they are now. It saves the
// layer's full rectangle, not the part that overlaps the image.
void SaveLayerUndo(uint16_t image, uint16_t layer, const char* operation) {
    if (!LayerThere(image, layer)) return;
    ImageSlot& s = Img(image);
    const LayerRecord& l = s.Layer(layer);
    // The far corner is computed in 64 bits and then limited: X = 2147483000 with a width of 1000
    // would pass the 32-bit maximum, and becomes 2147483647.
    const int64_t x = l.X, y = l.Y, w = l.Width, h = l.Height;
    auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // The pixels change whatever is being edited, so the pixels are what undo keeps.
    const uint8_t target = s.EditTarget;
    s.EditTarget = 0;
    SaveUndoRect(image, layer, fit(x), fit(y), fit(x + w - 1), fit(y + h - 1), operation);
    // The edit target was switched only for the save, so the user's choice returns here.
    s.EditTarget = target;
}

// The last step of an adjustment, after the pixel blocks are written. Invalidation precedes the
// render because a render uses up the pending rectangle.
void FinishAdjustment(uint16_t image) {
    if (!ImageOpen(image)) return;
    Img(image).Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

// ---------------------------------------------------------------- levels

void NormalizeLevels() {
    // Both pairs are limited to 0..255 first, then a crossed pair collapses to its mean. Input
    // 200, 100 becomes 150, 150 here and 150, 151 below; an output pair may stay equal.
    for (int16_t* pair : {LevelsInput, LevelsOutput}) {
        pair[0] = std::clamp<int16_t>(pair[0], 0, 255);
        pair[1] = std::clamp<int16_t>(pair[1], 0, 255);
        if (pair[1] < pair[0]) pair[0] = pair[1] = int16_t((pair[0] + pair[1]) / 2);
    }
    // The input range is divided by: its white stays at least one above its black.
    if (LevelsInput[1] <= LevelsInput[0]) {
        // With both input points at 255 there is no room above, so black steps down and the pair
        // becomes 254, 255.
        if (LevelsInput[0] >= 255) LevelsInput[0] = 254;
        LevelsInput[1] = int16_t(LevelsInput[0] + 1);
    }
}

// The value is stretched from the input range to 0..255, rounded, then squeezed into the output
// range and rounded again. With input 50..200 and output 100..200, c = 100 gives 50 * 1.7 = 85,
// then 85 / 2.55 + 100 = 133.
uint8_t MapLevel(uint8_t c) {
    const int32_t ib = LevelsInput[0], iw = LevelsInput[1];
    const int32_t ob = LevelsOutput[0], ow = LevelsOutput[1];
    if (iw <= ib) return c;   // never after NormalizeLevels
    const int32_t c1 = std::clamp<int32_t>(c, ib, iw);
    const double B = 255.0 / double(iw - ib);
    const double c2 = std::nearbyint(double(c1 - ib) * B);
    // Equal output points give that one level (the divisor would be infinite).
    double c3 = ob;
    if (ow != ob) {
        const double F = 255.0 / double(ow - ob);
        c3 = std::nearbyint(c2 / F + ob);
    }
    return uint8_t(std::clamp(c3, 0.0, 255.0));
}

void LevelLayer(uint16_t image, uint16_t layer) {
    // The table and channel flags are fixed before the first row. No undo is recorded and nothing
    // is rendered here; ApplyLevels does both around its calls.
    uint8_t t[256];
    LevelTable(t);
    bool on[3];
    ChannelsOf(AdjustChannel, on);
    ForEachLayerRow(image, layer, false, [&](uint8_t* row, int32_t w) {
        for (int32_t i = 0; i < w; ++i)
            for (int k = 0; k < 3; ++k)
                if (on[k]) row[i * 4 + k] = t[row[i * 4 + k]];
    });
}

void ShowLevelsDialog(uint16_t image) {
    // A dialog that is already up keeps its image and settings, even when another image is passed.
    if (LevelsWindow != 0 && WindowTable[LevelsWindow].InUse) {
        ActivateWindow(LevelsWindow);
        return;
    }
    if (!ImageOpen(image)) return;
    AdjustImage = image;
    AdjustChannel = 1;
    LevelsInput[0] = 0, LevelsInput[1] = 255;
    LevelsOutput[0] = 0, LevelsOutput[1] = 255;
    // The composite is made before the window, so a failure here leaves no dialog behind. If the
    // window then fails, the composite is released again.
    if (!RenderComposite(image, AdjustBuffer)) return;
    LevelsScope = 2;
    int16_t x1, y1, x2, y2;
    PlaceDialog(310, 270, x1, y1, x2, y2);
    LevelsWindow = AddWindow(x1, y1, x2, y2, "Adjust levels", CloseBox | Modal);
    if (LevelsWindow == 0) {
        FreeComposite(AdjustBuffer);
        return;
    }
    WindowTable[LevelsWindow].CloseHandler = CloseLevels;
    BeginControlList();
    AddLabel(55, 14, "Apply to:", TextColor, LabelRight);
    AddLabel(55, 34, "Channel:", TextColor, LabelRight);
    AddDropDown(60, 10, 220, 27, LevelsScopeList, &LevelsScope);
    AddDropDown(60, 30, 220, 47, ChannelList, &AdjustChannel);
    AddCommandButton(235, 10, 295, 27, "OK", ApplyLevels, CtlBold);
    AddCommandButton(235, 30, 295, 47, "Cancel", CloseLevels, 0);
    // This rectangle covers only the two pictures. DrawLevelsPreview also draws below it, relative
    // to its bottom: with y2 = 160 the bars start at 185 and 225, and the spin fields sit just
    // above them.
    AddPaintArea(15, 60, 285, 160, DrawLevelsPreview);
    AddSpinEdit(202, 165, 242, 182, &LevelsInput[0], 0, 255, 0);
    AddSpinEdit(245, 165, 285, 182, &LevelsInput[1], 0, 255, 0);
    AddSpinEdit(202, 205, 242, 222, &LevelsOutput[0], 0, 255, 0);
    AddSpinEdit(245, 205, 285, 222, &LevelsOutput[1], 0, 255, 0);
    EndControlList(LevelsWindow);
    WindowTable[LevelsWindow].FocusedButton = 1;
    DrawWindow(LevelsWindow);
}

void DrawLevelsPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The controls write straight into the level globals, so each paint first brings them into
    // order. LevelTable then never sees a crossed or empty input range.
    NormalizeLevels();
    DrawSunkenField(x1, y1, int16_t(x1 + 129), y2);
    DrawSunkenField(int16_t(x1 + 140), y1, int16_t(x1 + 269), y2);
    const BlockHandle b = AdjustBuffer;
    if (ImageOpen(AdjustImage) && b >= 1 && b <= MaxBlocks && BlockTable[b].inUse && BlockTable[b].memory) {
        const int32_t w = Img(AdjustImage).Width, h = Img(AdjustImage).Height;
        // The block was sized when the dialog opened. Comparing it with the image's present
        // dimensions keeps the sampling below from reading past its end.
        if (w >= 1 && h >= 1 && int64_t(BlockTable[b].size) >= int64_t(w) * h * 4) {
            const uint8_t* px = static_cast<const uint8_t*>(BlockTable[b].memory);
            int32_t s = 1;
            while (w / s > 126 || h / s > 97) ++s;
            // s is the smallest whole factor at which the picture fits 126 x 97. A 2048 x 2048
            // image needs 21, since 2048 / 20 = 102 is still too tall, and shows as 97 x 97.
            const int32_t tw = w / s, th = h / s;
            const int32_t left = x1 + 65 - tw / 2, top = y1 + 50 - th / 2;
            uint8_t t[256];
            LevelTable(t);
            bool on[3];
            ChannelsOf(AdjustChannel, on);
            for (int32_t j = 0; j < th; ++j) {
                const int32_t y = top + j;
                if (y < y1 + 2 || y > y2 - 2) continue;
                for (int32_t i = 0; i < tw; ++i) {
                    const int32_t x = left + i;
                    if (x < x1 + 2 || x > x2 - 2) continue;
                    // Every s-th pixel of every s-th row is taken, without averaging. For w =
                    // 2048, s = 21, i = 2 and j = 1 the offset is (43008 + 42) * 4 = 172200 bytes.
                    const uint8_t* p = px + (int64_t(j) * s * w + int64_t(i) * s) * 4;
                    uint8_t q[3];
                    for (int k = 0; k < 3; ++k) q[k] = on[k] ? t[p[k]] : p[k];
                    // The dither position counts from the picture's own corner, so the before and
                    // after pixels are converted with the same position although they lie 140
                    // apart.
                    DitherX = i, DitherY = j;
                    ScreenPutPixelClipped(x, y, ActiveMakeColor(p[0], p[1], p[2]));
                    if (x + 140 <= x2 - 2) ScreenPutPixelClipped(x + 140, y, ActiveMakeColor(q[0], q[1], q[2]));
                }
            }
        }
    }
    SelectFont(1);
    DrawString(int16_t(x1 + 2), int16_t(y2 + 11), "Input", TextColor);
    DrawString(int16_t(x1 + 2), int16_t(y2 + 52), "Output", TextColor);
    bool on[3];
    ChannelsOf(AdjustChannel, on);
    auto bar = [&](int16_t top, const int16_t* pair) {
        DrawSunkenField(x1, top, x2, int16_t(top + 15));
        uint8_t from[3], to[3];
        for (int k = 0; k < 3; ++k) {
            // Channels that are not adjusted stay 0 at both ends. With "Red" and levels 50, 200
            // the bar runs from (50, 0, 0) to (200, 0, 0).
            from[k] = on[k] ? uint8_t(pair[0]) : 0;
            to[k] = on[k] ? uint8_t(pair[1]) : 0;
        }
        FillGradient(int16_t(x1 + 2), int16_t(top + 2), int16_t(x2 - 2), int16_t(top + 13), from[0], from[1], from[2],
                     to[0], to[1], to[2]);
    };
    bar(int16_t(y2 + 25), LevelsInput);
    bar(int16_t(y2 + 65), LevelsOutput);
}

void ApplyLevels() {
    const uint16_t image = AdjustImage;
    // The window goes first, because its paint routine reads AdjustBuffer, which is freed next.
    // The image number was copied beforehand.
    RemoveWindow(LevelsWindow);
    FreeComposite(AdjustBuffer);
    if (!ImageOpen(image)) return;
    NormalizeLevels();
    const ImageSlot& s = Img(image);
    const int32_t layers = s.LayerCount;
    const uint16_t count = uint16_t(std::min(layers, kMaxLayers)), current = s.CurrentLayer;
    uint16_t first = 1, last = count;
    // An image with one layer takes this undoable path whatever the scope says, since both choices
    // then mean the same pixels.
    if (LevelsScope == 1 || count == 1) {
        if (!LayerThere(image, current)) return;
        first = last = current;
        SaveLayerUndo(image, current, "adjust levels");
    } else {
        // Changes to every layer are not undoable: older steps would no longer fit.
        DiscardUndo(image);
    }
    BeginProgress("Adjusting levels");
    SetPointerShape(3);
    for (uint16_t layer = first; layer <= last && layer >= 1; ++layer) {
        ShowProgress(layer - first, last - first);
        LevelLayer(image, layer);
    }
    EndProgress();
    SetPointerShape(1);
    FinishAdjustment(image);
}

// Serves both Cancel and the close box. The level globals keep their last values, but
// ShowLevelsDialog resets them at the next opening.
void CloseLevels() {
    RemoveWindow(LevelsWindow);
    FreeComposite(AdjustBuffer);
}

// ---------------------------------------------------------------- auto contrast

uint8_t ContrastLevel(uint8_t c) {
    // The factor is 255 / 191, where 191 = 223 - 32. So 32 and below give 0, 40 gives 10.68
    // rounded to 11, and 223 and above give 255.
    const int32_t v = std::clamp<int32_t>(c, 32, 223);
    return uint8_t(std::clamp(std::nearbyint(double(v - 32) * 1.3350785340314135), 0.0, 255.0));
}

void AutoContrast(uint16_t image) {
    if (!ImageOpen(image)) return;
    const uint16_t layer = Img(image).CurrentLayer;
    if (!LayerThere(image, layer)) return;
    uint8_t t[256];
    for (int c = 0; c < 256; ++c) t[c] = ContrastLevel(uint8_t(c));
    // Undo is taken after the layer check and before the first row is rewritten; afterwards the
    // old pixels would be gone.
    SaveLayerUndo(image, layer, "contrast");
    BeginProgress("Adjusting contrast");
    ForEachLayerRow(image, layer, true, [&](uint8_t* row, int32_t w) {
        for (int32_t i = 0; i < w; ++i)
            for (int k = 0; k < 3; ++k) row[i * 4 + k] = t[row[i * 4 + k]];
    });
    EndProgress();
    FinishAdjustment(image);
}

void ShiftLayerColors(uint16_t image, uint16_t layer, const int16_t (&shift)[3]) {
    // The sum is formed as an int before it is limited, so it cannot wrap: 250 + 20 gives 255 and
    // 10 - 48 gives 0. No undo is recorded and no render follows; both are left to the caller.
    ForEachLayerRow(image, layer, true, [&](uint8_t* row, int32_t w) {
        for (int32_t i = 0; i < w; ++i)
            for (int k = 0; k < 3; ++k) row[i * 4 + k] = uint8_t(std::clamp(row[i * 4 + k] + shift[k], 0, 255));
    });
}
