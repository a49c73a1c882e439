// The paint engine: strokes walked point by point, the dabs that lay the
// current brush at a point (brush, eraser, airbrush, spray, brush effects),
// the colour sources of PaintMode, the painting gradient table and the
// brush-effect libraries. Every read and write goes through the row and pixel
// access of the image core, so the EditTarget, the channel lock and the
// selection's levels apply to every dab.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/pstring.h"
#include "image/access.h"

struct StrokeRgb {
    uint8_t R = 0, G = 0, B = 0;
};
using DabProc = void (*)(int32_t x, int32_t y);

constexpr int32_t MaxGradientPoints = 1024;
constexpr int32_t SmearSide = 256;            // the Smear work area: 256 x 256 pixels

// ---- stroke state (set when a stroke or shape begins) ----
extern uint16_t StrokeImage;                  // image painted into (its current layer)
extern StrokeRgb StrokeColor;                 // colour of brush, spray and eraser dabs
extern int32_t LastDabX, LastDabY;            // the last dab, -1 before the first
extern int32_t StrokeStep;                    // points walked by StrokeLine since the start
extern int32_t StrokeDistance;                // points behind the fade; never wraps
extern int32_t GradientIndex;                 // position in GradientTable
extern uint16_t GradientDirection;            // 1 forward, 2 backward (ping pong)
extern StrokeRgb RandomColor;                 // the random walk's colour
extern Pixel* SmearBuffer;                    // SmearSide x SmearSide pixels during a Smear stroke
extern Pixel GradientTable[MaxGradientPoints];

// ---- strokes and dabs ----
void BeginStroke(uint16_t image);             // LastDab -1, step, distance and gradient index 0
void StrokeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, DabProc dab); // dab on every (Steps + 1)-th point
void BrushDab(int32_t x, int32_t y);          // brush, eraser (with its transparent mode) and airbrush
void SprayDab(int32_t x, int32_t y);          // grainy spray, or the airbrush by SprayKind
void BrushFXDab(int32_t x, int32_t y);        // the ActiveBrushFX effect (built-in or library)
void SymmetricDab(int32_t cx, int32_t cy, int32_t dx, int32_t dy); // four mirrored ObjectDrawWith dabs
DabProc ObjectDabProc();                      // the dab ObjectDrawWith names, none for 0

// ---- colour sources ----
void BuildGradientTable();                    // GradientTable from the ActiveGradient's stops
void JitterColor(uint8_t& r, uint8_t& g, uint8_t& b); // one step of the random colour walk
bool NextGradientColor(Pixel& colour);        // the entry at GradientIndex, stepped; false once "none" ran out
int32_t PaintRandom(int32_t n);               // uniform 0..n - 1
void SeedPaintRandom(uint32_t seed);

// ---- arithmetic (the blending tables' results) ----
uint8_t Pull(uint8_t v, uint8_t t, uint8_t c); // v moved toward t by c / 255
uint8_t ScaleCoverage(uint8_t c, uint8_t p);   // nearest(c x p / 255)
uint8_t PercentWeight(int32_t v);             // v x 2.55, an exact half rounded down

// ---- the brush-effect list: the built-ins, then the libraries the plug-in scan adds ----
struct BrushFXRecord {                        // kind 'P' and the built-in brush effects
    PStr<32> Name;
    PStr<12> FileName;                        // empty for the built-ins and the separator
};
constexpr int MaxBrushFX = 64;
constexpr int BuiltinBrushFX = 15;
extern BrushFXRecord* BrushFXList[MaxBrushFX + 1];   // 1-based; records live until the program ends
extern int32_t BrushFXCount;
void ResetBrushFXList();                      // the 15 built-in brush effects, no libraries

// ---- brush-effect libraries ----
extern ShortString Plugins;                   // setting: the plug-in directory
ShortString PluginPath(std::string_view fileName);  // the plug-in directory and the name, never a bare name
bool LoadBrushFX(std::string_view dllName);   // empty name: nothing to load (true); false with its message
void FreeBrushFX();                           // unloads the library when one is held
bool BrushFXLoaded();                         // a library's PluginMain is held
bool AllocSmearBuffer();                      // the Smear work area for one stroke
void FreeSmearBuffer();
