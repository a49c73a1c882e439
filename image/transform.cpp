// Image and layer geometry. Layers are rebuilt straight in their blocks: each
// command allocates the new pixel (and mask) block of the new size, fills it from the
// old one and hands it to the layer record, whose fields are only ever read into
// locals (the records are packed).
#include "image/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"

// Resizes, turns, mirrors and crops a whole image or its current layer, and runs the dialog that
// feeds the resize. Apart from the flips, which work in place, a command reads a layer through
// ViewOf, fills fresh blocks and hands them to TakeBlocks, which frees the old ones and so ends
// the view. Undo comes before the change: single-layer commands call SaveUndo, whole-image
// commands call DiscardUndo. When the image's sides change, the order is new Width and Height,
// then RefitImageWindow, then Finish to repaint.
uint8_t ConstrainProportions = 1;
uint8_t StretchOnResize = 1;
// The anchor cell 1..9, counted row by row: 1 is top left, 5 the centre, 9 bottom right.
// ResizeImageTo uses it only when the layer is not stretched.
int16_t SizeAlignment = 5;
// 2 selects bilinear sampling; another value copies the nearest pixel up and to the left. The
// numbers follow the order of the entries in RemappingList.
int16_t ResizeRemapping = 2;
uint16_t SizeDialogWindow = 0;
// The image is remembered when the dialog opens, so OK acts on that one and not on whichever is
// current later.
uint16_t SizeDialogImage = 0;
uint8_t SizeImageMode = 1;
uint8_t RemappingList[32];

