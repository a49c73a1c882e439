// Window manager: table, z order, activation, placement, minimising and
// rolling up.
#include "gui/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "gui/sprite.h"

// Keeps windows in a fixed table, where a window's number is its index, and ranks them by ZOrder.
// AddWindow puts a window on top, ActivateWindow moves one there and RemoveWindow closes the gap,
// so the orders in use run from 1 upwards without holes, tool windows and minimised ones included.
// Activation first changes the table and ActiveWindow, then paints through DrawWindow, which reads
// that state. SetDesktopArea has to run before windows are added or placed, because size limits,
// dialog placement and clamping are all measured against DesktopArea.
WindowRecord WindowTable[MaxWindows + 1];
// The packed records keep their lists' addresses where the leak checker, which reads
// only aligned words, does not look: this copy keeps every open window's list reachable.
uint8_t* ControlListRoots[MaxWindows + 1];
ClipRectangle DesktopArea = {0, 19, 0, 0};
uint16_t ActiveWindow = 0;
uint16_t WindowCursor = 0;
uint8_t DeferFlush = 1;
uint8_t PlaceInFreeArea = 0;
uint16_t PaintingWindow = 0;
uint8_t FullRedraw = 1;
uint16_t MovedWindow = 0;
Sprite* WindowPicture = nullptr;
int32_t WindowPictureSize = 0;
uint16_t CachedWindow = 0;
uint8_t RefreshWindowPicture = 0;
PStr<14> TaskBarPrefix[MaxWindows + 1];
uint16_t ClosingWindow = 0;
uint16_t ClickWindow = 0;
void (*ControlPainter)(uint16_t n) = nullptr;

namespace {

bool ValidNumber(uint16_t n) { return n >= 1 && n <= MaxWindows; }

// Redraws a window without flushing it.
void DrawDeferred(uint16_t n) {
    // DeferFlush is a shared switch, so it is set back to 1 straight after the call; left at 0 it
    // would also hold back the flush of a later, unrelated paint.
    DeferFlush = 0;
    DrawWindow(n);
    DeferFlush = 1;
}

}  // namespace

bool IsToolWindow(uint16_t n) {
    return ValidNumber(n) && WindowTable[n].InUse && (WindowTable[n].Flags & FloatingTool);
}

// A rolled-up tool window still counts as visible, since its title bar remains on the screen.
bool WindowVisible(uint16_t n) {
    if (!ValidNumber(n)) return false;
    const WindowRecord& w = WindowTable[n];
    return w.InUse && !w.Minimized && !w.Hidden;
}

// Slot 0 is cleared along with the rest. Every window number held elsewhere is stale after this
// call.
void InitWindowManager() {
    for (int n = 0; n <= MaxWindows; ++n) {
        // A window still holding its list gives it back: the table is emptied, not lost.
        std::free(WindowTable[n].Controls);
        WindowTable[n] = WindowRecord{};
        ControlListRoots[n] = nullptr;
        TaskBarPrefix[n] = PStr<14>();
    }
    ActiveWindow = 0;
    WindowCursor = 0;
    DeferFlush = 1;
    FullRedraw = 1;
    MovedWindow = 0;
    PlaceInFreeArea = 0;
    PaintingWindow = 0;
    ClosingWindow = 0;
    ClickWindow = 0;
    ReleaseWindowPicture();
}

// Leaves out 19 rows at the top and 17 at the bottom: with ScreenMaxY 599 the desktop is rows 19
// to 582. It must run again when the screen size changes.
void SetDesktopArea() { DesktopArea = {0, 19, ScreenMaxX, ScreenMaxY - 17}; }

// The pointer, its aligned copy and the size are cleared together, so no freed address stays
// behind and a second call does nothing, as free accepts null.
void FreeControlList(uint16_t n) {
    if (!ValidNumber(n)) return;
    WindowRecord& w = WindowTable[n];
    std::free(w.Controls);
    w.Controls = nullptr;
    ControlListRoots[n] = nullptr;
    w.ControlListSize = 0;
}

void ReleaseWindowPicture() {
    FreeSprite(WindowPicture);
    WindowPictureSize = 0;
    CachedWindow = 0;
    RefreshWindowPicture = 0;
}

// Results are relative to the window's own corner, and an invalid number gives four zeros. A
// framed window 200 pixels wide has client columns 3 to 196.
void GetClientArea(uint16_t n, int32_t& originX, int32_t& originY, int32_t& right, int32_t& bottom) {
    originX = originY = right = bottom = 0;
    if (!ValidNumber(n)) return;
    const WindowRecord& w = WindowTable[n];
    const int32_t width = w.X2 - w.X1 + 1, height = w.Y2 - w.Y1 + 1;
    if (w.Flags & NoFrame) {
        right = width - 1;
        bottom = height - 1;
    } else {
        originX = 3;
        originY = 19;
        right = width - 4;
        bottom = height - 4;
    }
}

