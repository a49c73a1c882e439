// Undo: recording before a change and taking the newest entry back. The saved rows
// of an entry lie one after the other in its data block.
#include "image/undo.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "gui/strip.h"
#include "image/compose.h"
#include "image/slots.h"

int16_t UndoSteps = 0;
UndoHistory UndoTable[kMaxImages + 1];

namespace {

bool ValidSlot(uint16_t image) { return image >= 1 && image <= kMaxImages; }

// Record fields are packed: blocks go in and out of them by value.
BlockHandle NewBlock(int64_t size) {
    BlockHandle h = 0;
    AllocBlock(h, int32_t(size));
    return h;
}
void DropBlock(uint16_t handle) {
    BlockHandle h = handle;
    if (h != 0) FreeBlock(h);
}

void DropEntryData(UndoEntry& e) {
    DropBlock(e.DataBlock);
    DropBlock(e.MaskDataBlock);
    e.DataBlock = 0;
    e.MaskDataBlock = 0;
}

// The entry a recorder fills, or none when nothing is recorded (UndoSteps 0).
UndoEntry* MakeRoom(uint16_t image) {
    const int steps = std::clamp<int>(UndoSteps, 0, MaxUndoEntries);
    if (steps == 0 || !ValidSlot(image)) return nullptr;
    UndoHistory& h = UndoTable[image];
    if (h.Count < steps) {
        ++h.Count;
    } else {
        // The oldest go; more than one when the setting was lowered meanwhile.
        const int drop = h.Count - steps + 1;
        for (int n = 1; n <= drop; ++n) DropEntryData(h.Entry(n));
        std::memmove(&h.Entries[0], &h.Entries[drop], sizeof(UndoEntry) * size_t(h.Count - drop));
        h.Count = uint16_t(steps);
    }
    UndoEntry& e = h.Entry(h.Count);
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    e.StepCount = 1;
    e.X1 = 0;
    e.X2 = -1;
    return &e;
}

bool LayerExists(uint16_t image, uint16_t layer) {
    return ImageOpen(image) && layer >= 1 && layer <= Img(image).LayerCount && layer <= kMaxLayers;
}

// Copies rows x1..x2, y1..y2 (layer coordinates) of a layer block of the given width
// and bytes a pixel into a new block; 0 when the rectangle is empty.
uint16_t SaveRows(BlockHandle source, int32_t width, int bytes, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (source == 0 || x2 < x1 || y2 < y1) return 0;
    const int32_t rowBytes = (x2 - x1 + 1) * bytes;
    const BlockHandle h = NewBlock(int64_t(rowBytes) * (y2 - y1 + 1));
    // Each row goes straight into its place; a row the source does not hold is saved as zeros.
    uint8_t* out = h ? static_cast<uint8_t*>(BlockTable[h].memory) : nullptr;
    if (!out) return h;
    for (int32_t y = y1; y <= y2; ++y, out += rowBytes)
        if (!ReadBlock(source, (y * width + x1) * bytes, out, rowBytes)) std::memset(out, 0, size_t(rowBytes));
    return h;
}

// Writes the saved rows back into a layer block of the given size, only where they
// still fit it, and frees the saved block.
void RestoreRows(uint16_t& saved, BlockHandle dest, int32_t width, int32_t height, int bytes, int32_t x1,
                 int32_t y1, int32_t x2, int32_t y2, bool progress) {
    if (saved == 0) return;
    if (dest != 0 && x2 >= x1 && y2 >= y1) {
        const int32_t rowBytes = (x2 - x1 + 1) * bytes;
        const int32_t cx1 = std::max(x1, 0), cx2 = std::min(x2, width - 1);
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        if (progress) BeginProgress("Undo");
        for (int32_t i = 0; i <= y2 - y1; ++i) {
            if (progress) ShowProgress(i, y2 - y1);
            const int32_t y = y1 + i;
            if (y < 0 || y >= height || cx1 > cx2) continue;
            ReadBlock(saved, i * rowBytes, row.data(), rowBytes);
            WriteBlock(row.data() + (cx1 - x1) * bytes, (cx2 - cx1 + 1) * bytes, dest, (y * width + cx1) * bytes);
        }
        if (progress) EndProgress();
    }
    DropBlock(saved);
    saved = 0;
}

// Fills the entry's rectangle and data from the layer: pixels (target 0) or mask bytes.
void SaveLayerRect(UndoEntry& e, const LayerRecord& l, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   uint8_t target) {
    x1 = std::max<int64_t>(x1, l.X) - l.X;
    y1 = std::max<int64_t>(y1, l.Y) - l.Y;
    x2 = std::min<int64_t>(x2, int64_t(l.X) + l.Width - 1) - l.X;
    y2 = std::min<int64_t>(y2, int64_t(l.Y) + l.Height - 1) - l.Y;
    const bool mask = target != 0 && l.HasMask == 1 && l.MaskBlock != 0;
    e.SavedTarget = mask ? 1 : 0;
    if (x2 < x1 || y2 < y1) {
        // Nothing of the layer lies there: the entry restores nothing.
        e.X1 = 0, e.X2 = -1, e.Y1 = 0, e.Y2 = -1;
        return;
    }
    e.X1 = int16_t(x1), e.Y1 = int16_t(y1), e.X2 = int16_t(x2), e.Y2 = int16_t(y2);
    e.DataBlock = mask ? SaveRows(l.MaskBlock, l.Width, 1, x1, y1, x2, y2)
                       : SaveRows(l.PixelBlock, l.Width, 4, x1, y1, x2, y2);
}

// The selection's levels when the record and its block agree, else 0.
BlockHandle LiveSelection(const ImageSlot& s) {
    const int32_t w = s.SelectionWidth, h = s.SelectionHeight;
    const BlockHandle b = s.SelectionBlock;
    if (s.HasSelection != 1 || w < 1 || h < 1 || b < 1 || b > MaxBlocks || !BlockTable[b].inUse) return 0;
    if (int64_t(BlockTable[b].size) < int64_t(w) * h) return 0;
    return b;
}

// Painting on the selection writes its levels, not the layer: the rectangle (image
// coordinates) is clipped to the selection and saved in its own coordinates, beside
// where the selection lay, one byte a pixel.
void SaveSelectionRect(UndoEntry& e, const ImageSlot& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    e.SavedTarget = 2;
    e.LayerX = s.SelectionX;
    e.LayerY = s.SelectionY;
    const BlockHandle b = LiveSelection(s);
    if (b == 0) return;   // no levels to change: the entry restores nothing
    const int64_t sx = s.SelectionX, sy = s.SelectionY, w = s.SelectionWidth, h = s.SelectionHeight;
    const int64_t cx1 = std::max<int64_t>(x1, sx) - sx, cy1 = std::max<int64_t>(y1, sy) - sy;
    // The entry's corners are 16 bits: levels beyond them are not kept.
    const int64_t cx2 = std::min<int64_t>(std::min<int64_t>(x2, sx + w - 1) - sx, INT16_MAX);
    const int64_t cy2 = std::min<int64_t>(std::min<int64_t>(y2, sy + h - 1) - sy, INT16_MAX);
    if (cx2 < cx1 || cy2 < cy1) return;
    e.X1 = int16_t(cx1), e.Y1 = int16_t(cy1), e.X2 = int16_t(cx2), e.Y2 = int16_t(cy2);
    e.DataBlock = SaveRows(b, int32_t(w), 1, int32_t(cx1), int32_t(cy1), int32_t(cx2), int32_t(cy2));
}

// The saved levels back at their place in the image, wherever the selection lies now.
void RestoreSelectionRect(UndoEntry& e, ImageSlot& s) {
    const BlockHandle b = LiveSelection(s);
    const int64_t dx = int64_t(e.LayerX) - s.SelectionX, dy = int64_t(e.LayerY) - s.SelectionY;
    uint16_t saved = e.DataBlock;
    e.DataBlock = 0;
    const bool reachable = std::abs(dx) <= MaxImageSide && std::abs(dy) <= MaxImageSide;
    RestoreRows(saved, reachable ? b : BlockHandle(0), s.SelectionWidth, s.SelectionHeight, 1,
                int32_t(e.X1 + dx), int32_t(e.Y1 + dy), int32_t(e.X2 + dx), int32_t(e.Y2 + dy), true);
}

void WholeLayerRect(const LayerRecord& l, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    x1 = l.X;
    y1 = l.Y;
    x2 = int32_t(int64_t(l.X) + l.Width - 1);
    y2 = int32_t(int64_t(l.Y) + l.Height - 1);
}

// The saved rectangle back into the layer's pixels or mask.
void RestoreRect(UndoEntry& e, LayerRecord& l) {
    const bool mask = e.SavedTarget != 0;
    uint16_t saved = e.DataBlock;
    RestoreRows(saved, mask ? l.MaskBlock : l.PixelBlock, l.Width, l.Height, mask ? 1 : 4, e.X1, e.Y1, e.X2, e.Y2,
                true);
    e.DataBlock = 0;
}

// A new block of w x h bytes (times bytes a pixel) filled with one byte value.
uint16_t FilledBlock(int32_t w, int32_t h, int bytes, uint8_t value) {
    const int64_t size = int64_t(w) * h * bytes;
    const BlockHandle b = NewBlock(size);
    if (BlockTable[b].memory) std::memset(BlockTable[b].memory, value, size_t(size));
    return b;
}

bool SideUsable(int32_t side) { return side >= 1 && side <= MaxImageSide; }

// Shows only the current frame of an animation.
void ShowCurrentFrame(ImageSlot& s) {
    for (int n = 1; n <= s.LayerCount && n <= kMaxLayers; ++n) s.Layer(n).Visible = n == s.CurrentLayer;
}

}  // namespace

