// The plug-in side of the exchange: the exported PluginData, the check every
// PluginMain makes first, the control, item and information builders, and a few
// routines filters share. Built into every effect library; never into the editor.
#pragma once
#include <cstdint>
#include <string_view>

#include "plugins/api/vxplugin.h"

#define VX_EXPORT extern "C" __attribute__((visibility("default")))

// ---- the layer's state: refreshed by CheckPluginApi on every PluginMain call ----
VX_EXPORT PluginRecord* PluginData;    // the host's record for this call sequence
extern uint16_t ApiImage;              // the record's image number
extern PatternRecord* ApiPattern;
extern GradientRecord* ApiGradient;
extern ImageSlot* ApiImages;           // image slot 1
extern uint32_t ApiScreenBytes, ApiScreenBits;
extern ProgressProcType ProgressProc;
extern GetPixelProcType GetPixelProc;
extern PutPixelProcType PutPixelProc;
extern GetRowProcType GetRowProc;
extern PutRowProcType PutRowProc;
extern AllocBlockProcType AllocBlockProc;
extern FreeBlockProcType FreeBlockProc;
extern ReadBlockProcType ReadBlockProc;
extern WriteBlockProcType WriteBlockProc;
extern BlendColorProcType BlendColorProc;

constexpr int MaxRowPixels = 4096;     // the widest row the row helpers move

// ---- checks and reports ----
void ReportPluginError(std::string_view text);  // OK flag 0 and the error text
bool CheckPluginApi();                 // version, image and procedure checks; copies the record's values
ImageSlot& ApiSlot();                  // the slot of the copied image number (1..32)
int16_t ApiLayer();                    // the image's current layer, the one filters work on
// True when pixels x1..x2 of row y of the layer read and write as plain copies (layer
// pixels, no selection, no channel lock, the span inside the layer): a filter may then
// move whole rows and get exactly what pixel by pixel access would give.
bool PlainRowAccess(int16_t layer, int32_t x1, int32_t x2, int32_t y);
// The record's rectangle cut to the image and to the widest row the helpers move;
// false when nothing of it is left.
bool TakeRectangle(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

// ---- describe and information ----
void AddInfoLine(std::string_view text);        // next string slot, count + 1; at most 16 lines
// Writes flags, the text and a closing -1 at position, then moves position past the item.
void AddListItem(uint8_t*& position, std::string_view text, int16_t flags);
uint8_t* ItemListStart(int slot);      // where a list in string slot 0..15 begins
void BeginControls();                  // write position and count 0
void AddValueFieldControl(std::string_view label, uint8_t slot);   // type 1
void AddTextControl(std::string_view label, uint8_t stringSlot);   // type 2
void AddNumberControl(std::string_view label, uint8_t slot);       // type 3; value, min, max in s..s+2
void AddChoiceControl(std::string_view label, uint8_t listSlot, uint8_t slot); // type 4
void AddOptionControl(std::string_view label, uint8_t value, uint8_t slot);    // type 5
void AddSeparator();                   // type 6
void AddEmptyRow();                    // type 0
void AddMatrix3Control(uint8_t slot);  // 3 x 3 grid, two empty rows, "Divider:" in s + 9
void AddMatrix5Control(uint8_t slot);  // 5 x 5 grid, four empty rows, "Divide:" in s + 25

// ---- filter helpers ----
void LineStepInit(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // a Bresenham walk from (x1, y1)
void LineStepNext(int32_t& x, int32_t& y);       // the next point of the walk
int32_t LineStepCount();               // points of the walk, the start included
void GetLayerRow(uint16_t image, int16_t layer, int32_t y, PluginPixel* buffer); // columns 0 .. width - 1
void PutLayerRow(uint16_t image, int16_t layer, int32_t y, PluginPixel* buffer);
ShortString PadString(std::string_view text, int length, char fill);   // text, then fill up to length
ShortString IntToText(int32_t n);      // decimal
bool AddLayerToImage();                // a new top layer of image size, made current; false at 256 layers
void FillLayerRect(uint16_t image, int16_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   PluginPixel pixel);  // clipped to the record's rectangle
