#include "effects/plughost.h"

#include "gui/memblock.h"
#include "image/access.h"
#include "image/slots.h"

GetPixelProcType HostGetPixel = PluginGetImagePixel;
PutPixelProcType HostPutPixel = PluginPutImagePixel;
GetRowProcType HostGetRow = PluginReadImageRow;
PutRowProcType HostPutRow = PluginWriteImageRow;
BlendColorProcType HostBlendColor = PluginMixColor;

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

void HostAllocBlock(uint16_t* handle, int32_t size) {
    if (!handle) return;
    BlockHandle h = 0;
    if (size > 0) AllocBlock(h, size);
    *handle = h;
}

void HostFreeBlock(uint16_t* handle) {
    if (!handle) return;
    // An open image's pixels are not the library's to free.
    if (ImageOwnsBlock(*handle)) return;
    BlockHandle h = *handle;
    FreeBlock(h);
    *handle = h;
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
