// The custom brush (brush 1 of BrushList): its settings, the intensity
// profile and the generator that draws it as a circle or a square with an
// optional pattern texture, and the Custom brush dialog that edits it.
#pragma once
#include <cstdint>

struct BrushRecord;

// The settings; not stored in the configuration, they start at their initial
// values whenever the program starts.
struct CustomBrushSettingSet {
    int16_t Shape = 1;                        // 1 circle, 2 rectangle
    int16_t Size = 12;                        // 1..160
    int16_t Hardness = 0;                     // 0..255, the intensity at the rim
    int16_t Offset = 140;                     // 0..255, the size of the full-intensity core
    int16_t Method = 1;                       // 1 normal, 2 texturize
    int16_t Pattern = 1;                      // index into PatternList of the texture
};
extern CustomBrushSettingSet CustomBrushSettings;
constexpr int BrushProfileSize = 1024;
extern uint8_t BrushProfile[BrushProfileSize]; // intensities from the rim (0) to the centre (1023)
extern uint16_t CustomBrushWindow;            // 0 while closed
// Called after each click in the Custom brush dialog; the Brushes window installs
// its refresh when it opens (none before: nothing else shows brush 1).
extern void (*CustomBrushNotice)();
// The pattern drop-down's item list, allocated while the dialog is open.
extern uint8_t* CustomPatternNames;
constexpr int CustomPatternNamesSize = 128 * 35 + 2; // every pattern's item (flags, length, 32 characters) and the end

void InitCustomBrush();                       // initial settings, dialog closed, generator hook installed
void BuildCustomBrush();                      // regenerates brush 1 from the settings
void BuildCustomBrushInto(BrushRecord& brush); // the generator on any record (the loader's hook)
void BuildBrushProfile(int hardness, int offset); // BrushProfile from the rim value and the core size
void SetBrushPixel(int32_t x, int32_t y, uint8_t value); // brush 1's intensity at (x, y), inside only
uint8_t GetBrushPixel(int32_t x, int32_t y);  // brush 1's intensity, 0 outside
void DrawBrushSquare(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value); // a square ring on brush 1
void OpenCustomBrushDialog();                 // creates it, or restores or activates it
void CloseCustomBrushDialog();                // close box and "Close": removes it, frees the name list
void PaintCustomBrushPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // regenerates and shows brush 1
void BuildCustomPatternNames();               // the pattern items, names cut before the first "("
