// The Move tool.
#include "paint/movetool.h"

#include <algorithm>
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/move.h"
#include "gui/msgbox.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/clipboard.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"

namespace {

// Drags the current layer (mode 1), the selection (mode 2) or both (mode 3) while the left button
// is held. With live movement, MoveToolDrag shifts the positions at each step and recomposites the
// area left and the area reached; otherwise it moves only an outline and applies the whole
// distance at release. MovedBox and Shift go by the same mode, so the area redrawn matches what
// moved.
struct Box {
    int32_t x1, y1, x2, y2;
};

Box Union(const Box& a, const Box& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// What the mode moves, in image coordinates.
Box MovedBox(const ImageSlot& s, uint16_t layer, int mode) {
    // Starts empty, with the right edge left of the left one. Mode 2 without a selection would
    // return it so, but MoveToolDrag turns that case away first.
    Box b{0, 0, -1, -1};
    if (mode != 2) {
        const LayerRecord& l = s.Layer(layer);
        b = {l.X, l.Y, l.X + l.Width - 1, l.Y + l.Height - 1};
    }
    if (mode != 1 && s.HasSelection == 1) {
        const Box sel{s.SelectionX, s.SelectionY, s.SelectionX + s.SelectionWidth - 1,
                      s.SelectionY + s.SelectionHeight - 1};
        b = mode == 2 ? sel : Union(b, sel);
    }
    return b;
}

void Shift(ImageSlot& s, uint16_t layer, int mode, int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return;
    if (mode != 2) {
        // Only the position changes; the layer's pixels stay where they are in its buffer.
        s.Layer(layer).X += dx;
        s.Layer(layer).Y += dy;
    }
    if (mode != 1) {
        s.SelectionX += dx;
        s.SelectionY += dy;
    }
}

}  // namespace

void MoveToolDrag(uint16_t image, int32_t px, int32_t py) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    if (s.CurrentLayer < 1 || s.CurrentLayer > s.LayerCount) return;
    const uint16_t window = s.Window;
    if (window < 1 || window > MaxWindows || !WindowTable[window].InUse) return;
    int32_t grabX, grabY;
    GetMousePos(grabX, grabY);
    // Ctrl wins over Alt. The mode is fixed at the press, so letting go of a key in mid-drag
    // changes nothing.
    const int mode = CtrlKeyDown() ? 3 : AltKeyDown() ? 2 : 1;
    uint16_t layer = s.CurrentLayer;
    if (mode == 1 && s.HasSelection == 1) {
        int32_t ix = px, iy = py;
        ScreenToImage(image, ix, iy);
        if (GetSelectionPixel(image, ix, iy) > 0) {
            FloatSelection(image);
            // Read again, because floating the selection can make another layer current.
            layer = s.CurrentLayer;
        }
    }
    if (mode != 1 && s.HasSelection != 1) {
        ShowMessage("There is no selection in this image.");
        return;
    }
    Box box;
    if (mode != 2) {
        SaveUndo(image, layer, UndoLayerMoved, "move");
        const LayerRecord& l = s.Layer(layer);
        GetLayerBounds(image, layer, box.x1, box.y1, box.x2, box.y2);
        // The layer's bounds are relative to the layer: 5..14 in a layer at X = 30 become 35..44
        // in the image.
        box = {box.x1 + l.X, box.y1 + l.Y, box.x2 + l.X, box.y2 + l.Y};
    } else {
        GetSelectionBounds(image, box.x1, box.y1, box.x2, box.y2);
    }
    const int32_t zoom = s.Zoom >= 2 ? s.Zoom : 0;
    // Screen pixels per image pixel; a zoom below 2 counts as 1.
    const int32_t k = zoom ? zoom : 1;
    const WindowRecord& w = WindowTable[window];
    const int32_t ox = w.X1 + 19, oy = w.Y1 + 36;
    // The view's size, both ends included: X2 - 19 - (X1 + 19) + 1 is X2 - X1 - 37, and 36 + 19 -
    // 1 gives the 54.
    const int32_t areaW = w.X2 - w.X1 - 37, areaH = w.Y2 - w.Y1 - 54;
    const bool live = SmoothMovement;

    // The outline: where the box lies in the window at the current zoom.
    int32_t bx = ox + (box.x1 - s.ScrollX) * k, by = oy + (box.y1 - s.ScrollY) * k;
    const int32_t bw = (box.x2 - box.x1 + 1) * k, bh = (box.y2 - box.y1 + 1) * k;
    const int32_t offX = grabX - bx, offY = grabY - by;
    auto showBand = [&] {
        SaveRubberBand(bx, by, bx + bw - 1, by + bh - 1);
        ShowRubberBand(bx, by, bx + bw - 1, by + bh - 1);
        FlushRect(std::max(bx, 0), std::max(by, 0), std::min(bx + bw - 1, ScreenMaxX),
                  std::min(by + bh - 1, ScreenMaxY));
    };
    if (!live) showBand();

    int32_t lastX = grabX, lastY = grabY;
    while (MouseButtonDown(LeftButton)) {
        int32_t mx, my;
        GetMousePos(mx, my);
        if (mx == lastX && my == lastY) {
            RestForInput();
            continue;
        }
        lastX = mx, lastY = my;
        if (!live) {
            // The old band has to come off before the next is saved, or the saved screen content
            // would contain the band itself.
            EraseRubberBand();
            bx = mx - offX, by = my - offY;
            showBand();
            continue;
        }
        // In image pixels; what a step leaves over at a zoom stays for the next one,
        // so a slow drag moves as far as a fast one.
        const int32_t dx = (mx - grabX) / k, dy = (my - grabY) / k;
        if (dx == 0 && dy == 0) continue;
        const Box before = MovedBox(s, layer, mode);
        Shift(s, layer, mode, dx, dy);
        grabX += dx * k;
        grabY += dy * k;
        // Covers the old and the new place, so the area left behind is repainted too, then is cut
        // to the visible part.
        Box r = Union(before, MovedBox(s, layer, mode));
        r.x1 = std::max(r.x1, s.ScrollX);
        r.y1 = std::max(r.y1, s.ScrollY);
        // At a zoom one more pixel is taken for a partly visible one: 402 / 4 gives 100 whole
        // pixels and leaves 2 screen pixels.
        r.x2 = std::min(r.x2, s.ScrollX + areaW / k - 1 + (zoom ? 1 : 0));
        r.y2 = std::min(r.y2, s.ScrollY + areaH / k - 1 + (zoom ? 1 : 0));
        InvalidateImageRect(image, r.x1, r.y1, r.x2, r.y2, r.y2 - r.y1 + 1);
        if (InvalidateAccepted) {
            RedrawWhenRendered = 0;
            ComposeRows(image);
            RedrawWhenRendered = 1;
        }
        DrawWindow(window);
    }
    if (!live) EraseRubberBand();
    int32_t mx, my;
    GetMousePos(mx, my);
    // For an outline the grab point never moved, so this is the whole distance; for a live drag it
    // is what came after the last step.
    Shift(s, layer, mode, (mx - grabX) / k, (my - grabY) / k);
    MouseButtons = 0;
    s.Changed = 1;
    MarkImageStateChanged();
    // The live steps composited only the visible part, so the whole image is rendered once at the
    // end.
    InvalidateImage(image);
    RenderImage(image);
}
