// The "Tool options" window: one tab page per tool (page = CurrentTool - 2),
// only the current tool's tab drawn, each page's controls bound straight to
// the option globals; the drop-down lists it and the colour dialogs use; and
// the start values of this subsystem's dialogs and windows.
#pragma once
#include <cstdint>
#include "gui/window.h"

extern uint16_t ToolOptionsWindow;            // 0 while closed
extern WindowPosition ToolSetupWindowPosition; // setting: its saved place
// MenuItemLists built by InitToolOptionLists.
extern const uint8_t* GradientCycleList;      // "none", "normal", "ping pong"
extern const uint8_t* DrawWithList;           // "Brush", "Brush FX", "Spray"
extern const uint8_t* ChannelList;            // "Grayscale", "Red", "Green", "Blue"

void ShowToolOptions();                       // opens the window; when open, only unrolls it
void CloseToolOptions();                      // the close box
void RedrawToolOptions();                     // when open and shown: the current tool's page
void NoToolOptionsLabel();                    // "There are no options for this tool." on the page being built
void InitToolOptionLists();                   // the lists above; the window closed
// The windows' start values: the layer-type and built-in brush-effect lists,
// PaintMode 1, ActiveGradient 1, the colour, Gradients, Gradient editor and
// Layer windows closed with their state at its start.
void InitDialogDefaults();
