// The document store: 32 image slots, each a header and 256 layer records, and the
// procedures that create, grow and close images.
#pragma once
#include <cstdint>
#include "plugins/api/vxrecords.h"

// The 32 slots lie one after the other (plug-ins find slot n at slot 1 + (n - 1) x 29833).
extern ImageSlot ImageSlots[kMaxImages];
inline ImageSlot& Img(int n) { return ImageSlots[n - 1]; }   // slot n, 1..32

uint16_t FindFreeImageSlot();                 // next free slot after the one taken last, 0 when none
uint16_t CreateImage(int32_t width, int32_t height, int32_t resolution,
                     std::string_view name, int16_t content);  // a new image, 0 when refused
uint16_t NewLayer(uint16_t image, int32_t width, int32_t height,
                  uint8_t r, uint8_t g, uint8_t b, uint8_t t); // a layer above the current one, 0 when refused
void CloseImage();                            // close handler of image windows (ClosingWindow)
void CloseAllImages();                        // closes every open image, in slot order
void SweepMemoryBlocks();                     // frees blocks left when no document holds any
