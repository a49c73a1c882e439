// Pixel and row access over the memory blocks of layers, masks and the selection.
// Every record field is checked against the block it names before a byte moves, so a
// record that a plug-in or a file damaged reads as outside instead of overrunning.
#include "image/access.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include "gui/memblock.h"
#include "image/blendtab.h"
#include "image/slots.h"

// Reads and writes pixels, rows and rectangles of an image given in image coordinates, and turns
// them into byte offsets in memory blocks. The image's EditTarget picks the destination: 1 is the
// layer's mask, 2 the selection, anything else the layer's pixels. Each access resolves the slot,
// checks the record against its block, clips to the covered part and then copies. Pixel writes are
// blended by the selection level first and have their locked channels restored afterwards. The
// plug-in entry points at the end only narrow their arguments and call the same functions.
int32_t SelectionWeightShift = 1;
uint8_t LayerRowBuffer[RowBufferPixels * 4];
uint8_t ByteRowBuffer[RowBufferPixels * 4];
void (*PaintForegroundHook)(uint8_t& r, uint8_t& g, uint8_t& b) = nullptr;
void (*PaintBackgroundHook)(uint8_t& r, uint8_t& g, uint8_t& b) = nullptr;

// White is set before the hook runs, so it stands when no hook is installed or the hook changes
// nothing.
void GetPaintBackground(uint8_t& r, uint8_t& g, uint8_t& b) {
    r = g = b = 255;
    if (PaintBackgroundHook) PaintBackgroundHook(r, g, b);
}

// Same scheme as GetPaintBackground, with black as the preset.
void GetPaintForeground(uint8_t& r, uint8_t& g, uint8_t& b) {
    r = g = b = 0;
    if (PaintForegroundHook) PaintForegroundHook(r, g, b);
}

