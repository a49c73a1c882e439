// The main poll loop: the start of a pass, the pointer step, the idle phase,
// the click dispatch and both shortcut tables with the tool letters.
//
// Commands whose modules are not in the program yet are marked where they
// belong; their keys and clicks do nothing until those modules add the call.
#include "shell/mainloop.h"

#include <cmath>
#include "effects/effectdlg.h"
#include "effects/texture.h"
#include "gui/click.h"
#include "gui/hint.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/move.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/vg.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/clipboard.h"
#include "image/layers.h"
#include "image/slots.h"
#include "shell/fileio.h"
#include "image/animation.h"
#include "image/colrange.h"
#include "image/newfile.h"
#include "image/selection.h"
#include "image/quickzoom.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/layerwin.h"
#include "paint/mouse.h"
#include "paint/toolpal.h"
#include "paint/tools.h"
#include "paint/toolwin.h"
#include "shell/menubar.h"
#include "shell/print/print.h"
#include "shell/recent.h"
#include "shell/startup.h"
#include "win32/win32.h"

// Runs the editor as an endless series of passes over polled input. A pass works out afresh which
// image is active, refreshes the status strip and any outdated windows, then idles until a key, a
// click, a state change or the time limit ends it; pointer movement is followed within the pass.
// Handlers rely on the active image number set at the start, where 0 means no image may be
// touched. Code that changes an image raises the shared change flag, and the next pass does the
// redrawing.
int16_t ActiveImage = 0;
int16_t ActiveLayer = 0;
uint8_t ImageStateChanged = 0;
int32_t LastDesktopClickX = 0, LastDesktopClickY = 0;
int16_t LastShownImage = 0;
int32_t IdlePhaseLimit = 0;
int16_t ImageMoveValue = 0;

