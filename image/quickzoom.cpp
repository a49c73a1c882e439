// The Quick Zoom magnifier, the duplicate of an image and the screenshot.
#include "image/quickzoom.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "image/view.h"

// Magnifies the picture around the pointer in a floating window, copies an open image into a slot
// and window of its own, and turns the screen into a new image. FollowQuickZoom stores the
// pointer's place in PointerInfo and redraws the window, whose paint area runs DrawQuickZoom to
// read that place back. The pair -1, -1 means that the pointer is over no image, and both
// functions depend on it. The copy and the screenshot fill their slot first, call RenderNewImage
// for the view buffer, and only then get a window.
int16_t QuickZoomFactor = 1;
// The grid is an item number of QuickZoomGridList: 1 none, 2 standard, 3 lighten, 4 darken.
// DrawQuickZoom tests these numbers, so the list must keep its order.
int16_t QuickZoomGrid = 1;
uint8_t QuickZoomCursorCopy = 1;
uint8_t QuickZoomShowValue = 1;
int16_t QuickZoomPage = 1;
uint16_t QuickZoomWindow = 0;
uint8_t QuickZoomGridList[64];
// Holds the window's place from one closing to the next opening. A 0 in x1 or y1 means that no
// place is remembered.
WindowRectangle ZoomWindowRectangle;

namespace {

// The view inside an image window (window-relative).
constexpr int32_t ViewLeft = 19, ViewTop = 36, ViewRight = 19, ViewBottom = 19;

// Kept between paints so that following the pointer does not allocate a row at each move.
std::vector<uint8_t> g_row;   // one magnified row

void BuildGridList() {
    uint8_t* pos = QuickZoomGridList;
    const uint8_t* end = QuickZoomGridList + sizeof QuickZoomGridList;
    AddMenuItem(pos, "none", MenuNormal, end);
    AddMenuItem(pos, "standard", MenuNormal, end);
    AddMenuItem(pos, "lighten", MenuNormal, end);
    AddMenuItem(pos, "darken", MenuNormal, end);
}

// The range is tested before the table is read, so 0 and numbers beyond MaxWindows count as
// closed.
bool WindowOpen(uint16_t n) { return n >= 1 && n <= MaxWindows && WindowTable[n].InUse; }

// The image of the active window, 0 none.
uint16_t ActiveWindowImage() {
    if (!WindowOpen(ActiveWindow)) return 0;
    const uint16_t image = WindowTable[ActiveWindow].ImageNumber;
    return ImageOpen(image) ? image : 0;
}

// Gives null unless the block is in use, has memory and holds the whole view, so a caller may read
// Width * Height pixels without further checks. The pointer lasts no longer than the block:
// RenderNewImage replaces it.
const uint8_t* ViewPixels(const ImageSlot& s) {
    const BlockHandle h = s.ViewBlock;
    if (h < 1 || h > MaxBlocks || !BlockTable[h].inUse || !BlockTable[h].memory) return nullptr;
    if (int64_t(BlockTable[h].size) < int64_t(s.Width) * s.Height * BytesPerPixel) return nullptr;
    return static_cast<const uint8_t*>(BlockTable[h].memory);
}

// A new block holding a copy of another (none stays none).
BlockHandle CopyBlock(BlockHandle source) {
    if (source < 1 || source > MaxBlocks || !BlockTable[source].inUse) return 0;
    BlockHandle h = 0;
    const int32_t size = BlockTable[source].size;
    AllocBlock(h, size);
    if (h != 0 && BlockTable[h].memory && BlockTable[source].memory)
        std::memcpy(BlockTable[h].memory, BlockTable[source].memory, size_t(size));
    return h;
}

}  // namespace

// ---------------------------------------------------------------- the window

void InitQuickZoom() {
    QuickZoomFactor = 1;
    QuickZoomGrid = 1;
    QuickZoomCursorCopy = 1;
    QuickZoomShowValue = 1;
    QuickZoomPage = 1;
    QuickZoomWindow = 0;
    BuildGridList();
}

