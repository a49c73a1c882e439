// The Layer tool window: the layer list with thumbnails and state icons (Layers),
// the colour channels with the channel lock (Channel), the current layer's name,
// visibility and blend type (Setup), and its colour shifts, brightness and contrast
// with baking them into the pixels (Adjust). It works on the active image.
#pragma once
#include <cstdint>
#include "gui/pstring.h"
#include "gui/window.h"

extern uint16_t LayerWindow;                  // 0 while closed
extern WindowPosition LayerWindowPosition;    // setting: its saved place
extern bool LayerPreview, LayerBorders;       // settings: layer thumbnails, layer borders
extern int16_t LayerWindowPage;               // 1 Layers, 2 Channel, 3 Setup, 4 Adjust
extern int16_t LayerScrollPos, LayerScrollMax; // first row shown (rows count from the top layer)
// The Setup tab's fields and the layer they were loaded from (image 0: none).
struct LayerSetupFieldSet {
    PStr<32> Name;
    int16_t Visibility;                       // percent
    int16_t LayerType;                        // blend type
    uint16_t Image, Layer;
};
extern LayerSetupFieldSet LayerSetupFields;
// The Adjust tab's five values (field + 100, 0..200): red, green, blue, brightness, contrast.
extern int16_t LayerAdjustValues[5];

void InitLayerWindow();                       // closed, state words 0, fields empty
void OpenLayerWindow();                       // creates it, or brings it back when rolled up or minimised
void CloseLayerWindow();                      // the close box
void RedrawLayerWindow();                     // when open and shown
void PaintLayerList(int16_t x1, int16_t y1, int16_t x2, int16_t y2);   // the Layers tab's rows
void LayerListClick(int16_t x, int16_t y);    // eye, mask and row clicks
void PaintChannelList(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // RGB, Red, Green, Blue, selection
void ChannelListClick(int16_t x, int16_t y);  // channel eyes and the lock
void SyncLayerSetup(int16_t x1, int16_t y1, int16_t x2, int16_t y2);   // fields to and from the layer
void SyncLayerAdjust(int16_t x1, int16_t y1, int16_t x2, int16_t y2);  // values to and from the layer, shown
void PaintAdjustRamps(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // colour ramps under the sliders
void ResetLayerAdjust();                      // the five values to 0
void RenderLayerAdjust();                     // bakes the current layer's adjustments into its pixels
void AdjustPixel(uint8_t* p, const int16_t adjust[5]); // one pixel's R, G, B by shifts, brightness, contrast