namespace {

// Work rows of this module, never the shared ones, so callers may pass those freely.
std::vector<Pixel> g_oldPixels;
// Kept apart from g_bytes because a masked write under a selection needs the levels and the mask
// bytes at the same time.
std::vector<uint8_t> g_levels;
std::vector<uint8_t> g_bytes;

// Grows a work row and never shrinks it, so repeated rows allocate once. Old contents stay, so the
// caller must fill what it uses. The pointer holds until a longer request on the same vector.
template <class T>
T* Room(std::vector<T>& v, int64_t n) {
    if (int64_t(v.size()) < n) v.resize(size_t(n));
    return v.data();
}

// The -1 for a bad handle or an empty block is smaller than any positive size, so the size checks
// below fail without a separate test.
int32_t BlockBytes(BlockHandle h) {
    if (h < 1 || h > MaxBlocks || !BlockTable[h].inUse || !BlockTable[h].memory) return -1;
    return BlockTable[h].size;
}

ImageSlot* OpenSlot(uint16_t image) { return ImageOpen(image) ? &Img(image) : nullptr; }

// Layer n when its record and its pixel block agree on the size.
LayerRecord* LiveLayer(ImageSlot* s, uint16_t layer) {
    // Layers count from 1, so 0 is a valid way to name none. The count is also held to kMaxLayers,
    // in case the record's own LayerCount is damaged.
    if (!s || layer < 1 || layer > s->LayerCount || layer > kMaxLayers) return nullptr;
    LayerRecord& l = s->Layer(layer);
    if (l.Width <= 0 || l.Height <= 0) return nullptr;
    // Four bytes per pixel: a 100 x 50 layer needs a block of at least 20000 bytes. A larger block
    // is accepted.
    if (int64_t(l.Width) * l.Height * 4 > BlockBytes(l.PixelBlock)) return nullptr;
    return &l;
}

bool MaskLive(const LayerRecord& l) {
    // The mask has no size of its own: it shares the layer's position, width and height at one
    // byte per pixel. Callers pass a layer that LiveLayer accepted, so the product is positive and
    // a missing block's -1 fails the test.
    return l.HasMask == 1 && int64_t(l.Width) * l.Height <= BlockBytes(l.MaskBlock);
}

bool SelectionLive(const ImageSlot* s) {
    // The null test lets callers pass OpenSlot's result directly; a closed image then counts as
    // having no selection.
    return s && s->HasSelection == 1 && s->SelectionWidth > 0 && s->SelectionHeight > 0 &&
           int64_t(s->SelectionWidth) * s->SelectionHeight <= BlockBytes(s->SelectionBlock);
}

// Image point to layer (or mask) coordinates; false outside.
bool Inside(int32_t left, int32_t top, int32_t width, int32_t height, int32_t x, int32_t y, int32_t& lx,
            int32_t& ly) {
    // The 64-bit differences cannot overflow for extreme coordinates. With left 10 and width 5, x
    // from 10 to 14 is inside and gives lx 0 to 4.
    const int64_t dx = int64_t(x) - left, dy = int64_t(y) - top;
    if (dx < 0 || dy < 0 || dx >= width || dy >= height) return false;
    lx = int32_t(dx);
    ly = int32_t(dy);
    return true;
}

// The span x1..x2 of an image row clipped to columns left..left + width - 1; false when it misses.
bool Clip(int32_t left, int32_t width, int32_t x1, int32_t x2, int32_t& c1, int32_t& c2) {
    // For left 10 and width 5, the span 8..12 becomes 10..12, while 15..20 misses. A span with x1
    // > x2 misses as well. FillImageRect uses the same function for rows, passing top and height.
    const int64_t a = std::max<int64_t>(x1, left), b = std::min<int64_t>(x2, int64_t(left) + width - 1);
    if (a > b) return false;
    c1 = int32_t(a);
    c2 = int32_t(b);
    return true;
}

// Offsets are small once the record matched its block; the guards only bound the arithmetic.
int32_t PixelOffset(const LayerRecord& l, int32_t lx, int32_t ly) {
    // Rows lie top to bottom without padding: in a layer 100 wide, column 3 of row 2 starts at
    // (100 * 2 + 3) * 4 = 812.
    return int32_t((int64_t(l.Width) * ly + lx) * 4);
}
int32_t ByteOffset(int32_t width, int32_t lx, int32_t ly) { return int32_t(int64_t(width) * ly + lx); }

// Plain average, rounded down, with T ignored: 10, 20 and 31 give 61 / 3 = 20.
uint8_t Grey(const Pixel& p) { return uint8_t((p.R + p.G + p.B) / 3); }

// The weight a selection level s gives a write.
int Weight(uint8_t s) {
    // Shift 1 means the level itself, not half of it. Other values do shift: with 2, level 200
    // gives weight 50; with 8 or more, the weight is 0.
    if (SelectionWeightShift == 1) return s;
    const int shift = std::clamp<int32_t>(SelectionWeightShift, 0, 8);
    return s >> shift;
}

// old moved toward new by w / 255, from the product table (sums wrap to land between them).
inline uint8_t Toward(uint8_t old, uint8_t target, int w) {
    // The difference runs from -255 to 255, so 255 is added to index the row. Negative steps are
    // stored as wrapped bytes: a step of -10 is 246, and 100 + 246 = 346 is cut to 90 by the cast.
    return uint8_t(old + ProductTable[255 - w][int(target) - int(old) + 255]);
}

Pixel Weighed(const Pixel& old, const Pixel& target, int w) {
    return Pixel{Toward(old.R, target.R, w), Toward(old.G, target.G, w), Toward(old.B, target.B, w),
                 Toward(old.T, target.T, w)};
}

// The locked channels come back from the old pixel; T always follows the write.
void Lock(Pixel& p, const Pixel& old, uint8_t lock) {
    // The number names the one channel that may change: 1 is R, 2 is G, 3 is B. Any other value
    // locks nothing.
    switch (lock) {
    case 1: p.G = old.G, p.B = old.B; break;
    case 2: p.R = old.R, p.B = old.B; break;
    case 3: p.R = old.R, p.G = old.G; break;
    default: break;
    }
}

// Sets all four bytes alike; with 255 the pixels become white and fully clear.
void FillPixels(Pixel* buffer, int64_t n, uint8_t v) { std::memset(buffer, v, size_t(n) * 4); }

}  // namespace

// ---------------------------------------------------------------- pixels

