// Menu item lists and the popup menu.
#include "gui/menu.h"

#include <algorithm>
#include <cstring>
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/hint.h"
#include "gui/input.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"

int16_t PopupResult = 0;
int16_t PopupMinWidth = 0;
uint8_t PopupOpen = 0;
int16_t PendingImageRedraw = 0;
void (*PendingRedrawProc)() = nullptr;
const uint8_t* LastScrolledList = nullptr;
int16_t LastScrolledTop = 1;
void (*PopupIdleProc)() = nullptr;
bool MenuShadows = true, MenuAnimation = true;

namespace {

// A list is walked at most this far: a list without its end mark stops here.
constexpr int MaxMenuItems = 32767;

// Reads the item at p and moves p past it; false at the end mark.
bool ReadItem(const uint8_t*& p, MenuItem& item) {
    uint16_t flags;
    std::memcpy(&flags, p, 2);
    if (flags == MenuListEnd) return false;
    item.flags = flags;
    const uint8_t n = p[2];
    item.text = std::string_view(reinterpret_cast<const char*>(p + 3), n);
    p += 3 + n;
    item.submenu = nullptr;
    item.base = 0;
    if (flags & MenuSubmenu) {
        std::memcpy(&item.submenu, p, sizeof(void*));
        std::memcpy(&item.base, p + sizeof(void*), 2);
        p += MenuSubmenuDataSize;
    }
    return true;
}

void PutEndMark(uint8_t* pos) {
    const uint16_t end = MenuListEnd;
    std::memcpy(pos, &end, 2);
}

}  // namespace

// ---------------------------------------------------------------- lists

bool AddMenuItem(uint8_t*& pos, std::string_view text, uint16_t flags, const uint8_t* end) {
    if (!pos) return false;
    text = text.substr(0, 255);
    // The item, its submenu data when it has some, and the end mark after it.
    const size_t need = 3 + text.size() + ((flags & MenuSubmenu) ? MenuSubmenuDataSize : 0) + 2;
    if (end && (pos > end || size_t(end - pos) < need)) return false;
    std::memcpy(pos, &flags, 2);
    pos[2] = uint8_t(text.size());
    std::memcpy(pos + 3, text.data(), text.size());
    pos += 3 + text.size();
    PutEndMark(pos);
    return true;
}

bool AddMenuItemData(uint8_t*& pos, const uint8_t* submenu, uint16_t base, const uint8_t* end) {
    if (!pos) return false;
    if (end && (pos > end || size_t(end - pos) < size_t(MenuSubmenuDataSize) + 2)) return false;
    std::memcpy(pos, &submenu, sizeof(void*));
    std::memcpy(pos + sizeof(void*), &base, 2);
    pos += MenuSubmenuDataSize;
    PutEndMark(pos);
    return true;
}

bool GetMenuItem(int n, const uint8_t* list, MenuItem& item) {
    item = MenuItem{};
    if (!list || n < 1 || n > MaxMenuItems) return false;
    const uint8_t* p = list;
    for (int k = 1; ReadItem(p, item); ++k)
        if (k == n) return true;
    item = MenuItem{};
    return false;
}

void GetMenuItemText(ShortString& out, int n, const uint8_t* list) {
    MenuItem item;
    out = ShortString();
    if (GetMenuItem(n, list, item)) out = item.text;
}

int CountMenuItems(const uint8_t* list) {
    if (!list) return 0;
    const uint8_t* p = list;
    MenuItem item;
    int n = 0;
    while (n < MaxMenuItems && ReadItem(p, item)) ++n;
    return n;
}

void SplitMenuText(std::string_view text, std::string_view& caption, std::string_view& key,
                   std::string_view& hint) {
    const size_t semi = text.find(';');
    hint = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    const size_t bar = hint.find('|');
    if (bar != std::string_view::npos) hint = hint.substr(0, bar);
    caption = text.substr(0, semi);
    key = {};
    const size_t k = caption.find('|');
    if (k != std::string_view::npos) {
        key = caption.substr(k + 1);
        caption = caption.substr(0, k);
    }
}

// ---------------------------------------------------------------- popup