namespace {

// They must be set along with NewImageWidth and NewImageHeight wherever code changes both sides on
// purpose, or the next KeepProportions takes the change for typing and scales the other side
// again.
int32_t LastWidth = 0, LastHeight = 0;        // what the proportion lock compares with

// Nearest integer, halves to the even one (the default rounding mode).
inline int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

bool SideOk(int64_t v) { return v >= 1 && v <= MaxImageSide; }

// The memory of a block when it holds at least size bytes, else nullptr.
uint8_t* BlockData(BlockHandle h, int64_t size) {
    // The range test has to come first, since the handle is the index into BlockTable.
    if (h < 1 || h > MaxBlocks || !BlockTable[h].inUse || !BlockTable[h].memory) return nullptr;
    // A block smaller than the record's sides call for is refused, so loops that trust w and h
    // cannot run past its end.
    if (int64_t(BlockTable[h].size) < size) return nullptr;
    return static_cast<uint8_t*>(BlockTable[h].memory);
}

// A new block of w x h x bpp bytes; 0 when a side is out of range.
BlockHandle NewBlock(int32_t w, int32_t h, int32_t bpp) {
    if (!SideOk(w) || !SideOk(h)) return 0;
    // Worked out in 64 bits and checked before the cast, because AllocBlock takes a 32-bit size.
    // The largest pixel block, 4096 x 4096 x 4, is 67108864 bytes and fits.
    const int64_t size = int64_t(w) * h * bpp;
    if (size > INT32_MAX) return 0;
    BlockHandle b = 0;
    AllocBlock(b, int32_t(size));
    return b;
}

// Takes the handle by value because record fields are packed. The caller's field keeps its old
// number, so it must be overwritten or zeroed right after.
void DropBlock(BlockHandle h) {
    if (h != 0) FreeBlock(h);
}

// The packed fields are copied into locals first. The flag alone is not enough: a record with
// HasMask 1 but block 0 counts as having no mask.
bool LayerHasMask(const LayerRecord& l) {
    const uint8_t has = l.HasMask;
    const BlockHandle m = l.MaskBlock;
    return has == 1 && m != 0;
}

// The layer's pixels and mask as the new blocks give them; the old blocks go.
void TakeBlocks(LayerRecord& l, BlockHandle pixels, BlockHandle mask, int32_t w, int32_t h) {
    // Decided before anything is replaced, since the answer says which of the two mask handles is
    // freed.
    const bool hasMask = LayerHasMask(l);
    DropBlock(l.PixelBlock);
    l.PixelBlock = pixels;
    if (hasMask) {
        DropBlock(l.MaskBlock);
        l.MaskBlock = mask;
    } else {
        // A layer without a mask does not adopt one; with handle 0, as callers pass then, this
        // does nothing.
        DropBlock(mask);
    }
    l.Width = w;
    l.Height = h;
}

// Read-only view of one layer: its size and its blocks (nullptr when unusable).
struct LayerView {
    int32_t w = 0, h = 0;
    const uint8_t* px = nullptr;
    const uint8_t* mask = nullptr;
    // Stays true when the mask block itself is unusable, so hasMask with a null mask marks a
    // damaged layer, not an unmasked one.
    bool hasMask = false;
};
LayerView ViewOf(const LayerRecord& l) {
    LayerView v;
    v.w = l.Width;
    v.h = l.Height;
    if (!SideOk(v.w) || !SideOk(v.h)) {
        // Sides out of range give an empty view with null px, which the callers test before they
        // touch a pixel.
        v.w = v.h = 0;
        return v;
    }
    v.px = BlockData(l.PixelBlock, int64_t(v.w) * v.h * 4);
    v.hasMask = LayerHasMask(l);
    if (v.hasMask) v.mask = BlockData(l.MaskBlock, int64_t(v.w) * v.h);
    return v;
}

// The gate before a layer is rebuilt: it must exist, have pixels of the full size and, if it
// claims a mask, a mask of the full size. Loops over all layers skip those that fail, so one
// damaged record does not stop the command.
bool LayerUsable(uint16_t image, uint16_t layer) {
    if (!ImageOpen(image)) return false;
    const ImageSlot& s = Img(image);
    const uint16_t count = s.LayerCount;
    if (layer < 1 || layer > count) return false;
    const LayerView v = ViewOf(s.Layer(layer));
    return v.px != nullptr && (!v.hasMask || v.mask != nullptr);
}

uint16_t CurrentLayerOf(uint16_t image) {
    const uint16_t c = Img(image).CurrentLayer;
    return c;
}

bool WindowOfImage(uint16_t image, uint16_t& w) {
    w = Img(image).Window;
    // Checked from both sides: the slot names the window and the window must name the image back,
    // so a window number that has since passed to something else is not touched.
    return w >= 1 && w <= MaxWindows && WindowTable[w].InUse && WindowTable[w].ImageNumber == image;
}

// The common end of most commands. Pass whole when the window's size or place has changed:
// RefitImageWindow only edits the window record, and the full redraw is what shows it and repaints
// what the old window covered.
void Finish(uint16_t image, bool whole) {
    Img(image).Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
    if (whole) RedrawScreen();
}

// Removes the selection, as deselecting does.
void RemoveSelection(uint16_t image) {
    ImageSlot& s = Img(image);
    // The block is freed only under HasSelection 1, then handle and flag are cleared together so
    // that no later call frees it twice.
    if (s.HasSelection == 1) DropBlock(s.SelectionBlock);
    s.SelectionBlock = 0;
    s.HasSelection = 0;
    MarkImageStateChanged();
}

// 255 - nearest(level x (255 - t) / 255) through the product table: unselected places
// become fully clear (or fully shown, for mask bytes).
inline uint8_t Fold(uint8_t t, uint8_t level) { return uint8_t(ProductTable[255 - level][t] + 255); }

// ---------------------------------------------------------------- resampling

// One layer resampled (stretch) or placed on a new canvas into new blocks of W x H.
void RebuildLayer(const LayerView& v, int32_t W, int32_t H, bool stretch, bool bilinear, int32_t ox, int32_t oy,
                  const uint8_t fill[4], uint8_t* out, uint8_t* outMask) {
    const int32_t w = v.w, h = v.h;
    if (!stretch) {
        for (int32_t y = 0; y < H; ++y) {
            uint8_t* row = out + int64_t(y) * W * 4;
            uint8_t* mrow = outMask ? outMask + int64_t(y) * W : nullptr;
            // ox and oy say where the old top left corner lands on the new canvas. With w 60, W
            // 100 and ox 20, new column 20 takes old column 0 and columns 80 to 99 get the fill. A
            // negative ox, when the canvas is smaller, cuts columns off the left.
            const int32_t sy = y - oy;
            for (int32_t x = 0; x < W; ++x) {
                const int32_t sx = x - ox;
                if (sy >= 0 && sy < h && sx >= 0 && sx < w) {
                    std::memcpy(row + x * 4, v.px + (int64_t(sy) * w + sx) * 4, 4);
                    if (mrow) mrow[x] = v.mask[int64_t(sy) * w + sx];
                } else {
                    std::memcpy(row + x * 4, fill, 4);
                    // Added canvas gets mask level 255, whatever the fill colour.
                    if (mrow) mrow[x] = 255;
                }
            }
        }
        return;
    }
    // New pixels are mapped back to old ones from the top left corner, without a half-pixel shift.
    // With w 2 and W 4, rx is 2, so x 3 gives fx 1.5: ix 1 and dx 0.5.
    const double rx = double(W) / w, ry = double(H) / h;
    // The column and its fraction are the same on every row, so they are worked out once per
    // column.
    std::vector<int32_t> ixs(W);
    std::vector<double> dxs(W);
    for (int32_t x = 0; x < W; ++x) {
        const double fx = x / rx;
        // The cap keeps the index on the last column even if the division rounds up to w.
        ixs[x] = std::min(int32_t(fx), w - 1);
        dxs[x] = fx - ixs[x];
    }
    for (int32_t y = 0; y < H; ++y) {
        ShowProgress(y, H);
        const double fy = y / ry;
        const int32_t iy = std::min(int32_t(fy), h - 1);
        const double dy = fy - iy;
        const uint8_t* r0 = v.px + int64_t(iy) * w * 4;
        const bool down = iy < h - 1;
        const uint8_t* r1 = down ? r0 + int64_t(w) * 4 : r0;
        const uint8_t* m0 = v.mask ? v.mask + int64_t(iy) * w : nullptr;
        const uint8_t* m1 = m0 && down ? m0 + w : m0;
        uint8_t* row = out + int64_t(y) * W * 4;
        uint8_t* mrow = outMask ? outMask + int64_t(y) * W : nullptr;
        for (int32_t x = 0; x < W; ++x) {
            const int32_t ix = ixs[x];
            const uint8_t* p00 = r0 + ix * 4;
            // Without blending the fractions are dropped: the pixel at the truncated position is
            // copied whole, and the mask byte likewise.
            if (!bilinear) {
                std::memcpy(row + x * 4, p00, 4);
                if (mrow) mrow[x] = m0[ix];
                continue;
            }
            const bool right = ix < w - 1;
            // Past the last row or column every missing neighbour is p00 itself.
            const uint8_t* p01 = down ? r1 + ix * 4 : p00;
            const uint8_t* p10 = right ? p00 + 4 : p00;
            const uint8_t* p11 = down && right ? r1 + ix * 4 + 4 : p00;
            const double dx = dxs[x];
            // The first digit is the step right, the second the step down. The four weights add up
            // to 1, so the blend of bytes stays within 0..255 and the cast loses nothing. With dx
            // 0.5 and dy 0, p00 and p10 count half each.
            const double w00 = (1 - dx) * (1 - dy), w01 = (1 - dx) * dy, w10 = dx * (1 - dy), w11 = dx * dy;
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = uint8_t(Nearest(w00 * p00[c] + w01 * p01[c] + w10 * p10[c] + w11 * p11[c]));
            if (mrow) {
                // Here -1 stands for a missing neighbour, whose place a takes, just as p00 does
                // for the pixels.
                const int32_t i01 = down ? ix : -1, i10 = right ? ix + 1 : -1;
                const uint8_t a = m0[ix];
                const uint8_t b = i01 >= 0 ? m1[ix] : a;
                const uint8_t c = i10 >= 0 ? m0[ix + 1] : a;
                const uint8_t d = down && right ? m1[ix + 1] : a;
                mrow[x] = uint8_t(Nearest(w00 * a + w01 * b + w10 * c + w11 * d));
            }
        }
    }
}

// The selection moved and scaled by the image's change of size; its levels sampled nearest.
void RescaleSelection(uint16_t image, int32_t oldW, int32_t oldH) {
    // Needs the slot's Width and Height already set to the new sides, since the scale is taken
    // from them against oldW and oldH. If the old mask is unusable or the new block cannot be had,
    // the selection stays as it was.
    ImageSlot& s = Img(image);
    const int32_t mw = s.SelectionWidth, mh = s.SelectionHeight, mx = s.SelectionX, my = s.SelectionY;
    const uint8_t* old = SideOk(mw) && SideOk(mh) ? BlockData(s.SelectionBlock, int64_t(mw) * mh) : nullptr;
    if (!old) return;
    const int32_t newImageW = s.Width, newImageH = s.Height;
    const double sx = double(newImageW) / oldW, sy = double(newImageH) / oldH;
    // An image going from 200 to 100 wide gives sx 0.5: a mask 40 wide at X 10 becomes 20 wide at
    // X 5. The lower bound keeps a thin mask from vanishing.
    const int32_t nw = std::clamp(Nearest(mw * sx), 1, MaxImageSide);
    const int32_t nh = std::clamp(Nearest(mh * sy), 1, MaxImageSide);
    const BlockHandle nb = NewBlock(nw, nh, 1);
    uint8_t* out = BlockData(nb, int64_t(nw) * nh);
    if (!out) return;
    BeginProgress("Updating selection");
    for (int32_t y = 0; y < nh; ++y) {
        ShowProgress(y, nh);
        // Rounding can step past the end: with mh 2 doubled to 4, y 3 gives 1.5, which rounds to
        // 2, and the cap brings it back to row 1.
        const int32_t oy = std::min(Nearest(y / sy), mh - 1);
        for (int32_t x = 0; x < nw; ++x) {
            const int32_t ox = std::min(Nearest(x / sx), mw - 1);
            out[int64_t(y) * nw + x] = old[int64_t(oy) * mw + ox];
        }
    }
    EndProgress();
    // Freed only now, as the loop above was still reading from it through old.
    DropBlock(s.SelectionBlock);
    s.SelectionBlock = nb;
    s.SelectionWidth = nw;
    s.SelectionHeight = nh;
    s.SelectionX = Nearest(mx * sx);
    s.SelectionY = Nearest(my * sy);
}

// ---------------------------------------------------------------- the dialog's pieces

void ClampDialogSides() {
    // Brings typed values into the dialog's limits before they reach ResizeImageTo, which refuses
    // bad sides instead of correcting them.
    NewImageWidth = std::clamp<int16_t>(NewImageWidth, MinSizeWidth, MaxSizeSide);
    NewImageHeight = std::clamp<int16_t>(NewImageHeight, MinSizeHeight, MaxSizeSide);
}

}  // namespace