void GetLayerPixel(uint16_t image, uint16_t layer, int32_t x, int32_t y, Pixel& pixel) {
    // Ignores EditTarget, so it returns the layer's own pixel even while the mask or the selection
    // is being edited.
    ImageSlot* s = OpenSlot(image);
    LayerRecord* l = LiveLayer(s, layer);
    int32_t lx, ly;
    if (l && Inside(l->X, l->Y, l->Width, l->Height, x, y, lx, ly)) {
        Pixel p;
        // Read into a local, so the caller's pixel changes only after a successful read; a failed
        // read falls through to the outside value.
        if (ReadBlock(l->PixelBlock, PixelOffset(*l, lx, ly), &p, 4)) {
            pixel = p;
            return;
        }
    }
    // Outside gives the paint background's colour, which the hook may choose, with T 255 for
    // clear. ReadImageRow fills its outside part with plain 255 instead.
    GetPaintBackground(pixel.R, pixel.G, pixel.B);
    pixel.T = 255;
}

void GetMaskPixel(uint16_t image, uint16_t layer, int32_t x, int32_t y, uint8_t& value) {
    LayerRecord* l = LiveLayer(OpenSlot(image), layer);
    int32_t lx, ly;
    if (!l || !Inside(l->X, l->Y, l->Width, l->Height, x, y, lx, ly)) {
        value = 255;
        return;
    }
    // A layer without a live mask leaves value as it was, so the caller should preset it. Outside
    // the layer the answer is 255.
    if (!MaskLive(*l)) return;
    ReadBlock(l->MaskBlock, ByteOffset(l->Width, lx, ly), &value, 1);
}

uint8_t GetSelectionPixel(uint16_t image, int32_t x, int32_t y) {
    ImageSlot* s = OpenSlot(image);
    int32_t mx, my;
    // No selection and a point outside one both give 0. Writers therefore test SelectionLive
    // first, since an image without a selection is fully writable.
    if (!SelectionLive(s) || !Inside(s->SelectionX, s->SelectionY, s->SelectionWidth, s->SelectionHeight, x, y, mx, my))
        return 0;
    uint8_t v = 0;
    ReadBlock(s->SelectionBlock, ByteOffset(s->SelectionWidth, mx, my), &v, 1);
    return v;
}

void GetImagePixel(uint16_t image, uint16_t layer, int32_t x, int32_t y, Pixel& pixel) {
    ImageSlot* s = OpenSlot(image);
    const uint8_t target = s ? s->EditTarget : 0;
    if (target == 1) {
        LayerRecord* l = LiveLayer(s, layer);
        // Without a live mask the caller's pixel stays unchanged; the selection branch below does
        // the same without a selection.
        if (!l || !MaskLive(*l)) return;
        uint8_t v = 255;
        GetMaskPixel(image, layer, x, y, v);
        pixel = Pixel{v, v, v, 0};
    } else if (target == 2) {
        if (!SelectionLive(s)) return;
        int32_t mx, my;
        // Tested here because GetSelectionPixel returns 0 outside, which would show as black;
        // outside is to read as white.
        if (!Inside(s->SelectionX, s->SelectionY, s->SelectionWidth, s->SelectionHeight, x, y, mx, my)) {
            pixel = Pixel{255, 255, 255, 0};
            return;
        }
        const uint8_t v = GetSelectionPixel(image, x, y);
        pixel = Pixel{v, v, v, 0};
    } else {
        GetLayerPixel(image, layer, x, y, pixel);
    }
}

