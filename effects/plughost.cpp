#include "effects/plughost.h"

#include <algorithm>
#include <cstring>

#include "gui/memblock.h"
#include "image/access.h"
#include "image/slots.h"

GetPixelProcType HostGetPixel = PluginGetImagePixel;
PutPixelProcType HostPutPixel = PluginPutImagePixel;
GetRowProcType HostGetRow = PluginReadImageRow;
PutRowProcType HostPutRow = PluginWriteImageRow;
BlendColorProcType HostBlendColor = PluginMixColor;
std::vector<uint16_t>* PluginAllocations = nullptr;

bool ImageOwnsBlock(uint16_t handle) {
    if (handle == 0) return false;
    for (const ImageSlot& s : ImageSlots) {
        if (!s.InUse) continue;
        if (s.ViewBlock == handle || (s.HasSelection && s.SelectionBlock == handle)) return true;
        int count = s.LayerCount <= kMaxLayers ? s.LayerCount : kMaxLayers;
        for (int l = 0; l < count; ++l)
            if (s.Layers[l].PixelBlock == handle || s.Layers[l].MaskBlock == handle) return true;
    }
    return false;
}

extern "C" {

// A library's handle may be a field of a packed record (&layer.PixelBlock), at any
// address: it is read and written byte by byte.
void HostAllocBlock(uint16_t* handle, int32_t size) {
    if (!handle) return;
    BlockHandle h = 0;
    if (size > 0) AllocBlock(h, size);
    if (h != 0 && PluginAllocations) PluginAllocations->push_back(h);
    std::memcpy(handle, &h, sizeof h);
}

void HostFreeBlock(uint16_t* handle) {
    if (!handle) return;
    BlockHandle h;
    std::memcpy(&h, handle, sizeof h);
    // An open image's pixels are not the library's to free, and during a noted run
    // neither is any block it did not allocate in that run (undo data, the
    // clipboard, the brushes: the host's).
    if (ImageOwnsBlock(h)) return;
    if (PluginAllocations && std::find(PluginAllocations->begin(), PluginAllocations->end(), h) == PluginAllocations->end())
        return;
    const BlockHandle freed = h;
    FreeBlock(h);
    if (h == 0 && PluginAllocations) std::erase(*PluginAllocations, freed);
    std::memcpy(handle, &h, sizeof h);
}

uint8_t HostReadBlock(uint32_t handle, int32_t offset, void* destination, int32_t count) {
    if (handle > MaxBlocks) return 0;
    return ReadBlock(BlockHandle(handle), offset, destination, count) ? 1 : 0;
}

uint8_t HostWriteBlock(const void* source, int32_t count, uint32_t handle, int32_t offset) {
    if (handle > MaxBlocks) return 0;
    return WriteBlock(source, count, BlockHandle(handle), offset) ? 1 : 0;
}

}