namespace {

constexpr int MaxImageSlots = 32;

bool ActiveIsModal() { return ActiveWindow != 0 && (WindowTable[ActiveWindow].Flags & Modal); }

// Whether an image slot holds an open image free of a running effect.
bool ImageSlotActive(uint16_t slot) {
    // Without a hook, no effect counts as running.
    return ImageOpen(slot) && !(EffectActiveHook && EffectActiveHook(slot));
}

// Valid for the current pass only, as StartPass sets ActiveImage anew.
bool HasImage() { return ActiveImage != 0; }

void Refuse() { MessageBeep(MB_OK); }

void UseArrowPicture() {
    CurrentPointerSprite = ArrowPointer;
    PointerHotspotX = 0;
    PointerHotspotY = 0;
}

enum class Idle { Key, LeftClick, RightClick, Moved, NewPass, TimeUp };


constexpr int32_t ModifierBits = 1 | 2 | 8 | 16;   // Ctrl, Alt, left and right Shift

// The idle phase's clock step comes round at least once a second (18 ticks),
// so the clock keeps time while no input arrives.
constexpr int32_t ClockTicks = 18;

// Phase C: idles until something needs the loop. Each repetition polls the
// gateway once and reads everything else from what that poll brought.
Idle IdlePhase(uint32_t passStart) {
    // All three waits start with the phase. As pointer movement ends a phase, the flush and the
    // hint wait for a pointer that has rested, and each comes once per rest.
    int32_t flushStamp = GetTicks(), hintStamp = flushStamp, clockStamp = flushStamp;
    bool clockDrawn = false, flushed = false, hinted = false;
    int32_t x0, y0;
    GetMousePos(x0, y0);
    for (;;) {
        // Cleared before each hook call, so work reported in an earlier repetition does not count
        // for this one.
        IdleWorkDone = 0;
        IdleHook();
        // The hook may have changed an image; leaving at once lets StartPass redraw the windows
        // that show it.
        if (ImageStateChanged) return Idle::NewPass;
        // While a modifier key is down, the pointer shape is worked out again in each repetition,
        // so it can follow the keys without any movement.
        if (VgModifiers() & ModifierBits) clockDrawn = false;
        if (GetTicks() - clockStamp >= ClockTicks) clockDrawn = false;
        if (!clockDrawn) {
            UpdatePointerShape();
            DrawClock();
            clockDrawn = true;
            clockStamp = GetTicks();
        }
        const int32_t now = GetTicks();
        // More than 9 ticks is a little over half a second at 18 ticks a second.
        if (now - flushStamp > 9 && !flushed) {
            FlushScreen();
            flushed = true;
            flushStamp = now;
        }
        if (now - hintStamp > 9 && !hinted) {
            hinted = true;
            // The hint ends at a press its own poll saw: that press is taken before polling again.
            if (ShowHoverHint()) {
                if (MouseClickedNow(LeftButton)) return Idle::LeftClick;
                if (MouseClickedNow(RightButton)) return Idle::RightClick;
            }
        }
        const bool key = KeyPressed() != 0;
        int32_t x, y;
        GetMousePos(x, y);
        // When several things arrive together, a key goes before a click, the left button before
        // the right, and movement comes last, so a press made while moving is not put off.
        if (key) return Idle::Key;
        if (MouseClickedNow(LeftButton)) return Idle::LeftClick;
        if (MouseClickedNow(RightButton)) return Idle::RightClick;
        if (x != x0 || y != y0) return Idle::Moved;
        // Time counts from the start of the pass, so moving the pointer does not extend it, and a
        // limit of 0 or less means none. The unsigned difference stays right when the millisecond
        // counter wraps: from 0xFFFFFF00 to 0x00000100 is 512 ms.
        if (IdlePhaseLimit > 0 && GetTickCountMs() - passStart >= uint32_t(IdlePhaseLimit)) return Idle::TimeUp;
        // Nothing came in and the idle hook had nothing to do: the processor is
        // given back, so a resting editor does not hold a core.
        IdlePause();
    }
}

bool InTaskBarStrip(int32_t x, int32_t y) {
    return x >= TaskBarLeft && x <= ScreenMaxX - 43 && y >= ScreenMaxY - 14 && y <= ScreenMaxY - 1;
}

// Enter is played as a click on the focused button. HandleWindowClick receives only a window
// number, so the pointer is moved to carry the position: with X1 100 and FocusX 20 it goes to x
// 123. It is put back afterwards from locals, as the click may have closed the window.
void DialogEnter(uint16_t w) {
    const WindowRecord& r = WindowTable[w];
    if (r.ButtonCount < 1) return;
    int32_t x, y;
    GetMousePos(x, y);
    SetMousePos(r.X1 + r.FocusX + 3, r.Y1 + r.FocusY + 3);
    HandleWindowClick(w);
    SetMousePos(x, y);
}

// Escape works only on windows with a close box. A window's own close handler goes first, so that
// its cleanup is not bypassed.
void DialogEscape(uint16_t w) {
    if (!(WindowTable[w].Flags & CloseBox)) return;
    if (WindowTable[w].CloseHandler) {
        WindowTable[w].CloseHandler();
    } else {
        uint16_t m = w;
        RemoveWindow(m);
    }
}

}  // namespace

// ---------------------------------------------------------------- pieces

void GetStatusRatio(int32_t& a, int32_t& b) {
    a = 1;
    b = 1;
}

// Both figures are whole megabytes, rounded down: 52,428,800 available and 13,000,000 in use read
// "50Mb/12Mb". With an image the ratio from GetStatusRatio follows as a percentage, and a divisor
// of 0 would show 0%.
ShortString MakeMemoryText(uint32_t available, uint32_t inUse, bool withImage) {
    // No memory is swapped to disk: both swap figures are 0.
    const uint32_t diskSwapSize = 0, swapInUse = 0;
    const uint64_t a = (uint64_t(available) + diskSwapSize - swapInUse) / 1048576;
    const uint64_t b = (uint64_t(inUse) + diskSwapSize) / 1048576;
    std::string text = NumberToGroupedText(int32_t(a)).Str() + "Mb/" + NumberToGroupedText(int32_t(b)).Str() + "Mb";
    if (withImage) {
        int32_t c = 1, d = 1;
        GetStatusRatio(c, d);
        const double p = d != 0 ? std::nearbyint(double(c) / double(d) * 100.0) : 0.0;
        text += " (" + NumberToText(int32_t(p)).Str() + "%)";
    }
    return ShortString(text);
}