// The pixel comes by value, so blending and locking never reach the caller's copy, unlike the
// buffer of WriteImageRow.
void PutImagePixel(uint16_t image, uint16_t layer, int32_t x, int32_t y, Pixel pixel) {
    ImageSlot* s = OpenSlot(image);
    if (!s) return;
    int32_t lx, ly;
    // Editing the selection itself needs no layer and is not weighted by the levels it is
    // changing.
    if (s->EditTarget == 2) {
        if (!SelectionLive(s) || !Inside(s->SelectionX, s->SelectionY, s->SelectionWidth, s->SelectionHeight, x, y, lx, ly))
            return;
        const uint8_t v = Grey(pixel);
        WriteBlock(&v, 1, s->SelectionBlock, ByteOffset(s->SelectionWidth, lx, ly));
        return;
    }
    LayerRecord* l = LiveLayer(s, layer);
    if (!l || !Inside(l->X, l->Y, l->Width, l->Height, x, y, lx, ly)) return;
    const bool selected = SelectionLive(s);
    if (s->EditTarget == 1) {
        if (!MaskLive(*l)) return;
        // On a mask the selection is only a gate: level 0 blocks the write, and any other level
        // stores the grey in full.
        if (selected && GetSelectionPixel(image, x, y) == 0) return;
        const uint8_t v = Grey(pixel);
        WriteBlock(&v, 1, l->MaskBlock, ByteOffset(l->Width, lx, ly));
        return;
    }
    const int32_t offset = PixelOffset(*l, lx, ly);
    Pixel old;
    // The old pixel is needed for both blending and locking, so a failed read drops the write.
    if (!ReadBlock(l->PixelBlock, offset, &old, 4)) return;
    if (selected) {
        const uint8_t level = GetSelectionPixel(image, x, y);
        if (level == 0) return;
        // Level 255 skips the blend and stores the new colour exactly, whatever
        // SelectionWeightShift says.
        if (level != 255) pixel = Weighed(old, pixel, Weight(level));
    }
    // Runs after the blend so that locked channels get their old bytes back untouched by any
    // rounding.
    Lock(pixel, old, s->ChannelLock);
    WriteBlock(&pixel, 4, l->PixelBlock, offset);
}

void AddSelectionPixel(uint16_t image, int32_t x, int32_t y, uint8_t value) {
    ImageSlot* s = OpenSlot(image);
    int32_t mx, my;
    if (!SelectionLive(s) || !Inside(s->SelectionX, s->SelectionY, s->SelectionWidth, s->SelectionHeight, x, y, mx, my))
        return;
    const int32_t offset = ByteOffset(s->SelectionWidth, mx, my);
    uint8_t old = 0;
    if (!ReadBlock(s->SelectionBlock, offset, &old, 1)) return;
    // 0 and 255 set the level outright, while other values add and stop at 255: 50 + 100 gives
    // 150, and 200 + 100 gives 255.
    const uint8_t v = value == 0 || value == 255 ? value : uint8_t(std::min(255, old + value));
    WriteBlock(&v, 1, s->SelectionBlock, offset);
}

// ---------------------------------------------------------------- rows

void ReadSelectionRow(uint16_t image, int32_t x1, int32_t y, int32_t x2, uint8_t* bytes) {
    if (x2 < x1 || !bytes) return;
    // Cleared before any check, so each early return leaves a full row of level 0. The buffer must
    // hold x2 - x1 + 1 bytes.
    std::memset(bytes, 0, size_t(int64_t(x2) - x1 + 1));
    ImageSlot* s = OpenSlot(image);
    if (!SelectionLive(s)) return;
    const int64_t my = int64_t(y) - s->SelectionY;
    int32_t c1, c2;
    if (my < 0 || my >= s->SelectionHeight || !Clip(s->SelectionX, s->SelectionWidth, x1, x2, c1, c2)) return;
    // The clipped part lands at its own columns: for x1 = 5 and c1 = 8, the first level goes to
    // bytes[3].
    ReadBlock(s->SelectionBlock, ByteOffset(s->SelectionWidth, c1 - s->SelectionX, int32_t(my)), bytes + (c1 - x1),
              c2 - c1 + 1);
}

void ReadMaskRow(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, uint8_t* bytes) {
    if (x2 < x1 || !bytes) return;
    // The default is 255 here, as in GetMaskPixel, but it also stands for a layer without a mask.
    // EditTarget plays no part.
    std::memset(bytes, 255, size_t(int64_t(x2) - x1 + 1));
    LayerRecord* l = LiveLayer(OpenSlot(image), layer);
    if (!l || !MaskLive(*l)) return;
    const int64_t ly = int64_t(y) - l->Y;
    int32_t c1, c2;
    if (ly < 0 || ly >= l->Height || !Clip(l->X, l->Width, x1, x2, c1, c2)) return;
    ReadBlock(l->MaskBlock, ByteOffset(l->Width, c1 - l->X, int32_t(ly)), bytes + (c1 - x1), c2 - c1 + 1);
}