void InitUndo() {
    for (UndoHistory& h : UndoTable) h.Count = 0;
    DiscardUndoHook = DiscardUndo;
    ImagesWithUndoHook = ImagesWithUndo;
}

uint16_t UndoCount(uint16_t image) { return ValidSlot(image) ? UndoTable[image].Count : 0; }

std::string_view UndoOperation(uint16_t image) {
    if (UndoCount(image) == 0) return {};
    return UndoTable[image].Entry(UndoTable[image].Count).Operation.View();
}

int ImagesWithUndo() {
    int n = 0;
    for (uint16_t i = 1; i <= kMaxImages; ++i)
        if (UndoTable[i].Count > 0) ++n;
    return n;
}

int64_t UndoBytes() {
    int64_t sum = 0;
    for (uint16_t i = 1; i <= kMaxImages; ++i)
        for (int n = 1; n <= UndoTable[i].Count && n <= MaxUndoEntries; ++n) {
            const UndoEntry& e = UndoTable[i].Entry(n);
            sum += int64_t(e.X2 - e.X1 + 1) * (e.Y2 - e.Y1 + 1) * 4;
        }
    return sum;
}

void SaveUndoRect(uint16_t image, uint16_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  std::string_view operation) {
    if (!LayerExists(image, layer)) return;
    UndoEntry* e = MakeRoom(image);
    if (!e) return;
    ImageSlot& s = Img(image);
    e->Layer = layer;
    e->Kind = UndoPixels;
    e->Operation = operation;
    if (s.EditTarget == 2) SaveSelectionRect(*e, s, x1, y1, x2, y2);
    else SaveLayerRect(*e, s.Layer(layer), x1, y1, x2, y2, s.EditTarget);
}