// Gives the Tools window cell for a letter of either case, or 0 if no tool has it. The position in
// the string decides the cell, so its order must match the window: 'e' becomes 'E' at index 2,
// which is cell 5.
int ToolLetterCell(uint8_t code) {
    static const char letters[] = "SLEBYPFZMTNGRIQCOA";   // cells 3..20
    const uint8_t c = (code >= 'a' && code <= 'z') ? uint8_t(code - 32) : code;
    for (int i = 0; letters[i]; ++i)
        if (uint8_t(letters[i]) == c) return i + 3;
    return 0;
}

// Sets the flags directly and redraws the screen once at the end, instead of once for each window.
// Floating tools and windows without a minimize box stay as they are.
void MinimizeAllWindows() {
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        WindowRecord& w = WindowTable[n];
        if (w.InUse && !(w.Flags & FloatingTool) && (w.Flags & MinimizeBox) && !w.Minimized) w.Minimized = 1;
    }
    RedrawScreen();
    // The active window may be among them: with no normal window left shown, none is active.
    ActiveWindow = 0;
    ActivateWindow(FindActiveWindow());
    ImageStateChanged = 1;
}

// A single hidden window is enough to make this a "show all", so a mixed state first becomes fully
// shown; only the next call hides the floating tools.
void ToggleToolWindows() {
    bool anyHidden = false;
    for (uint16_t n = 1; n <= MaxWindows; ++n)
        if (WindowTable[n].InUse && WindowTable[n].Hidden) anyHidden = true;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        WindowRecord& w = WindowTable[n];
        if (anyHidden)
            w.Hidden = 0;
        else if (w.InUse && (w.Flags & FloatingTool))
            w.Hidden = 1;
    }
    RedrawScreen();
}

// ---------------------------------------------------------------- phase A

void StartPass() {
    // 1. One waiting message a pass, the newest first.
    if (MessageQueueCount > 0) PopMessageQueue();
    // 2.
    SweepMemoryBlocks();
    // 3.
    ActiveImage = 0;
    ActiveLayer = 0;
    if (ActiveWindow != 0 && ActiveWindow <= MaxWindows) {
        // The number comes from the window and is checked against the slot range before it is used
        // as an index. An image with an effect running counts as no image, which keeps the
        // commands of this pass away from it.
        const uint16_t slot = WindowTable[ActiveWindow].ImageNumber;
        if (slot >= 1 && slot <= MaxImageSlots && ImageSlotActive(slot)) {
            ActiveImage = int16_t(slot);
            ActiveLayer = int16_t(Img(slot).CurrentLayer);
        }
    }
    // 4.
    MemoryText = MakeMemoryText(MemoryAvailable(), MemoryInUse(), HasImage());
    // 5.
    UpdatePointerShape();
    DrawStatusStrip();
    // 6. An EditTarget without its mask or selection falls back to the layer and
    //    the Layer window is redrawn; the Quick Zoom, Animation, texture preview
    //    and Tools windows join it with their windows.
    if (ImageStateChanged || ActiveImage != LastShownImage) {
        LastShownImage = ActiveImage;
        RedrawQuickZoom();
        RedrawAnimationWindow();
        if (HasImage()) {
            ImageSlot& s = Img(ActiveImage);
            // The layer number is checked before the layer is read; an image without a valid
            // current layer counts as having no mask.
            const bool mask = s.CurrentLayer >= 1 && s.CurrentLayer <= s.LayerCount &&
                              s.Layer(s.CurrentLayer).HasMask == 1;
            if ((s.EditTarget == 1 && !mask) || (s.EditTarget == 2 && s.HasSelection != 1)) s.EditTarget = 0;
        }
        // Comes after the EditTarget correction, so the Layer window does not show a target that
        // is gone.
        RedrawLayerWindow();
        RedrawTexturePreview();
        RedrawToolPalette();
        // Cleared after the redraws. If it stayed set, IdlePhase would return in its first
        // repetition and passes would follow each other without rest.
        ImageStateChanged = 0;
    }
}

// ---------------------------------------------------------------- phase B