// Minimised and hidden windows count too, because they keep their place in the order; skipping
// them would let two windows share a ZOrder.
uint8_t TopZOrder() {
    uint8_t top = 0;
    for (int n = 1; n <= MaxWindows; ++n)
        if (WindowTable[n].InUse) top = std::max(top, WindowTable[n].ZOrder);
    return top;
}

uint16_t FindFreeWindowSlot() {
    // One full turn of the cursor at most: a full table answers 0.
    for (int tries = 0; tries < MaxWindows; ++tries) {
        // Steps to the next number and wraps: 0 gives 1, 5 gives 6 and 128 gives 1, so entry 0 is
        // never handed out.
        WindowCursor = uint16_t(WindowCursor % MaxWindows + 1);
        if (!WindowTable[WindowCursor].InUse) return WindowCursor;
    }
    return 0;
}

// Needed after the active window goes away. Tool windows are passed over even when their ZOrder is
// higher, and 0 comes back when no normal window is visible.
uint16_t FindActiveWindow() {
    uint16_t best = 0;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        if (!WindowVisible(n) || (WindowTable[n].Flags & FloatingTool)) continue;
        if (best == 0 || WindowTable[n].ZOrder > WindowTable[best].ZOrder) best = n;
    }
    return best;
}

uint16_t WindowAtPoint(int16_t x, int16_t y) {
    // Tool windows first, then normal ones; the highest ZOrder wins and, for
    // one ZOrder, the lowest number.
    for (int pass = 0; pass < 2; ++pass) {
        const bool tools = pass == 0;
        uint16_t best = 0;
        for (uint16_t n = 1; n <= MaxWindows; ++n) {
            const WindowRecord& w = WindowTable[n];
            if (!WindowVisible(n) || bool(w.Flags & FloatingTool) != tools) continue;
            if (x < w.X1 || x > w.X2 || y < w.Y1 || y > w.Y2) continue;
            if (best == 0 || w.ZOrder > WindowTable[best].ZOrder) best = n;
        }
        if (best) return best;
    }
    return 0;
}

uint16_t AddWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view title, uint16_t flags) {
    const uint16_t n = FindFreeWindowSlot();
    if (n == 0) return 0;
    WindowRecord& w = WindowTable[n];
    // Wipes what the slot's last window left behind. RemoveWindow has already freed that window's
    // list, so no pointer is lost here.
    w = WindowRecord{};
    w.InUse = 1;
    w.X1 = x1;
    w.Y1 = y1;
    w.X2 = x2;
    w.Y2 = y2;
    w.MinWidth = 100;
    w.MinHeight = 100;
    w.MaxWidth = uint16_t(DesktopArea.x2 - DesktopArea.x1 + 1);
    w.MaxHeight = uint16_t(DesktopArea.y2 - DesktopArea.y1 + 1);
    w.Title = title.substr(0, 32);
    w.Flags = flags;
    // The new record is already in use but its ZOrder is still 0, so it does not affect the
    // maximum. At most 128 windows keep the sum within a byte.
    w.ZOrder = uint8_t(TopZOrder() + 1);
    w.FocusedButton = (flags & (DocumentWindow | FloatingTool)) ? 0 : 1;
    // A tool window never becomes active, so the present active window keeps its state and needs
    // no repaint.
    if (flags & FloatingTool) return n;

    const uint16_t p = ActiveWindow;
    // Set before the old window is painted, so that DrawWindow no longer finds it active. Modal is
    // not checked here: a new normal window takes over even from a modal one.
    ActiveWindow = n;
    if (p != 0 && WindowTable[p].InUse) {
        DrawDeferred(p);
        const WindowRecord& pw = WindowTable[p];
        FlushOnScreen(pw.X1, pw.Y1, pw.X2, pw.Y1 + 19);
    }
    return n;
}