void InitImageSize() {
    ConstrainProportions = 1;
    StretchOnResize = 1;
    SizeAlignment = 5;
    ResizeRemapping = 2;
    SizeDialogWindow = 0;
    SizeDialogImage = 0;
    SizeImageMode = 1;
    uint8_t* pos = RemappingList;
    const uint8_t* end = RemappingList + sizeof RemappingList;
    // The order matters: the second entry has to be bilinear, because ResizeImageTo tests
    // ResizeRemapping for 2.
    AddMenuItem(pos, "none", MenuNormal, end);
    AddMenuItem(pos, "bilinear", MenuNormal, end);
}

// ---------------------------------------------------------------- resizing

bool ResizeImageTo(uint16_t image, uint8_t imageMode, int32_t width, int32_t height) {
    // With imageMode set the sides are the image's, otherwise the current layer's. False means
    // that nothing was done: closed image, side out of range, unusable layer or unchanged size.
    // These tests all come before the undo calls, so a refused resize costs no history.
    if (!ImageOpen(image) || !SideOk(width) || !SideOk(height)) return false;
    ImageSlot& s = Img(image);
    const int32_t oldW = s.Width, oldH = s.Height;
    const uint16_t count = s.LayerCount, current = CurrentLayerOf(image);
    if (!SideOk(oldW) || !SideOk(oldH)) return false;
    if (imageMode) {
        if (width == oldW && height == oldH) return false;
    } else {
        if (!LayerUsable(image, current)) return false;
        const LayerRecord& l = s.Layer(current);
        const int32_t lw = l.Width, lh = l.Height;
        if (width == lw && height == lh) return false;
    }
    const bool stretch = StretchOnResize != 0;
    const bool bilinear = ResizeRemapping == 2;
    if (imageMode)
        DiscardUndo(image);
    else
        SaveUndo(image, current, UndoGeometry, "resize");
    BeginProgress("Image size");
    // Taken from the old sides, before the slot gets the new ones. They scale layers in image mode
    // only.
    const double sx = double(width) / oldW, sy = double(height) / oldH;
    if (imageMode) {
        s.Width = width;
        s.Height = height;
    }
    const uint16_t first = imageMode ? 1 : current;
    // Without stretching, an image resize changes only the canvas of layer 1; the layers above
    // keep their size and place. An image without layers gives last 0 and the loop does not run.
    const uint16_t last = imageMode ? (stretch ? count : std::min<uint16_t>(count, 1)) : current;
    uint8_t br = 255, bg = 255, bb = 255;
    GetPaintBackground(br, bg, bb);
    for (uint16_t n = first; n <= last; ++n) {
        if (imageMode) ShowProgress(n, count);
        if (!LayerUsable(image, n)) continue;
        LayerRecord& l = s.Layer(n);
        const LayerView v = ViewOf(l);
        int32_t x = l.X, y = l.Y, W, H;
        if (imageMode) {
            // A narrow layer reduced keeps at least one pixel a side.
            x = Nearest(x * sx);
            // Positions scale with the image, so layers keep their places relative to each other,
            // up to rounding.
            y = Nearest(y * sy);
            W = std::clamp(Nearest(v.w * sx), 1, MaxImageSide);
            H = std::clamp(Nearest(v.h * sy), 1, MaxImageSide);
        } else {
            W = width;
            H = height;
            if (stretch) {
                // A stretched layer grows around its centre: from 100 to 160 wide at X 50, it
                // moves to X 20. Unstretched, X and Y stay and the alignment alone places the old
                // pixels on the new canvas.
                x -= (W - v.w) / 2;
                y -= (H - v.h) / 2;
            }
        }
        int32_t ox = 0, oy = 0;
        const int cell = std::clamp<int>(SizeAlignment, 1, 9);
        // Cell 6 gives col 2 and row 1: flush right, centred in height. With W 100 and v.w 60, ox
        // is then 40.
        const int col = (cell - 1) % 3, row = (cell - 1) / 3;
        ox = col == 0 ? 0 : col == 1 ? W / 2 - v.w / 2 : W - v.w;
        oy = row == 0 ? 0 : row == 1 ? H / 2 - v.h / 2 : H - v.h;
        // New canvas on layer 1 is opaque paint background; on the layers above it is white with
        // transparency 255, fully clear, so that they do not hide what lies below.
        const uint8_t fill[4] = {uint8_t(n == 1 ? br : 255), uint8_t(n == 1 ? bg : 255), uint8_t(n == 1 ? bb : 255),
                                 uint8_t(n == 1 ? 0 : 255)};
        const BlockHandle px = NewBlock(W, H, 4);
        const BlockHandle mk = v.hasMask ? NewBlock(W, H, 1) : 0;
        RebuildLayer(v, W, H, stretch, bilinear, ox, oy, fill, BlockData(px, int64_t(W) * H * 4),
                     mk ? BlockData(mk, int64_t(W) * H) : nullptr);
        // Only after the rebuild, because v points into the blocks that this call frees.
        TakeBlocks(l, px, mk, W, H);
        l.X = x;
        l.Y = y;
    }
    EndProgress();
    // When the canvas changes without stretching, the picture is not scaled, so the selection
    // keeps its size and position too.
    if (imageMode && stretch && s.HasSelection == 1) RescaleSelection(image, oldW, oldH);
    if (imageMode) RefitImageWindow(image);
    Finish(image, imageMode != 0);
    return true;
}