namespace {

int PopupDepth = 0;   // popups open at once (a submenu inside its parent)

struct SavedBlock {
    Sprite* sprite = nullptr;
    int32_t x = 0, y = 0;
};

// Saves the screen pixels of a rectangle (the part on the screen).
SavedBlock SaveBlock(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SavedBlock b;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, ScreenMaxX);
    y2 = std::min(y2, ScreenMaxY);
    if (x1 > x2 || y1 > y2) return b;
    b.sprite = AllocSprite(x2 - x1 + 1, y2 - y1 + 1);
    b.x = x1;
    b.y = y1;
    ScreenGetBlock(x1, y1, x2, y2, b.sprite);
    return b;
}

// Puts a saved block back, flushes it and frees it.
void RestoreBlock(SavedBlock& b) {
    if (!b.sprite) return;
    ScreenPutBlockClipped(b.x, b.y, b.sprite);
    FlushOnScreen(b.x, b.y, b.x + b.sprite->width - 1, b.y + b.sprite->height - 1);
    FreeSprite(b.sprite);
}

bool Choosable(uint16_t flags) {
    if (flags & (MenuDisabled | MenuSeparator)) return false;
    return flags == MenuNormal || flags == MenuDefault || (flags & MenuSubmenu);
}

struct Popup {
    const uint8_t* list = nullptr;
    int32_t x = 0, y = 0, w = 0, h = 0, iw = 0;
    int32_t count = 0;
    bool scrolling = false;
    int32_t top = 1, largestTop = 1;
    int32_t highlighted = 0;          // item number, 0 none
    SavedBlock row;                   // the pixels under the highlight

    int32_t RowY(int32_t k) const { return y + 8 + 15 * (k - top); }
    bool InUpBox() const { return scrolling && MouseInRect(x + w - 13, y, x + w, y + 13); }
    bool InDownBox() const { return scrolling && MouseInRect(x + w - 13, y + h - 13, x + w, y + h); }
    bool InRow(int32_t k) const {
        const int32_t yk = RowY(k);
        return MouseInRect(x + 2, yk - 3, x + iw - 2, yk + 11);
    }
};

void FillMenu(const Popup& p) {
    if (Menu_Texture && Menu_Texture->width && Menu_Texture->height)
        TileSprite(int16_t(p.x), int16_t(p.y), int16_t(p.x + p.w), int16_t(p.y + p.h), Menu_Texture);
    else
        ScreenFillRectClipped(p.x, p.y, p.x + p.w, p.y + p.h, Menu_Color);
}

void DrawMenuItemText(const Popup& p, const MenuItem& item, int32_t yk) {
    const uint16_t f = item.flags;
    const int32_t x = p.x, iw = p.iw, r = x + iw - 8;
    SelectFont(f == MenuDefault ? 2 : 1);
    std::string_view caption, key, hint;
    SplitMenuText(item.text, caption, key, hint);
    // The visible part (hint gone) is shortened to the row, then split again.
    std::string_view visible = item.text.substr(0, item.text.find(';'));
    const ShortString fitted = FitTextToWidth(visible, iw - 15);
    SplitMenuText(fitted.View(), caption, key, hint);
    auto drawKey = [&](bool shadow, uint32_t color) {
        if (key == "^") {
            DrawLine(r - 5, yk + 5, r - 3, yk + 8, 0);
            DrawLine(r - 3, yk + 8, r, yk, 0);
        } else if (!key.empty()) {
            const int32_t kx = r - TextWidth(key) + 1;
            if (shadow)
                DrawShadowText(int16_t(kx), int16_t(yk), key, color);
            else
                DrawString(int16_t(kx), int16_t(yk), key, color);
        }
    };
    if (f == MenuNormal || f == MenuDefault) {
        DrawString(int16_t(x + 8), int16_t(yk), caption, Menu_TextColor);
        drawKey(false, Menu_TextColor);
    } else if (f == MenuSeparator) {
        DrawSeparatorLine(int16_t(x), int16_t(x + iw), int16_t(yk + 4));
        if (!caption.empty()) {
            ScreenFillRectClipped(x + 10, yk + 4, x + 20 + TextWidth(caption), yk + 5, DesktopColor);
            DrawString(int16_t(x + 16), int16_t(yk + 1), caption, WhiteColor);
            DrawString(int16_t(x + 15), int16_t(yk), caption, MakeColor(127, 127, 127));
        }
    } else if (f == MenuDisabled) {
        DrawShadowText(int16_t(x + 8), int16_t(yk), caption, DesktopColor);
        drawKey(true, DesktopColor);
    } else if (f & MenuSubmenu) {
        DrawString(int16_t(x + 8), int16_t(yk), caption, Menu_TextColor);
        drawKey(false, Menu_TextColor);
        ScreenFillRectClipped(x + iw - 9, yk + 2, x + iw - 9, yk + 6, Menu_TextColor);
        ScreenFillRectClipped(x + iw - 8, yk + 3, x + iw - 8, yk + 5, Menu_TextColor);
        ScreenPutPixelClipped(x + iw - 7, yk + 4, Menu_TextColor);
    }
    SelectFont(1);
}