void SaveUndo(uint16_t image, uint16_t layer, uint8_t kind, std::string_view operation) {
    if (!LayerExists(image, layer) || kind < 1 || kind > 6) return;
    UndoEntry* e = MakeRoom(image);
    if (!e) return;
    const LayerRecord& l = Img(image).Layer(layer);
    e->Layer = layer;
    e->Kind = kind;
    e->Operation = operation;
    int32_t x1, y1, x2, y2;
    WholeLayerRect(l, x1, y1, x2, y2);
    switch (kind) {
    case UndoLayerDeleted:
    case UndoGeometry:
        // The pixels are what a deletion or a rotation loses, whatever is being edited;
        // a geometry change replaces the mask too, so its bytes are kept beside them.
        SaveLayerRect(*e, l, x1, y1, x2, y2, 0);
        if (kind == UndoGeometry && l.HasMask == 1 && l.MaskBlock != 0)
            e->MaskDataBlock = SaveRows(l.MaskBlock, l.Width, 1, 0, 0, l.Width - 1, l.Height - 1);
        e->SavedLayer = l;
        break;
    case UndoMaskSaved:
        SaveLayerRect(*e, l, x1, y1, x2, y2, 1);
        if (e->SavedTarget == 0) {
            // A layer without a mask has no mask bytes: the entry brings nothing back.
            DropBlock(e->DataBlock);
            e->DataBlock = 0;
            e->SavedTarget = 1;
        }
        e->SavedLayer = l;
        break;
    default:   // kinds 2, 4, 5
        e->LayerX = l.X;
        e->LayerY = l.Y;
        break;
    }
}