void ActivateWindow(uint16_t n) {
    if (!ValidNumber(n) || !WindowTable[n].InUse) return;
    if (WindowTable[n].Flags & FloatingTool) return;
    // This also refuses the modal window itself. MinimizeWindow sets ActiveWindow to 0 beforehand
    // to get past this test.
    if (ActiveWindow != 0 && (WindowTable[ActiveWindow].Flags & Modal)) return;
    const uint8_t z = WindowTable[n].ZOrder;
    const uint16_t p = ActiveWindow;
    ActiveWindow = n;
    // The window goes above the top, then everything from its old place upwards drops by one. With
    // orders 1, 2, 3 and the first one activated, it becomes 4, the others fall to 1 and 2, and it
    // ends at 3.
    WindowTable[n].ZOrder = uint8_t(TopZOrder() + 1);
    for (int m = 1; m <= MaxWindows; ++m)
        if (WindowTable[m].InUse && WindowTable[m].ZOrder >= z) --WindowTable[m].ZOrder;
    // Both windows are painted before either is flushed. Of the old one just the title strip is
    // then sent to the screen, of the new one the whole rectangle.
    if (p != 0) DrawDeferred(p);
    DrawDeferred(n);
    if (p != 0 && WindowTable[p].InUse) {
        const WindowRecord& pw = WindowTable[p];
        FlushOnScreen(pw.X1, pw.Y1, pw.X2, pw.Y1 + 19);
    }
    const WindowRecord& nw = WindowTable[n];
    FlushOnScreen(nw.X1, nw.Y1, nw.X2, nw.Y2);
}

void RemoveWindow(uint16_t& n) {
    // A number that holds no window (already removed, or never made) changes
    // nothing: the z order of the others must not drop a second time.
    if (!ValidNumber(n) || !WindowTable[n].InUse) {
        n = 0;
        return;
    }
    WindowRecord& w = WindowTable[n];
    FreeControlList(n);
    w.InUse = 0;
    // Windows above the removed one move down to close the gap: removing order 2 from 1, 2, 3
    // leaves 1, 2. AddWindow relies on this when it takes the top order plus one.
    const uint8_t z = w.ZOrder;
    for (int m = 1; m <= MaxWindows; ++m)
        if (WindowTable[m].InUse && WindowTable[m].ZOrder > z) --WindowTable[m].ZOrder;
    w.ZOrder = 0;
    // A cached picture of this slot would be pasted into its next window.
    if (CachedWindow == n) ReleaseWindowPicture();
    ActiveWindow = FindActiveWindow();
    // The record is no longer in use but still holds its rectangle, which tells what area to
    // repaint. InUse had to be cleared first so that the window no longer counts as visible.
    RedrawScreenRect(w.X1, w.Y1, w.X2, w.Y2);
    DrawWindow(ActiveWindow);
    n = 0;
}

void MinimizeWindow(uint16_t n) {
    if (!ValidNumber(n) || !WindowTable[n].InUse) return;
    WindowRecord& w = WindowTable[n];
    // Bottom of the area to repaint. When rolling up it keeps the old Y2, so the rows being
    // uncovered are redrawn; when rolling down it becomes the new, lower edge.
    int32_t y = w.Y2;
    if (!(w.Flags & FloatingTool)) {
        w.Minimized = 1;
    } else if (!w.RolledUp) {
        w.RolledUp = 1;
        // Saved as a difference, not a position, so the window can be moved while rolled up. From
        // Y1 100 and Y2 300 it stores 200 and sets Y2 to 121; unrolled at Y1 150, it reaches 350
        // before clamping.
        w.RolledHeight = w.Y2 - w.Y1;
        w.Y2 = w.Y1 + TitleBarHeight;
    } else {
        w.RolledUp = 0;
        // Packed fields are copied out: a reference to one may be misaligned.
        int32_t x1 = w.X1, y1 = w.Y1, x2 = w.X2, y2 = w.Y1 + w.RolledHeight;
        ClampToDesktop(x1, y1, x2, y2);
        w.X1 = x1, w.Y1 = y1, w.X2 = x2, w.Y2 = y2;
        y = y2;
    }
    // If no normal window is visible, ActivateWindow returns at once and this 0 stands.
    ActiveWindow = 0;
    ActivateWindow(FindActiveWindow());
    RedrawScreenRect(w.X1, w.Y1, w.X2, y);
}

void RestoreWindow(uint16_t n) {
    if (!ValidNumber(n) || !WindowTable[n].InUse) return;
    WindowTable[n].Minimized = 0;
    // Refused while a modal window is active; the window then reappears at its old place in the z
    // order, drawn by the call below.
    ActivateWindow(n);
    const WindowRecord& w = WindowTable[n];
    RedrawScreenRect(w.X1, w.Y1, w.X2, w.Y2);
}

// Edges are inclusive, so sharing a single pixel column or row counts as overlap. Normal, hidden
// and minimised windows do not block the area.
bool IsAreaFree(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 < DesktopArea.x1 || y1 < DesktopArea.y1 || x2 > DesktopArea.x2 || y2 > DesktopArea.y2) return false;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        const WindowRecord& w = WindowTable[n];
        if (!WindowVisible(n) || !(w.Flags & FloatingTool)) continue;
        if (x1 <= w.X2 && x2 >= w.X1 && y1 <= w.Y2 && y2 >= w.Y1) return false;
    }
    return true;
}

