// Window manager: painting windows through the masked off-screen buffer, the
// desktop background and the redraw of screen rectangles.
#include <algorithm>
#include "gui/draw.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "gui/window.h"

namespace {

bool Overlaps(const WindowRecord& w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return w.X1 <= x2 && w.X2 >= x1 && w.Y1 <= y2 && w.Y2 >= y1;
}

int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

void DrawDeferred(uint16_t n) {
    DeferFlush = 0;
    DrawWindow(n);
    DeferFlush = 1;
}

// Paints the desktop background over (cx1, cy1)-(cx2, cy2) of the current
// target, whose (0, 0) is the screen point (ox, oy). Texture tiles line up with
// the desktop's top-left corner whatever part is painted.
void PaintBackground(int32_t ox, int32_t oy, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2) {
    const Sprite* t = BackgroundTexture;
    if (!t || t->width == 0 || t->height == 0) {
        ScreenFillRectClipped(cx1, cy1, cx2, cy2, SkinBackgroundColor);
        return;
    }
    const ClipRectangle d = DesktopArea;
    const int32_t tw = t->width, th = t->height;
    const int32_t columns = (d.x2 - d.x1 + 1) / tw + 1;
    const int32_t rows = (d.y2 - d.y1 + 1) / th + 1;
    const int32_t left = d.x1 - ox, top = d.y1 - oy;
    PushClip(std::max(cx1, ClipRect.x1), std::max(cy1, ClipRect.y1), std::min(cx2, ClipRect.x2),
             std::min(cy2, ClipRect.y2));
    // Only the tiles that reach into the painted part; the others would be clipped away.
    const int32_t i0 = std::max<int32_t>(0, (cx1 - left) / tw - 1);
    const int32_t j0 = std::max<int32_t>(0, (cy1 - top) / th - 1);
    for (int32_t j = j0; j < rows; ++j) {
        const int32_t y = top + j * th;
        if (y > cy2) break;
        for (int32_t i = i0; i < columns; ++i) {
            const int32_t x = left + i * tw;
            if (x > cx2) break;
            if (x + tw - 1 < cx1 || y + th - 1 < cy1) continue;
            ScreenPutBlockClipped(x, y, t);
        }
    }
    PopClip();
}

}  // namespace

void FlushOnScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, ScreenMaxX);
    y2 = std::min(y2, ScreenMaxY);
    if (x1 > x2 || y1 > y2 || !FlushRect) return;
    FlushRect(x1, y1, x2, y2);
}

void PaintWindowContents(uint16_t n) {
    if (!WindowVisible(n)) return;
    LoadWidgetPictures();   // the frame and the controls draw the painters' pictures
    const WindowRecord& w = WindowTable[n];
    const bool active = n == ActiveWindow || (w.Flags & FloatingTool);
    const int32_t width = w.X2 - w.X1 + 1;
    const int32_t height = (w.RolledUp ? TitleBarHeight : w.Y2 - w.Y1) + 1;
    if (!(w.Flags & NoFrame)) {
        const uint16_t flags = uint16_t(w.Flags | (w.RolledUp ? RolledUpMark : 0));
        DrawWindowFrame(0, 0, Clamp16(width - 1), Clamp16(height - 1), w.Title.View(), active, flags, w.IconKind);
    } else if (Window_Texture) {
        TileSprite(0, 0, Clamp16(width - 1), Clamp16(height - 1), Window_Texture);
    } else {
        ScreenFillRectClipped(0, 0, width - 1, height - 1, DesktopColor);
    }
    if (w.Controls && !w.RolledUp && ControlPainter) ControlPainter(n);
}