void UndoStep(uint16_t image) {
    if (!ImageOpen(image) || UndoTable[image].Count == 0) return;
    UndoHistory& h = UndoTable[image];
    UndoEntry& e = h.Entry(h.Count);
    ImageSlot& s = Img(image);
    const bool layerThere = LayerExists(image, e.Layer);
    switch (e.Kind) {
    case UndoPixels:
        if (e.SavedTarget == 2) RestoreSelectionRect(e, s);
        else if (layerThere) RestoreRect(e, s.Layer(e.Layer));
        break;
    case UndoGeometry:
        if (layerThere && SideUsable(e.SavedLayer.Width) && SideUsable(e.SavedLayer.Height)) {
            LayerRecord& l = s.Layer(e.Layer);
            DropBlock(l.PixelBlock);
            if (l.HasMask == 1) DropBlock(l.MaskBlock);
            l = e.SavedLayer;
            l.PixelBlock = FilledBlock(l.Width, l.Height, 4, 255);
            // The record's own mask block was replaced meanwhile: a new one gets the saved bytes.
            l.MaskBlock = 0;
            if (e.SavedLayer.HasMask == 1 && e.MaskDataBlock != 0) {
                l.MaskBlock = FilledBlock(l.Width, l.Height, 1, 255);
                uint16_t saved = e.MaskDataBlock;
                RestoreRows(saved, l.MaskBlock, l.Width, l.Height, 1, 0, 0, l.Width - 1, l.Height - 1, false);
                e.MaskDataBlock = 0;
            } else {
                l.HasMask = 0;
            }
            RestoreRect(e, l);
        }
        break;
    case UndoLayerDeleted: {
        const LayerRecord& saved = e.SavedLayer;
        if (e.Layer < 1 || e.Layer > s.LayerCount + 1 || !SideUsable(saved.Width) || !SideUsable(saved.Height))
            break;
        if (s.IsAnimation && s.CurrentLayer >= 1 && s.CurrentLayer <= s.LayerCount) {
            s.Layer(s.CurrentLayer).Visible = 0;
            if (e.Layer > 1) s.Layer(e.Layer - 1).Visible = 1;
        }
        s.CurrentLayer = uint16_t(e.Layer - 1);
        const uint16_t n = NewLayer(image, saved.Width, saved.Height, 255, 255, 255, 255);
        if (n == 0) break;
        LayerRecord& l = s.Layer(n);
        const uint16_t pixels = l.PixelBlock;
        l = saved;
        l.PixelBlock = pixels;
        // A mask saved with the deletion comes back with the next step.
        l.HasMask = 0;
        l.MaskBlock = 0;
        RestoreRect(e, l);
        break;
    }
    case UndoMaskSaved:
        if (layerThere && e.DataBlock != 0) {
            LayerRecord& l = s.Layer(e.Layer);
            if (l.HasMask == 1) DropBlock(l.MaskBlock);
            l.HasMask = 1;
            l.MaskBlock = FilledBlock(l.Width, l.Height, 1, 255);
            RestoreRect(e, l);
        }
        break;
    case UndoLayerAdded:
        // The last layer of an image stays: an image always has one.
        if (layerThere && s.LayerCount > 1) {
            LayerRecord& l = s.Layer(e.Layer);
            DropBlock(l.PixelBlock);
            if (l.HasMask == 1) DropBlock(l.MaskBlock);
            const int count = s.LayerCount;
            std::memmove(&s.Layer(e.Layer), &s.Layer(e.Layer + 1), sizeof(LayerRecord) * size_t(count - e.Layer));
            std::memset(static_cast<void*>(&s.Layer(count)), 0, sizeof(LayerRecord));
            s.LayerCount = uint16_t(count - 1);
            if (s.LayerCount < s.CurrentLayer) --s.CurrentLayer;
            if (s.IsAnimation) ShowCurrentFrame(s);
        }
        break;
    case UndoMaskAdded:
        if (layerThere) {
            LayerRecord& l = s.Layer(e.Layer);
            if (l.HasMask == 1) DropBlock(l.MaskBlock);
            l.MaskBlock = 0;
            l.HasMask = 0;
        }
        break;
    case UndoLayerMoved:
        if (layerThere) {
            s.Layer(e.Layer).X = e.LayerX;
            s.Layer(e.Layer).Y = e.LayerY;
        }
        break;
    default:
        break;
    }
    DropEntryData(e);
    --h.Count;
    s.Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

void DiscardUndo(uint16_t image) {
    if (!ValidSlot(image)) return;
    UndoHistory& h = UndoTable[image];
    for (int n = 1; n <= h.Count && n <= MaxUndoEntries; ++n) DropEntryData(h.Entry(n));
    h.Count = 0;
}
