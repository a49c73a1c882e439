// The host procedures a plug-in reaches through its record. Each checks what the
// library passes (image and layer numbers, spans, block handles) before it goes on
// to the pixel access and memory-block routines.
#pragma once
#include <vector>

#include "plugins/api/vxplugin.h"

// The pixel, row and colour procedures: the pixel access routines' plug-in entry points.
extern GetPixelProcType HostGetPixel;         // GetImagePixel
extern PutPixelProcType HostPutPixel;         // PutImagePixel
extern GetRowProcType HostGetRow;             // ReadImageRow
extern PutRowProcType HostPutRow;             // WriteImageRow
extern BlendColorProcType HostBlendColor;     // MixColor

extern "C" {
void HostAllocBlock(uint16_t* handle, int32_t size);                   // AllocBlock; 0 for a size below 1
void HostFreeBlock(uint16_t* handle);                                  // FreeBlock, but never an open image's block
                                                                        // nor, while noted, one the run did not allocate
uint8_t HostReadBlock(uint32_t handle, int32_t offset, void* destination, int32_t count);     // ReadBlock
uint8_t HostWriteBlock(const void* source, int32_t count, uint32_t handle, int32_t offset);   // WriteBlock
}

bool ImageOwnsBlock(uint16_t handle);         // some open image holds the block (pixels, mask, view, selection)
// While set, the blocks that HostAllocBlock hands out go into this list and those
// that HostFreeBlock frees leave it, so a caller knows what one library allocated;
// HostFreeBlock then frees only blocks in the list.
extern std::vector<uint16_t>* PluginAllocations;
