// Selection commands on a whole image. Each ends by marking the image state changed
// and recompositing the image at once, so the outline follows the new levels.
#include "image/selection.h"

#include <algorithm>
#include <cstring>
#include "gui/memblock.h"
#include "gui/strip.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"

bool SelectionAntialiasing = true;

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

void SmoothSelectionBorder(uint16_t image) {
    if (!ImageOpen(image)) return;
    int32_t w, h;
    uint8_t* levels = MaskLevels(Img(image), w, h);
    if (!levels) return;
    const ImageSlot& s = Img(image);
    const int32_t mx = s.SelectionX, my = s.SelectionY, iw = s.Width, ih = s.Height;
    // Mask coordinates; 0 outside the mask.
    auto at = [&](int32_t x, int32_t y) -> int32_t {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : levels[int64_t(y) * w + x];
    };
    // Image pixels in row order, only where the mask can take a level; the work is in
    // place, so the left and upper neighbours are already the new values.
    const int32_t y1 = std::max(0, my), y2 = std::min(ih, my + h) - 1;
    const int32_t x1 = std::max(0, mx), x2 = std::min(iw, mx + w) - 1;
    for (int32_t iy = y1; iy <= y2; ++iy)
        for (int32_t ix = x1; ix <= x2; ++ix) {
            const int32_t x = ix - mx, y = iy - my;
            const int32_t m = (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) / 4;
            uint8_t& level = levels[int64_t(y) * w + x];
            level = uint8_t(m == 0 || m == 255 ? m : std::min(255, level + m));
        }
    Finish(image);
}

void ExpandSelectionBorder(uint16_t image) {
    if (!ImageOpen(image)) return;
    int32_t w, h;
    const uint8_t* old = MaskLevels(Img(image), w, h);
    if (!old) return;
    BlockHandle work = 0;
    AllocBlock(work, int32_t(int64_t(w) * h));
    uint8_t* out = static_cast<uint8_t*>(BlockTable[work].memory);
    std::memset(out, 0, size_t(w) * size_t(h));
    // Every level of the mask, also the part lying outside the image, so a loaded mask
    // keeps what it holds there.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (old[int64_t(y) * w + x] == 0) continue;
            out[int64_t(y) * w + x] = 255;
            if (x > 0) out[int64_t(y) * w + x - 1] = 255;
            if (x + 1 < w) out[int64_t(y) * w + x + 1] = 255;
            if (y > 0) out[int64_t(y - 1) * w + x] = 255;
            if (y + 1 < h) out[int64_t(y + 1) * w + x] = 255;
        }
    ImageSlot& s = Img(image);
    BlockHandle previous = s.SelectionBlock;
    s.SelectionBlock = work;
    FreeBlock(previous);
    Finish(image);
}

void CrunchSelectionBorder(uint16_t) { MarkImageStateChanged(); }