void ShowQuickZoom() {
    if (WindowOpen(QuickZoomWindow)) return;
    int32_t x1, y1, x2, y2;
    const WindowRectangle saved = ZoomWindowRectangle;
    if (saved.x1 != 0 && saved.y1 != 0) {
        x1 = saved.x1, y1 = saved.y1, x2 = saved.x2, y2 = saved.y2;
        // A saved rectangle smaller than the window's minimum is grown to it.
        x2 = std::max(x2, x1 + 159);
        // Both ends belong to the window, so y1 + 119 gives the 120 pixels set as MinHeight below.
        // The two numbers must be changed together.
        y2 = std::max(y2, y1 + 119);
    } else {
        PlaceDialog(160, 150, x1, y1, x2, y2);
    }
    ClampToDesktop(x1, y1, x2, y2);
    QuickZoomGrid = 1;
    BuildGridList();
    QuickZoomWindow = AddWindow(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), "Quick Zoom",
                                CloseBox | Resizable | FloatingTool);
    if (QuickZoomWindow == 0) return;
    WindowRecord& r = WindowTable[QuickZoomWindow];
    r.CloseHandler = CloseQuickZoom;
    r.MinWidth = 160;
    r.MinHeight = 120;
    // Nothing is magnified until the pointer comes over an image.
    PointerInfo.X = PointerInfo.Y = -1;
    BeginControlList();
    AddTabPage("Zoom", &QuickZoomPage);
    AddPaintArea(2, 22, -3, -3, DrawQuickZoom);
    AddTabPage("Options", &QuickZoomPage);
    // This area paints nothing. It is there to run KeepQuickZoomEven when the Options page is
    // painted, and it stands ahead of the slider and the field that show the factor.
    AddPaintArea(0, 0, 0, 0, KeepQuickZoomEven);
    AddLabel(60, 25, "Zoom:", TextColor, LabelRight);
    AddLabel(60, 45, "Grid:", TextColor, LabelRight);
    AddSlider(68, 114, 27, &QuickZoomFactor, 1, 32);
    AddEditField(125, 21, 149, 38, &QuickZoomFactor, EditInt16 | CtlDisabled);
    AddDropDown(65, 41, 149, 58, QuickZoomGridList, &QuickZoomGrid);
    AddCheckBox(10, 70, &QuickZoomCursorCopy, "Cursor copy enabled", 0);
    AddCheckBox(10, 85, &QuickZoomShowValue, "Show zoom value", 0);
    EndControlList(QuickZoomWindow);
    DrawWindow(QuickZoomWindow);
}

void CloseQuickZoom() {
    // The place is read before RemoveWindow, while the record still belongs to this window. If the
    // window is not open, the remembered place stays as it is.
    if (WindowOpen(QuickZoomWindow)) {
        const WindowRecord& r = WindowTable[QuickZoomWindow];
        ZoomWindowRectangle.x1 = int16_t(r.X1);
        ZoomWindowRectangle.y1 = int16_t(r.Y1);
        ZoomWindowRectangle.x2 = int16_t(r.X2);
        ZoomWindowRectangle.y2 = int16_t(r.Y2);
    }
    RemoveWindow(QuickZoomWindow);
}

// Factors are 1 or even: 7 becomes 8 and 31 becomes 32, while 1 stays. As 32 is even, rounding up
// cannot pass the limit.
void KeepQuickZoomEven(int16_t, int16_t, int16_t, int16_t) {
    QuickZoomFactor = std::clamp<int16_t>(QuickZoomFactor, 1, 32);
    if (QuickZoomFactor != 1 && QuickZoomFactor % 2 != 0) ++QuickZoomFactor;
}

