// The host procedures a plug-in reaches through its record. Each checks what the
// library passes (image and layer numbers, spans, block handles) before it goes on
// to the pixel access and memory-block routines.
#pragma once
#include "plugins/api/vxplugin.h"

extern "C" {
// Pixels and rows; a number beyond 16 bits, a reversed span or one wider than a row
// buffer is refused (a refused read leaves the caller's pixel or buffer as it was).
void HostGetPixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, PluginPixel* pixel);   // GetImagePixel
void HostPutPixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, PluginPixel pixel);    // PutImagePixel
void HostGetRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, PluginPixel* buffer); // ReadImageRow
void HostPutRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, PluginPixel* buffer); // WriteImageRow
void HostBlendColor(uint32_t r1, uint32_t g1, uint32_t b1, uint32_t r2, uint32_t g2, uint32_t b2,
                    uint32_t alpha, uint8_t* r, uint8_t* g, uint8_t* b);                      // MixColor
void HostAllocBlock(uint16_t* handle, int32_t size);                   // AllocBlock; 0 for a size below 1
void HostFreeBlock(uint16_t* handle);                                  // FreeBlock, but never an open image's block
uint8_t HostReadBlock(uint32_t handle, int32_t offset, void* destination, int32_t count);     // ReadBlock
uint8_t HostWriteBlock(const void* source, int32_t count, uint32_t handle, int32_t offset);   // WriteBlock
}

bool ImageOwnsBlock(uint16_t handle);         // some open image holds the block (pixels, mask, view, selection)
