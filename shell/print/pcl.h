// The PCL raster writer: the output buffer, the print size, and the stream
// that resamples a 32-bit render buffer bilinearly to the printer's dots,
// applies the print brightness and sets one bit per dot by an 8 x 8 ordered
// dither, in one plane (black and white) or three (cyan, magenta, yellow).
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/memblock.h"
#include "win32/win32.h"

constexpr int PrintBufferSize = 16384;
constexpr int32_t MaxPrintDots = 32767;      // dots a printed row or column may have

extern uint8_t PrintBuffer[PrintBufferSize];
extern int16_t PrintBufferCount;             // bytes waiting in PrintBuffer
extern HANDLE PrintFile;                     // the open port or file
extern bool PrintWriteFailed;                // a write to PrintFile failed; nothing more is written
extern const uint8_t DitherMatrix[8][8];     // the 8 x 8 Bayer index matrix, values 0..63

// The settings that shape the stream.
struct PrintJob {
    int32_t width = 0, height = 0;           // the image in pixels
    double resolution = 0;                   // the image's dots per inch
    int32_t dpi = 300;                       // the printer's
    int16_t colorMode = 2;                   // 1 black and white, 2 colour
    int16_t brightness = 64;                 // 0..127; the offset is brightness - 64
};

void PrintBufferAppend(std::string_view bytes);  // into the buffer, flushed whenever it fills
void PrintBufferFlush();                         // writes the waiting bytes to PrintFile
// The print size in dots: nearest(W / R x dpi) by nearest(H / R x dpi); false
// when the image has no resolution or a side would exceed MaxPrintDots.
bool ComputePrintSize(const PrintJob& job, int32_t& widthDots, int32_t& heightDots);
// Writes the whole stream for the render block (width x height x 4 bytes: R, G,
// B, transparency) to PrintFile; progress(y, last) is called once per row when
// given. False when the size is refused, the block is short or a write failed.
bool WritePclStream(const PrintJob& job, BlockHandle render, void (*progress)(int32_t, int32_t) = nullptr);
