// The channel mixer and hue and saturation dialogs. Both offer their choices (the
// second with a live preview) but their OK buttons stay disabled: nothing is applied.
#include <algorithm>
#include <string>

#include "effects/adjust.h"
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/checker.h"
#include "image/slots.h"
#include "paint/colour.h"

namespace {

// A list of up to 256 layer names of at most 32 characters, and its end mark.
constexpr int LayerListSize = kMaxLayers * (3 + 32) + 2;
// The same reckoning as for layers: three bytes of overhead and up to 32 characters per name, then
// two bytes for the end mark.
constexpr int ImageListSize = kMaxImages * (3 + 32) + 2;

uint8_t MixerLayerList[LayerListSize];                    // the given image's layers
uint8_t MixerImageList[ImageListSize];                    // every open image
uint8_t MixerChannelList[96];
// Entry 0 stays unused. The index is the place in the list of open images, not the image number:
// with images 2 and 5 open, position 2 holds the layers of image 5.
uint8_t MixerImageLayers[kMaxImages + 1][LayerListSize];  // per open image, by its position
int16_t MixerInputLayer = 1, MixerInputChannel = 1;
int16_t MixerOutputImage = 1, MixerOutputChannel = 1;
int16_t MixerOutputLayer[kMaxImages + 1];

void LayerNames(uint16_t image, uint8_t* list) {
    // The end mark is written before any item, so an image without layers still yields a valid
    // empty list. The end pointer bounds what the items may fill.
    uint8_t* pos = list;
    const uint8_t* end = list + LayerListSize;
    pos[0] = pos[1] = 0xFF;
    const ImageSlot& s = Img(image);
    for (int n = 1; n <= s.LayerCount && n <= kMaxLayers; ++n) AddMenuItem(pos, s.Layer(n).Name.View(), MenuNormal, end);
}

}  // namespace

// ---------------------------------------------------------------- channel mixer

