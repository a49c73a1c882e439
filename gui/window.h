// Window manager: the table of 128 windows, their z order and the active
// window, placement of new dialogs, minimising and rolling up, and the
// painting of windows and the desktop. Each window is painted whole into the
// masked off-screen buffer with the windows above it masked out, so painting
// a window never touches the windows above it and windows redraw in any order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "gui/display.h"
#include "gui/pstring.h"

constexpr int MaxWindows = 128;

// ---- window flags ----
constexpr uint16_t CloseBox = 0x0001;         // close box at the right of the title bar
constexpr uint16_t Resizable = 0x0002;        // right and bottom edges drag the size
constexpr uint16_t MinimizeBox = 0x0004;      // minimise box (rolls a tool window up and down)
constexpr uint16_t FloatingTool = 0x0008;     // tool window: never active, above normal windows
constexpr uint16_t NoFrame = 0x0010;          // no frame and no title bar
constexpr uint16_t PlainBackground = 0x0020;  // "Window_Color" even with a window texture
constexpr uint16_t Fixed = 0x0040;            // cannot be moved
constexpr uint16_t Modal = 0x0080;            // while active, other windows refuse activation
constexpr uint16_t RightClicks = 0x0100;      // right clicks go to the click dispatcher
constexpr uint16_t HideTabs = 0x0200;         // tab headers neither drawn nor clickable
constexpr uint16_t ActiveTabOnly = 0x0400;    // only the current tab header is drawn
constexpr uint16_t DocumentWindow = 0x1000;   // an image window
constexpr uint16_t RolledUpMark = 0x4000;     // given to the frame painter only, never stored

constexpr int32_t TitleBarHeight = 21;        // Y2 - Y1 of a rolled-up window

// A tool window's saved place (a setting of each tool window): visibility and top-left corner.
struct WindowPosition {
    int16_t x = 0, y = 0;
    uint8_t visible = 0;
};
// The Quick Zoom window's saved place: visibility and rectangle.
struct WindowRectangle {
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint8_t visible = 0;
};

#pragma pack(push, 1)
struct WindowRecord {
    uint8_t InUse;               // 1 while the slot holds a window
    uint8_t Minimized;           // normal window minimised to the task bar
    uint8_t RolledUp;            // tool window rolled up to its title bar
    uint8_t Hidden;              // hidden by the hide-tools key
    int32_t X1, Y1, X2, Y2;      // screen rectangle, inclusive, frame included
    int32_t RolledHeight;        // Y2 - Y1 saved while rolled up
    uint16_t MinWidth, MinHeight;
    uint16_t MaxWidth, MaxHeight;
    int16_t PaintAreaWidth, PaintAreaHeight;   // reserved
    uint16_t Flags;
    uint8_t ZOrder;              // 1 is the bottom; 0 for a free slot
    uint8_t IconKind;            // 0 none, 1 image window, 2 animation window
    int16_t FocusedButton;       // button with the keyboard focus, counted from 1
    int16_t ButtonCount;         // push and command buttons, counted when painted
    int16_t FocusX, FocusY;      // window-relative corner of the focused button
    PStr<65> Title;
    uint16_t ControlListSize;    // bytes of Controls
    uint16_t ImageNumber;        // image slot shown, 0 none
    uint8_t* Controls;           // the ControlList, std::malloc'ed, owned by the window
    void (*CloseHandler)();      // close box, frame menu and Escape; none: RemoveWindow
};
#pragma pack(pop)
static_assert(offsetof(WindowRecord, X1) == 4);
static_assert(offsetof(WindowRecord, RolledHeight) == 20);
static_assert(offsetof(WindowRecord, MinWidth) == 24);
static_assert(offsetof(WindowRecord, MaxWidth) == 28);
static_assert(offsetof(WindowRecord, PaintAreaWidth) == 32);
static_assert(offsetof(WindowRecord, Flags) == 36);
static_assert(offsetof(WindowRecord, ZOrder) == 38);
static_assert(offsetof(WindowRecord, IconKind) == 39);
static_assert(offsetof(WindowRecord, FocusedButton) == 40);
static_assert(offsetof(WindowRecord, FocusX) == 44);
static_assert(offsetof(WindowRecord, Title) == 48);
static_assert(offsetof(WindowRecord, ControlListSize) == 114);
static_assert(offsetof(WindowRecord, ImageNumber) == 116);
static_assert(offsetof(WindowRecord, Controls) == 118);
static_assert(offsetof(WindowRecord, CloseHandler) == 126);
static_assert(sizeof(WindowRecord) == 134);