void ReadImageRow(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer) {
    if (x2 < x1 || !buffer) return;
    const int64_t total = int64_t(x2) - x1 + 1;
    // What lies outside the layer (or the selection) reads as clear; only that part is
    // filled, so a row inside the layer costs one copy.
    auto clear = [&] { FillPixels(buffer, total, 255); };
    // For x1 = 5, x2 = 14 and a covered span 8..12, this fills 3 pixels in front and 2 from index
    // 8 on. Either count may be 0.
    auto clearOutside = [&](int32_t c1, int32_t c2) {
        FillPixels(buffer, int64_t(c1) - x1, 255);
        FillPixels(buffer + (int64_t(c2) - x1 + 1), int64_t(x2) - c2, 255);
    };
    ImageSlot* s = OpenSlot(image);
    if (!s) return clear();
    int32_t c1, c2;
    if (s->EditTarget == 2) {
        // The rows reach the selection as the single pixels do: its levels as grey.
        const int64_t my = int64_t(y) - s->SelectionY;
        if (!SelectionLive(s) || my < 0 || my >= s->SelectionHeight ||
            !Clip(s->SelectionX, s->SelectionWidth, x1, x2, c1, c2))
            return clear();
        clearOutside(c1, c2);
        uint8_t* levels = Room(g_levels, c2 - c1 + 1);
        // Asks only for the clipped span, so levels[0] belongs to column c1 and not to x1.
        ReadSelectionRow(image, c1, y, c2, levels);
        for (int32_t i = 0; i <= c2 - c1; ++i) buffer[c1 - x1 + i] = Pixel{levels[i], levels[i], levels[i], 0};
        return;
    }
    LayerRecord* l = LiveLayer(s, layer);
    if (!l) return clear();
    const int64_t ly = int64_t(y) - l->Y;
    if (ly < 0 || ly >= l->Height || !Clip(l->X, l->Width, x1, x2, c1, c2)) return clear();
    const int32_t count = c2 - c1 + 1;
    Pixel* out = buffer + (c1 - x1);
    clearOutside(c1, c2);
    if (s->EditTarget == 1) {
        uint8_t* bytes = Room(g_bytes, count);
        // A missing mask or a failed read makes the covered part look like the outside, so the
        // buffer is never left partly unset.
        if (!MaskLive(*l) || !ReadBlock(l->MaskBlock, ByteOffset(l->Width, c1 - l->X, int32_t(ly)), bytes, count))
            return FillPixels(out, count, 255);
        for (int32_t i = 0; i < count; ++i) out[i] = Pixel{bytes[i], bytes[i], bytes[i], 0};
        return;
    }
    if (!ReadBlock(l->PixelBlock, PixelOffset(*l, c1 - l->X, int32_t(ly)), out, count * 4)) FillPixels(out, count, 255);
}