void RefitImageWindow(uint16_t image) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    DropBlock(s.ViewBlock);
    // The view block is sized by the image, so every change of Width or Height needs a new one
    // before the image is rendered again.
    s.ViewBlock = NewBlock(s.Width, s.Height, BytesPerPixel);
    DirtyRegions[image].Shown = 0;
    // The old scroll offsets could lie outside an image that has become smaller.
    s.ScrollX = 0;
    s.ScrollY = 0;
    uint16_t w;
    // An image without a window still has its view block renewed above; only the window's part is
    // skipped.
    if (!WindowOfImage(image, w)) return;
    WindowRecord& r = WindowTable[w];
    const int32_t maxW = ImageMaxWidth(image), maxH = ImageMaxHeight(image);
    r.MaxWidth = uint16_t(maxW);
    r.MaxHeight = uint16_t(maxH);
    int32_t x1, y1, x2, y2;
    PlaceInFreeArea = 1;
    PlaceDialog(maxW, maxH, x1, y1, x2, y2);
    ClampToDesktop(x1, y1, x2, y2);
    r.X1 = x1, r.Y1 = y1, r.X2 = x2, r.Y2 = y2;
    r.Title = ImageWindowTitle(image);
}

// ---------------------------------------------------------------- the dialog

void ShowImageSizeDialog(uint16_t image, uint8_t imageMode) {
    // One size dialog at a time: a second call brings the open one to the front, even if it was
    // made for another image or mode. The test for 0 comes first, as 0 means no dialog.
    if (SizeDialogWindow != 0 && WindowTable[SizeDialogWindow].InUse) {
        ActivateWindow(SizeDialogWindow);
        return;
    }
    if (!ImageOpen(image)) return;
    const ImageSlot& s = Img(image);
    const uint16_t current = s.CurrentLayer;
    if (!imageMode && !LayerUsable(image, current)) return;
    SizeDialogImage = image;
    SizeImageMode = imageMode ? 1 : 0;
    // Reset at each opening, while the alignment, stretch and proportion settings keep their last
    // values.
    ResizeRemapping = 2;
    int32_t w = s.Width, h = s.Height;
    if (!imageMode) {
        w = s.Layer(current).Width;
        h = s.Layer(current).Height;
    }
    NewImageWidth = int16_t(std::clamp(w, 1, int32_t(MaxImageSide)));
    NewImageHeight = int16_t(std::clamp(h, 1, int32_t(MaxImageSide)));
    // Starting equal to the fields, so the first paint, which runs KeepProportions, changes
    // nothing.
    LastWidth = NewImageWidth;
    LastHeight = NewImageHeight;
    const double dpi = s.Resolution;
    // A resolution that is not finite cannot be turned into an integer, so 72 takes its place; the
    // clamp then keeps the value within int16_t.
    NewImageResolution = int16_t(std::clamp(Nearest(std::isfinite(dpi) ? dpi : 72.0), 1, 32767));
    int16_t x1, y1, x2, y2;
    PlaceDialog(250, 165, x1, y1, x2, y2);
    SizeDialogWindow = AddWindow(x1, y1, x2, y2, imageMode ? "Image size" : "Layer size", CloseBox | Modal);
    if (SizeDialogWindow == 0) return;
    WindowRecord& r = WindowTable[SizeDialogWindow];
    r.CloseHandler = CloseSizeDialog;
    BeginControlList();
    // The nine disabled buttons are only the backdrop of the grid: 15 pixels each at a pitch of
    // 16, 48 in all. DrawAlignmentGrid paints the chosen cell over them and one click area serves
    // all nine.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            AddPushButton(int16_t(20 + 16 * col), int16_t(90 + 16 * row), int16_t(34 + 16 * col),
                          int16_t(104 + 16 * row), "", CtlDisabled);
    AddPaintArea(20, 90, 67, 137, DrawAlignmentGrid);
    AddClickArea(20, 90, 67, 137, SelectAlignment);
    AddHint(20, 90, 67, 137, "Here select image alignment, this has no meaning while stretching.");
    AddGroupBox(10, 8, 170, 85, "");
    AddLabel(40, 25, "X:", TextColor, LabelRight | CtlBold);
    AddLabel(40, 45, "Y:", TextColor, LabelRight | CtlBold);
    AddLabel(40, 65, "DPI:", TextColor, LabelRight | CtlBold);
    AddSpinEdit(45, 21, 105, 38, &NewImageWidth, MinSizeWidth, MaxSizeSide, 0);
    AddSpinEdit(45, 41, 105, 58, &NewImageHeight, MinSizeHeight, MaxSizeSide, 0);
    AddSpinEdit(45, 61, 105, 78, &NewImageResolution, 72, 600, imageMode ? 0 : CtlDisabled);
    AddDropDown(110, 21, 160, 38, UnitList, &WidthUnit);
    AddDropDown(110, 41, 160, 58, UnitList, &HeightUnit);
    AddCommandButton(178, 16, 235, 33, "OK", ResizeImage, CtlBold);
    AddCommandButton(178, 36, 235, 53, "Cancel", CloseSizeDialog, 0);
    AddCommandButton(178, 65, 204, 82, "2:1", DoubleImageSize, 0);
    AddHint(178, 65, 204, 82, "Multiply image resolution by 2");
    AddCommandButton(209, 65, 235, 82, "1:2", HalveImageSize, 0);
    AddHint(209, 65, 235, 82, "Divide image resolution by 2");
    AddCheckBox(75, 91, &ConstrainProportions, "Constrain image proportions", 0);
    AddCheckBox(75, 106, &StretchOnResize, "Stretch image", 0);
    AddLabel(140, 124, "Remapping:", TextColor, LabelRight);
    AddDropDown(145, 120, 225, 137, RemappingList, &ResizeRemapping);
    EndControlList(SizeDialogWindow);
    WindowTable[SizeDialogWindow].FocusedButton = 10;
    DrawWindow(SizeDialogWindow);
}