// Finds the image pixel under the pointer, picks the block of pixels around it, enlarges that row
// by row straight into the frame buffer, and then lays grid, factor and pointer over it. It
// quietly draws nothing when there is no active image, no rendered view or no pointer position.
void DrawQuickZoom(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const uint16_t image = ActiveWindowImage();
    if (image == 0 || !DirtyRegions[image].Shown) return;
    if (PointerInfo.X == -1 && PointerInfo.Y == -1) return;
    const ImageSlot& s = Img(image);
    const uint8_t* view = ViewPixels(s);
    if (!view) return;
    // A copy is converted: converting PointerInfo itself moved the centre at every repaint.
    int32_t px = PointerInfo.X, py = PointerInfo.Y;
    ScreenToImage(image, px, py);
    const int32_t W = s.Width, H = s.Height;
    // A pointer beside the picture is moved to the nearest edge pixel, so the source position
    // below starts from a real pixel.
    px = std::clamp<int32_t>(px, 0, W - 1);
    py = std::clamp<int32_t>(py, 0, H - 1);

    // The inside leaves two pixels on each side for the sunken frame.
    const int32_t ix1 = x1 + 2, iy1 = y1 + 2, ix2 = x2 - 2, iy2 = y2 - 2;
    const int32_t iw = ix2 - ix1 + 1, ih = iy2 - iy1 + 1;
    if (iw <= 0 || ih <= 0) return;
    const int32_t z = std::clamp<int32_t>(QuickZoomFactor, 1, 32);
    // One column more than fits is counted, so a partly visible cell is filled too: 150 pixels at
    // factor 4 hold 37 whole cells, and c becomes 38.
    int32_t c = iw / z + 1, r = ih / z;
    if (z % 2 != 0) {
        c = iw / z + 2;
        r = ih / z + 1;
    }
    // The pointer's pixel goes to the middle: with px = 200 and c = 38 the first column is 200 -
    // 19 = 181. Near the left or top edge the start stays at 0.
    int32_t sx = std::max(px - c / 2, 0), sy = std::max(py - r / 2, 0);
    if (sx >= W - c) sx = W - c - 1;
    if (sy >= H - r) sy = H - r - 1;
    // An image smaller than the magnifier starts at its corner and shows only its own pixels.
    sx = std::max(sx, 0);
    sy = std::max(sy, 0);
    const int32_t columns = std::min(c, W - sx);
    // The extra row fills the rest left by the division. At factor 8 an inside of 100 lines gives
    // r = 12, and 13 rows make 104 lines; the last 4 are dropped in the copy loop.
    const int32_t rows = std::min(r + 1, H - sy);

    DrawSunkenField(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
    const ClipRectangle outer = ClipRect;
    // The rows are copied into the frame buffer by hand, so the clip in force has to be worked
    // into these limits as well as pushed for the drawing calls.
    const int32_t cx1 = std::max(ix1, outer.x1), cy1 = std::max(iy1, outer.y1);
    const int32_t cx2 = std::min(ix2, outer.x2), cy2 = std::min(iy2, outer.y2);
    if (cx1 > cx2 || cy1 > cy2) return;
    // From here to PopClip there must be no early return, or the clip would stay narrowed for
    // whatever is drawn next.
    PushClip(cx1, cy1, cx2, cy2);
    const int bpp = BytesPerPixel;
    // The magnified row is as long as the columns it shows, cut at the inside's width.
    const int32_t length = std::min<int32_t>(iw, columns * z);
    // The buffer takes whole cells, not just the visible length, because the replicator writes
    // columns * z pixels: 38 columns at factor 4 fill 152 pixels although only 150 are shown.
    g_row.resize(size_t(columns) * z * bpp);
    const ReplicateProc replicate = PixelReplicator();
    const int32_t copyX1 = std::max(ix1, cx1), copyX2 = std::min(ix1 + length - 1, cx2);
    for (int32_t k = 0; k < rows; ++k) {
        // The rows of the view follow each other without padding, Width pixels apart. The offset
        // is taken in 64 bits.
        const uint8_t* source = view + (int64_t(sy + k) * W + sx) * bpp;
        if (z > 1)
            replicate(source, columns, z, g_row.data());
        else
            std::memcpy(g_row.data(), source, size_t(columns) * bpp);
        for (int32_t j = 0; j < z; ++j) {
            const int32_t y = iy1 + k * z + j;
            if (y < cy1 || y > cy2 || copyX1 > copyX2) continue;
            std::memcpy(FrameBuffer + RowOffsetTable[y] + intptr_t(copyX1) * bpp,
                        g_row.data() + size_t(copyX1 - ix1) * bpp, size_t(copyX2 - copyX1 + 1) * bpp);
        }
    }
    if (QuickZoomGrid > 1) {
        for (int32_t k = 0; k <= r; ++k) {
            // The line falls on the last pixel line of each cell, at factor 4 on 3, 7, 11 and so
            // on.
            const int32_t y = iy1 + z - 1 + k * z;
            if (y < cy1 || y > cy2) continue;
            if (QuickZoomGrid == 2) ScreenFillRectClipped(cx1, y, cx2, y, 0);
            else if (QuickZoomGrid == 3) LightenArea(cx1, y, cx2, y, BevelSmall);
            else DarkenArea(cx1, y, cx2, y, BevelSmall);
        }
        for (int32_t k = 0; k <= c; ++k) {
            const int32_t x = ix1 + z - 1 + k * z;
            if (x < cx1 || x > cx2) continue;
            if (QuickZoomGrid == 2) ScreenFillRectClipped(x, cy1, x, cy2, 0);
            else if (QuickZoomGrid == 3) LightenArea(x, cy1, x, cy2, BevelSmall);
            else DarkenArea(x, cy1, x, cy2, BevelSmall);
        }
    }
    if (QuickZoomShowValue) {
        SelectFont(1);
        const std::string text = NumberToText(z).Str() + ":1";
        // The text is drawn twice, one pixel apart, so the white figures keep a dark edge on a
        // bright picture.
        DrawString(int16_t(x1 + 5), int16_t(y1 + 5), text, 0);
        DrawString(int16_t(x1 + 4), int16_t(y1 + 4), text, WhiteColor);
    }
    if (QuickZoomCursorCopy && CurrentPointerSprite) {
        // The hotspot is put on the middle of the enlarged pixel: nine columns from the start at
        // factor 8 give 72 + 4 = 76. The sprite keeps its normal size.
        const int32_t x = ix1 + (px - sx) * z + z / 2 - PointerHotspotX;
        const int32_t y = iy1 + (py - sy) * z + z / 2 - PointerHotspotY;
        ScreenPutSpriteClipped(x, y, CurrentPointerSprite, SpriteKeyColor);
    }
    PopClip();
}

// Both redraw functions ask this first, so no drawing is spent while the window is closed, hidden
// or rolled up, or shows its Options page.
bool QuickZoomFollowing() {
    return WindowOpen(QuickZoomWindow) && QuickZoomPage == 1 && WindowVisible(QuickZoomWindow) &&
           !WindowTable[QuickZoomWindow].RolledUp;
}

void RedrawQuickZoom() {
    if (QuickZoomFollowing()) DrawWindow(QuickZoomWindow);
}

void FollowQuickZoom(uint16_t image, int32_t x, int32_t y) {
    if (!QuickZoomFollowing()) return;
    bool inside = false;
    if (ImageOpen(image) && WindowOpen(ActiveWindow)) {
        const WindowRecord& w = WindowTable[ActiveWindow];
        // The position is compared in screen coordinates with the window's inner area, so title,
        // rulers or scroll bars at the edges do not count as picture.
        inside = x >= w.X1 + ViewLeft && y >= w.Y1 + ViewTop && x <= w.X2 - ViewRight && y <= w.Y2 - ViewBottom;
        if (inside) {
            const ImageSlot& s = Img(image);
            // The view starts 36 pixels below the window's top, as every image window draws it.
            PointerInfo.X = x - (w.X1 + ViewLeft) + s.ScrollX;
            // With the window's top at 50, a pointer at 100 and a scroll of 20, this gives 100 -
            // 86 + 20 = 34. The place is in the scrolled view; DrawQuickZoom converts it to an
            // image pixel.
            PointerInfo.Y = y - (w.Y1 + ViewTop) + s.ScrollY;
        }
    }
    if (!inside) {
        // Leaving the picture causes one redraw to clear the magnifier; further moves outside end
        // here.
        if (PointerInfo.X == -1 && PointerInfo.Y == -1) return;
        PointerInfo.X = PointerInfo.Y = -1;
    }
    DrawWindow(QuickZoomWindow);
}

// ---------------------------------------------------------------- duplicate

uint16_t DuplicateImage(uint16_t image) {
    if (!ImageOpen(image)) return 0;
    const ImageSlot& source = Img(image);
    const uint16_t sourceWindow = source.Window;
    // The source must have a window, because the new one takes its place, title, flags, limits and
    // close handler from it.
    if (!WindowOpen(sourceWindow)) return 0;
    // Checked before anything is copied, so a full window table costs no work.
    if (FindFreeWindowSlot() == 0) return 0;
    const uint16_t slot = FindFreeImageSlot();
    if (slot == 0) {
        ShowMessage(NoFreeSlotText);
        return 0;
    }
    ImageSlot& s = Img(slot);
    // The byte copy also brings over the source's block handles. They must be cleared or replaced
    // before anything can free them, or the source would lose its blocks.
    std::memcpy(static_cast<void*>(&s), &source, sizeof s);
    // Every block is the copy's own; none is shared with the source.
    s.ViewBlock = 0;
    s.SelectionBlock = 0;
    s.Window = 0;
    const int count = std::min<int>(s.LayerCount, kMaxLayers);
    // The loop runs over all kMaxLayers records, not just those in use, so that no handle of the
    // source stays behind in an unused one.
    for (int n = 1; n <= kMaxLayers; ++n) {
        LayerRecord& l = s.Layer(n);
        // The handles are noted before the fields are cleared. At this point they are still those
        // of the source.
        const BlockHandle pixels = n <= count ? l.PixelBlock : 0;
        const BlockHandle mask = n <= count && l.HasMask == 1 ? l.MaskBlock : 0;
        l.PixelBlock = 0;
        l.MaskBlock = 0;
        if (n > count) continue;
        l.PixelBlock = CopyBlock(pixels);
        l.MaskBlock = CopyBlock(mask);
        // The flag follows the block: a mask that was absent or could not be copied leaves the
        // layer without one.
        if (l.MaskBlock == 0) l.HasMask = 0;
    }
    if (s.HasSelection == 1) {
        s.SelectionBlock = CopyBlock(source.SelectionBlock);
        // A selection without a copied block is dropped, so flag and block agree.
        if (s.SelectionBlock == 0) s.HasSelection = 0;
    } else {
        s.HasSelection = 0;
    }
    RenderNewImage(slot);

    const WindowRecord& from = WindowTable[sourceWindow];
    // The copy is set 10 pixels right and down so that it does not cover the source exactly, then
    // is brought back onto the desktop if needed.
    int32_t x1 = from.X1 + 10, y1 = from.Y1 + 10, x2 = from.X2 + 10, y2 = from.Y2 + 10;
    ClampToDesktop(x1, y1, x2, y2);
    const uint16_t w = AddWindow(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), from.Title.View(), from.Flags);
    if (w == 0) {
        s.Changed = 0;
        CloseImageSlot(slot);
        return 0;
    }
    WindowRecord& r = WindowTable[w];
    r.ImageNumber = slot;
    r.CloseHandler = from.CloseHandler;
    r.MinWidth = from.MinWidth;
    r.MinHeight = from.MinHeight;
    r.MaxWidth = from.MaxWidth;
    r.MaxHeight = from.MaxHeight;
    r.IconKind = from.IconKind;
    s.Window = w;
    // A list of its own: a shared list would be freed twice when both windows close.
    BeginControlList();
    AddImageWindowControls(slot);
    EndControlList(w);
    ActivateWindow(w);
    // The copy counts as changed from the start, since its content has not been saved under this
    // slot.
    s.Changed = 1;
    MarkImageStateChanged();
    // The source is redrawn because it is no longer the active window, and before the copy, which
    // lies over it.
    DrawWindow(sourceWindow);
    DrawWindow(w);
    return slot;
}

