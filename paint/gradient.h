// Gradients: the gradient list with its two built-ins that follow the
// painting colours, the gradient files, the bar painters, and the commands
// of the Gradient editor.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "gui/pstring.h"
#include "plugins/api/vxrecords.h"

constexpr int MaxGradients = 64;
constexpr int MaxGradientStops = 16;

// ---- settings ----
extern ShortString Gradients;                 // the gradients directory, also the palette file's
extern int16_t ActiveGradient;                // the current gradient, 1..64 (the loader narrows it)

// ---- state ----
extern GradientRecord* GradientList[MaxGradients + 1];   // 1-based; 1 and 2 are the built-ins
extern int32_t GradientCount;
// The whole file name of each gradient, moved with its record (the record's
// own field holds at most 12 characters, which is what plug-ins see).
extern ShortString GradientFileName[MaxGradients + 1];
extern int16_t GradientType;                  // 1 linear, 2 circle
// Gradient editor state.
extern int16_t EditorGradient;                // position in the editor's list (list index - 2)
extern int16_t EditorStop;                    // the selected stop, from 1
extern PStr<32> EditorName;                   // bound to the name field
extern int16_t EditorColor[4];                // red, green, blue, alpha sliders
extern uint8_t DrawStopMarkers;               // DrawGradientBar also draws the stop markers
extern uint8_t GradientNames[];               // the Gradients window's list: gradients 1..count
extern uint8_t EditorGradientNames[];         // the editor's list: gradients 3..count

// ---- the list and its files ----
GradientRecord* CurrentGradient();            // the gradient of ActiveGradient, none when out of range
void LoadGradients();                         // the built-ins and every "*.grd" of the gradients directory
void SetDefaultGradients();                   // the built-ins' colours from the painting colours
void FreeGradients();                         // empties the list
// Reads a gradient file; false (g untouched) when it cannot be opened or is
// not a well-formed gradient of 2..16 stops in order within 0..100.
bool ReadGradientFile(const std::string& path, GradientRecord& g);
bool WriteGradientFile(const std::string& path, const GradientRecord& g); // the fixed-column form
std::string GradientPath(int index);          // gradients directory + the gradient's file name
void RebuildGradientNames();                  // both name lists from the records
void ReverseGradient(GradientRecord& g);      // stops in reverse order, positions mirrored, flag toggled
void SwapGradientColors();                    // reverses the current gradient and redraws its views

// ---- painting ----
void DrawGradientBar(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const GradientRecord& g);
void FillGradientSpan(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double red1, double green1,
                      double blue1, double transparency1, double red2, double green2, double blue2,
                      double transparency2);  // a horizontal ramp blended over the screen

// ---- the views' notice ----
enum : uint8_t {
    GradientWindowView = 1,                   // the Gradients window redraws
    GradientEditorView = 2,                   // the Gradient editor redraws
    GradientEditorReload = 3,                 // the editor takes its selection as seen, then redraws
};
// Called with one view at a time after a change; the Gradients window and the
// Gradient editor install it when they open (none before: nothing shows a gradient).
extern void (*GradientNotice)(uint8_t view);

// ---- Gradient editor commands ----
void NewGradient();
void SaveGradient();
void DeleteGradient();
void InsertGradientColor();
void DeleteGradientColor();
void DragGradientStop(int16_t x, int16_t y);  // x relative to the 189-pixel marker strip