void PlaceDialog(int32_t w, int32_t h, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    const ClipRectangle d = DesktopArea;
    const int32_t cx = (d.x2 - d.x1 + 1) / 2 + d.x1;
    const int32_t cy = (d.y2 - d.y1 + 1) / 2 + d.y1;
    // The free area starts as the single centre pixel and grows in steps of 10, sideways before up
    // and down. On columns 0 to 799 with no tool windows it runs from 400 to 0 and 790, and a
    // dialog 300 wide gets columns 245 to 544.
    int32_t fl = cx, ft = cy, fr = cx, fb = cy;
    // With a tool window over the centre there is nothing to grow from, so the dialog's own
    // centred rectangle serves as the area.
    if (IsToolWindow(WindowAtPoint(int16_t(cx), int16_t(cy)))) {
        fl = cx - w / 2;
        ft = cy - h / 2;
        fr = fl + w - 1;
        fb = ft + h - 1;
    } else {
        // Each side grows until it would leave the desktop or meet a tool window.
        while (IsAreaFree(fl - 10, ft, fr, fb)) fl -= 10;
        while (IsAreaFree(fl, ft, fr + 10, fb)) fr += 10;
        while (IsAreaFree(fl, ft - 10, fr, fb)) ft -= 10;
        while (IsAreaFree(fl, ft, fr, fb + 10)) fb += 10;
    }
    x1 = (fr - fl + 1) / 2 + fl - w / 2;
    y1 = (fb - ft + 1) / 2 + ft - h / 2;
    x1 = std::max(x1, d.x1);
    y1 = std::max(y1, d.y1);
    x2 = x1 + w - 1;
    y2 = y1 + h - 1;
    if (x2 > d.x2) {
        x1 -= x2 - d.x2;
        x2 = d.x2;
    }
    if (y2 > d.y2) {
        y1 -= y2 - d.y2;
        y2 = d.y2;
    }
    // Moving back from the far edge can push a dialog larger than the desktop past the near edge,
    // so the near edge is enforced again and the dialog is cut to the desktop.
    x1 = std::max(x1, d.x1);
    y1 = std::max(y1, d.y1);
    if (PlaceInFreeArea) {
        // Cleared on use, so the next dialog is placed normally unless the caller sets it again.
        PlaceInFreeArea = 0;
        x1 = std::max(x1, fl);
        y1 = std::max(y1, ft);
        x2 = std::min(x2, fr);
        y2 = std::min(y2, fb);
    }
    ClampToDesktop(x1, y1, x2, y2);
}

void PlaceDialog(int32_t w, int32_t h, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
    int32_t a, b, c, e;
    PlaceDialog(w, h, a, b, c, e);
    x1 = int16_t(a);
    y1 = int16_t(b);
    x2 = int16_t(c);
    y2 = int16_t(e);
}

void ClampToDesktop(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    const ClipRectangle d = DesktopArea;
    // Widens a narrow or reversed rectangle about its middle to 51 pixels: columns 100 to 109
    // become 80 to 130.
    if (x2 - x1 < 50) {
        x1 = x1 + std::abs(x2 - x1 + 1) / 2 - 25;
        x2 = x1 + 50;
    }
    if (y2 - y1 < 50) {
        y1 = y1 + std::abs(y2 - y1 + 1) / 2 - 25;
        y2 = y1 + 50;
    }
    if (x1 < d.x1) {
        x2 += d.x1 - x1;
        x1 = d.x1;
    }
    if (y1 < d.y1) {
        y2 += d.y1 - y1;
        y1 = d.y1;
    }
    if (x2 > d.x2) {
        x1 -= x2 - d.x2;
        x2 = d.x2;
    }
    if (y2 > d.y2) {
        y1 -= y2 - d.y2;
        y2 = d.y2;
    }
    // A rectangle wider than the desktop was pushed out on the left by the step above; this trims
    // it to the desktop's exact width.
    x1 = std::max(x1, d.x1);
    y1 = std::max(y1, d.y1);
}

void ClampToDesktop(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
    // Works on 32-bit copies, so intermediate sums cannot overflow 16 bits before the result is
    // back inside the desktop.
    int32_t a = x1, b = y1, c = x2, e = y2;
    ClampToDesktop(a, b, c, e);
    x1 = int16_t(a);
    y1 = int16_t(b);
    x2 = int16_t(c);
    y2 = int16_t(e);
}
