// The variations dialog: the current colour and eight neighbours in a 3 x 3 grid of
// thumbnails; each click on a neighbour adds its change to the shifts, which OK then
// adds to the current layer.
#include <algorithm>

#include "effects/adjust.h"
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/slots.h"

namespace {

// Cells 1..9 row by row: the change of R, G, B in units of the amount, and the caption.
struct VariationCell {
    // Each is -1, 0 or 1 and is multiplied by the amount when used.
    int8_t dr, dg, db;
    const char* caption;
};
// Entry 0 is a filler so that cell numbers index directly; entry 5, the middle, changes nothing
// and stands for the current colour.
constexpr VariationCell Cells[10] = {
    {0, 0, 0, ""},       {0, 0, 1, "Blue"},  {1, 1, 1, "Lighten"},  {-1, 0, 0, "Cyan"},
    {0, -1, 0, "Magenta"}, {0, 0, 0, ""},    {0, 1, 0, "Green"},    {1, 0, 0, "Red"},
    {-1, -1, -1, "Darken"}, {0, 0, -1, "Yellow"},
};

// Takes a wider integer so that sums below 0 or above 255 arrive intact and stop at the ends
// instead of wrapping.
uint8_t Limit(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// The shifts never wrap around, however often a cell is clicked.
int16_t AddShift(int16_t shift, int32_t change) {
    return int16_t(std::clamp<int32_t>(shift + change, INT16_MIN, INT16_MAX));
}

}  // namespace

// Only one dialog exists at a time; a second call brings it forward and keeps its image and
// shifts. A new one starts with zero shifts.
void ShowVariations(uint16_t image) {
    if (VariationsWindow != 0 && WindowTable[VariationsWindow].InUse) {
        ActivateWindow(VariationsWindow);
        return;
    }
    if (!ImageOpen(image)) return;
    // The control callbacks receive no image number, so they take it from here.
    AdjustImage = image;
    VariationAmount = 48;
    VariationShift[0] = VariationShift[1] = VariationShift[2] = 0;
    // The composite is rendered once and kept in AdjustBuffer while the dialog is open. Whichever
    // way the dialog ends, its handler must free it, as must the failure path below.
    if (!RenderComposite(image, AdjustBuffer)) return;
    int16_t x1, y1, x2, y2;
    PlaceDialog(280, 230, x1, y1, x2, y2);
    VariationsWindow = AddWindow(x1, y1, x2, y2, "Variations", CloseBox | Modal);
    if (VariationsWindow == 0) {
        FreeComposite(AdjustBuffer);
        return;
    }
    WindowTable[VariationsWindow].CloseHandler = CloseVariations;
    BeginControlList();
    AddCommandButton(205, 10, 265, 27, "OK", ApplyVariation, CtlBold);
    AddCommandButton(205, 30, 265, 47, "Cancel", CloseVariations, 0);
    AddLabel(205, 65, "Amount:", TextColor, 0);
    AddSlider(208, 262, 80, &VariationAmount, 0, 63);
    AddPaintArea(10, 10, 200, 200, DrawVariationsPreview);
    AddClickArea(10, 10, 200, 200, VariationClick);
    // This rectangle covers the thumbnail of the unchanged image: the paint area starts at 10, 10,
    // and the drawing offsets 195 and 130 give 205 and 140.
    AddClickArea(205, 140, 264, 199, ResetVariation);
    EndControlList(VariationsWindow);
    WindowTable[VariationsWindow].FocusedButton = 1;
    DrawWindow(VariationsWindow);
}

void DrawVariationsPreview(int16_t x1, int16_t y1, int16_t, int16_t) {
    const BlockHandle b = AdjustBuffer;
    const int32_t a = std::clamp<int32_t>(VariationAmount, 0, 255);
    if (ImageOpen(AdjustImage) && b >= 1 && b <= MaxBlocks && BlockTable[b].inUse && BlockTable[b].memory) {
        const int32_t w = Img(AdjustImage).Width, h = Img(AdjustImage).Height;
        if (w >= 1 && h >= 1 && int64_t(BlockTable[b].size) >= int64_t(w) * h * 4) {
            const uint8_t* px = static_cast<const uint8_t*>(BlockTable[b].memory);
            // Finds the smallest whole factor that fits both sides into 60 pixels. For 640 x 480
            // it is 11, since 640 / 10 is still 64; the thumbnail is then 58 x 43 and starts 1
            // pixel right and 9 down in its cell.
            int32_t s = 1;
            while (w / s > 60 || h / s > 60) ++s;
            const int32_t tw = w / s, th = h / s;
            const int32_t ox = 30 - tw / 2, oy = 30 - th / 2;
            for (int32_t j = 0; j < th; ++j)
                for (int32_t i = 0; i < tw; ++i) {
                    const uint8_t* p = px + (int64_t(j) * s * w + int64_t(i) * s) * 4;
                    // The colour with the shifts so far, limited before a cell's own change is
                    // added: 200 with a shift of 96 becomes 255, and Darken at 48 shows 207.
                    int32_t q[3];
                    for (int k = 0; k < 3; ++k) q[k] = Limit(p[k] + VariationShift[k]);
                    for (int n = 1; n <= 9; ++n) {
                        const int32_t x = x1 + 65 * ((n - 1) % 3) + ox + i, y = y1 + 65 * ((n - 1) / 3) + oy + j;
                        const VariationCell& c = Cells[n];
                        // The position is stored before the colour is made for that pixel; keep
                        // this order.
                        DitherX = x, DitherY = y;
                        ScreenPutPixelClipped(x, y, ActiveMakeColor(Limit(q[0] + c.dr * a), Limit(q[1] + c.dg * a),
                                                                    Limit(q[2] + c.db * a)));
                    }
                    // The unchanged pixel, taken from p without the shifts, for comparison.
                    const int32_t x = x1 + 195 + ox + i, y = y1 + 130 + oy + j;
                    DitherX = x, DitherY = y;
                    ScreenPutPixelClipped(x, y, ActiveMakeColor(p[0], p[1], p[2]));
                }
        }
    }
    DrawRectOutline(x1 + 195, y1 + 130, x1 + 254, y1 + 189, 0);
    SelectFont(1);
    // Frames and captions come after the pixels, so they lie on top, and they are drawn even when
    // there is no usable composite.
    for (int n = 1; n <= 9; ++n) {
        const int16_t cx = int16_t(x1 + 65 * ((n - 1) % 3)), cy = int16_t(y1 + 65 * ((n - 1) / 3));
        if (n == 5) {
            DrawShadowedBevel(cx, cy, int16_t(cx + 59), int16_t(cy + 59));
            continue;
        }
        DrawRectOutline(cx, cy, cx + 59, cy + 59, TextColor);
        DrawString(int16_t(cx + 4), int16_t(cy + 4), Cells[n].caption, 0);
        DrawString(int16_t(cx + 3), int16_t(cy + 3), Cells[n].caption, WhiteColor);
    }
}

// The position counts from the grid's corner. Cells are 60 wide at steps of 65: x 70, y 10 gives
// column 1, row 0 and so cell 2, Lighten. Negative values are refused first because their
// remainder would pass the gap test.
void VariationClick(int16_t x, int16_t y) {
    if (x < 0 || y < 0 || x % 65 >= 60 || y % 65 >= 60) return;   // the gaps between cells
    const int c = x / 65, r = y / 65;
    if (c > 2 || r > 2) return;
    const VariationCell& cell = Cells[r * 3 + c + 1];
    // The amount counts at the moment of the click; moving the slider later does not rescale
    // shifts already added.
    const int32_t a = std::clamp<int32_t>(VariationAmount, 0, 255);
    VariationShift[0] = AddShift(VariationShift[0], cell.dr * a);
    VariationShift[1] = AddShift(VariationShift[1], cell.dg * a);
    VariationShift[2] = AddShift(VariationShift[2], cell.db * a);
    if (VariationsWindow != 0) DrawWindow(VariationsWindow);
}

// Clears the shifts but leaves the amount as set.
void ResetVariation(int16_t, int16_t) {
    VariationShift[0] = VariationShift[1] = VariationShift[2] = 0;
    if (VariationsWindow != 0) DrawWindow(VariationsWindow);
}

// The shifts live outside the window, so they are still there once it is gone. The composite
// served only the preview; the change goes to the layer itself.
void ApplyVariation() {
    const uint16_t image = AdjustImage;
    RemoveWindow(VariationsWindow);
    FreeComposite(AdjustBuffer);
    if (!ImageOpen(image)) return;
    const uint16_t layer = Img(image).CurrentLayer;
    // The layer number is held against the array bound as well as the image's own count before it
    // is used.
    if (layer < 1 || layer > Img(image).LayerCount || layer > kMaxLayers) return;
    // Must precede the shift, so that the undo data holds the layer as it was.
    SaveLayerUndo(image, layer, "variation");
    BeginProgress("Applying variation");
    ShiftLayerColors(image, layer, VariationShift);
    EndProgress();
    FinishAdjustment(image);
}

// Serves both Cancel and the close box; the shifts are simply not applied, so the layer stays
// untouched.
void CloseVariations() {
    RemoveWindow(VariationsWindow);
    FreeComposite(AdjustBuffer);
}
