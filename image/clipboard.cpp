// The internal clipboard and the floating selection.
#include "image/clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"

// Keeps one copied area as two blocks, pixels and selection levels, and carries it between images.
// Copying reads the selected box of the current layer into the blocks row by row; pasting mixes
// those rows into a layer with the levels as weights. A cut is a copy made with the Cutting flag
// set, which then clears the area. Floating a selection bypasses the clipboard and moves the
// pixels straight into a new layer. Changes to an existing image record undo, then mark it changed
// and redraw it.
ClipboardRecord ClipboardBuffer{};

namespace {

// v / 255 to the nearest integer (a quotient of a product by 255 never falls on a half).
int32_t Div255(int32_t v) { return int32_t(std::nearbyint(double(v) / 255.0)); }

// Layers count from 1, so 0 fails here just as a number past the count does.
bool CurrentLayerUsable(const ImageSlot& s) {
    return s.CurrentLayer >= 1 && s.CurrentLayer <= s.LayerCount && s.LayerCount <= kMaxLayers;
}

// The selected box, cut to the image; false when nothing of it is selected there.
bool SelectedBox(uint16_t image, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    if (!ImageOpen(image)) return false;
    const ImageSlot& s = Img(image);
    if (s.HasSelection != 1 || !CurrentLayerUsable(s)) return false;
    GetSelectionBounds(image, x1, y1, x2, y2);
    // A box wholly outside the image ends up inverted and is refused below: in an image 100 wide,
    // columns 120..150 become 120..99.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, s.Width - 1);
    y2 = std::min(y2, s.Height - 1);
    return x1 <= x2 && y1 <= y2;
}

// The slot's handle and flag are cleared in either case, so nothing can reach the freed block
// through the slot afterwards.
void DropSelection(ImageSlot& s) {
    BlockHandle h = s.SelectionBlock;
    if (s.HasSelection == 1 && h != 0) FreeBlock(h);
    s.SelectionBlock = 0;
    s.HasSelection = 0;
}

// Shared ending of a cut and a paste; the whole image is invalidated before it is rendered.
void Rendered(uint16_t image) {
    ImageSlot& s = Img(image);
    s.Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

// What a cleared hole holds: the background colour on the bottom layer, else clear white.
Pixel ClearingColour(const ImageSlot& s, bool framesToo) {
    // T is transparency, not opacity: 255 is fully clear, 0 solid. framesToo extends the solid
    // background to each frame of an animation; a cut asks for that, floating does not.
    Pixel c{255, 255, 255, 255};
    if (s.CurrentLayer == 1 || (framesToo && s.IsAnimation)) {
        GetPaintBackground(c.R, c.G, c.B);
        c.T = 0;
    }
    return c;
}

// Writes the clearing colour over x1..x2 of rows y1..y2 of the current layer; the
// selection levels weight it.
void ClearArea(uint16_t image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Pixel colour) {
    std::vector<Pixel> row(static_cast<size_t>(x2 - x1 + 1));
    const uint16_t layer = Img(image).CurrentLayer;
    for (int32_t y = y1; y <= y2; ++y) {
        std::fill(row.begin(), row.end(), colour);
        WriteRowUnlocked(image, layer, x1, y, x2, row.data());
    }
}

// One clipboard pixel S of level L onto the destination D (the three rules by D's transparency).
void PastePixel(Pixel& d, Pixel s, int32_t level) {
    // Level 0 means unselected. Without this return the last rule would still give a clear pixel
    // the source's colour.
    if (level == 0) return;
    if (d.T == 0) {
        // On a solid pixel the weight is the source's opacity times the level, and the pixel stays
        // solid. Source T 55 at level 128 gives 200 * 128 / 255 = 100; a red of 50 under a source
        // red of 200 then rises by 59 to 109.
        const int32_t a = s.T == 255 ? 0 : Div255((255 - s.T) * level);
        d.R = uint8_t(d.R + Div255(a * (s.R - d.R)));
        d.G = uint8_t(d.G + Div255(a * (s.G - d.G)));
        d.B = uint8_t(d.B + Div255(a * (s.B - d.B)));
    } else if (d.T < 255) {
        // On a partly clear pixel all four channels, transparency included, move toward the source
        // by level / 255, so level 255 replaces the pixel outright.
        d.R = uint8_t(d.R + Div255(level * (s.R - d.R)));
        d.G = uint8_t(d.G + Div255(level * (s.G - d.G)));
        d.B = uint8_t(d.B + Div255(level * (s.B - d.B)));
        d.T = uint8_t(d.T + Div255(level * (s.T - d.T)));
    } else {
        // A fully clear pixel has no colour to mix with, so it takes the source's colour whole and
        // the level only thins the opacity: source T 0 at level 128 gives T 127.
        d.R = s.R, d.G = s.G, d.B = s.B;
        d.T = s.T == 255 ? 255 : uint8_t(255 - Div255((255 - s.T) * level));
    }
}

// Clipboard row y as pixels (grey bytes become opaque grey) and its levels.
void ClipboardRow(int32_t y, std::vector<Pixel>& pixels, std::vector<uint8_t>& levels) {
    const ClipboardRecord& c = ClipboardBuffer;
    const int32_t w = c.Width;
    // The row starts as clear white at level 0, which would paste nothing, before the blocks are
    // read over it.
    pixels.assign(size_t(w), Pixel{255, 255, 255, 255});
    levels.assign(size_t(w), 0);
    ReadBlock(c.LevelBlock, y * w, levels.data(), w);
    // Kind 0 has four bytes a pixel, the other kinds one, and the offsets follow: row 3 of an area
    // 10 wide starts at byte 120 here, but at 30 in the level block.
    if (c.Kind == 0) {
        ReadBlock(c.PixelBlock, y * w * 4, pixels.data(), w * 4);
        return;
    }
    std::vector<uint8_t> grey(size_t(w), 255);
    ReadBlock(c.PixelBlock, y * w, grey.data(), w);
    for (int32_t x = 0; x < w; ++x) pixels[size_t(x)] = Pixel{grey[size_t(x)], grey[size_t(x)], grey[size_t(x)], 0};
}

}  // namespace

// Resets the record without freeing any blocks, so it belongs before the first copy.
void InitClipboard() {
    ClipboardBuffer = ClipboardRecord{};
    ClipboardHoldsDataHook = ClipboardHoldsData;
}

bool ClipboardHoldsData() { return ClipboardBuffer.HasData == 1; }

// The size and kind keep their old values, which is why the paste functions test HasData before
// they use them.
void EraseClipboard() {
    ClipboardRecord& c = ClipboardBuffer;
    if (c.PixelBlock != 0) FreeBlock(c.PixelBlock);
    if (c.LevelBlock != 0) FreeBlock(c.LevelBlock);
    c.HasData = 0;
}

void CopySelection(uint16_t image) {
    int32_t x1, y1, x2, y2;
    // Tested before the old content is erased, so copying with nothing selected leaves the
    // clipboard as it was.
    if (!SelectedBox(image, x1, y1, x2, y2)) return;
    ImageSlot& s = Img(image);
    ClipboardRecord& c = ClipboardBuffer;
    if (c.HasData) EraseClipboard();
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    c.Width = w;
    c.Height = h;
    c.HasData = 1;
    // What is being edited decides what is copied; a target above 2 falls back to the layer's
    // pixels.
    c.Kind = s.EditTarget <= 2 ? s.EditTarget : 0;
    const int bytes = c.Kind == 0 ? 4 : 1;
    AllocBlock(c.PixelBlock, w * h * bytes);
    AllocBlock(c.LevelBlock, w * h);
    const uint16_t layer = s.CurrentLayer;
    std::vector<uint8_t> levels(static_cast<size_t>(w));
    std::vector<Pixel> pixels(static_cast<size_t>(w));
    BeginProgress(c.Cutting ? "Cutting" : "Copying");
    for (int32_t y = y1; y <= y2; ++y) {
        ShowProgress(y - y1, y2 - y1);
        ReadSelectionRow(image, x1, y, x2, levels.data());
        WriteBlock(levels.data(), w, c.LevelBlock, (y - y1) * w);
        if (c.Kind == 0) {
            ReadRowUnlocked(image, layer, x1, y, x2, pixels.data());
            WriteBlock(pixels.data(), w * 4, c.PixelBlock, (y - y1) * w * 4);
        } else {
            if (c.Kind == 1) {
                // The levels buffer is reused for the mask bytes, which works because this row's
                // selection levels are already stored.
                ReadMaskRow(image, layer, x1, y, x2, levels.data());
            } else {
                // Editing the selection: the area holds its levels, as the edit showed them.
                ReadImageRow(image, layer, x1, y, x2, pixels.data());
                for (int32_t i = 0; i < w; ++i) levels[size_t(i)] = pixels[size_t(i)].R;
            }
            WriteBlock(levels.data(), w, c.PixelBlock, (y - y1) * w);
        }
    }
    EndProgress();
    // A plain copy ends here. For a cut the clearing waits until the whole area is stored, and the
    // undo is saved before the layer changes.
    if (!c.Cutting) return;
    SaveUndoRect(image, layer, x1, y1, x2, y2, "cut");
    ClearArea(image, x1, y1, x2, y2, ClearingColour(s, true));
    Rendered(image);
}

// The copy does the clearing while the flag is set. The flag must be reset afterwards, or the next
// plain copy would clear its area too.
void CutSelection(uint16_t image) {
    int32_t x1, y1, x2, y2;
    if (!SelectedBox(image, x1, y1, x2, y2)) return;
    if (ClipboardBuffer.HasData) EraseClipboard();
    ClipboardBuffer.Cutting = 1;
    CopySelection(image);
    ClipboardBuffer.Cutting = 0;
}

// px and py are image coordinates. A new layer gets them as its position, so the row calls below
// address it with the same numbers as they do an existing layer.
void PasteAt(uint16_t image, int32_t px, int32_t py, bool intoCurrent) {
    const ClipboardRecord& c = ClipboardBuffer;
    if (!c.HasData || !ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    if (!CurrentLayerUsable(s)) return;
    uint16_t layer;
    if (intoCurrent) {
        layer = s.CurrentLayer;
        SaveUndoRect(image, layer, 0, 0, s.Width - 1, s.Height - 1, "paste");
    } else {
        // A full stack refuses the layer with its message, and the paste with it.
        layer = NewLayer(image, c.Width, c.Height, 255, 255, 255, 255);
        if (layer == 0) return;
        s.Layer(layer).X = px;
        s.Layer(layer).Y = py;
        // The paste goes into the new layer's pixels, even if a mask or the selection was being
        // edited.
        s.EditTarget = 0;
        SaveUndo(image, layer, UndoLayerAdded, "paste");
    }
    // Row writes are weighted by the selection, as the clearing of a cut relies on. It is dropped
    // first, so that it does not limit the paste.
    DropSelection(s);
    const int32_t ex = px + c.Width - 1, ey = py + c.Height - 1;
    std::vector<Pixel> row(static_cast<size_t>(c.Width)), source;
    std::vector<uint8_t> levels;
    BeginProgress("Pasting");
    for (int32_t y = py; y <= ey; ++y) {
        ShowProgress(y - py, ey - py);
        // The present row is read, mixed and written back, so pixels at level 0 return unchanged.
        ReadRowUnlocked(image, layer, px, y, ex, row.data());
        ClipboardRow(y - py, source, levels);
        for (int32_t i = 0; i < c.Width; ++i) PastePixel(row[size_t(i)], source[size_t(i)], levels[size_t(i)]);
        WriteRowUnlocked(image, layer, px, y, ex, row.data());
    }
    EndProgress();
    Rendered(image);
}

// Runs its own input loop until a button is pressed: left places the area, right gives up. The
// position is then turned from screen back to image coordinates for PasteAt.
void PasteClipboard(uint16_t image) {
    const ClipboardRecord& c = ClipboardBuffer;
    if (!c.HasData || !ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const uint16_t w = s.Window;
    if (w < 1 || w > MaxWindows || !WindowTable[w].InUse) return;
    SetStatusText(s.IsAnimation ? "Select paste position (Alt - paste into active frame)"
                                : "Select paste position (Alt - paste into active layer)");
    const int32_t zoom = s.Zoom >= 2 ? s.Zoom : 1;
    // The area starts centred on the image, drawn where that lies in the view.
    const int32_t x0 = std::max(0, s.Width / 2 - c.Width / 2), y0 = std::max(0, s.Height / 2 - c.Height / 2);
    // ox, oy is where the image pixel at the scroll position appears on the screen. At zoom 3 and
    // ScrollX 10, image column 14 lies 12 screen pixels right of ox.
    const int32_t ox = WindowTable[w].X1 + 19, oy = WindowTable[w].Y1 + 36;
    int32_t bx = ox + (x0 - s.ScrollX) * zoom, by = oy + (y0 - s.ScrollY) * zoom;
    const int32_t bw = c.Width * zoom, bh = c.Height * zoom;
    // Captures bx and by by reference, so each call draws at the current place. The old band has
    // to be erased before they change.
    auto show = [&] {
        SaveRubberBand(bx, by, bx + bw - 1, by + bh - 1);
        ShowRubberBand(bx, by, bx + bw - 1, by + bh - 1);
        FlushRect(std::max(bx, 0), std::max(by, 0), std::min(bx + bw - 1, ScreenMaxX), std::min(by + bh - 1, ScreenMaxY));
    };
    show();
    int32_t lastX = bw / 2 + bx, lastY = bh / 2 + by;
    SetMousePos(lastX, lastY);
    // Read back because the pointer may not land where it was sent, for instance when the centre
    // lies off the screen; the first pass would then take the difference for a move.
    GetMousePos(lastX, lastY);
    bool placed = false, alt = false;
    for (;;) {
        // One poll a pass: a quick press and release are two polls.
        MouseButtonDown(LeftButton | RightButton);
        const bool left = (MouseButtons & LeftButton) != 0;
        const bool right = (MouseButtons & RightButton) != 0;
        int32_t mx, my;
        GetMousePos(mx, my);
        if (mx != lastX || my != lastY) {
            EraseRubberBand();
            // The area moves by the pointer's change, which keeps the pointer at the same spot
            // within it.
            bx += mx - lastX;
            by += my - lastY;
            lastX = mx, lastY = my;
            show();
        }
        // Right is tested first, so pressing both buttons cancels.
        if (right) break;
        if (left) {
            placed = true;
            // Alt is read at the press; after the wait for the release below, the key might
            // already be up.
            alt = AltKeyDown();
            break;
        }
        RestForInput();
    }
    EraseRubberBand();
    // The press that ended the placement is not another click.
    while (MouseButtonDown(LeftButton | RightButton)) RestForInput();
    MouseButtons = 0;
    ResetStatusText();
    if (!placed) {
        SetMouseRange(0, 0, ScreenMaxX, ScreenMaxY);
        return;
    }
    // Tested again, since the loop has waited for input since the first test.
    if (!ImageOpen(image)) return;
    int32_t px = bx - ox + s.ScrollX, py = by - oy + s.ScrollY;
    // Left of or above the view the offset divides toward minus infinity, as the pixels lie.
    if (s.Zoom >= 2) {
        // At zoom 4, an area 6 screen pixels left of ox gives -1.5, which floors to -2; integer
        // division would give -1.
        px = s.ScrollX + int32_t(std::floor(double(bx - ox) / s.Zoom));
        py = s.ScrollY + int32_t(std::floor(double(by - oy) / s.Zoom));
    }
    PasteAt(image, px, py, alt);
}

// Writes the rows straight into layer 1 of a fresh image, so there is nothing to mix with and no
// undo to record.
void PasteAsNewImage() {
    const ClipboardRecord& c = ClipboardBuffer;
    if (!c.HasData) return;
    if (c.Width < 24 || c.Height < 2) {
        ShowMessage("Data in clipboard is too small to create new image.");
        return;
    }
    NewImageWidth = int16_t(std::min(c.Width, 32767));
    NewImageHeight = int16_t(std::min(c.Height, 32767));
    NewImageResolution = 72;
    NewImageName = "Clipboard";
    NewImageContent = 2;
    const uint16_t image = CreateImage(c.Width, c.Height, 72, "Clipboard", 2);
    if (image == 0) return;
    ImageSlot& s = Img(image);
    BlockHandle view = 0;
    AllocBlock(view, int32_t(int64_t(s.Width) * s.Height * BytesPerPixel));
    s.ViewBlock = view;
    std::vector<Pixel> pixels;
    std::vector<uint8_t> levels;
    const LayerRecord& l = s.Layer(1);
    for (int32_t y = 0; y < c.Height; ++y) {
        ClipboardRow(y, pixels, levels);
        for (int32_t x = 0; x < c.Width; ++x) {
            Pixel& p = pixels[size_t(x)];
            const int32_t level = levels[size_t(x)];
            // The level becomes part of the transparency. Unselected pixels turn clear white; grey
            // ones are solid, so the level alone sets T; for others it scales the opacity, T 55 at
            // level 128 giving 155.
            if (level == 0)
                p = Pixel{255, 255, 255, 255};
            else if (c.Kind != 0)
                p.T = uint8_t(255 - level);
            else
                p.T = uint8_t(255 - Div255((255 - p.T) * level));
        }
        // The clipboard's width serves as the row length of the layer's block, which fits because
        // the image was created at that size.
        WriteBlock(pixels.data(), c.Width * 4, l.PixelBlock, y * c.Width * 4);
    }
    DirtyRegions[image].Shown = 0;
    InvalidateImage(image);
    RenderImage(image);
    OpenImageWindow(image, 1);
    s.Changed = 1;
    MarkImageStateChanged();
}

// Moves the selected pixels into a new layer at the same place. The layer limit is tested before
// anything changes, so a refusal leaves the image as it was.
void FloatSelection(uint16_t image) {
    int32_t x1, y1, x2, y2;
    if (!SelectedBox(image, x1, y1, x2, y2)) return;
    ImageSlot& s = Img(image);
    if (s.LayerCount >= kMaxLayers) {
        ShowMessage("Maximum amount of layers/frames reached.");
        return;
    }
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    const uint16_t layer = s.CurrentLayer;
    // The layer's own pixels move, whatever is being edited.
    s.EditTarget = 0;
    BlockHandle block = 0;
    AllocBlock(block, w * h * 4);
    SaveUndoRect(image, layer, x1, y1, x2, y2, "cut");
    std::vector<Pixel> row(static_cast<size_t>(w));
    std::vector<uint8_t> levels(static_cast<size_t>(w));
    const Pixel clearing = ClearingColour(s, false);
    for (int32_t y = y1; y <= y2; ++y) {
        ReadRowUnlocked(image, layer, x1, y, x2, row.data());
        ReadSelectionRow(image, x1, y, x2, levels.data());
        for (int32_t i = 0; i < w; ++i) {
            Pixel& p = row[size_t(i)];
            // Folds the selection level into the transparency: level 255 keeps T, level 0 makes it
            // 255, and T 55 at level 128 becomes 55 + 100 = 155.
            p.T = uint8_t(p.T + Div255((255 - levels[size_t(i)]) * (255 - p.T)));
        }
        WriteBlock(row.data(), w * 4, block, (y - y1) * w * 4);
        // The moved pixels are already in the block, so the row buffer can carry the clearing
        // colour. The selection must still exist here, as it weights this write.
        std::fill(row.begin(), row.end(), clearing);
        WriteRowUnlocked(image, layer, x1, y, x2, row.data());
    }
    const uint16_t n = NewLayer(image, w, h, 255, 255, 255, 255);
    LayerRecord& l = s.Layer(n);
    // The layer's own block is exchanged for the one filled above, which from here on belongs to
    // the layer and must not be freed by this function.
    BlockHandle fresh = l.PixelBlock;
    FreeBlock(fresh);
    l.PixelBlock = block;
    l.X = x1;
    l.Y = y1;
    SaveUndo(image, n, UndoLayerAdded, "paste");
    DropSelection(s);
    s.Changed = 1;
    MarkImageStateChanged();
    InvalidateImageRect(image, x1, y1, x2, y2, h);
    // Redrawing is switched off during the render and must be switched on again after it; the
    // window is drawn once, below.
    RedrawWhenRendered = 0;
    RenderPending();
    RedrawWhenRendered = 1;
    if (s.Window >= 1 && s.Window <= MaxWindows && WindowTable[s.Window].InUse) DrawWindow(s.Window);
}

void ImportWindowsClipboard() {
    if (!OpenSystemClipboard()) {
        ShowMessage("Clipboard is right now used by another program.");
        return;
    }
    if (GetClipboardDib() == nullptr) ShowMessage("There is no data in Windows clipboard.");
    // Closed whatever the probe found, since other programs cannot open the system clipboard while
    // it is held.
    CloseSystemClipboard();
}

void ExportWindowsClipboard() {
    if (!OpenSystemClipboard()) {
        ShowMessage("Clipboard is right now used by another program.");
        return;
    }
    CloseSystemClipboard();
}
