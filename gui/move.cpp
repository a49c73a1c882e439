// Moving and resizing windows by mouse and from the frame menu, and the
// task bar's clicks.
#include "gui/move.h"

#include <algorithm>
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/strip.h"
#include "gui/window.h"

bool SmoothMovement = false;

namespace {

bool UsableWindow(uint16_t n) { return n >= 1 && n <= MaxWindows && WindowTable[n].InUse; }

struct Rect {
    int32_t x1, y1, x2, y2;
};

Rect WindowRect(uint16_t n) {
    const WindowRecord& w = WindowTable[n];
    return {w.X1, w.Y1, w.X2, w.Y2};
}

void SetWindowRect(uint16_t n, const Rect& r) {
    WindowRecord& w = WindowTable[n];
    w.X1 = r.x1;
    w.Y1 = r.y1;
    w.X2 = r.x2;
    w.Y2 = r.y2;
}

Rect Union(const Rect& a, const Rect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

void ResetMouseRange() { SetMouseRange(0, 0, ScreenMaxX, ScreenMaxY); }

void ShowBand(const Rect& r) {
    SaveRubberBand(r.x1, r.y1, r.x2, r.y2);
    ShowRubberBand(r.x1, r.y1, r.x2, r.y2);
}

// Repaints what a live step changed: below and including window n only.
void LiveRedraw(uint16_t n, const Rect& r) {
    FullRedraw = 0;
    MovedWindow = n;
    RedrawScreenRect(r.x1, r.y1, r.x2, r.y2);
}

// A press that ends a gesture started from the menu: the button is waited
// for to come up again, so the press does not reach the main loop as a click.
void WaitForRelease() {
    while (MouseButtonDown(LeftButton)) RestForInput();
}

// Follows the pointer until the gesture ends (byMenu: no button held, ends at a
// press; else ends when the button comes up), showing the rectangle next()
// gives as an outline or, live, as the window itself; then the window takes
// its last rectangle and everything the gesture touched is repainted.
template <typename Next>
void DragLoop(uint16_t n, bool byMenu, bool live, const Rect& start, Next next) {
    Rect current = start;
    int32_t lastX, lastY;
    GetMousePos(lastX, lastY);
    if (byMenu) WaitForRelease();
    for (;;) {
        const bool down = MouseButtonDown(LeftButton);
        if (byMenu ? down : !down) break;
        int32_t x, y;
        GetMousePos(x, y);
        if (x == lastX && y == lastY) {
            RestForInput();
            continue;
        }
        lastX = x;
        lastY = y;
        const Rect old = current;
        current = next(x, y);
        if (live) {
            SetWindowRect(n, current);
            LiveRedraw(n, Union(old, current));
        } else {
            EraseRubberBand();
            ShowBand(current);
        }
    }
    if (live)
        ReleaseWindowPicture();
    else
        EraseRubberBand();
    ResetMouseRange();
    if (byMenu) WaitForRelease();
    SetWindowRect(n, current);
    const Rect all = Union(start, current);
    RedrawScreenRect(all.x1, all.y1, all.x2, all.y2);
}

// Moving. byMenu: no button held, ends at a press.
void MoveLoop(uint16_t n, bool byMenu) {
    const Rect start = WindowRect(n);
    int32_t px, py;
    GetMousePos(px, py);
    const int32_t dx1 = px - start.x1, dy1 = py - start.y1, dx2 = px - start.x2, dy2 = py - start.y2;
    SetMouseRange(DesktopArea.x1 + dx1, DesktopArea.y1 + dy1, DesktopArea.x2 + dx2, DesktopArea.y2 + dy2);
    const bool live = SmoothMovement;
    if (live) {
        if (!byMenu) {
            RefreshWindowPicture = 1;
            CachedWindow = n;
        }
    } else {
        ShowBand(start);
    }
    DragLoop(n, byMenu, live, start,
             [&](int32_t x, int32_t y) { return Rect{x - dx1, y - dy1, x - dx2, y - dy2}; });
}

// Resizing. byMenu: both sides follow, ends at a press.
void ResizeLoop(uint16_t n, bool keepWidth, bool keepHeight, bool byMenu) {
    WindowRecord& w = WindowTable[n];
    const Rect start = WindowRect(n);
    // The pointer is the new corner. A window whose minimum cannot fit before
    // its maximum or the desktop edge gets an empty range at that limit
    // instead of an inverted one, so it never grows past either.
    const int32_t right = std::max(std::min(start.x1 + int32_t(w.MaxWidth) - 1, DesktopArea.x2), start.x1);
    const int32_t bottom = std::max(std::min(start.y1 + int32_t(w.MaxHeight) - 1, DesktopArea.y2), start.y1);
    const int32_t left = std::min(start.x1 + int32_t(w.MinWidth), right);
    const int32_t top = std::min(start.y1 + int32_t(w.MinHeight), bottom);
    SetMouseRange(left, top, right, bottom);
    const bool live = SmoothMovement;
    if (!live) ShowBand(start);
    DragLoop(n, byMenu, live, start, [&](int32_t x, int32_t y) {
        Rect r = start;
        if (!keepWidth) r.x2 = std::clamp(x, left, right);
        if (!keepHeight) r.y2 = std::clamp(y, top, bottom);
        return r;
    });
}

}  // namespace

void MoveWindowByMouse(uint16_t n) {
    if (!UsableWindow(n) || (WindowTable[n].Flags & Fixed)) return;
    MoveLoop(n, false);
}

void MoveWindowFromMenu(uint16_t n) {
    if (!UsableWindow(n) || (WindowTable[n].Flags & Fixed)) return;
    const WindowRecord& w = WindowTable[n];
    SetMousePos(w.X1 + (w.X2 - w.X1 + 1) / 2, w.Y1 + 8);
    MoveLoop(n, true);
}

void ResizeWindowByMouse(uint16_t n, bool keepWidth, bool keepHeight) {
    if (!UsableWindow(n)) return;
    ResizeLoop(n, keepWidth, keepHeight, false);
}

void ResizeWindowFromMenu(uint16_t n) {
    if (!UsableWindow(n)) return;
    SetMousePos(WindowTable[n].X2, WindowTable[n].Y2);
    ResizeLoop(n, false, false, true);
}

// ---------------------------------------------------------------- task bar

uint16_t TaskBarWindowAt(int32_t x, int32_t y) {
    uint16_t windows[129];
    const int k = TaskBarWindows(windows);
    const int32_t b = TaskButtonWidth(k);
    // Buttons this narrow are not drawn, so they cannot be hit either.
    if (b <= 3 || y < ScreenMaxY - 15 || y > ScreenMaxY) return 0;
    for (int i = 0; i < k; ++i) {
        const int32_t bx = TaskBarLeft + i * b;
        if (x >= bx && x <= bx + b - 3) return windows[i];
    }
    return 0;
}

void RunFrameMenu(uint16_t n, int16_t x, int16_t y) {
    if (!UsableWindow(n)) return;
    const WindowRecord& w = WindowTable[n];
    const bool minimized = w.Minimized != 0;
    uint8_t list[128];
    uint8_t* pos = list;
    const uint8_t* end = list + sizeof list;
    AddMenuItem(pos, "Restore", minimized ? MenuDefault : MenuDisabled, end);
    AddMenuItem(pos, "Move", MenuNormal, end);
    AddMenuItem(pos, "Resize", (w.Flags & Resizable) ? MenuNormal : MenuDisabled, end);
    AddMenuItem(pos, "Minimize", ((w.Flags & MinimizeBox) && !minimized) ? MenuNormal : MenuDisabled, end);
    AddMenuItem(pos, "", MenuSeparator, end);
    AddMenuItem(pos, "Close", !(w.Flags & CloseBox) ? MenuDisabled : minimized ? MenuNormal : MenuDefault, end);
    int16_t choice = 0;
    RunPopupMenu(x, y, list, choice);
    // The menu may have let other code run (the idle hook): the window is checked again.
    if (!UsableWindow(n)) return;
    switch (choice) {
    case 1: RestoreWindow(n); break;
    case 2: MoveWindowFromMenu(n); break;
    case 3: ResizeWindowFromMenu(n); break;
    case 4: MinimizeWindow(n); break;
    case 6:
        ClosingWindow = n;
        if (WindowTable[n].CloseHandler) {
            WindowTable[n].CloseHandler();
        } else {
            uint16_t m = n;
            RemoveWindow(m);
        }
        break;
    default: break;
    }
}

void HandleTaskBarClick(bool right) {
    if (StatusMode != 2) return;
    int32_t x, y;
    GetMousePos(x, y);
    const uint16_t n = TaskBarWindowAt(x, y);
    if (n == 0) return;
    if (right) {
        RunFrameMenu(n, int16_t(x), int16_t(y));
    } else if (WindowTable[n].Minimized) {
        RestoreWindow(n);
    } else {
        ActivateWindow(n);
    }
}
