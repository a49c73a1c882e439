// "Color range": the selection built from colours picked anywhere on the screen, each
// composited pixel within the fuzziness of a picked colour selected with a level that
// falls with its distance; the dialog with its swatches, values and preview.
#pragma once
#include <cstdint>
#include "gui/memblock.h"

constexpr int MaxPickedColors = 256;

struct PickedColor {
    uint8_t R, G, B, Spare;
};
// Picked colours 1..count, kept for the program's run.
struct PickedColorList {
    PickedColor Entries[MaxPickedColors];
    int16_t Count;
    int16_t Highlighted;       // 0 none
    int16_t Scroll;            // entries before the first swatch
    PickedColor& Entry(int n) { return Entries[n - 1]; }
};
extern PickedColorList PickedColors;
extern int16_t ColorFuzziness;                // 0..127 (15)
extern int16_t ColorRangeMode;                // 1 "Create new", 2 "Add to existing", 3 "Substract", 4 "Invert"
extern uint16_t ColorRangeWindow;             // 0 while closed
extern uint16_t ColorRangeImage;              // the image the dialog works on
extern BlockHandle ColorRangeBuffer;          // the image composited in 32 bits while the dialog is open
extern uint8_t ColorRangeModeList[96];

constexpr const char* NoPickedColorsText = "Cannot create selection, no colors were selected.";
constexpr const char* NeedSelectionText = "Before you can apply this you must create selection.";

void InitColorRange();                        // start values; the picked colours emptied
bool AddPickedColor(uint8_t r, uint8_t g, uint8_t b); // appended unless listed or full
bool MatchPickedColor(uint8_t r, uint8_t g, uint8_t b); // within the fuzziness of some entry
bool ColorRangeLevel(uint8_t r, uint8_t g, uint8_t b, uint8_t& level); // level of the first match

void ShowColorRangeDialog(uint16_t image);    // composites the image and opens the dialog
void CreateColorRangeSelection();             // OK
void CancelColorRange();                      // Cancel and the close box
void PickScreenColor();                       // "+": clicks read screen colours until a right click
void RemovePickedColor();                     // "Remove": the highlighted entry
void DrawColorSwatches(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SelectColorSwatch(int16_t x, int16_t y);
void DrawPickedRgb(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawColorRangePreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
