// Hover hints: finding the hint under the pointer, drawing its box with a
// gradient and a shadow, waiting, and putting the screen back.
#include "gui/hint.h"

#include <algorithm>
#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/font.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "gui/window.h"

uint8_t IdleWorkDone = 0;

void IdlePause() {
    if (IdleWorkDone == 0) RestForInput();
}

namespace {

bool Contains(const WindowRecord& w, int32_t x, int32_t y) {
    return x >= w.X1 && x <= w.X2 && y >= w.Y1 && y <= w.Y2;
}

bool InBox(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

constexpr int MaxHintLines = 64;

// The text without the font switches, cut at ";" (a trailing ";" adds no line).
int SplitHint(std::string_view text, ShortString& clean, std::string_view (&lines)[MaxHintLines]) {
    std::string s;
    for (char c : text)
        if (c != 6 && c != 7) s.push_back(c);
    clean = ShortString(s);
    const std::string_view v = clean.View();
    int count = 0;
    size_t start = 0;
    while (count < MaxHintLines) {
        const size_t cut = v.find(';', start);
        if (cut == std::string_view::npos) {
            if (start < v.size() || count == 0) lines[count++] = v.substr(start);
            break;
        }
        lines[count++] = v.substr(start, cut - start);
        start = cut + 1;
        if (start >= v.size()) break;
    }
    return count;
}

// The block under a hint box, clipped to the screen.
struct SavedScreen {
    Sprite* sprite = nullptr;
    int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

SavedScreen SaveScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SavedScreen s;
    s.x1 = std::max(x1, 0);
    s.y1 = std::max(y1, 0);
    s.x2 = std::min(x2, ScreenMaxX);
    s.y2 = std::min(y2, ScreenMaxY);
    if (s.x1 > s.x2 || s.y1 > s.y2) return s;
    s.sprite = AllocSprite(s.x2 - s.x1 + 1, s.y2 - s.y1 + 1);
    if (s.sprite) ScreenGetBlock(s.x1, s.y1, s.x2, s.y2, s.sprite);
    return s;
}

void RestoreScreen(SavedScreen& s) {
    if (!s.sprite) return;
    ScreenPutBlock(s.x1, s.y1, s.sprite);
    FreeSprite(s.sprite);
    FlushOnScreen(s.x1, s.y1, s.x2, s.y2);
}

// One poll a pass, then its result: a press and its release come in
// consecutive polls, so the buttons are read right after the poll.
bool HintWaitOver(int32_t x, int32_t y) {
    const bool key = KeyPressed() != 0;
    if (key || (MouseButtons & (LeftButton | RightButton)) != 0) return true;
    if (PendingImageRedraw != 0) return true;
    return MouseX != x || MouseY != y;
}

// A hint box laid out for a text and a pointer position.
struct HintBox {
    ShortString clean;
    std::string_view lines[MaxHintLines];
    int count = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
};

void LayOutHint(int32_t px, int32_t py, std::string_view text, HintBox& b) {
    SelectFont(1);
    b.count = SplitHint(text, b.clean, b.lines);
    int32_t widest = 0;
    for (int k = 0; k < b.count; ++k) widest = std::max<int32_t>(widest, TextWidth(b.lines[k]));
    b.w = widest + 9;
    b.h = 16 + 15 * (b.count - 1);
    b.x = px;
    b.y = py + 16;
    if (b.x + b.w + 8 > ScreenMaxX) b.x = ScreenMaxX - 8 - b.w;
    if (b.y + b.h + 8 > ScreenMaxY) b.y = ScreenMaxY - 8 - b.h;
    // A box larger than the screen starts at its corner and is cut at the far edges.
    b.x = std::max(b.x, int32_t(0));
    b.y = std::max(b.y, int32_t(0));
}

void PaintHint(const HintBox& b) {
    const int32_t x = b.x, y = b.y, w = b.w, h = b.h;
    PushClip(0, 0, ScreenMaxX, ScreenMaxY);
    DrawRectOutline(x, y, x + w, y + h, Help_BorderColor);
    FillGradient(int16_t(x + 1), int16_t(y + 1), int16_t(std::min(x + w - 1, ScreenMaxX)),
                 int16_t(std::min(y + h - 1, ScreenMaxY)), Help_BackgroundColor1[0], Help_BackgroundColor1[1],
                 Help_BackgroundColor1[2], Help_BackgroundColor2[0], Help_BackgroundColor2[1],
                 Help_BackgroundColor2[2]);
    for (int k = 0; k < b.count; ++k) {
        const int32_t ly = y + 4 + 15 * k;
        if (ly > ScreenMaxY) break;
        DrawString(int16_t(x + 5), int16_t(ly), b.lines[k], Help_BorderColor);
    }
    DarkenArea(x + 3, y + h + 1, x + w, y + h + 3, ShadeAmount);
    DarkenArea(x + w + 1, y + 3, x + w + 3, y + h + 3, ShadeAmount);
    PopClip();
    FlushOnScreen(x, y, x + w + 3, y + h + 3);
}

// Shows one hint at the pointer and waits until it is to go.
void ShowOneHint(std::string_view text) {
    int32_t px, py;
    GetMousePos(px, py);
    HintBox b;
    LayOutHint(px, py, text, b);
    SavedScreen under = SaveScreen(b.x, b.y, b.x + b.w + 3, b.y + b.h + 3);
    PaintHint(b);
    PopupOpen = 1;
    for (;;) {
        IdleWorkDone = 0;
        IdleHook();
        if (HintWaitOver(px, py)) break;
        IdlePause();
    }
    RestoreScreen(under);
    PopupOpen = 0;
    if (PendingImageRedraw != 0 && PendingRedrawProc) PendingRedrawProc();
}

}  // namespace

void DrawHintBox(int32_t px, int32_t py, std::string_view text, int32_t& x1, int32_t& y1, int32_t& x2,
                 int32_t& y2) {
    HintBox b;
    LayOutHint(px, py, text, b);
    PaintHint(b);
    x1 = b.x;
    y1 = b.y;
    x2 = b.x + b.w + 3;
    y2 = b.y + b.h + 3;
}

uint16_t HintWindowAt(int32_t x, int32_t y) {
    uint16_t found = 0;
    int best = -1;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        const WindowRecord& w = WindowTable[n];
        if (!WindowVisible(n) || (w.Flags & FloatingTool) || !Contains(w, x, y)) continue;
        if (w.ZOrder > best) best = w.ZOrder, found = n;
    }
    // A tool window lies above every normal window; a rolled-up one gives no hint.
    best = -1;
    uint16_t tool = 0;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        const WindowRecord& w = WindowTable[n];
        if (!WindowVisible(n) || !(w.Flags & FloatingTool) || w.RolledUp || !Contains(w, x, y)) continue;
        if (w.ZOrder > best) best = w.ZOrder, tool = n;
    }
    return tool != 0 ? tool : found;
}

