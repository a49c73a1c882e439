// Display set-up: opening the mode through the gateway, the frame-buffer
// description, the routine table's selection, the clip stack.
#include "gui/display.h"

#include <vector>
#include "gui/input.h"
#include "gui/vg.h"
#include "gui/winsvc.h"

// ---- display state ----
uint16_t ScreenWidth = 0, ScreenHeight = 0;
// Until a mode is set the last valid coordinates are -1, so an inclusive loop from 0 to
// ScreenMaxY, like the one in MapFrameBuffer, runs zero times.
int32_t ScreenMaxX = -1, ScreenMaxY = -1;
uint8_t ScreenBitsPerPixel = 0;
uint8_t BytesPerPixel = 0;
uint32_t WhiteColor = 0;
uint8_t* FrameBuffer = nullptr;
uint8_t* ScreenFrameBuffer = nullptr;
int32_t FramePitch = 0;
int32_t FrameBufferSize = 0;
ClipRectangle ClipRect = {0, 0, -1, -1};
// PushClip raises the index before it stores, so slots 1 to ClipStackDepth hold saved rectangles
// and slot 0 stays unused; the extra element makes index ClipStackDepth valid.
ClipRectangle ClipStack[ClipStackDepth + 1] = {};
int16_t ClipStackIndex = 0;
int32_t DitherX = 0, DitherY = 0;

namespace {
// The row table of the program's life; a mode taller than it gets a table of its
// own height instead, so that no row is ever written past the end.
int32_t g_rowTable[RowOffsetRows] = {};
std::vector<int32_t> g_tallRowTable;

void GatewayFlushRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { VgPresentRect(x1, y1, x2, y2); }
// Passing the same point as both corners presents one pixel, since the corners are inclusive.
void GatewayFlushPixel(int32_t x, int32_t y) { VgPresentRect(x, y, x, y); }
void GatewayFlushScreen() { VgPresent(); }

}  // namespace

int32_t* RowOffsetTable = g_rowTable;

// 6-bit levels: entry 0 black, entry i red 7 + 8 (i and 7), green 7 + 8 ((i shr 3)
// and 7), blue 15 + 16 (i shr 6).
#define VX_PAL(i) {uint8_t((i) ? 7 + 8 * ((i) & 7) : 0), uint8_t((i) ? 7 + 8 * (((i) >> 3) & 7) : 0), \
                   uint8_t((i) ? 15 + 16 * ((i) >> 6) : 0)}
// Each level expands four copies of the one below with offset indexes, so VX_PAL64 yields 64
// consecutive entries and four of those fill the table at compile time.
#define VX_PAL4(i) VX_PAL(i), VX_PAL((i) + 1), VX_PAL((i) + 2), VX_PAL((i) + 3)
#define VX_PAL16(i) VX_PAL4(i), VX_PAL4((i) + 4), VX_PAL4((i) + 8), VX_PAL4((i) + 12)
#define VX_PAL64(i) VX_PAL16(i), VX_PAL16((i) + 16), VX_PAL16((i) + 32), VX_PAL16((i) + 48)
// Entry 1 comes out as 15, 7, 15 and entry 255 as 63, 63, 63, the top of the 6-bit range.
const uint8_t FixedPalette[256][3] = {VX_PAL64(0), VX_PAL64(64), VX_PAL64(128), VX_PAL64(192)};
#undef VX_PAL64
#undef VX_PAL16
#undef VX_PAL4
#undef VX_PAL