// ---- state ----
extern WindowRecord WindowTable[MaxWindows + 1];   // 1-based; entry 0 is never used
extern ClipRectangle DesktopArea;        // where windows live: 0, 19, ScreenMaxX, ScreenMaxY - 17
extern uint16_t ActiveWindow;            // the active normal window, 0 none
extern uint16_t WindowCursor;            // the window number handed out last
extern uint8_t DeferFlush;               // 0: the next DrawWindow / RedrawDesktopRect does not flush
extern uint8_t PlaceInFreeArea;          // one-shot: PlaceDialog cuts its result to the free area
extern uint16_t PaintingWindow;          // window whose paint areas are being called
extern uint8_t FullRedraw;               // 0: the next RedrawScreenRect repaints what MovedWindow uncovered
extern uint16_t MovedWindow;             // the window just moved or resized
extern Sprite* WindowPicture;            // picture cache for live dragging, none when empty
extern int32_t WindowPictureSize;        // its byte size
extern uint16_t CachedWindow;            // the window it belongs to, 0 none
extern uint8_t RefreshWindowPicture;     // 1: the next DrawWindow of CachedWindow retakes it
extern PStr<14> TaskBarPrefix[MaxWindows + 1]; // text before a title in the task bar
extern uint16_t ClosingWindow;           // the window closed last from its close box or frame menu
extern uint16_t ClickWindow;             // window the click dispatcher works on (TrackButtonPress reads it)

// Paints window n's ControlList into the current target (window-relative);
// installed by the control-list module, none until then.
extern void (*ControlPainter)(uint16_t n);

// ---- procedures ----
void InitWindowManager();                 // empties the table and resets the state above
void SetDesktopArea();                    // DesktopArea for the open screen
uint16_t AddWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view title,
                   uint16_t flags);       // a new window (not drawn); 0 when the table is full
void ActivateWindow(uint16_t n);          // raises and activates a normal window unless a modal one is active
void RemoveWindow(uint16_t& n);           // frees the window and its list, repaints, sets n to 0
void MinimizeWindow(uint16_t n);          // minimises a normal window, rolls a tool window up or down
void RestoreWindow(uint16_t n);           // un-minimises and activates
void DrawWindow(uint16_t n);              // paints window n whole, flushes unless DeferFlush is 0
void PaintWindowContents(uint16_t n);     // frame and controls into the current target
void RedrawScreen();                      // the whole DesktopArea
void RedrawScreenRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);   // background and windows
void RedrawDesktopRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // background where no window lies
void PlaceDialog(int32_t w, int32_t h, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2); // a new dialog's place
void PlaceDialog(int32_t w, int32_t h, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
void ClampToDesktop(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);  // forces a rectangle into the desktop
void ClampToDesktop(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
uint16_t WindowAtPoint(int16_t x, int16_t y);  // topmost visible window there, 0 none
uint16_t FindActiveWindow();              // topmost visible normal window, 0 none
uint8_t TopZOrder();                      // largest ZOrder in use, 0 none
uint16_t FindFreeWindowSlot();            // next free number from the cursor, 0 when all are in use
bool IsAreaFree(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // inside the desktop, clear of tool windows
void ReleaseWindowPicture();              // empties the picture cache
void FreeControlList(uint16_t n);         // frees window n's ControlList (its recorded size)
// Window-relative client area of window n: origin and far corner.
void GetClientArea(uint16_t n, int32_t& originX, int32_t& originY, int32_t& right, int32_t& bottom);
bool IsToolWindow(uint16_t n);            // in use and FloatingTool
bool WindowVisible(uint16_t n);           // in use, not minimised, not hidden
void FlushOnScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // flushes the part on the screen