void ShowChannelMixer(uint16_t image) {
    // An open mixer is only brought forward. Its lists are not rebuilt, so they keep showing the
    // images and layers found when it was opened.
    if (ChannelMixerWindow != 0 && WindowTable[ChannelMixerWindow].InUse) {
        ActivateWindow(ChannelMixerWindow);
        return;
    }
    if (!ImageOpen(image)) return;
    AdjustImage = image;
    LayerNames(image, MixerLayerList);
    uint8_t* pos = MixerImageList;
    MixerImageList[0] = MixerImageList[1] = 0xFF;
    // Maps a position in the image list back to the image number; the page loop at the end needs
    // it for the page titles.
    uint16_t open[kMaxImages + 1] = {};
    int count = 0;
    for (uint16_t n = 1; n <= kMaxImages; ++n) {
        if (!ImageOpen(n)) continue;
        open[++count] = n;
        AddMenuItem(pos, Img(n).Name.View(), MenuNormal, MixerImageList + ImageListSize);
        LayerNames(n, MixerImageLayers[count]);
        // Choices count from 1, so a current layer of 0 is raised to the first entry.
        MixerOutputLayer[count] = int16_t(std::max<int>(Img(n).CurrentLayer, 1));
        // The output image starts as the one the dialog was called for, expressed as its position
        // in the list.
        if (n == image) MixerOutputImage = int16_t(count);
    }
    pos = MixerChannelList;
    const uint8_t* end = MixerChannelList + sizeof MixerChannelList;
    for (const char* name : {"all channels", "Red", "Green", "Blue"}) AddMenuItem(pos, name, MenuNormal, end);
    AddMenuItem(pos, "", MenuSeparator, end);
    AddMenuItem(pos, "Mask", MenuNormal, end);
    AddMenuItem(pos, "Selection", MenuNormal, end);
    MixerInputLayer = int16_t(std::max<int>(Img(image).CurrentLayer, 1));
    MixerInputChannel = 1;
    MixerOutputChannel = 1;

    int16_t x1, y1, x2, y2;
    PlaceDialog(293, 200, x1, y1, x2, y2);
    ChannelMixerWindow = AddWindow(x1, y1, x2, y2, "Channel mixer", CloseBox | Modal | HideTabs);
    if (ChannelMixerWindow == 0) return;
    WindowTable[ChannelMixerWindow].CloseHandler = CloseChannelMixer;
    BeginControlList();
    AddGroupBox(7, 10, 280, 65, "Input");
    AddGroupBox(7, 75, 280, 150, "Output");
    AddLabel(70, 26, "Layer:", TextColor, LabelRight);
    AddLabel(70, 46, "Channel:", TextColor, LabelRight);
    AddLabel(70, 91, "Image:", TextColor, LabelRight);
    AddLabel(70, 111, "Layer:", TextColor, LabelRight);
    AddLabel(70, 131, "Channel:", TextColor, LabelRight);
    AddDropDown(75, 22, 260, 39, MixerLayerList, &MixerInputLayer);
    AddDropDown(75, 42, 260, 59, MixerChannelList, &MixerInputChannel);
    AddDropDown(75, 87, 260, 104, MixerImageList, &MixerOutputImage);
    AddDropDown(75, 127, 260, 144, MixerChannelList, &MixerOutputChannel);
    AddCommandButton(157, 155, 217, 172, "OK", nullptr, CtlBold | CtlDisabled);
    AddCommandButton(220, 155, 280, 172, "Cancel", CloseChannelMixer, 0);
    // The output image's choice picks the page that holds its layers; pages come last,
    // since every record after a page header belongs to that page.
    for (int k = 1; k <= count; ++k) {
        // Page k belongs to value k of MixerOutputImage. The layer drop-downs of all pages share
        // one rectangle, so changing the image appears to swap the contents of a single field.
        AddTabPage(Img(open[k]).Name.View(), &MixerOutputImage);
        AddDropDown(75, 107, 260, 124, MixerImageLayers[k], &MixerOutputLayer[k]);
    }
    EndControlList(ChannelMixerWindow);
    // The second command button is Cancel; OK, the first, is disabled and has no handler.
    WindowTable[ChannelMixerWindow].FocusedButton = 2;
    DrawWindow(ChannelMixerWindow);
}

void CloseChannelMixer() { RemoveWindow(ChannelMixerWindow); }

// ---------------------------------------------------------------- hue and saturation

void ShowHueSaturation(uint16_t image) {
    if (HueSaturationWindow != 0 && WindowTable[HueSaturationWindow].InUse) {
        ActivateWindow(HueSaturationWindow);
        return;
    }
    if (!ImageOpen(image)) return;
    AdjustImage = image;
    int16_t x1, y1, x2, y2;
    PlaceDialog(260, 125, x1, y1, x2, y2);
    HueSaturationWindow = AddWindow(x1, y1, x2, y2, "Adjust Hue and saturation", CloseBox | Modal);
    if (HueSaturationWindow == 0) return;
    WindowTable[HueSaturationWindow].CloseHandler = CloseHueSaturationDialog;
    // The neutral settings: no hue turn, and 100 percent for both others, which become offsets of
    // 0 in the preview.
    HueShift = 0;
    SaturationLevel = 100;
    ValueLevel = 100;
    BeginControlList();
    AddPaintArea(5, 5, 72, 72, DrawHueSaturationPreview);
    AddLabel(90, 14, "H:", TextColor, LabelRight);
    AddLabel(90, 34, "S:", TextColor, LabelRight);
    AddLabel(90, 54, "V:", TextColor, LabelRight);
    // Each slider shares its variable and range with the spin field added below, so both controls
    // edit the same number.
    AddSlider(95, 195, 16, &HueShift, 0, 359);
    AddSlider(95, 195, 36, &SaturationLevel, 0, 200);
    AddSlider(95, 195, 56, &ValueLevel, 0, 200);
    AddSpinEdit(203, 10, 238, 27, &HueShift, 0, 359, 0);
    AddSpinEdit(203, 30, 238, 47, &SaturationLevel, 0, 200, 0);
    AddSpinEdit(203, 50, 238, 67, &ValueLevel, 0, 200, 0);
    AddLabel(241, 14, std::string(" \0", 2), TextColor, 0);   // a blank with the ring accent: degrees
    AddLabel(241, 34, "%", TextColor, 0);
    AddLabel(241, 54, "%", TextColor, 0);
    AddSeparatorLine(0, 253, 77);
    AddCommandButton(125, 82, 185, 99, "OK", nullptr, CtlBold | CtlDisabled);
    AddCommandButton(188, 82, 248, 99, "Cancel", CloseHueSaturationDialog, 0);
    EndControlList(HueSaturationWindow);
    WindowTable[HueSaturationWindow].FocusedButton = 2;
    DrawWindow(HueSaturationWindow);
}

