// The brush, pattern and font-name lists, filled once at start-up from
// BRUSH.INF and the brush files, the ".ptx" pattern files and the display
// gateway's font list; and the painter of a brush's preview, which the Brushes
// window and the Custom brush dialog share.
#pragma once
#include <cstdint>
#include <string>
#include "gui/pstring.h"
#include "image/access.h"
#include "plugins/api/vxrecords.h"

constexpr int MaxBrushes = 64;
constexpr int MaxPatterns = 128;
constexpr int MaxFonts = 1024;
// A brush row is laid through the shared layer row with one pixel beyond each
// side; no other buffer bounds a brush (Smear takes what its work area holds).
constexpr int32_t MaxBrushSide = RowBufferPixels - 2;
constexpr int32_t MaxPatternSide = 256;

// One brush: width x height intensity bytes (0 none .. 255 full), row by row.
struct BrushRecord {
    PStr<32> Name;
    int32_t Width = 0, Height = 0;
    uint8_t* Coverage = nullptr;              // std::malloc'ed
};
// One TrueType face name.
struct FontRecord {
    PStr<64> FaceName;
    PStr<32> FileName;                        // always empty
};

// ---- settings ----
extern ShortString Brushes, Patterns;         // the brushes and patterns directories
extern int16_t ActiveBrush;                   // 1..64 (the brush loader narrows it to the count)
extern int16_t ActivePattern;                 // 0..128, 0 none (the pattern loader narrows it)

// ---- state ----
extern BrushRecord* BrushList[MaxBrushes + 1];        // 1-based; 1 is the custom brush
extern int32_t BrushCount;
extern PatternRecord* PatternList[MaxPatterns + 1];   // 1-based, sorted by name
extern int32_t PatternCount;
// The whole file name of each pattern, moved with its record (the record's
// own field holds at most 32 characters).
extern ShortString PatternFileName[MaxPatterns + 1];
extern FontRecord* FontList[MaxFonts + 1];            // 1-based, sorted by face name
extern int32_t FontCount;
// Makes brush entry 1 from the custom-brush settings (names it, allocates
// its coverage); installed by the custom-brush module, none until then.
extern void (*CustomBrushGenerator)(BrushRecord& brush);

// ---- procedures ----
void LoadBrushes();                           // "Brushes...": the custom brush, then BRUSH.INF's brushes; a message names one too large
void LoadPatterns();                          // "Patterns...": every "*.ptx", and the active one's pixels
void LoadFontNames();                         // "Reading TrueType fonts...": the gateway's face names
void FreeBrushes();                           // empty lists
void FreePatterns();
void FreeFontNames();
enum class BrushFileResult { Read, Unreadable, TooLarge };
// Reads one brush file (Windows path): Unreadable when it cannot be opened or
// read, a side is below 1 or the file is shorter than its pixels; TooLarge for
// a whole brush with a side over MaxBrushSide.
BrushFileResult ReadBrushFile(const std::string& path, BrushRecord& brush);
// Reads one pattern file's header and preview; false for a refused file.
bool ReadPatternFile(const std::string& path, PatternRecord& pattern);
PatternRecord* ActivePatternRecord();         // the pattern of ActivePattern, none when there is none
std::string PatternPath(int index);           // patterns directory + "\" + its file name
// Reads the full pixels of pattern index into a new buffer (192 grey where
// the file cannot supply them); the caller owns the buffer.
uint8_t* ReadPatternPixels(int index, uint8_t fill);

// ---- painting ----
const BrushRecord* BrushAt(int index);        // the brush at index with its coverage, none otherwise
void DarkenScreenPixel(int32_t x, int32_t y, uint8_t v); // toward black by intensity v (255 black, 0 unchanged)
// Brush index into the cell, reduced by a whole factor when it does not fit,
// blended toward black over what is there.
void DrawBrushPreview(int index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
