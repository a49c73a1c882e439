// The floating colour window (Color, Palette and All colors tabs) and the
// Color picker dialog (hue bar, shade square, RGB and CMYK sliders, HTML code).
#pragma once
#include <cstdint>
#include "gui/pstring.h"
#include "gui/window.h"

// ---- state ----
extern uint16_t ColorWindow;                  // 0 while closed
extern uint16_t PickerWindow;                 // 0 while closed
extern WindowPosition ColorWindowPosition, PickerWindowPosition; // settings: their saved places
extern int16_t ColorWindowPage;               // tab of the colour window, 1 at each opening
extern int16_t PickerCMYK[4];                 // cyan, magenta, yellow, black sliders 0..255
extern uint8_t PickerChanged;                 // the painter changed the foreground colour
extern PStr<4> PickerPercent[4];              // the CMYK values as percentages
extern PStr<7> HtmlCode;                      // "#RRGGBB"

// ---- colour window ----
void OpenColorWindow();                       // creates it, or unrolls it when rolled up
void CloseColorWindow();                      // the close box
void PaintColorTab(int16_t x1, int16_t y1, int16_t x2, int16_t y2);   // ramps under the sliders
void ColorTabClick(int16_t x, int16_t y);     // after a slider or spin change
void PaintPalette(int16_t x1, int16_t y1, int16_t x2, int16_t y2);    // 4 rows of 17 cells
void PaletteClick(int16_t x, int16_t y);      // left: foreground; right: the palette menu
void DrawColorSpectrum(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the All colors tab
void PickSpectrumColor(int16_t x, int16_t y); // the spectrum's colour at a point becomes the foreground
// The spectrum walk over (x1, y1)-(x2, y2): the colour at (x, y), drawn
// on the way when draw is set.
void SpectrumWalk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool draw, int32_t x, int32_t y, uint8_t out[3]);
void RedrawPaletteTab();                      // when open, shown and on the Palette tab
void RedrawColorWindow();                     // when open and not minimised
// Redraws the views that show the foreground colour: the colour window,
// the Color picker dialog and, while a built-in gradient is current, the
// Gradients window (each only when open and not minimised).
void RedrawColorViews();

// ---- Color picker dialog ----
void OpenPickerWindow();                      // creates it, or restores it when minimised
void CloseColorPicker();                      // Close and the close box
void PaintColorPicker(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // follows the side the user changed
void ColorPickerChanged(int16_t x, int16_t y);// tells the other views of a change
void PickHueBarColor(int16_t x, int16_t y);   // hue-bar column x
void PickShadeColor(int16_t x, int16_t y);    // shade-square point
void HueWalkColor(int steps, int stepSize, uint8_t out[3]); // the hue walk from red after steps
void ShadeColor(int x, int y, uint8_t out[3]); // the shade square's colour at (x, y)
ShortString FormatHtmlCode(uint8_t r, uint8_t g, uint8_t b); // "#" and two upper-case hex digits each
// Reads "#RRGGBB", "RRGGBB" or "#RGB" (either case); false for anything else.
bool ParseHtmlCode(std::string_view text, uint8_t& r, uint8_t& g, uint8_t& b);