void DrawWindow(uint16_t n) {
    if (!WindowVisible(n)) return;
    const WindowRecord& w = WindowTable[n];
    const int32_t x1 = w.X1, y1 = w.Y1, x2 = w.X2;
    const int32_t y2 = w.RolledUp ? w.Y1 + TitleBarHeight : w.Y2;
    // Only the part up to the screen's right and bottom edges is painted: the
    // buffer never exceeds what can be shown, however large the window is.
    const int32_t px2 = std::min(x2, ScreenMaxX), py2 = std::min(y2, ScreenMaxY);
    const int32_t pw = px2 - x1 + 1, ph = py2 - y1 + 1;
    if (px2 >= 0 && py2 >= 0 && pw > 0 && ph > 0 && BeginMaskedBuffer(pw, ph)) {
        PushClip(0, 0, pw - 1, ph - 1);
        const bool fits = WindowPicture && WindowPicture->width == pw && WindowPicture->height == ph;
        if (fits && CachedWindow == n && RefreshWindowPicture == 0) {
            ScreenPutBlockClipped(0, 0, WindowPicture);
        } else {
            PaintWindowContents(n);
            // A picture of another size (the window was resized) is retaken too.
            if (CachedWindow == n && (RefreshWindowPicture == 1 || (WindowPicture && !fits))) {
                if (!fits) {
                    FreeSprite(WindowPicture);
                    WindowPicture = AllocSprite(pw, ph);
                }
                WindowPictureSize = BlockSize(0, 0, pw - 1, ph - 1);
                ScreenGetBlock(0, 0, pw - 1, ph - 1, WindowPicture);
                RefreshWindowPicture = 0;
            }
        }
        bool masked = false;
        const bool tool = w.Flags & FloatingTool;
        for (uint16_t m = 1; m <= MaxWindows; ++m) {
            if (m == n || !WindowVisible(m)) continue;
            const WindowRecord& o = WindowTable[m];
            const bool otherTool = o.Flags & FloatingTool;
            const bool above = tool ? (otherTool && o.ZOrder > w.ZOrder) : (otherTool || o.ZOrder > w.ZOrder);
            if (!above || !Overlaps(o, x1, y1, px2, py2)) continue;
            FillMaskRect(o.X1 - x1, o.Y1 - y1, o.X2 - x1, o.Y2 - y1, 1);
            masked = true;
        }
        if (masked)
            PutMaskedBuffer(x1, y1);
        else
            PutWholeBuffer(x1, y1);
        PopClip();
        EndMaskedBuffer();
    }
    if (DeferFlush != 0) FlushOnScreen(x1, y1, x2, y2);
    DeferFlush = 1;
}

void RedrawDesktopRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, ScreenMaxX);
    y2 = std::min(y2, ScreenMaxY);
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w > 0 && h > 0 && BeginMaskedBuffer(w, h)) {
        PushClip(0, 0, w - 1, h - 1);
        PaintBackground(x1, y1, 0, 0, w - 1, h - 1);
        for (uint16_t m = 1; m <= MaxWindows; ++m) {
            if (!WindowVisible(m)) continue;
            const WindowRecord& o = WindowTable[m];
            FillMaskRect(o.X1 - x1, o.Y1 - y1, o.X2 - x1, o.Y2 - y1, 1);
        }
        PutMaskedBuffer(x1, y1);
        PopClip();
        EndMaskedBuffer();
        if (DeferFlush != 0) FlushOnScreen(x1, y1, x2, y2);
    }
    DeferFlush = 1;
}

void RedrawScreenRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The desktop area may be stale after a mode change; the screen bounds hold.
    x1 = std::max({x1, DesktopArea.x1, int32_t(0)});
    y1 = std::max({y1, DesktopArea.y1, int32_t(0)});
    x2 = std::min({x2, DesktopArea.x2, ScreenMaxX});
    y2 = std::min({y2, DesktopArea.y2, ScreenMaxY});
    const bool uncovered = FullRedraw == 0;
    FullRedraw = 1;
    if (x1 > x2 || y1 > y2) return;
    if (uncovered) {
        DeferFlush = 0;
        RedrawDesktopRect(x1, y1, x2, y2);
    } else {
        PushClip(x1, y1, x2, y2);
        PaintBackground(0, 0, x1, y1, x2, y2);
        PopClip();
    }
    // Windows in number order: the masking of DrawWindow makes the order irrelevant.
    const bool movedNormal = uncovered && WindowVisible(MovedWindow) && !IsToolWindow(MovedWindow);
    const uint8_t movedZ = movedNormal ? WindowTable[MovedWindow].ZOrder : 0;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        if (!WindowVisible(n) || !Overlaps(WindowTable[n], x1, y1, x2, y2)) continue;
        // After a move only what lies below the moved window can have been uncovered.
        if (movedNormal && (IsToolWindow(n) || WindowTable[n].ZOrder > movedZ)) continue;
        DrawDeferred(n);
    }
    FlushOnScreen(x1, y1, x2, y2);
}

void RedrawScreen() { RedrawScreenRect(DesktopArea.x1, DesktopArea.y1, DesktopArea.x2, DesktopArea.y2); }