void DrawMenuItems(const Popup& p) {
    // A narrow list (a drop-down as wide as a small field) draws nothing
    // outside its own rectangle, which is all the popup saved.
    PushClip(p.x, p.y, p.x + p.w, p.y + p.h);
    if (p.scrolling) {
        FillMenu(p);
        DrawRaisedBevel(int16_t(p.x), int16_t(p.y), int16_t(p.x + p.w - 14), int16_t(p.y + p.h));
        DrawScrollBar(int16_t(p.x + p.w - 13), int16_t(p.y), int16_t(p.x + p.w), int16_t(p.y + p.h), p.top, 1,
                      p.largestTop);
        if (p.InUpBox()) DrawPressedButton(int16_t(p.x + p.w - 13), int16_t(p.y), int16_t(p.x + p.w), int16_t(p.y + 13));
        if (p.InDownBox())
            DrawPressedButton(int16_t(p.x + p.w - 13), int16_t(p.y + p.h - 13), int16_t(p.x + p.w), int16_t(p.y + p.h));
    }
    MenuItem item;
    const uint8_t* cursor = p.list;
    for (int32_t k = 1; ReadItem(cursor, item) && k <= MaxMenuItems; ++k) {
        if (k < p.top) continue;
        const int32_t yk = p.RowY(k);
        if (yk > p.y + p.h - 3) break;
        DrawMenuItemText(p, item, yk);
    }
    PopClip();
}

void FlushMenu(const Popup& p) { FlushOnScreen(p.x, p.y, p.x + p.w + 5, p.y + p.h + 5); }

// Puts a status text up while the popup is open. The bottom strip may lie
// under the popup's lower edge: the popup's pixels there are kept.
void PopupStatus(const Popup& p, std::string_view text) {
    if (StatusText.View() == text) return;
    const int32_t y1 = std::max(p.y, ScreenMaxY - 16), y2 = std::min(p.y + p.h + 5, ScreenMaxY);
    SavedBlock keep;
    if (y1 <= y2) keep = SaveBlock(p.x, y1, p.x + p.w + 5, y2);
    SetStatusText(text);
    RestoreBlock(keep);
}

void Unhighlight(Popup& p) {
    RestoreBlock(p.row);
    p.highlighted = 0;
}

void Track(Popup& p) {
    const uint8_t* cursor = p.list;
    MenuItem item;
    for (int32_t k = 1; k <= MaxMenuItems && ReadItem(cursor, item); ++k) {
        if (k < p.top) continue;
        const int32_t yk = p.RowY(k);
        if (yk + 15 > p.y + p.h) break;
        if (!Choosable(item.flags) || !p.InRow(k) || p.highlighted == k) continue;
        Unhighlight(p);
        p.row = SaveBlock(p.x, yk - 3, p.x + p.iw, yk + 11);
        LightenArea(p.x, yk - 3, p.x + p.iw, yk + 11, ShadeAmount);
        FlushOnScreen(p.x, yk - 3, p.x + p.iw, yk + 11);
        p.highlighted = k;
        std::string_view caption, key, hint;
        SplitMenuText(item.text, caption, key, hint);
        PopupStatus(p, hint.empty() ? DefaultStatusText.View() : hint);
    }
}