// ---- the routine table ----
void (*ClearScreen)(uint32_t color) = nullptr;
// The flush pointers have a target from the start; the drawing and colour pointers stay null until
// SelectPixelRoutines has installed a set for the depth.
void (*FlushRect)(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = GatewayFlushRect;
void (*FlushPixel)(int32_t x, int32_t y) = GatewayFlushPixel;
uint32_t (*MakeColor)(uint8_t r, uint8_t g, uint8_t b) = nullptr;
uint32_t (*MakeDitheredColor)(uint8_t r, uint8_t g, uint8_t b) = nullptr;
void (*RgbRunToScreen)(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) = nullptr;
void (*RgbRunToScreenDithered)(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) = nullptr;
void (*ColorToRgb)(uint32_t color, uint8_t& r, uint8_t& g, uint8_t& b) = nullptr;
void (*ScreenRunToRgb)(const uint8_t* source, int32_t count, uint8_t* dest) = nullptr;
void (*ScreenPutPixel)(int32_t x, int32_t y, uint32_t color) = nullptr;
void (*ScreenPutPixelClipped)(int32_t x, int32_t y, uint32_t color) = nullptr;
uint32_t (*ScreenGetPixel)(int32_t x, int32_t y) = nullptr;
void (*ScreenFillRect)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) = nullptr;
void (*ScreenFillRectClipped)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) = nullptr;
void (*ScreenGetBlock)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Sprite* dest) = nullptr;
void (*ScreenPutBlock)(int32_t x, int32_t y, const Sprite* sprite) = nullptr;
void (*ScreenPutBlockClipped)(int32_t x, int32_t y, const Sprite* sprite) = nullptr;
void (*ScreenPutSprite)(int32_t x, int32_t y, const Sprite* sprite, uint32_t key) = nullptr;
void (*ScreenPutSpriteClipped)(int32_t x, int32_t y, const Sprite* sprite, uint32_t key) = nullptr;
void (*FlushScreen)() = GatewayFlushScreen;
uint32_t (*ActiveMakeColor)(uint8_t r, uint8_t g, uint8_t b) = nullptr;
void (*ActiveRgbRunToScreen)(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) = nullptr;

// ---- procedures ----

bool SetVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel, bool fullScreen) {
    if (VgInitialize() == 0) return false;
    if (!fullScreen) {
        // A window has to share the desktop's pixel format, so the caller's depth is dropped here,
        // and the requested size is dropped below.
        bitsPerPixel = GetDesktopDepth();
        if (bitsPerPixel == 8)
            ShowInfoMessage("This program will probably not work correctly in 256 color resolution,\r\n"
                        "please use atleast 15 or 16bit HiColor, we recommended to use 32bit TrueColor.");
        width = -1;
        height = -1;
    }
    // SelectPixelRoutines has no 24-bit case, so such a request becomes 32 bits before the mode is
    // set.
    if (bitsPerPixel == 24) bitsPerPixel = 32;
    if (VgSetMode(width, height, bitsPerPixel, fullScreen ? 1 : 0) == 0) return false;
    if (bitsPerPixel == 8) {
        uint8_t table[256 * 4];
        for (int i = 0; i < 256; ++i) {
            // The levels are scaled from 6 to 8 bits: the largest, 63, becomes 252 and still fits
            // the byte.
            table[i * 4] = uint8_t(FixedPalette[i][0] * 4);
            table[i * 4 + 1] = uint8_t(FixedPalette[i][1] * 4);
            table[i * 4 + 2] = uint8_t(FixedPalette[i][2] * 4);
            table[i * 4 + 3] = 0;
        }
        VgSetPalette(table);
    }
    FlushScreen = GatewayFlushScreen;
    // With -1 for both sizes the real ones are read back from the gateway, which overwrites width
    // and height; the range check below then covers either route.
    if (width == -1 && height == -1) {
        int32_t row = 0;
        VgFrameBuffer(width, height, row);
    }
    // A gateway that reports no usable size has not really set the mode.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return false;
    ScreenWidth = uint16_t(width);
    ScreenHeight = uint16_t(height);
    ScreenMaxX = width - 1;
    ScreenMaxY = height - 1;
    ScreenBitsPerPixel = uint8_t(bitsPerPixel);
    ClipStackIndex = 0;
    ClipRect = {0, 0, ScreenMaxX, ScreenMaxY};
    // Needs ScreenBitsPerPixel, set just above, to pick the routines and BytesPerPixel.
    SelectPixelRoutines();
    // Saves the full-screen rectangle in slot 1 as well as making it current, so one PopClip
    // beyond the balanced ones still restores the whole screen.
    PushClip(0, 0, ScreenMaxX, ScreenMaxY);
    WaitMs(200);
    return true;
}