void CloseSizeDialog() { RemoveWindow(SizeDialogWindow); }

// Finds which side was edited by comparing with the last pair, then scales the other. From 800 x
// 600, a width of 400 gives 600 x 400 / 800 = 300. Both remembered sides are updated at once, so
// the second test does not fire in the same call; if both sides were edited, the width decides.
void KeepProportions() {
    if (!ConstrainProportions) return;
    if (NewImageWidth != LastWidth && LastWidth > 0) {
        NewImageHeight = int16_t(std::clamp(Nearest(double(NewImageHeight) * NewImageWidth / LastWidth),
                                            int32_t(MinSizeHeight), int32_t(MaxSizeSide)));
        LastWidth = NewImageWidth;
        LastHeight = NewImageHeight;
    }
    if (NewImageHeight != LastHeight && LastHeight > 0) {
        NewImageWidth = int16_t(std::clamp(Nearest(double(NewImageWidth) * NewImageHeight / LastHeight),
                                           int32_t(MinSizeWidth), int32_t(MaxSizeSide)));
        LastWidth = NewImageWidth;
        LastHeight = NewImageHeight;
    }
}

void DrawAlignmentGrid(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The proportion lock hangs on this paint handler: each redraw of the grid brings the other
    // side into line with an edited one.
    KeepProportions();
    const int cell = SizeAlignment;
    if (cell >= 1 && cell <= 9) {
        const int16_t cx = int16_t(x1 + 16 * ((cell - 1) % 3)), cy = int16_t(y1 + 16 * ((cell - 1) / 3));
        DrawPressedButton(cx, cy, int16_t(cx + 15), int16_t(cy + 15));
        LightenRect(cx, cy, int16_t(cx + 15), int16_t(cy + 15), ShadeAmount);
        // The lines run through the middles of the outer cells, 7 pixels in from the edges; C and
        // M are the middle of the centre column and row.
        const int32_t L = x1 + 7, R = x2 - 7, T = y1 + 7, B = y2 - 7, C = x1 + 23, M = y1 + 23;
        const uint32_t k = 0;
        auto top = [&] { DrawLine(L, T, R, T, k); };
        auto left = [&] { DrawLine(L, T, L, B, k); };
        auto right = [&] { DrawLine(R, T, R, B, k); };
        auto bottom = [&] { DrawLine(L, B, R, B, k); };
        auto across = [&] { DrawLine(L, M, R, M, k); };
        auto down = [&] { DrawLine(C, T, C, B, k); };
        switch (cell) {
        case 1: top(), left(), DrawLine(L, T, R, B, k); break;
        case 2: top(), down(); break;
        case 3: top(), right(), DrawLine(L, B, R, T, k); break;
        case 4: left(), across(); break;
        case 5: across(), down(); break;
        case 6: right(), across(); break;
        case 7: left(), bottom(), DrawLine(L, B, R, T, k); break;
        case 8: bottom(), down(); break;
        default: bottom(), right(), DrawLine(L, T, R, B, k); break;
        }
    }
}