bool ShowHoverHint() {
    int32_t px, py;
    GetMousePos(px, py);
    const uint16_t n = HintWindowAt(px, py);
    if (n == 0) return false;
    const WindowRecord& w = WindowTable[n];
    // The same places give these hints in every window, framed or not.
    if ((w.Flags & CloseBox) && InBox(px, py, w.X2 - 16, w.Y1 + 5, w.X2 - 5, w.Y1 + 16)) {
        ShowOneHint("Close window.");
        return true;
    }
    if ((w.Flags & MinimizeBox) && InBox(px, py, w.X2 - 29, w.Y1 + 5, w.X2 - 18, w.Y1 + 16)) {
        ShowOneHint("Minimize window.");
        return true;
    }
    if (InBox(px, py, w.X1 + 3, w.Y1 + 4, w.X2 - 32, w.Y1 + 17)) {
        const ShortString title(w.Title.View());
        ShowOneHint(title.View());
        return true;
    }
    bool shown = false;
    ControlCursor c;
    for (bool more = FirstControl(n, c); more; more = NextControl(c)) {
        if (c.header.Type != CtlHint || c.hidden) continue;
        int32_t x, y;
        GetMousePos(x, y);
        const int32_t ox = WindowTable[n].X1, oy = WindowTable[n].Y1;
        if (!InBox(x, y, ox + c.x1, oy + c.y1, ox + c.x2, oy + c.y2)) continue;
        const ShortString text(ControlText(c, 0));
        ShowOneHint(text.View());
        shown = true;
        // A press ended it: the caller takes the press before anything polls again.
        if (MouseButtons & (LeftButton | RightButton)) return true;
        // The idle hook ran while the hint waited: the walk goes on only over the same list.
        if (!WindowTable[n].InUse || WindowTable[n].Controls != c.list || WindowTable[n].ControlListSize != c.size)
            return true;
    }
    return shown;
}