void PointerStep() {
    int32_t x, y;
    GetMousePos(x, y);
    if (x < DesktopArea.x1 || x > DesktopArea.x2 || y < DesktopArea.y1 || y > DesktopArea.y2) UseArrowPicture();
    if (!TaskBarPinned) {
        // The mode changes only when the pointer crosses the edge, so the strip is drawn once per
        // crossing and not at every movement. With ScreenMaxY 599, row 584 and below count as
        // inside.
        if (y >= ScreenMaxY - 15 && StatusMode == 1) {
            StatusMode = 2;
            DrawStatusStrip();
        } else if (y < ScreenMaxY - 15 && StatusMode == 2) {
            StatusMode = 1;
            DrawStatusStrip();
        }
    }
    DrawRulerCursor(uint16_t(ActiveImage), x, y);
    FollowQuickZoom(uint16_t(ActiveImage), x, y);
}

// ---------------------------------------------------------------- phase D

void HandleLeftClick() {
    int32_t x, y;
    GetMousePos(x, y);
    const bool modal = ActiveIsModal();
    if (!modal) {
        // The tests run from the screen's fixed parts to tool windows, other windows and the bare
        // desktop. A modal dialog blocks the menu and task bar, but tool windows still take
        // clicks.
        if (x >= 0 && x <= ScreenMaxX - 52 && y >= 1 && y <= 16) {
            TrackMenuBar();
            return;
        } else if (x >= ScreenMaxX - 17 && x <= ScreenMaxX - 2 && y >= ScreenMaxY - 14 && y <= ScreenMaxY - 1) {
            MinimizeMainWindow();
        } else if (InTaskBarStrip(x, y)) {
            HandleTaskBarClick(false);
        }
    }
    const uint16_t w = WindowAtPoint(int16_t(x), int16_t(y));
    if (w != 0 && IsToolWindow(w)) {
        HandleWindowClick(w);
        // The Tools window's "Open file" and "Save file" cells are commands:
        // they run, and the tool chosen before comes back. While a modal
        // dialog waits they are refused, as F3 and F2 are.
        if (CurrentTool == ToolOpen || CurrentTool == ToolSave) {
            if (modal) Refuse();
            else if (CurrentTool == ToolOpen) OpenImage(true);
            else if (HasImage()) SaveImage(uint16_t(ActiveImage), false);
            CurrentTool = PreviousTool;
            // Option pages are numbered two below their tools, so tool 5 has page 3.
            ToolOptionsPage = int16_t(CurrentTool - 2);
            RedrawToolPalette();
            RedrawToolOptions();
        }
        return;
    }
    if (w != 0) {
        // Only the window already in front gets the click itself. A click on another window just
        // activates it, and during a modal dialog it is refused.
        if (w == FindActiveWindow())
            HandleWindowClick(w);
        else if (w == ActiveWindow)
            ActivateWindow(w);
        else if (modal)
            Refuse();
        else
            ActivateWindow(w);
        return;
    }
    if (modal) {
        Refuse();
        return;
    }
    if (x > DesktopArea.x1 && x < DesktopArea.x2 && y > DesktopArea.y1 && y < DesktopArea.y2) {
        // A second click on exactly the same pixel opens a file, however much time lies between
        // the two; a click one pixel away starts over.
        if (x == LastDesktopClickX && y == LastDesktopClickY) {
            OpenImage(true);
        } else {
            LastDesktopClickX = x;
            LastDesktopClickY = y;
        }
    }
}

// ---------------------------------------------------------------- phase E