void SelectAlignment(int16_t x, int16_t y) {
    if (x < 0 || y < 0 || x >= 48 || y >= 48) return;
    // x and y count from the area's corner. A click at (35, 20) gives 1 + 2 + 3 x 1 = 6, the right
    // cell of the middle row.
    SizeAlignment = int16_t(1 + x / 16 + 3 * (y / 16));
    if (SizeDialogWindow) DrawWindow(SizeDialogWindow);
}

void DoubleImageSize() {
    // The product is an int, so it cannot overflow before the cap brings it back into int16_t
    // range. Each side is capped by itself, so a side that reaches the limit changes the
    // proportions.
    NewImageWidth = int16_t(std::min<int32_t>(NewImageWidth * 2, MaxSizeSide));
    NewImageHeight = int16_t(std::min<int32_t>(NewImageHeight * 2, MaxSizeSide));
    // Recording the new pair keeps the lock from scaling the sides a second time during the redraw
    // below.
    LastWidth = NewImageWidth;
    LastHeight = NewImageHeight;
    if (SizeDialogWindow) DrawWindow(SizeDialogWindow);
}

void HalveImageSize() {
    // An odd side rounds down, 75 to 37, and each side stops at its own minimum.
    NewImageWidth = int16_t(std::max<int32_t>(NewImageWidth / 2, MinSizeWidth));
    NewImageHeight = int16_t(std::max<int32_t>(NewImageHeight / 2, MinSizeHeight));
    LastWidth = NewImageWidth;
    LastHeight = NewImageHeight;
    if (SizeDialogWindow) DrawWindow(SizeDialogWindow);
}

void ResizeImage() {
    RemoveWindow(SizeDialogWindow);
    const uint16_t image = SizeDialogImage;
    if (!ImageOpen(image)) return;
    // Run once more here, as a side may have been edited since the last paint. Clamping comes
    // after it, so the sides handed on are within the limits in any case.
    KeepProportions();
    ClampDialogSides();
    // In layer mode the field is disabled: the image keeps its DPI, rounded.
    Img(image).Resolution = double(NewImageResolution);
    ResizeImageTo(image, SizeImageMode, NewImageWidth, NewImageHeight);
}

// ---------------------------------------------------------------- rotation by 90 degrees

namespace {

void TurnLayer(LayerRecord& l, bool right) {
    const LayerView v = ViewOf(l);
    if (!v.px || (v.hasMask && !v.mask)) return;
    const int32_t w = v.w, h = v.h;
    // The sides change places: the new block is h wide and w high.
    const BlockHandle px = NewBlock(h, w, 4);
    const BlockHandle mk = v.hasMask ? NewBlock(h, w, 1) : 0;
    uint8_t* out = BlockData(px, int64_t(w) * h * 4);
    uint8_t* outMask = mk ? BlockData(mk, int64_t(w) * h) : nullptr;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // New layer is h wide: right sends (x, y) to (h - 1 - y, x), left to (y, w - 1 - x).
            const int64_t to = right ? int64_t(x) * h + (h - 1 - y) : int64_t(w - 1 - x) * h + y;
            // In a layer 3 wide and 2 high, pixel (2, 0) has from 2. Turned right, to is 2 x 2 + 1
            // = 5, the bottom right of the new 2 x 3 layer; turned left it is 0, the top left.
            const int64_t from = int64_t(y) * w + x;
            std::memcpy(out + to * 4, v.px + from * 4, 4);
            if (outMask) outMask[to] = v.mask[from];
        }
    TakeBlocks(l, px, mk, h, w);
}

