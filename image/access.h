// Pixel and row access: every read and write of layer pixels, masks and the selection
// outside the compositor. Writes obey the selection's levels, the channel lock and the
// image's EditTarget, so callers never test those themselves. Coordinates are image
// coordinates (ModifySelectionRect excepted); layers are numbered from 1. A bad image
// or layer number reads as outside and writes nothing.
#pragma once
#include <cstdint>
#include "plugins/api/vxplugin.h"

// One pixel, R, G, B, T (0 opaque .. 255 clear): the same 4 bytes the plug-ins pass.
using Pixel = PluginPixel;

// ---- state ----
extern int32_t SelectionWeightShift;          // 1; 3 while a brush stroke runs (levels div 8)
constexpr int32_t RowBufferPixels = 4096;
extern uint8_t LayerRowBuffer[RowBufferPixels * 4]; // shared row of 4096 pixels; callers pass it
extern uint8_t ByteRowBuffer[RowBufferPixels * 4];  // shared row of bytes (mask, selection, screen)
// The painting background colour (R, G, B) that outside pixels and background layers
// take; the colour module installs its source. White until then.
extern void (*PaintBackgroundHook)(uint8_t& r, uint8_t& g, uint8_t& b);
void GetPaintBackground(uint8_t& r, uint8_t& g, uint8_t& b);   // through the hook
// The painting foreground colour, likewise; black until the colour module installs it.
extern void (*PaintForegroundHook)(uint8_t& r, uint8_t& g, uint8_t& b);
void GetPaintForeground(uint8_t& r, uint8_t& g, uint8_t& b);   // through the hook

// ---- pixels ----
void GetImagePixel(uint16_t image, uint16_t layer, int32_t x, int32_t y, Pixel& pixel); // by EditTarget
void PutImagePixel(uint16_t image, uint16_t layer, int32_t x, int32_t y, Pixel pixel);  // by EditTarget, selection, lock
void GetLayerPixel(uint16_t image, uint16_t layer, int32_t x, int32_t y, Pixel& pixel); // the layer pixel always
void GetMaskPixel(uint16_t image, uint16_t layer, int32_t x, int32_t y, uint8_t& value); // 255 outside
uint8_t GetSelectionPixel(uint16_t image, int32_t x, int32_t y);   // level, 0 outside or without selection
void AddSelectionPixel(uint16_t image, int32_t x, int32_t y, uint8_t value); // adds into one level

// ---- rows (buffers hold x2 - x1 + 1 pixels or bytes) ----
void ReadImageRow(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer);
// Writes by EditTarget; afterwards the buffer holds what each layer column received.
void WriteImageRow(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer);
void ReadRowUnlocked(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer);
void WriteRowUnlocked(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer); // lock ignored
void ReadMaskRow(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, uint8_t* bytes); // 255 outside
void ReadSelectionRow(uint16_t image, int32_t x1, int32_t y, int32_t x2, uint8_t* bytes);          // 0 outside

// ---- areas ----
// Mask coordinates; mode 1 sets the levels to value, 2 inverts them, 3 clears them.
void ModifySelectionRect(uint16_t image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value, uint8_t mode);
// Fills a rectangle of a layer with colour at opacity percent (0..100).
void FillImageRect(uint16_t image, uint16_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Pixel colour,
                   int16_t opacity);
// Box of the non-zero levels in image coordinates; the whole image without selection;
// x1 > x2 and y1 > y2 when nothing is selected.
void GetSelectionBounds(uint16_t image, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
// Box of the layer's non-clear pixels in layer coordinates; an empty axis gives 0, 0.
void GetLayerBounds(uint16_t image, uint16_t layer, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

// ---- colour ----
// Each component c1 + floor((c2 - c1) x (255 - alpha) / 256).
void MixColor(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2, uint8_t alpha, uint8_t& r,
              uint8_t& g, uint8_t& b);

// ---- the entry points plug-ins receive (the record's procedure types: numbers in 32-bit
//      slots, addresses for results); a number beyond 16 bits is refused rather than cut
//      to another image or layer ----
extern "C" {
void PluginGetImagePixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, Pixel* pixel);
void PluginPutImagePixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, Pixel pixel);
void PluginReadImageRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer);
void PluginWriteImageRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer);
void PluginMixColor(uint32_t r1, uint32_t g1, uint32_t b1, uint32_t r2, uint32_t g2, uint32_t b2, uint32_t alpha,
                    uint8_t* r, uint8_t* g, uint8_t* b);
}