// Must run after SetVideoMode, which supplies ScreenHeight, ScreenMaxY and BytesPerPixel but does
// not call this itself. Without a buffer address the pitch and size become 0 and the row table is
// left alone.
void MapFrameBuffer() {
    int32_t w = 0, h = 0, row = 0;
    uint8_t* address = static_cast<uint8_t*>(VgFrameBuffer(w, h, row));
    FrameBuffer = ScreenFrameBuffer = address;
    if (!address) {
        FramePitch = 0;
        FrameBufferSize = 0;
        return;
    }
    // The gateway's row length is in pixels, so it is scaled to bytes: 1024 pixels at 4 bytes give
    // a pitch of 4096, and row 2 then starts at offset 8192.
    FramePitch = int32_t(BytesPerPixel) * row;
    if (ScreenHeight > RowOffsetRows) {
        g_tallRowTable.assign(ScreenHeight, 0);
        // The pointer is taken after assign, which may move the vector's storage.
        RowOffsetTable = g_tallRowTable.data();
    } else {
        RowOffsetTable = g_rowTable;
    }
    for (int32_t y = 0; y <= ScreenMaxY; ++y) RowOffsetTable[y] = y * FramePitch;
    FrameBufferSize = int32_t(ScreenHeight) * FramePitch;
}

void SelectPixelRoutines() {
    FlushRect = GatewayFlushRect;
    FlushPixel = GatewayFlushPixel;
    switch (ScreenBitsPerPixel) {
    case 8:
        BytesPerPixel = 1;
        WhiteColor = 0xFF;
        InstallPixelRoutines8();
        WaitVerticalRetrace();
        break;
    case 15:
        BytesPerPixel = 2;
        WhiteColor = 0x7FFF;
        InstallPixelRoutines15();
        break;
    case 16:
        BytesPerPixel = 2;
        WhiteColor = 0xFFFF;
        InstallPixelRoutines16();
        break;
    case 32:
        BytesPerPixel = 4;
        // White sets only the low 24 bits; the top byte of the 32-bit pixel stays 0.
        WhiteColor = 0xFFFFFF;
        InstallPixelRoutines32();
        break;
    default:
        // An unlisted depth keeps the previous BytesPerPixel, WhiteColor and drawing routines;
        // only the two flush pointers have been reset by then.
        return;
    }
    // Start-up chooses the dithered pair after this; until then, and after a
    // change of depth, the active pair must belong to the installed set.
    ActiveMakeColor = MakeColor;
    ActiveRgbRunToScreen = RgbRunToScreen;
}

void CloseDisplay() { VgClose(); }

// The new rectangle replaces the current one and is not intersected with it, so a caller wanting a
// nested clip must narrow it first. At full depth the index stops rising and the top slot is
// overwritten, which keeps the write inside the array.
void PushClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (ClipStackIndex < ClipStackDepth) ++ClipStackIndex;
    if (ClipStackIndex < 1) ClipStackIndex = 1;
    ClipStack[ClipStackIndex] = ClipRect;
    ClipRect = {x1, y1, x2, y2};
}

// Restores what the matching PushClip saved; on an empty stack ClipRect stays as it is.
void PopClip() {
    if (ClipStackIndex <= 0) {
        ClipStackIndex = 0;
        return;
    }
    if (ClipStackIndex > ClipStackDepth) ClipStackIndex = ClipStackDepth;
    ClipRect = ClipStack[ClipStackIndex];
    --ClipStackIndex;
}

// Corners are inclusive, hence the + 1 on each side: (0, 0) to (9, 4) at 2 bytes per pixel is 10 *
// 5 * 2 + 4 = 104 bytes. BytesPerPixel must already be set. The 64-bit casts keep the coordinate
// differences from overflowing.
int32_t BlockSize(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return int32_t((int64_t(x2) - x1 + 1) * (int64_t(y2) - y1 + 1) * BytesPerPixel + 4);
}

void WaitVerticalRetrace() { VgWaitRefresh(); }

// The gateway shows flushed rectangles at most once a display refresh, at the
// latest by the next poll or sleep; work that does neither shows them first.
void ShowFlushed() { VgShowPending(); }
