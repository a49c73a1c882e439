// The compositor: pending rectangles per image, the row compositor that turns an
// image's layers into its view (screen format) or into a 32-bit RenderBuffer, and
// the background choice behind clear pixels.
#pragma once
#include <cstdint>
#include "gui/memblock.h"
#include "plugins/api/vxrecords.h"

// What is still to be composited of one image.
struct DirtyRegion {
    uint8_t Done;              // 1 = nothing pending
    uint8_t Shown;             // 1 once the last row of a pass was composited; the window paints only then
    int32_t FirstColumn, LastColumn;
    int32_t NextRow, LastRow;
};

extern DirtyRegion DirtyRegions[kMaxImages + 1];   // indexed by image slot 1..32

// ---- compositor state ----
extern int16_t RowsPerSlice;           // rows one RenderPending pass composites per image (64 at start)
extern uint8_t RedrawWhenRendered;     // 1: busy marker while compositing, window redrawn when done
extern uint8_t RenderToMemory;         // 1: 32-bit rows into RenderBuffer instead of the view
extern BlockHandle RenderBuffer;       // Width x Height x 4 bytes, allocated and freed by the caller
extern uint8_t InvalidateAccepted;     // 1 when the last InvalidateImageRect touched the image
extern uint8_t BusyMarkerShown;        // 1 while the busy marker is on the screen
extern int32_t RenderTicks;            // ticks spent in ComposeRows since start
extern int32_t RenderedPixels;         // pixels composited since start
extern uint8_t ChessboardColor1[4], ChessboardColor2[4]; // R, G, B, T of the chessboard squares
extern uint8_t SelectionOutlineColor[4];                 // the outline's light dashes
extern uint8_t OnionSkin;              // 1: neighbouring animation frames show through
extern int16_t OnionFramesBefore, OnionFramesAfter;
extern int16_t OnionTransparency;      // percent
extern int32_t ComposeVectorStep;      // pixels a vector step: 16 (AVX-512BW), 8 (AVX2), 4; the widest there is

// ---- the background setting (VEXAL.INI keys of the same names) ----
extern int16_t ImageBackground;        // 1 chessboard, 2 coloured chessboard, 3 foreground, 4 background, 5 image
extern uint8_t ImageBackgroundColor1[4], ImageBackgroundColor2[4]; // R, G, B, 0

// ---- procedures ----
void InitCompositor();                 // start values: nothing pending or shown, 64 rows a slice, stats 0
void InvalidateImageRect(uint16_t image, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t rows);  // marks a rectangle pending (replacing the one before), rows a slice
void InvalidateImage(uint16_t image);  // the whole image pending, 64 rows a slice, redraw when done
void RenderPending();                  // one slice of every pending image (the RenderHook)
void ComposeRows(uint16_t image);      // one slice of the image's pending rectangle
void RenderImage(uint16_t image);      // the image's pending rectangle to the end, behind a progress strip
void RedrawPendingImage();             // PendingRedrawProc: draws PendingImageRedraw's window, clears it
// The layer's shadow over n pixels of image row y from column x, as pixels to compose
// under the layer; false when none of them is touched by it.
bool ShadowRow(uint16_t image, uint16_t layer, int32_t x, int32_t y, int32_t n, uint8_t* row);
int32_t ShadowReach(uint16_t image);   // how far any layer's shadow reaches beyond its layer, 0 none
// Live-effect steps over n pixels of a layer row that starts at image column x of row y.
void BevelRow(uint16_t image, uint16_t layer, int32_t x, int32_t y, int32_t n, uint8_t* row);
void GridRow(uint16_t image, uint16_t layer, int32_t x, int32_t y, int32_t n, uint8_t* row);