void Rotate90(uint16_t image, uint8_t wholeImage, bool right) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const uint16_t count = s.LayerCount, current = CurrentLayerOf(image);
    const int32_t W = s.Width, H = s.Height;
    if (wholeImage) {
        DiscardUndo(image);
        for (uint16_t n = 1; n <= count; ++n) {
            if (!LayerUsable(image, n)) continue;
            LayerRecord& l = s.Layer(n);
            // Size and position are read before TurnLayer, which swaps the record's sides; the
            // formulas below need the old ones.
            const int32_t w = l.Width, h = l.Height, x = l.X, y = l.Y;
            TurnLayer(l, right);
            // The layer's box turns with the image. In an image of 100 x 50, a layer of 20 x 10 at
            // (5, 7) goes to (33, 5) when turned right and to (7, 75) when turned left.
            l.X = right ? H - h - y : y;
            l.Y = right ? x : W - w - x;
        }
        s.Width = H;
        s.Height = W;
        RefitImageWindow(image);
    } else {
        if (!LayerUsable(image, current)) return;
        SaveUndo(image, current, UndoGeometry, "rotate");
        LayerRecord& l = s.Layer(current);
        const int32_t w = l.Width, h = l.Height, x = l.X, y = l.Y;
        TurnLayer(l, right);
        // A single layer turns about its own centre: 40 x 20 at (10, 10) becomes 20 x 40 at (20,
        // 0), with the centre still at (30, 20). The image keeps its sides, so the window needs no
        // refit.
        l.X = x + (w - h) / 2;
        l.Y = y + (h - w) / 2;
    }
    Finish(image, wholeImage != 0);
}

void FlipLayer(LayerRecord& l, bool horizontal) {
    const LayerView v = ViewOf(l);
    if (!v.px || (v.hasMask && !v.mask)) return;
    // The view is read-only by type, but a flip keeps the size, so the layer's own block is
    // rewritten and no new one is needed.
    uint8_t* px = const_cast<uint8_t*>(v.px);
    uint8_t* mask = const_cast<uint8_t*>(v.mask);
    const int32_t w = v.w, h = v.h;
    if (horizontal) {
        for (int32_t y = 0; y < h; ++y) {
            // Reversed in units of four bytes, so the channels within a pixel keep their order.
            uint32_t* row = reinterpret_cast<uint32_t*>(px + int64_t(y) * w * 4);
            std::reverse(row, row + w);
            if (mask) std::reverse(mask + int64_t(y) * w, mask + int64_t(y + 1) * w);
        }
    } else {
        // Half the rows are enough, since each swap settles two. With h 5, rows 0 and 4 then 1 and
        // 3 change places, and row 2 stays.
        for (int32_t i = 0; i < h / 2; ++i) {
            std::swap_ranges(px + int64_t(i) * w * 4, px + int64_t(i + 1) * w * 4, px + int64_t(h - 1 - i) * w * 4);
            if (mask) std::swap_ranges(mask + int64_t(i) * w, mask + int64_t(i + 1) * w, mask + int64_t(h - 1 - i) * w);
        }
    }
}

void Flip(uint16_t image, uint8_t wholeImage, bool horizontal) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const uint16_t count = s.LayerCount, current = CurrentLayerOf(image);
    const int32_t W = s.Width, H = s.Height;
    if (wholeImage) {
        DiscardUndo(image);
    } else {
        if (!LayerUsable(image, current)) return;
        // The flip reverses the pixels and the mask alike: both are kept for undo.
        SaveUndo(image, current, UndoGeometry, horizontal ? "horizontal flip" : "vertical flip");
    }
    BeginProgress("Flipping");
    const uint16_t first = wholeImage ? 1 : current, last = wholeImage ? count : current;
    for (uint16_t n = first; n <= last; ++n) {
        ShowProgress(n - first + 1, last - first + 1);
        if (!LayerUsable(image, n)) continue;
        LayerRecord& l = s.Layer(n);
        FlipLayer(l, horizontal);
        // Flipping the whole image also mirrors each layer's place: in an image 100 wide, a layer
        // 20 wide at X 5 moves to X 75. A layer flipped alone stays where it is.
        if (wholeImage) {
            const int32_t w = l.Width, h = l.Height, x = l.X, y = l.Y;
            if (horizontal)
                l.X = W - w - x;
            else
                l.Y = H - h - y;
        }
    }
    EndProgress();
    // No side of the image changes in a flip, so the window stays as it is and the full redraw is
    // not needed.
    Finish(image, false);
}

}  // namespace

// In these four, a non-zero wholeImage takes every usable layer along with its position; 0 takes
// the current layer only.
void RotateRight(uint16_t image, uint8_t wholeImage) { Rotate90(image, wholeImage, true); }
void RotateLeft(uint16_t image, uint8_t wholeImage) { Rotate90(image, wholeImage, false); }
void FlipHorizontal(uint16_t image, uint8_t wholeImage) { Flip(image, wholeImage, true); }
void FlipVertical(uint16_t image, uint8_t wholeImage) { Flip(image, wholeImage, false); }

// ---------------------------------------------------------------- crops

namespace {

// The selection's box, false when there is no selection or nothing in it is selected.
bool SelectedBox(uint16_t image, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    if (Img(image).HasSelection != 1) return false;
    GetSelectionBounds(image, x1, y1, x2, y2);
    // The corners are inclusive, so a single selected pixel has x1 equal to x2; a reversed box
    // means that nothing is selected.
    return x1 <= x2 && y1 <= y2;
}

}  // namespace