// Recomputes the patch from the layer's pixels at each paint, so the sliders act on the original
// colours and changes do not pile up. Nothing is written to the image.
void DrawHueSaturationPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const uint16_t image = AdjustImage;
    // The checkerboard has to be on the screen first, because the loop reads it back as the
    // background for transparent pixels.
    DrawCheckerboard(x1, y1, x2, y2);
    if (ImageOpen(image)) {
        int32_t sx1, sy1, sx2, sy2;
        GetSelectionBounds(image, sx1, sy1, sx2, sy2);
        // This point appears in the preview's top left corner, and the patch extends right and
        // down from it. A selection from 100 to 299 gives cx = 100 + 200 / 2 = 200.
        const int32_t cx = sx1 + (sx2 - sx1 + 1) / 2, cy = sy1 + (sy2 - sy1 + 1) / 2;
        const uint16_t layer = Img(image).CurrentLayer;
        // Percent around 100 becomes an offset on the 0..255 scale: 140 gives 40 * 2.55 = 102, and
        // 0 gives -255, which removes all saturation.
        const int32_t ds = NearestInt((std::clamp<int16_t>(SaturationLevel, 0, 200) - 100) * 2.55);
        const int32_t dv = NearestInt((std::clamp<int16_t>(ValueLevel, 0, 200) - 100) * 2.55);
        const int32_t dh = std::clamp<int16_t>(HueShift, 0, 359);
        for (int32_t y = y1; y <= y2; ++y)
            for (int32_t x = x1; x <= x2; ++x) {
                Pixel p;
                GetLayerPixel(image, layer, x - x1 + cx, y - y1 + cy, p);
                uint16_t h;
                uint8_t s, v;
                RgbToHsv(p.R, p.G, p.B, h, s, v);
                s = uint8_t(std::clamp(s + ds, 0, 255));
                v = uint8_t(std::clamp(v + dv, 0, 255));
                int32_t hue = h + dh;
                // One subtraction is enough, since two angles of at most 359 add up to 718. For
                // example 300 + 100 = 400 wraps to 40.
                if (hue > 359) hue -= 360;
                uint8_t r, g, b, kr, kg, kb;
                HsvToRgb(uint16_t(hue), s, v, r, g, b);
                // Takes the checkerboard colour at this spot before the pixel is overwritten;
                // MixColor then blends it with the adjusted colour by the pixel's T.
                ColorToRgb(ScreenGetPixel(x, y), kr, kg, kb);
                MixColor(kr, kg, kb, r, g, b, p.T, r, g, b);
                DitherX = x, DitherY = y;
                ScreenPutPixelClipped(x, y, ActiveMakeColor(r, g, b));
            }
    }
    // The frame is drawn last, as the loop has painted right up to the edges of the area.
    DrawShadowedBevel(x1, y1, x2, y2);
}

void CloseHueSaturationDialog() { RemoveWindow(HueSaturationWindow); }
