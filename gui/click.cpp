// Click dispatch and the modal loop.
#include "gui/click.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/edit.h"
#include "gui/hint.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/move.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "win32/win32.h"

uint16_t ModalResult = 0;
uint8_t NoArrowHeld = 1;

void EmptyIdleHook() {}

void (*IdleHook)() = EmptyIdleHook;
void (*RenderHook)() = nullptr;

namespace {

// Popup menus keep calling whatever IdleHook is at the time, so they get a
// procedure that looks it up on each pass.
void PopupIdle() {
    if (IdleHook) IdleHook();
}

void HookUpOthers() {
    PopupIdleProc = PopupIdle;
    NoArrowHeldState = &NoArrowHeld;
}

// Whenever this module is linked in, the popups and the scroll-bar painter see it.
const bool Hooked = (HookUpOthers(), true);

// Real to integer, halves to the even neighbour, kept inside 32 bits.
int32_t Nearest(double x) {
    if (!(x == x)) return 0;
    x = std::clamp(x, -2147483648.0, 2147483647.0);
    return int32_t(std::nearbyint(x));
}

// Clamp that tolerates an inverted range (a plug-in may give one): the
// result then sits at lo.
int32_t Limit(int32_t v, int32_t lo, int32_t hi) {
    if (hi < lo) return lo;
    return std::clamp(v, lo, hi);
}

bool Inside(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

int16_t S16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// Redraws window n into the frame buffer only, then shows its rectangle.
void RedrawAndFlush(uint16_t n) {
    DeferFlush = 0;
    DrawWindow(n);
    const WindowRecord& w = WindowTable[n];
    FlushOnScreen(w.X1, w.Y1, w.X2, w.Y2);
}

// Raises window n above every other window (tool windows stay drawn above
// normal ones by the painter).
void RaiseWindow(uint16_t n) {
    WindowRecord& w = WindowTable[n];
    const uint8_t old = w.ZOrder;
    const uint8_t top = TopZOrder();
    for (uint16_t m = 1; m <= MaxWindows; ++m)
        if (m != n && WindowTable[m].InUse && WindowTable[m].ZOrder >= old) --WindowTable[m].ZOrder;
    w.ZOrder = top;
}

// The slider value for pointer column mx.
int32_t SliderValueAt(int32_t mx, int32_t x1, int32_t x2, int32_t min, int32_t max) {
    const int32_t w = x2 - x1 + 1;
    if (max <= min || w <= 0) return min;
    return Limit(Nearest(min + (double(max) - min) / w * (double(mx) - x1)), min, max);
}

void SliderClick(uint16_t n, const ControlCursor& c, int32_t x1, int32_t x2, int32_t mx) {
    void* var = ControlPointer(c, SpinVariableAt);
    if (!var) return;
    const int32_t min = ControlWord(c, SpinMinAt), max = ControlWord(c, SpinMaxAt);
    const int32_t centre = x1 + SliderOffset(x1, x2, ReadBoundInt16(var), min, max);
    if (std::abs(mx - centre) > 3) {
        WriteBoundInt16(var, int16_t(SliderValueAt(mx, x1, x2, min, max)));
        DrawWindow(n);
    }
    int32_t lastX = MouseX, lastY = MouseY;
    while (MouseButtonDown(LeftButton)) {
        if (MouseX == lastX && MouseY == lastY) {
            RestForInput();
            continue;
        }
        lastX = MouseX;
        lastY = MouseY;
        WriteBoundInt16(var, int16_t(SliderValueAt(MouseX, x1, x2, min, max)));
        RedrawAndFlush(n);
    }
}

void DropDownClick(uint16_t n, const ControlCursor& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t mx, int32_t my) {
    const uint8_t* list = static_cast<const uint8_t*>(ControlPointer(c, DropListAt));
    void* var = ControlPointer(c, DropVariableAt);
    if (!list || !var) return;
    if (Inside(mx, my, x2 - 15, y1 + 2, x2 - 2, y2 - 2) &&
        !TrackButtonPress(S16(x2 - 15), S16(y1 + 2), S16(x2 - 2), S16(y2 - 2)))
        return;
    PopupMinWidth = S16(x2 - x1 - 2);
    int16_t chosen = 0;
    RunPopupMenu(S16(x1), S16(y2 + 1), list, chosen);
    PopupMinWidth = 0;
    if (chosen != 0) {
        WriteBoundInt16(var, chosen);
        DrawWindow(n);
    }
}

void ScrollBarClick(uint16_t n, const ControlCursor& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t mx, int32_t my) {
    void* posVar = ControlPointer(c, ScrollPositionAt);
    void* maxVar = ControlPointer(c, ScrollMaximumAt);
    if (!posVar || !maxVar) return;
    const int32_t min = ControlWord(c, ScrollMinAt);
    const int32_t M = ReadBoundInt16(maxVar);
    int32_t p = ReadBoundInt16(posVar);
    if (p > M || min >= M) return;
    const bool horizontal = y2 - y1 < x2 - x1;
    const int32_t a = horizontal ? mx : my;          // the press along the bar
    const int32_t s1 = horizontal ? x1 : y1, s2 = horizontal ? x2 : y2;

    int sign = 0;
    if (a >= s1 && a <= s1 + 13) sign = -1;
    if (a >= s2 - 13 && a <= s2) sign = sign == 0 ? 1 : sign;
    if (sign != 0) {
        NoArrowHeld = 0;
        // The press steps once; a held arrow repeats at the pace of a held
        // button, its step growing by one with every repeat after the first.
        int32_t step = 1, repeatTick = GetTicks();
        for (int pass = 0;; ++pass) {
            const int32_t q = std::clamp(p + sign * step, min, M);
            if (pass >= 1) ++step;
            if (q != p || pass == 0) {
                p = q;
                WriteBoundInt16(posVar, int16_t(p));
                RedrawAndFlush(n);
            }
            if (!HeldButtonRepeats(LeftButton, repeatTick)) break;
        }
        NoArrowHeld = 1;
        DrawWindow(n);
        return;
    }
    if (a < s1 + 15 || a > s2 - 15) return;
    const ScrollThumb t = ScrollBarThumb(s1, s2 - s1, p, min, M);
    if (a < t.start || a >= t.start + t.length) {
        p = std::clamp(p + (a < t.start ? -15 : 15), min, M);
        WriteBoundInt16(posVar, int16_t(p));
        DrawWindow(n);
        return;
    }
    int32_t last = a;
    while (MouseButtonDown(LeftButton)) {
        const int32_t now = horizontal ? MouseX : MouseY;
        const int32_t d = now - last;
        if (d == 0) {
            RestForInput();
            continue;
        }
        last = now;
        int32_t change = Nearest(d * t.scale);
        if (change == 0) change = d;
        p = std::clamp(p + change, min, M);
        WriteBoundInt16(posVar, int16_t(p));
        RedrawAndFlush(n);
    }
}

// Edits a field of type 4; false when its kind is none the editors know.
bool EditFieldClick(const ControlCursor& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    void* var = ControlPointer(c, EditVariableAt);
    if (!var) return false;
    const uint16_t f = c.header.Flags;
    const int16_t ex1 = S16(x1 + 5), ex2 = S16(x2 - 5), ey1 = S16(y1 + 2), ey2 = S16(y2 - 2);
    uint8_t* bytes = static_cast<uint8_t*>(var);
    if (f & EditString) {
        const int cap = EditFieldCapacity(c);
        uint8_t text[256] = {};
        text[0] = uint8_t(std::min<int>(bytes[0], cap));
        std::memcpy(text + 1, bytes + 1, text[0]);
        EditTextField(ex1, ex2, ey1, ey2, text, cap, 0, WhiteColor);
        text[0] = uint8_t(std::min<int>(text[0], cap));
        std::memcpy(bytes, text, size_t(text[0]) + 1);
    } else if (f & EditFloat) {
        double v = ReadBoundDouble(var);
        EditFloatField(ex1, ex2, ey1, ey2, v, 0, WhiteColor);
        WriteBoundDouble(var, v);
    } else if (f & EditInt32) {
        int32_t v = ReadBoundInt32(var);
        EditIntegerField(ex1, ex2, ey1, ey2, v, 0, WhiteColor);
        WriteBoundInt32(var, v);
    } else if (f & EditInt16) {
        int32_t v = ReadBoundInt16(var);
        EditIntegerField(ex1, ex2, ey1, ey2, v, 0, WhiteColor);
        WriteBoundInt16(var, int16_t(uint16_t(uint32_t(v))));
    } else if (f & EditByte) {
        int32_t v = bytes[0];
        EditIntegerField(ex1, ex2, ey1, ey2, v, 0, WhiteColor);
        bytes[0] = uint8_t(std::clamp(v, 0, 255));
    } else {
        return false;
    }
    return true;
}

// A spin field; true when the value was typed (so Tab may move on).
bool SpinFieldClick(const ControlCursor& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mx,
                    int32_t my) {
    void* var = ControlPointer(c, SpinVariableAt);
    if (!var) return false;
    const int32_t min = ControlWord(c, SpinMinAt), max = ControlWord(c, SpinMaxAt);
    int32_t v = ReadBoundInt16(var);
    bool typed = false;
    if (!Inside(mx, my, x2 - 8, y1 + 2, x2 - 2, y2 - 2)) {
        EditIntegerField(S16(x1 + 5), S16(x2 - 10), S16(y1 + 2), S16(y2 - 2), v, 0, WhiteColor);
        typed = true;
    } else if (my > y1 + 8) {
        if (TrackButtonPress(S16(x2 - 8), S16(y1 + 9), S16(x2 - 2), S16(y2 - 2))) --v;
    } else {
        if (TrackButtonPress(S16(x2 - 8), S16(y1 + 2), S16(x2 - 2), S16(y1 + 8))) ++v;
    }
    WriteBoundInt16(var, int16_t(Limit(v, min, max)));
    return typed;
}

}  // namespace

void InitClickDispatch() {
    IdleHook = EmptyIdleHook;
    NoArrowHeld = 1;
    ModalResult = 0;
    HookUpOthers();
}

void HandleWindowClick(uint16_t n) {
    if (n < 1 || n > MaxWindows || !WindowTable[n].InUse) return;
    // Tool windows take clicks while a modal window is active (the question
    // boxes are tool windows); other windows are refused.
    if (n != ActiveWindow && ActiveWindow != 0 && (WindowTable[ActiveWindow].Flags & Modal) &&
        !(WindowTable[n].Flags & FloatingTool)) {
        MessageBeep(MB_OK);
        return;
    }
    (void)Hooked;
    ClickWindow = n;
    int32_t target = 0;   // field the focus moves to, 0 none

    for (;;) {   // each pass is one walk; Tab and Shift+Tab start a new one
        ModalResult = 0;
        const WindowRecord& w = WindowTable[n];
        const int32_t wx1 = w.X1, wy1 = w.Y1, wx2 = w.X2, wy2 = w.Y2;
        const uint16_t flags = w.Flags;
        int32_t px = MouseX, py = MouseY;
        // The frame is only for real presses: a walk restarted by Tab aims at a field.
        if (target == 0) {
            if ((flags & MinimizeBox) && Inside(px, py, wx2 - 29, wy1 + 5, wx2 - 18, wy1 + 16)) {
                if (TrackButtonPress(S16(wx2 - 29), S16(wy1 + 5), S16(wx2 - 18), S16(wy1 + 16))) MinimizeWindow(n);
                return;
            }
            if ((flags & CloseBox) && Inside(px, py, wx2 - 16, wy1 + 5, wx2 - 5, wy1 + 16)) {
                if (!TrackButtonPress(S16(wx2 - 16), S16(wy1 + 5), S16(wx2 - 5), S16(wy1 + 16))) return;
                ClosingWindow = n;
                ModalResult = 255;
                if (w.CloseHandler) {
                    w.CloseHandler();
                } else {
                    uint16_t m = n;
                    RemoveWindow(m);
                }
                return;
            }
            if (Inside(px, py, wx1 + 4, wy1 + 4, wx2 - 4, wy1 + 17)) {
                MoveWindowByMouse(n);
                return;
            }
            if (flags & Resizable) {
                if (Inside(px, py, wx2 - 2, wy1, wx2, wy2 - 3)) {
                    ResizeWindowByMouse(n, false, true);
                    return;
                }
                if (Inside(px, py, wx2 - 2, wy2 - 2, wx2, wy2)) {
                    ResizeWindowByMouse(n, false, false);
                    return;
                }
                if (Inside(px, py, wx1, wy2 - 2, wx2 - 3, wy2)) {
                    ResizeWindowByMouse(n, true, false);
                    return;
                }
            }
        } else {
            px = py = -1;
        }

        ControlCursor c;
        if (!FirstControl(n, c)) return;
        const uint8_t* list = c.list;
        // An action may close the window or give it a new list; the walk
        // must not read the old one then.
        auto listGone = [&] { return !WindowTable[n].InUse || WindowTable[n].Controls != list; };
        int32_t fields = 0;
        bool restart = false;
        bool ended = false;   // the walk ended on an action (no raise)
        bool more = true;
        for (; more && !restart && !ended; more = !listGone() && NextControl(c)) {
            const uint8_t type = c.header.Type;
            const int32_t x1 = wx1 + c.x1, y1 = wy1 + c.y1, x2 = wx1 + c.x2, y2 = wy1 + c.y2;
            if (type == CtlTabPage) {
                if (!(flags & (HideTabs | ActiveTabOnly)) &&
                    Inside(px, py, wx1 + c.tabX, wy1 + c.originY + 2, wx1 + c.tabRight, wy1 + c.originY + 16)) {
                    WriteBoundInt16(ControlPointer(c, TabVariableAt), c.tabNumber);
                    DrawWindow(n);
                    ended = true;
                }
                continue;
            }
            if (c.hidden) continue;
            if (type == CtlEditField || type == CtlSpinEdit) {
                ++fields;
                if (target != 0 && fields == target) {
                    px = x2 - 10;
                    py = y1 + 2;
                    target = 0;
                }
            }
            if (!Inside(px, py, x1, y1, x2, y2) || (c.header.Flags & CtlDisabled) || type <= CtlLabel) continue;
            switch (type) {
                case CtlPushButton:
                    if (TrackButtonPress(S16(x1), S16(y1), S16(x2), S16(y2))) ModalResult = uint16_t(c.number);
                    ended = true;
                    break;
                case CtlCommandButton:
                    if (TrackButtonPress(S16(x1), S16(y1), S16(x2), S16(y2))) {
                        if (auto proc = reinterpret_cast<ControlProc>(ControlPointer(c, CommandProcAt))) proc();
                        ended = true;
                    }
                    break;
                case CtlEditField:
                case CtlSpinEdit: {
                    FieldExitKey = 0;
                    const bool typed = type == CtlEditField ? EditFieldClick(c, x1, y1, x2, y2)
                                                            : SpinFieldClick(c, x1, y1, x2, y2, px, py);
                    if (listGone()) return;
                    DrawWindow(n);
                    if (typed && FieldExitKey == 1) {
                        FieldExitKey = 0;
                        target = fields + 1;
                        restart = true;
                    } else if (typed && FieldExitKey == 2 && fields > 1) {
                        FieldExitKey = 0;
                        target = fields - 1;
                        restart = true;
                    }
                    break;
                }
                case CtlSlider: SliderClick(n, c, x1, x2, px); break;
                case CtlDropDown: DropDownClick(n, c, x1, y1, x2, y2, px, py); break;
                case CtlRadioButton:
                    WriteBoundInt16(ControlPointer(c, RadioVariableAt), ControlWord(c, RadioValueAt));
                    DrawWindow(n);
                    break;
                case CtlCheckBox:
                    if (uint8_t* b = static_cast<uint8_t*>(ControlPointer(c, CheckVariableAt))) {
                        *b = *b == 1 ? 0 : 1;
                        DrawWindow(n);
                    }
                    break;
                case CtlScrollBar: ScrollBarClick(n, c, x1, y1, x2, y2, px, py); break;
                case CtlClickArea:
                    if (auto proc = reinterpret_cast<ClickAreaProc>(ControlPointer(c, AreaProcAt)))
                        proc(S16(px - x1), S16(py - y1));
                    ended = true;
                    break;
                default: break;   // pictures, group boxes, separators, text views, hints, paint areas
            }
        }
        if (restart) {
            if (listGone()) return;
            continue;
        }
        if (!ended) {
            // The walk reached the end record.
            if (listGone()) return;
            RaiseWindow(n);
            DrawWindow(n);
        }
        // A new press is reported at once (MouseClicked tells it from a held
        // one); the button still held from this click repeats 4 ticks on.
        return;
    }
}

int RunModalLoop(uint16_t n, int lastButton, std::string_view keyLetters) {
    for (;;) {
        if (n < 1 || n > MaxWindows || !WindowTable[n].InUse) return 0;
        IdleWorkDone = 0;
        IdleHook();
        bool busy = false;
        // Every click goes to the box, wherever it lies: outside the box it hits
        // none of its controls and does nothing.
        auto click = [&]() {
            busy = true;
            HandleWindowClick(n);
            return ModalResult == 255 || (ModalResult >= 1 && ModalResult <= lastButton);
        };
        if (MouseClicked(LeftButton) && click()) return ModalResult;
        const uint8_t key = KeyPressed();
        // The key check polls as well: a press that its poll handed on is taken
        // now, or the next poll would show only its release.
        if (MouseClickedNow(LeftButton) && click()) return ModalResult;
        if (key) {
            busy = true;
            uint8_t k = ReadKey();
            if (k == 0) {
                // An extended key's scan code is no letter, whatever its value.
                ReadKey();
                MessageBeep(MB_OK);
                continue;
            }
            if (k >= 'a' && k <= 'z') k = uint8_t(k - 'a' + 'A');
            const size_t at = keyLetters.find(char(k));
            if (at != std::string_view::npos) return int(at) + 1;
            MessageBeep(MB_OK);
        }
        if (!busy) IdlePause();
    }
}
