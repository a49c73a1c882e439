// Selection commands on a whole image. Each ends by marking the image state changed
// and recompositing the image at once, so the outline follows the new levels.
#include "image/selection.h"

#include <algorithm>
#include "gui/memblock.h"
#include "gui/strip.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"

namespace {

void Finish(uint16_t image) {
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

// The mask's levels when the record and its block agree, else nullptr.
uint8_t* MaskLevels(const ImageSlot& s, int32_t& w, int32_t& h) {
    w = s.SelectionWidth, h = s.SelectionHeight;
    const BlockHandle b = s.SelectionBlock;
    if (!s.HasSelection || w < 1 || h < 1 || b < 1 || b > MaxBlocks || !BlockTable[b].inUse) return nullptr;
    if (int64_t(BlockTable[b].size) < int64_t(w) * h) return nullptr;
    return static_cast<uint8_t*>(BlockTable[b].memory);
}

}  // namespace

void SelectAll(uint16_t image) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    if (!s.HasSelection) {
        BlockHandle b = 0;
        AllocBlock(b, int32_t(int64_t(s.Width) * s.Height));
        s.SelectionBlock = b;
        s.SelectionWidth = s.Width, s.SelectionHeight = s.Height;
        s.SelectionX = 0, s.SelectionY = 0;
        s.HasSelection = 1;
    }
    ModifySelectionRect(image, 0, 0, s.Width - 1, s.Height - 1, 255, 1);
    Finish(image);
}

void Deselect(uint16_t image) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    if (s.HasSelection) {
        BlockHandle b = s.SelectionBlock;
        if (b >= 1 && b <= MaxBlocks && BlockTable[b].inUse) FreeBlock(b);
        s.SelectionBlock = 0;
        s.HasSelection = 0;
    }
    Finish(image);
}

void InvertSelection(uint16_t image) {
    if (!ImageOpen(image) || !Img(image).HasSelection) return;
    const ImageSlot& s = Img(image);
    ModifySelectionRect(image, 0, 0, s.Width - 1, s.Height - 1, 0, 2);
    Finish(image);
}

void FlipSelectionHorizontal(uint16_t image) {
    if (!ImageOpen(image)) return;
    int32_t w, h;
    uint8_t* levels = MaskLevels(Img(image), w, h);
    if (!levels) return;
    BeginProgress("Flipping");
    for (int32_t i = 0; i < h; ++i) {
        ShowProgress(i, h - 1);
        std::reverse(levels + int64_t(i) * w, levels + int64_t(i + 1) * w);
    }
    EndProgress();
    Finish(image);
}

void FlipSelectionVertical(uint16_t image) {
    if (!ImageOpen(image)) return;
    int32_t w, h;
    uint8_t* levels = MaskLevels(Img(image), w, h);
    if (!levels) return;
    BeginProgress("Flipping");
    for (int32_t i = 0; i < h / 2; ++i) {
        ShowProgress(i, h / 2 - 1);
        std::swap_ranges(levels + int64_t(i) * w, levels + int64_t(i + 1) * w, levels + int64_t(h - 1 - i) * w);
    }
    EndProgress();
    Finish(image);
}