void HandleExtendedKey(uint8_t scan) {
    // Alt+X and F7 stand before the modal test, so leaving and redrawing work even while a dialog
    // waits.
    if (scan == 45) {                 // Alt+X
        ExitSequence();
        return;
    }
    if (scan == 65) {                 // F7
        DrawMenuBar();
        RedrawScreen();
        // No real minute equals 60, so the remembered one cannot match and the clock counts as
        // outdated.
        LastClockMinute = 60;
        return;
    }
    if (ActiveIsModal()) return;
    switch (scan) {
    // Alt with F, E, I, L, C, S, T, W and H opens menus 1 to 9 in that order.
    case 33: case 18: case 23: case 38: case 46: case 31: case 20: case 17: case 35:
        OpenMenuByNumber(scan == 33 ? 1 : scan == 18 ? 2 : scan == 23 ? 3 : scan == 38 ? 4 : scan == 46 ? 5
                         : scan == 31 ? 6 : scan == 20 ? 7 : scan == 17 ? 8 : 9);
        break;
    case 61:   // F3
        OpenImage(true);
        break;
    case 68:   // F10
        MinimizeAllWindows();
        break;
    // Alt+1 to Alt+4: 120 - 119 gives the first recent file, 123 the fourth.
    case 120: case 121: case 122: case 123:
        OpenRecentFile(scan - 119);
        break;
    case 133:  // F11
        ToggleToolWindows();
        break;
    case 134:  // F12
        MakeScreenShot();
        break;
    default:
        // Everything below works on the active image and relies on this test before indexing with
        // it.
        if (!HasImage()) break;
        if (scan == 107) {   // Alt+F4
            // CloseImage takes no argument, so the window to close is named beforehand.
            ClosingWindow = Img(ActiveImage).Window;
            CloseImage();
            break;
        }
        if (scan == 60 || scan == 85) {   // F2, Shift+F2
            SaveImage(uint16_t(ActiveImage), scan == 85);
            break;
        }
        if (scan == 67) {    // F9: zoom 1:1 about the view's centre
            ImageSlot& s = Img(ActiveImage);
            const WindowRecord& r = WindowTable[s.Window];
            // Corners are inclusive, hence the + 1. A window 438 wide and 355 high leaves 400 x
            // 300, so the centre is 200, 150 plus the scroll position.
            const int32_t w = r.X2 - r.X1 + 1, h = r.Y2 - r.Y1 + 1;
            SetImageZoom(uint16_t(ActiveImage), (w - 38) / 2 + s.ScrollX, (h - 55) / 2 + s.ScrollY, 0);
            break;
        }
        // Left, right, up and down arrows. ImageMoveValue is the distance and starts at 0, with
        // which the arrows move nothing.
        if (scan == 75 || scan == 77 || scan == 72 || scan == 80) {
            const int32_t step = ImageMoveValue;
            ScrollImageBy(uint16_t(ActiveImage), scan == 75 ? -step : scan == 77 ? step : 0,
                          scan == 72 ? -step : scan == 80 ? step : 0);
            break;
        }
        if (scan == 64) RepeatLastEffect(uint16_t(ActiveImage));   // F6
        break;
    }
}

// Ctrl with a letter arrives as the letter's place in the alphabet, so Ctrl+C is 3. No code
// handled in the switch is a tool letter, so the lookup after it finds nothing for them and one
// key never does two things.
void HandleCharacterKey(uint8_t code) {
    if (ActiveIsModal()) return;
    switch (code) {
    case 14:   // Ctrl+N
        NewFileDialog();
        break;
    case 26:   // Ctrl+Z
        if (HasImage() && UndoCount(uint16_t(ActiveImage)) > 0) UndoStep(uint16_t(ActiveImage));
        break;
    case '+':
    case '-':
        // Animations step their frames; an image moves its current layer.
        if (HasImage() && Img(ActiveImage).IsAnimation) {
            if (code == '+') NextFrame(uint16_t(ActiveImage));
            else PreviousFrame(uint16_t(ActiveImage));
        } else if (HasImage()) {
            ImageSlot& s = Img(ActiveImage);
            // The current layer stops at the first and last instead of wrapping round.
            if (code == '+' && s.CurrentLayer < s.LayerCount) ++s.CurrentLayer;
            if (code == '-' && s.CurrentLayer > 1) --s.CurrentLayer;
            ImageStateChanged = 1;
        }
        break;
    case 18:   // Ctrl+R
        if (HasImage()) ShowColorRangeDialog(uint16_t(ActiveImage));
        break;
    case 3:    // Ctrl+C
    case 24:   // Ctrl+X
        if (HasImage() && Img(ActiveImage).HasSelection == 1) {
            if (code == 3) CopySelection(uint16_t(ActiveImage));
            else CutSelection(uint16_t(ActiveImage));
        }
        break;
    case 22:   // Ctrl+V
        if (HasImage() && ClipboardHoldsData()) PasteClipboard(uint16_t(ActiveImage));
        break;
    case '[': case ']': case '{': case '}':
        // Reordering needs at least two layers.
        if (HasImage() && Img(ActiveImage).LayerCount > 1) {
            if (code == '[') MoveLayerForward();
            if (code == ']') MoveLayerBackward();
            if (code == '{') MoveLayerToEnd();
            if (code == '}') MoveLayerToBegin();
        }
        break;
    case 1:    // Ctrl+A
        if (HasImage()) SelectAll(uint16_t(ActiveImage));
        break;
    case 4:    // Ctrl+D
        if (HasImage() && Img(ActiveImage).HasSelection) Deselect(uint16_t(ActiveImage));
        break;
    case 9:    // Ctrl+I, also Tab
        if (HasImage() && Img(ActiveImage).HasSelection) InvertSelection(uint16_t(ActiveImage));
        break;
    case 16:   // Ctrl+P
        if (HasImage()) ShowPrintDialog(uint16_t(ActiveImage));
        break;
    default:
        break;
    }
    const int cell = ToolLetterCell(code);
    // A tool letter is played as a click on its cell. Cells lie in two columns, 24 pixels apart:
    // cell 5 gives x (4 % 2) * 24 = 0 and y (4 / 2) * 24 = 48.
    if (cell != 0) ToolPaletteClick(int16_t(((cell - 1) % 2) * 24), int16_t(((cell - 1) / 2) * 24));
}