// ---------------------------------------------------------------- screenshot

uint16_t MakeScreenShot() {
    // ScreenMaxX and ScreenMaxY are the last coordinates, so 1023 means a width of 1024. The New
    // file parameters are overwritten here, and the dialog will offer this size at its next
    // opening.
    NewImageWidth = int16_t(ScreenMaxX + 1);
    NewImageHeight = int16_t(ScreenMaxY + 1);
    NewImageResolution = 72;
    NewImageName = "ScreenShot";
    NewImageContent = 2;
    const int32_t width = ScreenMaxX + 1, height = ScreenMaxY + 1;
    const uint16_t slot = CreateImage(width, height, 72, NewImageName.View(), 2);
    if (slot == 0) return 0;
    ImageSlot& s = Img(slot);
    std::vector<Pixel> row(static_cast<size_t>(width));
    PushClip(0, 0, ScreenMaxX, ScreenMaxY);
    // The whole screen is read before OpenImageWindow runs, so the new window does not appear in
    // its own picture.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            Pixel& p = row[size_t(x)];
            ColorToRgb(ScreenGetPixel(x, y), p.R, p.G, p.B);
            // Transparency 0 makes the pixel opaque; the screen has no transparency to take over.
            p.T = 0;
        }
        // The last column is inclusive, hence width - 1.
        WriteImageRow(slot, s.CurrentLayer, 0, y, width - 1, row.data());
    }
    PopClip();
    RenderNewImage(slot);
    // On failure the slot has already been closed there, so s must not be touched after this
    // point.
    if (OpenImageWindow(slot, 1) == 0) return 0;
    s.Changed = 1;
    MarkImageStateChanged();
    return slot;
}