// Counterpart of ReadImageRow with the same clipping; whatever falls outside is dropped. When a
// selection or a lock applies, the caller's buffer is changed to the values actually stored, so it
// must be refilled before reuse.
void WriteImageRow(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer) {
    if (x2 < x1 || !buffer) return;
    ImageSlot* s = OpenSlot(image);
    if (!s) return;
    int32_t c1, c2;
    // Taken once for the whole row: without a live selection the levels are not read and every
    // covered pixel counts as selected.
    const bool selected = SelectionLive(s);
    if (s->EditTarget == 2) {
        const int64_t my = int64_t(y) - s->SelectionY;
        if (!selected || my < 0 || my >= s->SelectionHeight || !Clip(s->SelectionX, s->SelectionWidth, x1, x2, c1, c2))
            return;
        const int32_t count = c2 - c1 + 1;
        uint8_t* levels = Room(g_levels, count);
        for (int32_t i = 0; i < count; ++i) levels[i] = Grey(buffer[c1 - x1 + i]);
        WriteBlock(levels, count, s->SelectionBlock, ByteOffset(s->SelectionWidth, c1 - s->SelectionX, int32_t(my)));
        return;
    }
    LayerRecord* l = LiveLayer(s, layer);
    if (!l) return;
    const int64_t ly = int64_t(y) - l->Y;
    if (ly < 0 || ly >= l->Height || !Clip(l->X, l->Width, x1, x2, c1, c2)) return;
    const int32_t count = c2 - c1 + 1;
    Pixel* row = buffer + (c1 - x1);
    uint8_t* levels = nullptr;
    if (selected) {
        levels = Room(g_levels, count);
        // Levels start at column c1, matching row, so one index serves both in the loops below.
        ReadSelectionRow(image, c1, y, c2, levels);
    }
    if (s->EditTarget == 1) {
        if (!MaskLive(*l)) return;
        const int32_t offset = ByteOffset(l->Width, c1 - l->X, int32_t(ly));
        uint8_t* bytes = Room(g_bytes, count);
        // The old bytes matter only under a selection, where level 0 has to write them back.
        // Without one every byte is replaced, so the read is saved.
        if (selected && !ReadBlock(l->MaskBlock, offset, bytes, count)) return;
        for (int32_t i = 0; i < count; ++i)
            if (!selected || levels[i] != 0) bytes[i] = Grey(row[i]);
        WriteBlock(bytes, count, l->MaskBlock, offset);
        return;
    }
    const int32_t offset = PixelOffset(*l, c1 - l->X, int32_t(ly));
    const uint8_t lock = s->ChannelLock;
    // Without a selection or a lock the row goes straight to the block; otherwise the old pixels
    // are read first, and a failed read drops the whole row.
    if (selected || (lock >= 1 && lock <= 3)) {
        Pixel* old = Room(g_oldPixels, count);
        if (!ReadBlock(l->PixelBlock, offset, old, count * 4)) return;
        if (selected)
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t level = levels[i];
                if (level == 255) continue;
                // The old pixel is copied into the row because the whole span is written back in
                // one piece.
                if (level == 0) {
                    row[i] = old[i];
                    continue;
                }
                // The weight's table row, centred on a difference of 0.
                const uint8_t* t = ProductTable[255 - Weight(level)] + 255;
                const Pixel o = old[i];
                Pixel& p = row[i];
                // Does what Weighed does with the table row looked up once per pixel; t accepts
                // negative indexes down to -255.
                p = Pixel{uint8_t(o.R + t[p.R - o.R]), uint8_t(o.G + t[p.G - o.G]), uint8_t(o.B + t[p.B - o.B]),
                          uint8_t(o.T + t[p.T - o.T])};
            }
        if (lock >= 1 && lock <= 3)
            for (int32_t i = 0; i < count; ++i) Lock(row[i], old[i], lock);
    }
    WriteBlock(row, count * 4, l->PixelBlock, offset);
}

// Reading never consults ChannelLock, so this simply pairs with WriteRowUnlocked.
void ReadRowUnlocked(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer) {
    ReadImageRow(image, layer, x1, y, x2, buffer);
}

void WriteRowUnlocked(uint16_t image, uint16_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer) {
    ImageSlot* s = OpenSlot(image);
    if (!s) return;
    const uint8_t lock = s->ChannelLock;
    // The lock is cleared only around the call and restored on every way out of WriteImageRow,
    // including its early returns. The selection still applies.
    s->ChannelLock = 0;
    WriteImageRow(image, layer, x1, y, x2, buffer);
    s->ChannelLock = lock;
}

// ---------------------------------------------------------------- areas

void ModifySelectionRect(uint16_t image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value, uint8_t mode) {
    // The corners are counted from the selection's own top-left, not from the image's, and may
    // come in either order. EditTarget is not consulted.
    ImageSlot* s = OpenSlot(image);
    if (!SelectionLive(s)) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Rejected before clamping: clamping a rectangle that lies wholly outside would move it onto
    // the edge.
    if (x1 >= s->SelectionWidth || y1 >= s->SelectionHeight || x2 < 0 || y2 < 0) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, s->SelectionWidth - 1);
    y2 = std::min(y2, s->SelectionHeight - 1);
    const int32_t count = x2 - x1 + 1;
    uint8_t* levels = Room(g_levels, count);
    for (int32_t y = y1; y <= y2; ++y) {
        const int32_t offset = ByteOffset(s->SelectionWidth, x1, y);
        // Mode 1 sets value, 2 inverts (level 200 becomes 55) and 3 clears. Modes 2 and 3 ignore
        // value, and an unknown mode returns before anything is written.
        switch (mode) {
        case 1: std::memset(levels, value, size_t(count)); break;
        case 2:
            if (!ReadBlock(s->SelectionBlock, offset, levels, count)) return;
            for (int32_t i = 0; i < count; ++i) levels[i] = uint8_t(255 - levels[i]);
            break;
        case 3: std::memset(levels, 0, size_t(count)); break;
        default: return;
        }
        WriteBlock(levels, count, s->SelectionBlock, offset);
    }
}