void HandleKey() {
    SetPointerShape(1);
    const uint16_t w = ActiveWindow;
    // A dialog here is an active window that is neither a floating tool nor a document, modal or
    // not.
    const bool dialog = w != 0 && w <= MaxWindows && WindowTable[w].InUse &&
                        !(WindowTable[w].Flags & (FloatingTool | DocumentWindow));
    if (!dialog) {
        UseArrowPicture();
        // A 0 announces an extended key whose scan code is the next read. That read must follow at
        // once, or the scan code would later pass for a character.
        const uint8_t k = ReadKey();
        if (k == 0)
            HandleExtendedKey(ReadKey());
        else
            HandleCharacterKey(k);
        return;
    }
    WindowRecord& r = WindowTable[w];
    const uint8_t k = ReadKey();
    if (k == 0) {
        const uint8_t s = ReadKey();
        // Up, Page Up and Left go to the previous button; Right, End and Down, in 77 to 80, to the
        // next. The focus stops at both ends.
        if (s >= 72 && s <= 75) {
            if (r.FocusedButton > 1) --r.FocusedButton;
            DrawWindow(w);
        } else if (s >= 77 && s <= 80) {
            if (r.FocusedButton < r.ButtonCount) ++r.FocusedButton;
            DrawWindow(w);
        } else {
            HandleExtendedKey(s);
        }
    } else if (k == 13) {
        DialogEnter(w);
    } else if (k == 27) {
        DialogEscape(w);
    } else {
        // Reached in dialogs that are not modal too, where the shortcuts still work; for a modal
        // one the callee returns at once.
        HandleCharacterKey(k);
    }
}

// ---------------------------------------------------------------- phase F

void HandleRightClick() {
    int32_t x, y;
    GetMousePos(x, y);
    const bool modal = ActiveIsModal();
    if (!modal && InTaskBarStrip(x, y)) {
        HandleTaskBarClick(true);
        return;
    }
    const uint16_t w = WindowAtPoint(int16_t(x), int16_t(y));
    // Only windows that ask for right clicks get them. During a modal dialog a right click is
    // dropped silently, without the beep of a left click.
    if (w != 0 && (WindowTable[w].Flags & RightClicks) && !modal) HandleWindowClick(w);
}

// ---------------------------------------------------------------- the loop

void MainLoopPass() {
    // Taken before StartPass, so time spent redrawing counts towards IdlePhaseLimit.
    const uint32_t passStart = GetTickCountMs();
    StartPass();
    PointerStep();
    for (;;) {
        switch (IdlePhase(passStart)) {
        case Idle::Key: HandleKey(); return;
        case Idle::LeftClick: HandleLeftClick(); return;
        case Idle::RightClick: HandleRightClick(); return;
        // The only result that stays in the pass: the pointer is followed without repeating
        // StartPass. All others return, so the active image is worked out again after each
        // command.
        case Idle::Moved: PointerStep(); break;
        case Idle::NewPass: return;
        case Idle::TimeUp: return;
        }
    }
}

// Has no end condition, so leaving the program has to happen inside a pass.
void MainLoop() {
    for (;;) MainLoopPass();
}
