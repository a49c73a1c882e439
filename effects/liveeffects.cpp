/*
 * Connects dialog controls directly to the fields of a layer record and shows the effect of each
 * setting. ShowLiveEffects hands the controls the addresses of the current layer's fields, so the
 * record must stay where it is while the window is open. Each page's paint area calls
 * DrawLiveEffectsPreview, which composites a small region into the image's view block and copies
 * it to the screen. ApplyLiveEffects then renders the whole image. All of them find their image
 * through LiveEffectsImage, which is checked again on each use because the image may have gone.
 */
#include "effects/liveeffects.h"

#include <cstring>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/checker.h"
#include "image/compose.h"
#include "image/slots.h"

uint16_t LiveEffectsImage = 0;
int16_t LiveEffectsPage = 2;
uint16_t LiveEffectsWindow = 0;
uint8_t LiveEffectItems[128];
uint8_t BevelTypeItems[64];
uint8_t GridTypeItems[64];

namespace {

void BuildLists() {
    // AddMenuItem moves p on to the next free place, and end keeps it inside the array. The order
    // matters: an item's position is the value stored in the bound field, and for the first list
    // that is the page number.
    uint8_t* p = LiveEffectItems;
    const uint8_t* end = LiveEffectItems + sizeof LiveEffectItems;
    AddMenuItem(p, "Layer shadow", MenuNormal, end);
    AddMenuItem(p, "Bevel and emboss", MenuNormal, end);
    AddMenuItem(p, "Layer grid", MenuNormal, end);
    p = BevelTypeItems;
    end = BevelTypeItems + sizeof BevelTypeItems;
    AddMenuItem(p, "Inside", MenuNormal, end);
    AddMenuItem(p, "Outside", MenuDisabled, end);
    p = GridTypeItems;
    end = GridTypeItems + sizeof GridTypeItems;
    AddMenuItem(p, "Color", MenuNormal, end);
    AddMenuItem(p, "Lighten", MenuNormal, end);
    AddMenuItem(p, "Darken", MenuNormal, end);
}

// The current layer of the dialog's image, none when it has gone.
LayerRecord* DialogLayer() {
    if (!ImageOpen(LiveEffectsImage)) return nullptr;
    ImageSlot& s = Img(LiveEffectsImage);
    const int l = s.CurrentLayer;
    // The layer number is held against both the image's own count and the fixed limit before it is
    // used as an index.
    if (l < 1 || l > s.LayerCount || l > kMaxLayers) return nullptr;
    return &s.Layer(l);
}

// A labelled row of the pages: label at x 70, slider and spin field on one field.
void Row(int k, const char* label, void* field, int16_t min, int16_t max) {
    // Rows are 20 pixels apart: k = 3 gives y = 115. The slider and the spin field share one
    // address, so they edit the same value.
    const int16_t y = int16_t(55 + 20 * k);
    AddLabel(70, int16_t(y + 4), label, TextColor, LabelRight);
    AddSlider(78, 145, int16_t(y + 5), field, min, max);
    AddSpinEdit(151, y, 186, int16_t(y + 17), field, min, max, 0);
}

void ColorRow(const char* label, void* red, void* green, void* blue) {
    // The colour fields sit at y 135, which is where row 4 would be; a page with a colour row can
    // use rows 0 to 3 only.
    AddLabel(70, 139, label, TextColor, LabelRight);
    AddSpinEdit(75, 135, 110, 152, red, 0, 255, 0);
    AddSpinEdit(113, 135, 148, 152, green, 0, 255, 0);
    AddSpinEdit(151, 135, 186, 152, blue, 0, 255, 0);
}

}  // namespace

void InitLiveEffects() {
    LiveEffectsImage = 0;
    LiveEffectsPage = 2;
    LiveEffectsWindow = 0;
    BuildLists();
}

void ShowLiveEffects(uint16_t image) {
    if (LiveEffectsWindow != 0 && WindowTable[LiveEffectsWindow].InUse) {
        ActivateWindow(LiveEffectsWindow);
        return;
    }
    // Must be set before DialogLayer is called, since that reads it. Without a usable layer no
    // window opens.
    LiveEffectsImage = image;
    LayerRecord* lp = DialogLayer();
    if (!lp) return;
    LayerRecord& l = *lp;
    if (LiveEffectsPage < 1 || LiveEffectsPage > 3) LiveEffectsPage = 2;
    BuildLists();
    int16_t x1, y1, x2, y2;
    PlaceDialog(297, 200, x1, y1, x2, y2);
    LiveEffectsWindow = AddWindow(x1, y1, x2, y2, "Live effects", Modal | HideTabs);
    if (LiveEffectsWindow == 0) return;
    // Every change is already in the layer: Escape closes as OK does, with the image rendered.
    WindowTable[LiveEffectsWindow].CloseHandler = ApplyLiveEffects;
    BeginControlList();
    AddLabel(55, 14, "Effect:", TextColor, LabelRight);
    AddDropDown(60, 10, 200, 27, LiveEffectItems, &LiveEffectsPage);
    AddCommandButton(220, 10, 280, 27, "OK", ApplyLiveEffects, CtlBold);
    AddGroupBox(10, 35, 280, 170, "");

    // The pages and the drop-down share LiveEffectsPage, so choosing an item shows its page. The
    // pages must be added in the order of LiveEffectItems.
    AddTabPage("", &LiveEffectsPage);
    AddCheckBox(204, 14, &l.ShadowOn, "", 0);
    Row(0, "Angle:", &l.ShadowAngle, 0, 359);
    Row(1, "Visibility:", &l.ShadowVisibility, 1, 100);
    Row(2, "Distance:", &l.ShadowDistance, 1, 32);
    Row(3, "Blur:", &l.ShadowBlur, 0, 32);
    ColorRow("Color:", &l.ShadowRed, &l.ShadowGreen, &l.ShadowBlue);
    // A control belongs to the page it was added on, so each page gets its own paint area at the
    // same place with the same handler.
    AddPaintArea(195, 55, 270, 152, DrawLiveEffectsPreview);

    AddTabPage("", &LiveEffectsPage);
    AddCheckBox(204, 14, &l.BevelOn, "", 0);
    Row(0, "Distance:", &l.BevelDistance, 1, 16);
    Row(1, "Intensity:", &l.BevelIntensity, 1, 16);
    Row(2, "Blur:", &l.BevelBlur, 0, 10);
    AddLabel(70, 119, "Type:", TextColor, LabelRight);
    AddDropDown(75, 115, 186, 132, BevelTypeItems, &l.BevelType);
    AddPaintArea(195, 55, 270, 152, DrawLiveEffectsPreview);

    AddTabPage("", &LiveEffectsPage);
    AddCheckBox(204, 14, &l.GridOn, "", 0);
    Row(0, "Width:", &l.GridWidth, 2, 256);
    Row(1, "Height:", &l.GridHeight, 2, 256);
    AddLabel(70, 99, "Grid type:", TextColor, LabelRight);
    AddDropDown(75, 95, 186, 112, GridTypeItems, &l.GridType);
    // Row 3, because the grid type above takes the place of row 2 at y 95.
    Row(3, "Light:", &l.GridLight, 1, 128);
    ColorRow("Grid color:", &l.GridRed, &l.GridGreen, &l.GridBlue);
    AddPaintArea(195, 55, 270, 152, DrawLiveEffectsPreview);

    EndControlList(LiveEffectsWindow);
    DrawWindow(LiveEffectsWindow);
}

void DrawLiveEffectsPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawSunkenField(x1, y1, x2, y2);
    // Two pixels on each side are left for the sunken frame; the 195 to 270 by 55 to 152 area
    // keeps 72 x 94 pixels.
    const int32_t ix1 = x1 + 2, iy1 = y1 + 2, ix2 = x2 - 2, iy2 = y2 - 2;
    if (ix1 > ix2 || iy1 > iy2) return;
    // Drawn first, so it stays visible wherever the region reaches beyond the image or no view
    // pixels can be read.
    DrawCheckerboard(ix1, iy1, ix2, iy2);
    const uint16_t image = LiveEffectsImage;
    const LayerRecord* l = DialogLayer();
    if (!l) return;
    const ImageSlot& s = Img(image);
    int32_t bx1, by1, bx2, by2;
    GetLayerBounds(image, s.CurrentLayer, bx1, by1, bx2, by2);
    // The box is in layer coordinates; the region is centred where the layer lies in the image.
    const int32_t cx = l->X + bx1 + (bx2 - bx1 + 1) / 2, cy = l->Y + by1 + (by2 - by1 + 1) / 2;
    const int32_t sx1 = cx - (ix2 - ix1 + 1) / 2, sy1 = cy - (iy2 - iy1 + 1) / 2;
    const int32_t sx2 = sx1 + (ix2 - ix1), sy2 = sy1 + (iy2 - iy1);
    // The region is composited at once, without redrawing the image window; work that
    // was pending for the image goes on afterwards.
    const DirtyRegion pending = DirtyRegions[image];
    const uint8_t redraw = RedrawWhenRendered;
    InvalidateImageRect(image, sx1, sy1, sx2, sy2, sy2 - sy1 + 1);
    // When the request isn't accepted there is no new region to wait for, and the view is copied
    // as it stands.
    if (InvalidateAccepted) {
        RedrawWhenRendered = 0;
        while (!DirtyRegions[image].Done) ComposeRows(image);
    }
    // The shared state is put back after the loop. An unfinished region is restored so its
    // composition continues; a finished one needs no restoring.
    RedrawWhenRendered = redraw;
    RowsPerSlice = 64;
    if (!pending.Done) DirtyRegions[image] = pending;
    const int32_t w = s.Width, h = s.Height;
    const int bpp = BytesPerPixel;
    const BlockHandle view = s.ViewBlock;
    if (view < 1 || view > MaxBlocks || !BlockTable[view].inUse || !BlockTable[view].memory) return;
    // The product is taken in 64 bits. A view block too small for the image at the current pixel
    // size would be read past its end, so the preview stops at the checkerboard.
    if (int64_t(BlockTable[view].size) < int64_t(w) * h * bpp) return;
    const uint8_t* pixels = static_cast<const uint8_t*>(BlockTable[view].memory);
    for (int32_t i = 0; i <= sy2 - sy1; ++i)
        for (int32_t j = 0; j <= sx2 - sx1; ++j) {
            const int32_t x = sx1 + j, y = sy1 + i;
            if (x < 0 || x >= w || y < 0 || y >= h) continue;
            uint32_t c = 0;
            // The view already holds screen-format pixels, so their bytes are copied without a
            // colour conversion.
            std::memcpy(&c, pixels + (int64_t(y) * w + x) * bpp, size_t(bpp));
            ScreenPutPixelClipped(ix1 + j, iy1 + i, c);
        }
}

void ApplyLiveEffects() {
    RemoveWindow(LiveEffectsWindow);
    const uint16_t image = LiveEffectsImage;
    if (!ImageOpen(image)) return;
    // Set on every close, since the dialog doesn't record whether a field was altered.
    Img(image).Changed = 1;
    MarkImageStateChanged();
    // The preview composited only the region around the layer, so the whole image is invalidated
    // before it is rendered.
    InvalidateImage(image);
    RenderImage(image);
}