void FillImageRect(uint16_t image, uint16_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Pixel colour,
                   int16_t opacity) {
    ImageSlot* s = OpenSlot(image);
    if (!s || x1 > x2 || y1 > y2) return;
    // Only the columns and rows the write can reach take part; the rest would be dropped.
    int32_t left, top, width, height;
    if (s->EditTarget == 2) {
        if (!SelectionLive(s)) return;
        left = s->SelectionX, top = s->SelectionY, width = s->SelectionWidth, height = s->SelectionHeight;
    } else {
        LayerRecord* l = LiveLayer(s, layer);
        if (!l) return;
        left = l->X, top = l->Y, width = l->Width, height = l->Height;
    }
    int32_t c1, c2, r1, r2;
    if (!Clip(left, width, x1, x2, c1, c2) || !Clip(top, height, y1, y2, r1, r2)) return;
    const int32_t count = c2 - c1 + 1;
    // A local row, since ReadImageRow and WriteImageRow use the module's work rows during the
    // loop.
    std::vector<Pixel> row(static_cast<size_t>(count));
    const int p = std::clamp<int>(opacity, 0, 100);
    // Turns percent into 0..255: 50 gives (12750 + 49) / 100 = 127, 0 gives 0 and 100 gives 255.
    const int w = (255 * p + 49) / 100;
    for (int32_t y = r1; y <= r2; ++y) {
        if (p == 100) {
            // Filled anew for each row because WriteImageRow may leave blended pixels in it. At
            // full opacity the colour's own T is written too.
            std::fill(row.begin(), row.end(), colour);
        } else {
            ReadImageRow(image, layer, c1, y, c2, row.data());
            for (Pixel& q : row) {
                // An opaque pixel stays opaque and only its colour moves. Mask and selection rows
                // also arrive with T 0 inside their area and take this way.
                if (q.T == 0) {
                    q = Pixel{Toward(q.R, colour.R, w), Toward(q.G, colour.G, w), Toward(q.B, colour.B, w), 0};
                } else if (q.T == 255) {
                    // A clear pixel has no colour worth mixing, so it takes the new one whole and
                    // the opacity goes into T: at 50 percent, 255 - 127 = 128.
                    q = Pixel{colour.R, colour.G, colour.B, uint8_t(255 - w)};
                } else {
                    q = Weighed(q, colour, w);
                }
            }
        }
        // The selection and the channel lock are applied here, on top of the opacity worked out
        // above.
        WriteImageRow(image, layer, c1, y, c2, row.data());
    }
}

void GetSelectionBounds(uint16_t image, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    ImageSlot* s = OpenSlot(image);
    if (!s) {
        // A closed image gives an empty rectangle, with x2 and y2 below x1 and y1.
        x1 = y1 = 0;
        x2 = y2 = -1;
        return;
    }
    if (!SelectionLive(s)) {
        // No selection means that the whole image is selected.
        x1 = 0, y1 = 0, x2 = s->Width - 1, y2 = s->Height - 1;
        return;
    }
    const int32_t w = s->SelectionWidth;
    // Starts inverted so that the first non-zero level sets all four edges. If no level is set, a
    // selection wider than one column comes back with x1 > x2.
    int32_t bx1 = w - 1, by1 = s->SelectionHeight - 1, bx2 = 0, by2 = 0;
    uint8_t* levels = Room(g_levels, w);
    for (int32_t y = 0; y < s->SelectionHeight; ++y) {
        if (!ReadBlock(s->SelectionBlock, ByteOffset(w, 0, y), levels, w)) break;
        for (int32_t x = 0; x < w; ++x)
            if (levels[x] != 0) {
                bx1 = std::min(bx1, x), bx2 = std::max(bx2, x);
                by1 = std::min(by1, y), by2 = std::max(by2, y);
            }
    }
    // The scan ran in block coordinates; the result is in image coordinates.
    x1 = bx1 + s->SelectionX, x2 = bx2 + s->SelectionX;
    y1 = by1 + s->SelectionY, y2 = by2 + s->SelectionY;
}