// Sizes and places the popup; false when the screen cannot hold one.
bool Layout(Popup& p, int32_t x, int32_t y) {
    int32_t widest = 0;
    const uint8_t* cursor = p.list;
    MenuItem item;
    p.count = 0;
    while (p.count < MaxMenuItems && ReadItem(cursor, item)) {
        ++p.count;
        SelectFont(item.flags == MenuDefault ? 2 : 1);
        widest = std::max<int32_t>(widest, TextWidth(item.text.substr(0, item.text.find(';'))));
    }
    SelectFont(1);
    x = std::max(x, 0);
    y = std::max(y, 0);
    int32_t w = widest + 24, h = 15 * p.count + 9;
    // The popup and its 5-pixel shadow stay on the screen: a list that cannot
    // end 5 pixels inside it scrolls.
    const int32_t room = ScreenMaxY - 5;
    const int32_t fitRows = (room - 9) / 15;
    if (fitRows < 1 || ScreenMaxX < 40) return false;
    if (h > room) {
        h = ScreenMaxY - 5 - y - 45;
        h = h < 0 ? 0 : h - h % 15;
        h += 9;
        // Opened low on a short screen, the list still shows a few rows: it moves up.
        const int32_t minH = 15 * std::min(3, fitRows) + 9;
        if (h < minH) h = minH;
        if (PopupMinWidth == 0) w += 13;
        p.scrolling = true;
    }
    if (y + h > ScreenMaxY - 5) y = ScreenMaxY - 5 - h;
    // A drop-down list is exactly as wide as its field; only a width that
    // would leave nothing to draw in is raised to one pixel.
    if (PopupMinWidth != 0) w = std::max<int32_t>(PopupMinWidth, 1);
    w = std::min<int32_t>(w, ScreenMaxX - 5);
    if (x + w > ScreenMaxX - 5) x = ScreenMaxX - 5 - w;
    p.x = std::max(x, 0);
    p.y = std::max(y, 0);
    p.w = w;
    p.h = h;
    p.iw = p.scrolling ? w - 14 : w;
    if (p.scrolling) {
        p.largestTop = std::max<int32_t>(1, p.count - h / 15 + 1);
        p.top = 1;
        if (p.list == LastScrolledList) p.top = std::clamp<int32_t>(LastScrolledTop, 1, p.largestTop);
    }
    return true;
}

void ShowMenu(Popup& p) {
    if (!p.scrolling) {
        FillMenu(p);
        DrawRaisedBevel(int16_t(p.x), int16_t(p.y), int16_t(p.x + p.w), int16_t(p.y + p.h));
    }
    if (MenuShadows) {
        DarkenArea(p.x + 5, p.y + p.h + 1, p.x + p.w, p.y + p.h + 4, ShadeAmount);
        DarkenArea(p.x + p.w + 1, p.y + 5, p.x + p.w + 4, p.y + p.h + 4, ShadeAmount);
    }
    DrawMenuItems(p);
    if (MenuAnimation) {
        // The finished menu slides down from its top edge, 4 pixels a step.
        SavedBlock copy = SaveBlock(p.x, p.y, p.x + p.w, p.y + p.h);
        if (copy.sprite) {
            PushClip(p.x, p.y, p.x + p.w, p.y + p.h);
            for (int32_t i = 1; i <= p.h / 4; ++i) {
                ScreenPutBlockClipped(p.x, p.y - p.h + 1 + 4 * (i - 1), copy.sprite);
                FlushOnScreen(p.x, p.y - 1, p.x + p.w + 5, p.y + 4 * (i - 1));
            }
            ScreenPutBlockClipped(p.x, p.y, copy.sprite);
            PopClip();
            FreeSprite(copy.sprite);
        }
    }
    FlushMenu(p);
}

// Scrolls by one item per redraw while the left button is held on an arrow box.
void ScrollWhileHeld(Popup& p, int32_t step) {
    // The highlight is drawn over; the new rows replace it.
    FreeSprite(p.row.sprite);
    p.highlighted = 0;
    // One item for the press, then one at the pace of a held button.
    int32_t repeatTick = GetTicks();
    do {
        p.top = std::clamp<int32_t>(p.top + step, 1, p.largestTop);
        DrawMenuItems(p);
        FlushMenu(p);
    } while (HeldButtonRepeats(LeftButton, repeatTick));
    const int32_t bx1 = p.x + p.w - 13, bx2 = p.x + p.w;
    const int32_t by1 = step < 0 ? p.y : p.y + p.h - 13, by2 = step < 0 ? p.y + 13 : p.y + p.h;
    DrawMenuItems(p);
    PushClip(p.x, p.y, p.x + p.w, p.y + p.h);
    DrawRaisedFrame(int16_t(bx1), int16_t(by1), int16_t(bx2), int16_t(by2));
    PopClip();
    FlushMenu(p);
}

enum class Event { None, Choose, Cancel, Moved };

