// The "Tools" window: the 20 tool cells with their sub-tool popups, the six
// paint-mode cells, the foreground and background swatches with the swap and
// default-colours icons, and the three edit-mode cells of the active image.
// The window is created at start-up and lives until the program ends; its
// number is ToolPaletteWindow (paint/tools.h).
#pragma once
#include <cstdint>
#include "gui/pstring.h"
#include "gui/window.h"

extern WindowPosition ToolWindowPosition;     // setting: its saved place

void OpenToolPalette();                       // creates the window at its saved or default place
void RedrawToolPalette();                     // when it exists and is shown
void RedrawToolWindows();                     // the Tools and Tool options windows (ToolSelectionNotice)
void PaintToolPalette(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // cells, modes, swatches, edit modes
// Selects the tool whose cell holds (x, y), relative to the tool-cell area;
// a second click on Select area, Spray, BrushFX or Fill can opens its popup.
void ToolPaletteClick(int16_t x, int16_t y);
void PaintModeClick(int16_t x, int16_t y);    // the 16 x 16 cell sets PaintMode
void EditModeClick(int16_t x, int16_t y);     // the active image's EditTarget: image or mask
void SwatchClick(int16_t x, int16_t y);       // opens the Color picker dialog
void SwapColors();                            // foreground and background exchanged
void DefaultColors();                         // black foreground, white background
void MinimizeMainWindow();                    // forgets the pressed button, minimises the program window

int16_t ToolCellAt(int16_t x, int16_t y);     // the tool cell holding (x, y), 0 none
ShortString ToolStatusHelp(int16_t tool);     // the status help of tool 3..20, empty otherwise
const uint8_t* ToolCellPicture(int16_t cell); // the built-in picture the cell shows now (sub-tools differ)
void FreeToolIcons();                         // frees the converted icons
