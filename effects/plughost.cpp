#include "effects/plughost.h"

#include "gui/memblock.h"
#include "image/access.h"
#include "image/slots.h"

static_assert(sizeof(Pixel) == sizeof(PluginPixel));

namespace {

bool Numbers(uint32_t image, uint32_t layer) { return image <= 0xFFFF && layer <= 0xFFFF; }

bool Span(int32_t x1, int32_t x2) { return x2 >= x1 && int64_t(x2) - x1 + 1 <= RowBufferPixels; }

}  // namespace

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

void HostGetPixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, PluginPixel* pixel) {
    if (!pixel || !Numbers(image, layer)) return;
    Pixel p{pixel->R, pixel->G, pixel->B, pixel->T};
    GetImagePixel(uint16_t(image), uint16_t(layer), x, y, p);
    *pixel = PluginPixel{p.R, p.G, p.B, p.T};
}

void HostPutPixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, PluginPixel pixel) {
    if (!Numbers(image, layer)) return;
    PutImagePixel(uint16_t(image), uint16_t(layer), x, y, Pixel{pixel.R, pixel.G, pixel.B, pixel.T});
}

void HostGetRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, PluginPixel* buffer) {
    if (!buffer || !Numbers(image, layer) || !Span(x1, x2)) return;
    ReadImageRow(uint16_t(image), uint16_t(layer), x1, y, x2, reinterpret_cast<Pixel*>(buffer));
}

void HostPutRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, PluginPixel* buffer) {
    if (!buffer || !Numbers(image, layer) || !Span(x1, x2)) return;
    WriteImageRow(uint16_t(image), uint16_t(layer), x1, y, x2, reinterpret_cast<Pixel*>(buffer));
}

void HostBlendColor(uint32_t r1, uint32_t g1, uint32_t b1, uint32_t r2, uint32_t g2, uint32_t b2,
                    uint32_t alpha, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (!r || !g || !b) return;
    MixColor(uint8_t(r1), uint8_t(g1), uint8_t(b1), uint8_t(r2), uint8_t(g2), uint8_t(b2), uint8_t(alpha), *r, *g, *b);
}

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
