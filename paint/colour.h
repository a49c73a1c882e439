// The two painting colours, the user's palette with its file, and the
// conversions between RGB and the CMYK and HSV colour models.
#pragma once
#include <cstdint>
#include <string>
#include "gui/pstring.h"

// A painting colour: each component 0..255, a signed 16-bit variable of its
// own so sliders and spin edits bind to it directly.
struct PaintColor {
    int16_t Red = 0, Green = 0, Blue = 0;
};

constexpr int MaxPaletteColors = 1024;
constexpr int PaletteRowLength = 17;          // cells in one row of the Palette tab

// ---- state ----
extern PaintColor ForegroundColor, BackgroundColor;
extern uint8_t PaletteColors[MaxPaletteColors + 1][3];   // 1-based: red, green, blue
extern int16_t PaletteCount;
extern int16_t PaletteScrollPos;              // first palette row shown, from 1
extern int16_t PaletteScrollMax;              // count div 17 - 2
extern ShortString Palette;                   // setting: the palette file's name

// ---- colour models (bytes in and out, double precision, halves to even) ----
void RgbToCmyk(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k);
void CmykToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);
void RgbToHsv(uint8_t r, uint8_t g, uint8_t b, uint16_t& h, uint8_t& s, uint8_t& v); // h 0..360
void HsvToRgb(uint16_t h, uint8_t s, uint8_t v, uint8_t& r, uint8_t& g, uint8_t& b); // 360 counts as 0
int32_t NearestInt(double v);                 // nearest integer, a half to the even neighbour
uint8_t ColorByte(int32_t v);                 // limited to 0..255
void PaintColorBytes(uint8_t foreground[3], uint8_t background[3]); // both colours as bytes

// ---- the palette ----
std::string PaletteFilePath();                // gradients directory + palette file name
void LoadPaletteFile();                       // at most 3072 bytes; a missing file: empty palette
bool SavePalette();                           // writes count x 3 bytes; "Error saving palette to disk."
void RecomputePaletteScroll();                // PaletteScrollMax from the count
// Each change saves the file at once; an insert past 1024 colours is refused
// with a message (false).
bool InsertPaletteColor(int index, uint8_t r, uint8_t g, uint8_t b);
bool InsertPaletteGradient(int index);        // 17 entries spread over the current gradient
bool DeletePaletteColor(int index);           // false (nothing) past the count
// Entries from..to get a ramp from colour 1 toward colour 2.
void FillPaletteSpan(int from, int to, const uint8_t c1[3], const uint8_t c2[3]);
// Called after each change of the palette; the colour window installs its
// Palette tab's redraw when it opens (none before: nothing shows the palette).
extern void (*PaletteNotice)();