Event NextEvent(bool& releaseMode, int32_t& lastX, int32_t& lastY) {
    // One poll answers for both buttons: a quick click can be over by the next poll.
    if (releaseMode) {
        if (!MouseButtonDown(LeftButton)) {
            releaseMode = false;
            return Event::Choose;
        }
        if (MouseButtons & RightButton) return Event::Cancel;
    } else if (MouseClicked(LeftButton | RightButton)) {
        return (MouseButtons & LeftButton) ? Event::Choose : Event::Cancel;
    }
    if (KeyPressed()) {
        const uint8_t k = ReadKey();
        if (k == 0) {
            if (ReadKey() == 45) return Event::Cancel;   // Alt+X
        } else if (k == 13) {
            return Event::Choose;
        } else if (k == 27) {
            return Event::Cancel;
        }
    }
    // KeyPressed polls as well: a press that its poll handed on is taken here.
    if (!releaseMode && MouseClickedNow(LeftButton | RightButton))
        return (MouseButtons & LeftButton) ? Event::Choose : Event::Cancel;
    if (PendingImageRedraw != 0) return Event::Cancel;
    if (MouseX != lastX || MouseY != lastY) {
        lastX = MouseX;
        lastY = MouseY;
        return Event::Moved;
    }
    return Event::None;
}

}  // namespace

void RunPopupMenu(int16_t x, int16_t y, const uint8_t* list, int16_t& result) {
    PopupResult = 0;
    result = 0;
    Popup p;
    p.list = list;
    if (!list || PopupDepth >= MaxPopupDepth || ScreenWidth == 0 || !Layout(p, x, y)) return;
    ++PopupDepth;
    PopupOpen = 1;
    PushClip(0, 0, ScreenMaxX, ScreenMaxY);

    SavedBlock under = SaveBlock(p.x, p.y, p.x + p.w + 5, p.y + p.h + 5);
    ShowMenu(p);

    WaitMs(200);
    bool releaseMode = MouseButtonDown(LeftButton);
    int32_t lastX = MouseX, lastY = MouseY;
    Track(p);
    int32_t chosen = 0;
    for (;;) {
        IdleWorkDone = 0;
        if (PopupIdleProc) PopupIdleProc();
        const Event e = NextEvent(releaseMode, lastX, lastY);
        if (e == Event::Cancel) {
            chosen = 0;
            break;
        }
        if (e == Event::Moved) {
            Track(p);
            continue;
        }
        if (e == Event::None) {
            // Nothing to do: the processor is given back until input comes.
            IdlePause();
            continue;
        }
        // A click may come in the same poll as the move onto its item: the
        // highlight follows the pointer first, so the item under it is taken.
        if (MouseX != lastX || MouseY != lastY) {
            lastX = MouseX;
            lastY = MouseY;
            Track(p);
        }
        if (p.InUpBox() || p.InDownBox()) {
            ScrollWhileHeld(p, p.InUpBox() ? -1 : 1);
            lastX = MouseX;
            lastY = MouseY;
            Track(p);
            continue;
        }
        chosen = (p.highlighted != 0 && p.InRow(p.highlighted)) ? p.highlighted : 0;
        MenuItem item;
        // A submenu is known by its flags, never by what its caption says.
        if (chosen != 0 && GetMenuItem(chosen, list, item) && (item.flags & MenuSubmenu)) {
            int16_t sub = 0;
            if (PopupDepth < MaxPopupDepth)
                RunPopupMenu(int16_t(p.x + p.w - 10), int16_t(p.RowY(chosen)), item.submenu, sub);
            chosen = sub != 0 ? int16_t(item.base + sub) : 0;
            PopupResult = int16_t(chosen);
            // With the pointer back in this popup it stays open, whatever the
            // submenu answered: a later choice replaces the result.
            if (MouseInRect(p.x, p.y, p.x + p.w, p.y + p.h)) {
                lastX = MouseX;
                lastY = MouseY;
                Track(p);
                continue;
            }
        }
        break;
    }

    RestoreBlock(p.row);
    if (under.sprite) {
        ScreenPutBlockClipped(under.x, under.y, under.sprite);
        FreeSprite(under.sprite);
    }
    FlushMenu(p);
    // Every popup that closes is the last one; only a scrolling one reads it back.
    LastScrolledList = list;
    LastScrolledTop = int16_t(p.top);
    PopClip();
    SelectFont(1);
    --PopupDepth;
    // A submenu closing leaves its parent on the screen: only the outermost
    // popup ends the open state and lets deferred drawing happen.
    if (PopupDepth == 0) {
        PopupOpen = 0;
        if (PendingImageRedraw != 0 && PendingRedrawProc) PendingRedrawProc();
        if (StatusText.View() != DefaultStatusText.View()) ResetStatusText();
    }
    result = int16_t(chosen);
    PopupResult = result;
}