void GetLayerBounds(uint16_t image, uint16_t layer, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    LayerRecord* l = LiveLayer(OpenSlot(image), layer);
    // Zeros are also the answer for a layer that is missing or entirely clear. Otherwise the edges
    // are relative to the layer, unlike those of GetSelectionBounds.
    x1 = y1 = x2 = y2 = 0;
    if (!l) return;
    int32_t bx1 = l->Width - 1, by1 = l->Height - 1, bx2 = 0, by2 = 0;
    Pixel* row = Room(g_oldPixels, l->Width);
    for (int32_t y = 0; y < l->Height; ++y) {
        if (!ReadBlock(l->PixelBlock, PixelOffset(*l, 0, y), row, l->Width * 4)) break;
        for (int32_t x = 0; x < l->Width; ++x)
            if (row[x].T != 255) {
                bx1 = std::min(bx1, x), bx2 = std::max(bx2, x);
                by1 = std::min(by1, y), by2 = std::max(by2, y);
            }
    }
    // A layer with nothing visible keeps its inverted start values, which must not replace the
    // zeros.
    if (bx2 >= bx1) x1 = bx1, x2 = bx2;
    if (by2 >= by1) y1 = by1, y2 = by2;
}

// ---------------------------------------------------------------- colour

void MixColor(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2, uint8_t alpha, uint8_t& r,
              uint8_t& g, uint8_t& b) {
    // Alpha weighs the first colour: 255 returns it exactly. At 0 a falling channel reaches the
    // second colour, while a rising one stops one short: 0 toward 255 gives 254.
    const int h = 255 - alpha;
    // An arithmetic shift floors toward minus infinity, as the mix requires.
    r = uint8_t(r1 + (((int(r2) - r1) * h) >> 8));
    // Rounding down depends on direction: at alpha 128, 100 toward 200 gives 149 and 200 toward
    // 100 gives 150.
    g = uint8_t(g1 + (((int(g2) - g1) * h) >> 8));
    b = uint8_t(b1 + (((int(b2) - b1) * h) >> 8));
}

// ---------------------------------------------------------------- plug-in entry points

namespace {
// An image or layer number that names nothing reads as outside: number 0.
uint16_t Number(uint32_t n) { return n <= 0xFFFF ? uint16_t(n) : 0; }
}  // namespace

extern "C" {

// Number turns anything above 16 bits into 0; a plain cast would make 65537 into image 1. A null
// pixel is ignored.
void PluginGetImagePixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, Pixel* pixel) {
    if (pixel) GetImagePixel(Number(image), Number(layer), x, y, *pixel);
}

void PluginPutImagePixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, Pixel pixel) {
    PutImagePixel(Number(image), Number(layer), x, y, pixel);
}

// The plug-in supplies room for x2 - x1 + 1 pixels of four bytes; a null buffer or x2 < x1 does
// nothing.
void PluginReadImageRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer) {
    ReadImageRow(Number(image), Number(layer), x1, y, x2, buffer);
}

// The plug-in's buffer may come back changed, as WriteImageRow blends and locks in place.
void PluginWriteImageRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, Pixel* buffer) {
    WriteImageRow(Number(image), Number(layer), x1, y, x2, buffer);
}

void PluginMixColor(uint32_t r1, uint32_t g1, uint32_t b1, uint32_t r2, uint32_t g2, uint32_t b2, uint32_t alpha,
                    uint8_t* r, uint8_t* g, uint8_t* b) {
    uint8_t mr, mg, mb;
    // Only the low byte of each argument counts, so 256 acts as 0. The locals let a caller pass
    // null for channels it does not want.
    MixColor(uint8_t(r1), uint8_t(g1), uint8_t(b1), uint8_t(r2), uint8_t(g2), uint8_t(b2), uint8_t(alpha), mr, mg, mb);
    if (r) *r = mr;
    if (g) *g = mg;
    if (b) *b = mb;
}

}