void CropImage(uint16_t image) {
    if (!ImageOpen(image)) return;
    int32_t x1, y1, x2, y2;
    if (!SelectedBox(image, x1, y1, x2, y2)) return;
    ImageSlot& s = Img(image);
    // A loaded selection may reach past the image: the crop keeps to the image.
    const int32_t iw = s.Width, ih = s.Height;
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, iw - 1), y2 = std::min(y2, ih - 1);
    // Both ends count: 10 to 19 is 10 wide. A selection wholly outside the image comes out at 0 or
    // less after the clamping, and is refused as too small below.
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w < MinSizeWidth || h < MinSizeHeight) {
        ShowMessage(CropTooSmallText);
        return;
    }
    // Done only once the crop is certain, so a refused crop leaves the history alone.
    DiscardUndo(image);
    const uint16_t count = s.LayerCount;
    BeginProgress("Cropping");
    s.EditTarget = 0;
    std::vector<uint8_t> levels(w);
    const int32_t steps = int32_t(count) * h;
    int32_t step = 0;
    // Every usable layer becomes exactly the size of the cropped image, at (0, 0), wherever it lay
    // before. Parts it did not cover become clear white.
    for (uint16_t n = 1; n <= count; ++n) {
        if (!LayerUsable(image, n)) continue;
        LayerRecord& l = s.Layer(n);
        const LayerView v = ViewOf(l);
        const int32_t lx = l.X, ly = l.Y;
        const BlockHandle px = NewBlock(w, h, 4);
        const BlockHandle mk = v.hasMask ? NewBlock(w, h, 1) : 0;
        uint8_t* out = BlockData(px, int64_t(w) * h * 4);
        uint8_t* outMask = mk ? BlockData(mk, int64_t(w) * h) : nullptr;
        for (int32_t j = 0; j < h; ++j) {
            ShowProgress(++step, steps);
            ReadSelectionRow(image, x1, y1 + j, x2, levels.data());
            const int32_t sy = y1 + j - ly;
            for (int32_t i = 0; i < w; ++i) {
                // From crop to layer coordinates by way of the image: with x1 10 and the layer at
                // X 5, crop column 0 reads layer column 5.
                const int32_t sx = x1 + i - lx;
                uint8_t p[4] = {255, 255, 255, 255};
                uint8_t m = 255;
                if (sx >= 0 && sx < v.w && sy >= 0 && sy < v.h) {
                    std::memcpy(p, v.px + (int64_t(sy) * v.w + sx) * 4, 4);
                    if (v.mask) m = v.mask[int64_t(sy) * v.w + sx];
                }
                // The selection is worked into the transparency: level 255 keeps it, level 0 makes
                // the pixel fully clear. The mask byte is copied unchanged, as the pixel already
                // carries the selection.
                p[3] = Fold(p[3], levels[i]);
                std::memcpy(out + (int64_t(j) * w + i) * 4, p, 4);
                if (outMask) outMask[int64_t(j) * w + i] = m;
            }
        }
        TakeBlocks(l, px, mk, w, h);
        l.X = 0;
        l.Y = 0;
    }
    EndProgress();
    // Has to wait until the last layer is done, because ReadSelectionRow reads the mask for each
    // of them. Its position belongs to the old image, so it is not kept.
    RemoveSelection(image);
    s.Width = w;
    s.Height = h;
    RefitImageWindow(image);
    Finish(image, true);
}

void CropLayer(uint16_t image) {
    if (!ImageOpen(image)) return;
    int32_t x1, y1, x2, y2;
    if (!SelectedBox(image, x1, y1, x2, y2)) return;
    const uint16_t current = CurrentLayerOf(image);
    if (!LayerUsable(image, current)) return;
    ImageSlot& s = Img(image);
    LayerRecord& l = s.Layer(current);
    const LayerView v = ViewOf(l);
    const int32_t lx = l.X, ly = l.Y;
    // The box goes over to layer coordinates and is cut to the layer. For a layer 50 wide at X 30
    // and a selection from 10 to 60, x1 becomes 0 and x2 30, so the new layer is 31 wide.
    x1 = std::max(x1 - lx, 0), y1 = std::max(y1 - ly, 0);
    x2 = std::min(x2 - lx, v.w - 1), y2 = std::min(y2 - ly, v.h - 1);
    // A selection beside the layer leaves the layer as it is.
    if (x1 > x2 || y1 > y2) return;
    SaveUndo(image, current, UndoGeometry, "crop");
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    const BlockHandle px = NewBlock(w, h, 4);
    const BlockHandle mk = v.hasMask ? NewBlock(w, h, 1) : 0;
    uint8_t* out = BlockData(px, int64_t(w) * h * 4);
    uint8_t* outMask = mk ? BlockData(mk, int64_t(w) * h) : nullptr;
    std::vector<uint8_t> levels(w);
    for (int32_t j = 0; j < h; ++j) {
        // The selection is read in image coordinates, so the layer's position is added back.
        ReadSelectionRow(image, lx + x1, ly + y1 + j, lx + x2, levels.data());
        for (int32_t i = 0; i < w; ++i) {
            const int64_t from = int64_t(y1 + j) * v.w + x1 + i, to = int64_t(j) * w + i;
            std::memcpy(out + to * 4, v.px + from * 4, 4);
            out[to * 4 + 3] = Fold(v.px[from * 4 + 3], levels[i]);
            // Unlike in CropImage, the mask is folded too, so unselected places end at 255 in both
            // the pixels and the mask.
            if (outMask) outMask[to] = Fold(v.mask[from], levels[i]);
        }
    }
    TakeBlocks(l, px, mk, w, h);
    // The corner moves by what was cut off, so the remaining pixels stay in place on the image.
    l.X = lx + x1;
    l.Y = ly + y1;
    Img(image).Changed = 1;
    // Also reports the state change, so with the lines around it this does what Finish does
    // without the full redraw; the image's sides have not changed.
    RemoveSelection(image);
    InvalidateImage(image);
    RenderImage(image);
}
