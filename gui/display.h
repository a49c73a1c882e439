// Display set-up, pixel formats and the per-depth routine table.
// All drawing goes through the procedure variables below; SelectPixelRoutines
// installs the set for the open depth.
#pragma once
#include <cstdint>

// A picture or saved screen block in the screen format: width, height, then
// width x height pixels of BytesPerPixel bytes, row after row, no gaps.
struct Sprite {
    uint16_t width;
    uint16_t height;
    uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(this) + 4; }
    const uint8_t* Pixels() const { return reinterpret_cast<const uint8_t*>(this) + 4; }
};
static_assert(sizeof(Sprite) == 4);

struct ClipRectangle { int32_t x1, y1, x2, y2; };

constexpr int RowOffsetRows = 1200;   // rows the row table holds
constexpr int ClipStackDepth = 16;    // entries of the clip stack

// ---- display state ----
extern uint16_t ScreenWidth, ScreenHeight;
extern int32_t ScreenMaxX, ScreenMaxY;
extern uint8_t ScreenBitsPerPixel;
extern uint8_t BytesPerPixel;
extern uint32_t WhiteColor;
extern uint8_t* FrameBuffer;          // where drawing writes (redirected by the masked buffer)
extern uint8_t* ScreenFrameBuffer;    // the gateway's frame buffer
extern int32_t FramePitch;
extern int32_t* RowOffsetTable;       // byte offsets of rows in FrameBuffer: RowOffsetRows, or the
                                      // mode's height when MapFrameBuffer opened a taller mode
extern int32_t FrameBufferSize;
extern ClipRectangle ClipRect;
// 1-based; entry 0 is unused. A PushClip on a full stack keeps the index at
// ClipStackDepth and overwrites the top entry: the pop that pairs with it comes
// back right, the one level saved there before is lost (the pops below it each
// restore the level under their own), and the outermost clip always returns.
extern ClipRectangle ClipStack[ClipStackDepth + 1];
extern int16_t ClipStackIndex;
extern int32_t DitherX, DitherY;
extern const uint8_t FixedPalette[256][3];            // 6-bit R, G, B of 8-bit modes

// ---- the routine table ----
extern void (*ClearScreen)(uint32_t color);
extern void (*FlushRect)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
extern void (*FlushPixel)(int32_t x, int32_t y);
extern uint32_t (*MakeColor)(uint8_t r, uint8_t g, uint8_t b);
extern uint32_t (*MakeDitheredColor)(uint8_t r, uint8_t g, uint8_t b);
extern void (*RgbRunToScreen)(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest);
extern void (*RgbRunToScreenDithered)(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest);
extern void (*ColorToRgb)(uint32_t color, uint8_t& r, uint8_t& g, uint8_t& b);
extern void (*ScreenRunToRgb)(const uint8_t* source, int32_t count, uint8_t* dest);
extern void (*ScreenPutPixel)(int32_t x, int32_t y, uint32_t color);
extern void (*ScreenPutPixelClipped)(int32_t x, int32_t y, uint32_t color);
extern uint32_t (*ScreenGetPixel)(int32_t x, int32_t y);            // 0 outside ClipRect
extern void (*ScreenFillRect)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
extern void (*ScreenFillRectClipped)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
extern void (*ScreenGetBlock)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Sprite* dest);
extern void (*ScreenPutBlock)(int32_t x, int32_t y, const Sprite* sprite);
extern void (*ScreenPutBlockClipped)(int32_t x, int32_t y, const Sprite* sprite);
extern void (*ScreenPutSprite)(int32_t x, int32_t y, const Sprite* sprite, uint32_t key);
extern void (*ScreenPutSpriteClipped)(int32_t x, int32_t y, const Sprite* sprite, uint32_t key);
extern void (*FlushScreen)();
extern uint32_t (*ActiveMakeColor)(uint8_t r, uint8_t g, uint8_t b);
extern void (*ActiveRgbRunToScreen)(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest);

// ---- procedures ----
bool SetVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel, bool fullScreen); // opens the display
void MapFrameBuffer();                 // fetches the frame buffer, fills the row table
void SelectPixelRoutines();            // installs the set for ScreenBitsPerPixel, its plain pair as the active one
void CloseDisplay();                   // closes the gateway's display
void PushClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // saves ClipRect, sets a new one
void PopClip();                        // restores the ClipRect saved last; on an empty stack nothing
int32_t BlockSize(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // bytes of a sprite of that rectangle
void WaitVerticalRetrace();            // waits for the display's next refresh
void ShowFlushed();                    // shows at once what was flushed: before work that neither polls nor sleeps

// ---- the per-depth sets, installed by SelectPixelRoutines ----
void InstallPixelRoutines8();          // 3-3-2 palette index, byte pixels
void InstallPixelRoutines15();         // 5-5-5 colours, 16-bit pixels
void InstallPixelRoutines16();         // 5-6-5 colours, 16-bit pixels
void InstallPixelRoutines32();         // 0x00RRGGBB, 32-bit pixels
